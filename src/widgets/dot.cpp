#include "widgets.h"

#include "dpi.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace widgets {

Dot::Dot(QWidget* parent, const QString& kind, const QString& bg)
    : QWidget(parent), _kind(kind), _bg(bg) {
    setFixedSize(dpi::px(SIZE), dpi::px(SIZE));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Dot::set(const QString& kind) {
    if (kind == _kind) {
        return;
    }
    _kind = kind;
    update();
}

QColor Dot::colour() const {
    return theme::colour_of(this, _kind);
}

void Dot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), theme::colour_of(this, _bg));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour());
    const qreal size = width();
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
}

Toast::Toast(QWidget* parent) : QFrame(parent) {
    theme::set_role(this, "Panel");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(dpi::margins(14, 7));
    row->setSpacing(0);
    _dot = new Dot(this, "muted");
    _label = new QLabel(this);
    theme::set_role(_label, "Panel");
    _label->setTextFormat(Qt::PlainText);
    row->addWidget(_dot, 0, Qt::AlignVCenter);
    row->addSpacing(dpi::pad(9));
    row->addWidget(_label, 1);
}

void Toast::say(const QString& text, const QString& kind) {
    _label->setText(text);
    _dot->set(kind);
}

QString Toast::text() const {
    return _label->text();
}

} // namespace widgets
