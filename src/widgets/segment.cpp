/*
 * Offers a row of buttons for choosing one value; a click reports the button's value first to the
 * callback and then by signal, while marking the choice is left to the owner through set().
 */
#include "widgets.h"

#include "dpi.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace widgets {

Segment::Segment(QWidget* parent, const Options& options,
                 std::function<void(const QString&)> on_pick)
    : QFrame(parent), _on_pick(std::move(on_pick)) {
    theme::set_role(this, "Panel");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(dpi::pad(2));
    for (const auto& [text, value] : options) {
        auto* b = new QPushButton(text, this);
        theme::set_role(b, "Seg");
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, v = value] {
            if (_on_pick) {
                _on_pick(v);
            }
            Q_EMIT picked(v);
        });
        row->addWidget(b);
        _buttons.insert(value, b);
    }
    row->addStretch(1);
}

// Marks without reporting; a value that belongs to no button leaves them all unmarked.
void Segment::set(const QString& value) {
    _value = value;
    for (auto it = _buttons.cbegin(); it != _buttons.cend(); ++it) {
        theme::set_role(it.value(), it.key() == value ? "SegOn" : "Seg");
    }
}

} // namespace widgets
