#include "strip_row.h"

#include "dpi.h"
#include "number_box.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace slots {

StripRow::StripRow(QWidget* parent, Owner& owner, int count)
    : SlotRow(parent, owner, QStringLiteral("Shift light"),
              QStringLiteral("The board paints the bar off the revs; this is only how long the "
                             "strip is.")) {
    auto* line = new QHBoxLayout();
    line->setSpacing(dpi::pad(8));
    line->addWidget(label(body(), "Caption", QStringLiteral("LEDS")));
    _count = new NumberBox(body(), 1, 255, 1, 6, count);
    _count->setAccessibleName(QStringLiteral("LEDs"));
    line->addWidget(_count);
    _apply = new QPushButton(QStringLiteral("Apply"), body());
    theme::set_role(_apply, "Accent");
    line->addWidget(_apply);
    line->addStretch(1);
    place(line, 0);
    connect(_apply, &QPushButton::clicked, this, [this] { _apply_count(); });
}

void StripRow::_apply_count() {
    const auto n = _count->number();
    if (!n) {
        owner().say(QStringLiteral("A length is a number of LEDs."), QStringLiteral("bad"));
        return;
    }
    owner().demand(ctl::verb::LED_SET, {*n},
                   owner().after(QStringLiteral("Shift light: %1 LEDs. Save to keep it.").arg(*n)),
                   owner().bad());
}

void StripRow::remove() {
    owner().demand(ctl::verb::LED_SET, {QStringLiteral("0")},
                   owner().after(QStringLiteral("Shift light removed.")), owner().bad());
}

} // namespace slots
