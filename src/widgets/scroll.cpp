#include "widgets.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace widgets {

namespace {

struct Scroller {
    QPointer<QWidget> content;
    QPointer<QScrollArea> area;
};

// Every scroll area's (content, area) pair, in the order the areas were made. A wheel event is
// routed to the first whose content holds the widget under the pointer.
QList<Scroller> _SCROLLERS;

// One wheel step of a standard mouse; smaller deltas come from touchpads and fine wheels.
constexpr int NOTCH = 120;

// Turns wheel events over a page's content into whole-unit scrolls of that page, so a wheel
// never changes the value of a slider, drop-down or spin box the pointer happens to cross.
class WheelRouter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Wheel || !o->isWidgetType()) {
            return false;
        }
        // Qt delivers a wheel event first to the widget under the pointer, and that first
        // delivery is the one that is consumed below, so it is never seen twice.
        QScrollArea* area = scroller_for(static_cast<QWidget*>(o));
        if (area == nullptr) {
            return false;
        }
        const int dy = static_cast<QWheelEvent*>(e)->angleDelta().y();
        int direction = 0;
        if (dy >= NOTCH || dy <= -NOTCH) {
            // One event moves one unit, whatever its size.
            direction = dy > 0 ? -1 : 1;
            _partial = 0;
        } else if (dy != 0) {
            // A touchpad sends many small deltas per notch's worth of travel: one unit per notch.
            if ((_partial > 0) != (dy > 0)) {
                _partial = 0;
            }
            _partial += dy;
            if (_partial >= NOTCH || _partial <= -NOTCH) {
                direction = _partial > 0 ? -1 : 1;
                _partial = 0;
            }
        }
        if (direction != 0) {
            QScrollBar* bar = area->verticalScrollBar();
            const int unit = std::max(1, area->viewport()->height() / 10);
            bar->setValue(bar->value() + direction * unit);
        }
        e->accept();
        return true;
    }

private:
    int _partial = 0;
};

void route_wheel() {
    static QPointer<WheelRouter> router;
    if (router == nullptr && qApp != nullptr) {
        router = new WheelRouter(qApp);
        qApp->installEventFilter(router);
    }
}

} // namespace

QScrollArea* scroller_for(const QWidget* w) {
    if (w == nullptr) {
        return nullptr;
    }
    for (const Scroller& s : _SCROLLERS) {
        if (s.content != nullptr && s.area != nullptr &&
            (s.content == w || s.content->isAncestorOf(w))) {
            return s.area;
        }
    }
    return nullptr;
}

Scroll scrollable(QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content follows the view's width, so it only ever scrolls vertically.
    area->setWidgetResizable(true);
    auto* content = new QWidget();
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    area->setWidget(content);

    _SCROLLERS.append({content, area});
    // Guarded pointers are already cleared when `destroyed` is emitted: drop every entry whose
    // area is gone.
    QObject::connect(area, &QObject::destroyed, [] {
        _SCROLLERS.removeIf([](const Scroller& s) { return s.area.isNull(); });
    });
    route_wheel();
    return {area, content};
}

} // namespace widgets
