/*
 * Paints a small filled circle whose colour stands for a state, looking up both colours in the
 * theme at every paint, so only their names are stored.
 */
#include "widgets.h"

#include "dpi.h"
#include "theme.h"

#include <QPainter>

namespace widgets {

Dot::Dot(QWidget* parent, const QString& kind, const QString& bg)
    : QWidget(parent), _kind(kind), _bg(bg) {
    setFixedSize(dpi::px(SIZE), dpi::px(SIZE));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A screen reader has no colour to go by: the kind is the state's name.
    setAccessibleName(_kind);
}

void Dot::set(const QString& kind) {
    if (kind == _kind) {
        return;
    }
    _kind = kind;
    setAccessibleName(_kind);
    update();
}

QColor Dot::colour() const {
    return theme::colour_of(this, _kind);
}

void Dot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // With WA_OpaquePaintEvent Qt clears nothing beforehand, so the corners around the circle must
    // be filled here.
    p.fillRect(rect(), theme::colour_of(this, _bg));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour());
    const qreal size = width();
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
}

} // namespace widgets
