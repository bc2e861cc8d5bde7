/*
 * Puts two number boxes and an Apply button in one line and sends both values to the board in a
 * single demand. The constructor fills the boxes from the caller's values; from then on they hold
 * what the user types until Apply reads them. The outcome goes to the owner's message line, and
 * the answer changes nothing in the panel itself.
 */
#include "knob_params.h"

#include "dpi.h"
#include "number_box.h"
#include "slot_row.h"
#include "theme.h"
#include "widgets.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace slots {

KnobParams::KnobParams(QWidget* parent, Owner& owner, int speed, int deadband)
    : QFrame(parent), _owner(owner) {
    theme::set_role(this, "Panel");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* line = new QHBoxLayout();
    line->setSpacing(dpi::pad(8));
    line->addWidget(label(this, "Caption", QCoreApplication::translate("slots", "POINTER SPEED")));
    // The bounds 1 and 64 stop the arrows only: a typed 100 is read as 100 and sent.
    _speed = new NumberBox(this, 1, 64, 1, 6, speed);
    _speed->setAccessibleName(QCoreApplication::translate("slots", "Pointer speed"));
    line->addWidget(_speed);
    line->addSpacing(dpi::pad(12));
    line->addWidget(label(this, "Caption", QCoreApplication::translate("slots", "DEADBAND")));
    _dead = new NumberBox(this, 0, 32, 1, 6, deadband);
    _dead->setAccessibleName(QCoreApplication::translate("slots", "Deadband"));
    line->addWidget(_dead);
    _apply = new QPushButton(QCoreApplication::translate("slots", "Apply"), this);
    line->addWidget(_apply);
    line->addStretch(1);
    col->addLayout(line);
    col->addSpacing(dpi::pad(6));
    col->addWidget(widgets::hint(
        this, QCoreApplication::translate("slots", "How fast the touch pad moves the cursor, "
                                                   "and how far a still finger may wander "
                                                   "before it counts as movement.")));
    connect(_apply, &QPushButton::clicked, this, [this] { _apply_params(); });
}

void KnobParams::_apply_params() {
    const auto speed = _speed->number();
    const auto dead = _dead->number();
    // This asks whether each box read as a number, not whether it is zero, so a deadband of 0 goes
    // through. One unreadable box holds back both values.
    if (!speed || !dead) {
        _owner.say(QCoreApplication::translate("slots", "Those are numbers."),
                   QStringLiteral("bad"));
        return;
    }
    // Nothing about what is fitted changes, so nothing is loaded again.
    Owner* o = &_owner;
    // The success handler captures the owner's address and not this panel, since the row around it
    // may be rebuilt before the answer arrives.
    _owner.demand(
        ctl::verb::KNOB_SET, {QString(), *speed, *dead},
        [o] {
            o->changed(QCoreApplication::translate("slots", "Pointer set."));
            o->say(QCoreApplication::translate("slots", "Pointer set. Save to keep it."),
                   QStringLiteral("good"));
        },
        _owner.bad());
}

} // namespace slots
