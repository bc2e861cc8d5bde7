// What the window shows of its palette: colours read off widgets on screen, not the theme's flag.
#pragma once

#include "app.h"
#include "theme.h"
#include "widgets.h"

#include <QImage>
#include <QLabel>
#include <QTest>

namespace look {

// The rail's background (the style sheet's) at its foot, below the page items.
inline QRgb rail(app::App& w) {
    auto* rail = w.findChild<QWidget*>(QStringLiteral("rail"));
    const QImage img = rail->grab().toImage();
    return img.pixelColor(img.width() / 2, img.height() - 2).rgb();
}

// The message line's dot, painted by the widget itself, at its corner (the bar behind it).
inline QRgb message_dot_corner(app::App& w) {
    auto* toast = w.findChild<widgets::Toast*>();
    return toast->dot()->grab().toImage().pixelColor(0, 0).rgb();
}

// The window draws `p` everywhere these look: fails the calling test otherwise.
inline void shows(app::App& w, const theme::Palette& p) {
    QCOMPARE(rail(w), QColor(p["panel"]).rgb());
    QCOMPARE(message_dot_corner(w), QColor(p["panel"]).rgb());
    auto* toast = w.findChild<widgets::Toast*>();
    QCOMPARE(toast->label()->palette().color(QPalette::WindowText), QColor(p["text"]));
}

} // namespace look
