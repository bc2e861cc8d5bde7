/*
 * Lets the user set the strip's length or remove the strip, both through the LED_SET command. The
 * box starts from the count passed in, and an accepted change is followed by a reload through the
 * owner.
 */
#include "strip_row.h"

#include "dpi.h"
#include "number_box.h"
#include "theme.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace slots {

StripRow::StripRow(QWidget* parent, Owner& owner, int count)
    : SlotRow(parent, owner, QCoreApplication::translate("slots", "Shift light"),
              QCoreApplication::translate(
                  "slots",
                  "The board paints the bar off the revs; this is only how long the strip is.")) {
    auto* line = new QHBoxLayout();
    line->setSpacing(dpi::pad(8));
    line->addWidget(label(body(), "Caption", QCoreApplication::translate("slots", "LEDS")));
    // The bounds 1 and 255 hold for the arrows only; a typed 300 is sent, and a refusal is shown
    // in the board's own words by way of bad().
    _count = new NumberBox(body(), 1, 255, 1, 6, count);
    _count->setAccessibleName(QCoreApplication::translate("slots", "LEDs"));
    line->addWidget(_count);
    _apply = new QPushButton(QCoreApplication::translate("slots", "Apply"), body());
    theme::set_role(_apply, "Accent");
    line->addWidget(_apply);
    line->addStretch(1);
    place(line, 0);
    connect(_apply, &QPushButton::clicked, this, [this] { _apply_count(); });
}

void StripRow::_apply_count() {
    // A fraction is cut, so "12.7" sends 12 and the message also says 12.
    const auto n = _count->number();
    if (!n) {
        owner().say(QCoreApplication::translate("slots", "A length is a number of LEDs."),
                    QStringLiteral("bad"));
        return;
    }
    owner().demand(
        ctl::verb::LED_SET, {*n},
        owner().after(
            QCoreApplication::translate("slots", "Shift light: %1 LEDs. Save to keep it.").arg(*n)),
        owner().bad());
}

void StripRow::remove() {
    // Removal is a length of zero, which the arrows cannot reach because they stop at 1.
    owner().demand(ctl::verb::LED_SET, {QStringLiteral("0")},
                   owner().after(QCoreApplication::translate("slots", "Shift light removed.")),
                   owner().bad());
}

} // namespace slots
