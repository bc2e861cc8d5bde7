// The window against the simulated board with My setup in front, and the
// helpers the My setup tests share.
#pragma once

#include "../app/sim_window.h"
#include "choke_port.h"
#include "devices_page.h"
#include "state.h"

#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <memory>

struct Rig : SimWindow {
    // The window's port passes everything, until a test cuts a line.
    std::shared_ptr<Choke> choke = std::make_shared<Choke>();

    Rig() { start_board(); }
    ~Rig() {
        if (w)
            w->quit();
        stop();
    }

    // Builds the window (shown, so layouts and scroll bars are real) with My setup in front.
    void open() {
        w = make_app({}, [c = choke] { return std::make_unique<ChokePort>(c); });
        w->resize(1120, 760);
        w->show();
        w->select(QStringLiteral("My setup"));
    }

    pages::DevicesPage* page() const {
        return static_cast<pages::DevicesPage*>(w->page(QStringLiteral("My setup")));
    }

    // Connects and waits for the first load to be drawn.
    bool connect() {
        const int before = page()->loads();
        w->connect_board();
        return settled(before);
    }

    // Runs `f`, which asks for a load somehow, and waits until one more has come back.
    template <class F> bool loaded_after(F f) {
        const int before = page()->loads();
        f();
        return settled(before);
    }

    // Waits for a load after `before`, then lets the new rows show themselves (a layout shows
    // a widget added to a visible window on the next turn of the event loop).
    bool settled(int before) {
        if (!QTest::qWaitFor([&] { return page()->loads() > before; }, 8000))
            return false;
        QCoreApplication::processEvents();
        return true;
    }

    bool reload() {
        return loaded_after([&] { page()->reload(); });
    }

    // How many requests with this verb the board has received.
    int count(const QString& verb) const {
        int n = 0;
        for (const auto& l : sim->received())
            if (l.section(QLatin1Char(';'), 2, 2) == verb)
                ++n;
        return n;
    }
    // The last request with this verb, from the verb on ("axis.set;0;stick"); empty for none.
    QString last(const QString& verb) const {
        const auto lines = sim->received();
        for (auto it = lines.crbegin(); it != lines.crend(); ++it)
            if (it->section(QLatin1Char(';'), 2, 2) == verb)
                return it->section(QLatin1Char(';'), 2);
        return {};
    }
    bool got(const QString& request) const {
        return sim->wait_received(
            [&](const QString& l) { return l.section(QLatin1Char(';'), 2) == request; });
    }

    QString message() const { return w->message(); }
    QString kind() const { return w->message_kind(); }
};

// Presses `b` as a person would: laid out, scrolled into view, then clicked where it is drawn.
inline void click(QAbstractButton* b) {
    QVERIFY(b);
    QCoreApplication::processEvents();
    QVERIFY(b->isVisible());
    QVERIFY(b->isEnabled());
    for (QWidget* p = b->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            area->ensureWidgetVisible(b);
            break;
        }
    QTest::mouseClick(b, Qt::LeftButton);
}
