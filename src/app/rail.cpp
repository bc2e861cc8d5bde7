/*
 * Paints one row by hand and turns a left press, Space, Return or Enter into clicked() with the
 * title. Selection and mark are set from outside through set_selected and set_mark, while hover
 * follows the enter and leave events. Each of these stores its value and calls update(), and
 * paintEvent draws the row from the stored state. A press leaves _selected alone, so whoever
 * receives clicked() has to call set_selected.
 */
#include "rail.h"

#include "dpi.h"
#include "theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace app {

RailItem::RailItem(const QString& title, const QString& label, const theme::Theme& theme,
                   QWidget* parent)
    : QWidget(parent), _title(title), _label(label), _theme(theme) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFont(_theme.FONT);
    setAccessibleName(label);
    // Reachable with Tab; Space or Enter selects, as a click does.
    setFocusPolicy(Qt::StrongFocus);
}

QSize RailItem::sizeHint() const {
    const QFontMetrics fm(font());
    // Uses the same 3 and 15 offsets as paintEvent, so change them together. With a label 80
    // pixels wide and dpi::px(3) giving 3, the width is 3 + 30 + 80 = 113. The mark is not
    // counted.
    return {dpi::px(3) + 15 * 2 + fm.horizontalAdvance(_label), fm.height() + 10 * 2};
}

void RailItem::set_mark(const QString& mark) {
    if (mark == _mark)
        return;
    _mark = mark;
    // The mark is only painted, so a screen reader learns of it through this name.
    setAccessibleName(mark.isEmpty() ? _label : QStringLiteral("%1 (%2)").arg(_label, mark));
    update();
}

void RailItem::set_selected(bool on) {
    _selected = on;
    update();
}

void RailItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), _theme.colour(_selected ? "raised" : "panel"));
    p.fillRect(QRect(0, 0, dpi::px(3), height()), _theme.colour(_selected ? "accent" : "panel"));
    const bool bright = _selected || _hover;
    p.setPen(_theme.colour(bright ? "text" : "muted"));
    p.setFont(font());
    p.drawText(rect().adjusted(dpi::px(3) + 15, 0, -15, 0), Qt::AlignLeft | Qt::AlignVCenter,
               _label);
    if (!_mark.isEmpty()) {
        // Under the title, small, so the rail keeps its width.
        QFont small = font();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        p.setFont(small);
        p.setPen(_theme.colour("warn"));
        p.drawText(rect().adjusted(dpi::px(3) + 15, 0, -8, -2), Qt::AlignRight | Qt::AlignBottom,
                   QStringLiteral("● ") + _mark);
    }
    if (hasFocus()) {
        p.setPen(QPen(_theme.colour("accent"), dpi::px(1)));
        p.setBrush(Qt::NoBrush);
        // An outline is drawn one pixel beyond the rectangle's size, so the right and bottom edges
        // are pulled in to stay inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void RailItem::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT clicked(_title);
        return;
    default:
        // The base class ignores the key, which lets it travel on to the parent.
        QWidget::keyPressEvent(event);
    }
}

void RailItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked(_title);
}

void RailItem::enterEvent(QEnterEvent*) {
    _hover = true;
    update();
}

void RailItem::leaveEvent(QEvent*) {
    _hover = false;
    update();
}

} // namespace app
