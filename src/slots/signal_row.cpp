/*
 * Shows one output of a group and turns the user's edits into commands. The row keeps copies of
 * the last servo and group records, which refresh() replaces and from which the commands take the
 * channel, group index and mode. Picking a source only fills the form and sets _pending, which
 * keeps refresh() from undoing the pick before Apply. Mode and frame belong to the group and go
 * out as SERVO_GROUP, while the mapping and the removal go out as SERVO_SET. Each success handler
 * asks the owner to reload, so fresh records come from the board.
 */
#include "signal_row.h"

#include "dpi.h"
#include "number_box.h"
#include "theme.h"
#include "widgets.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace slots {

namespace {

// These two words are compared with group.mode and sent to the board as they stand, so they must
// stay untranslated, unlike the labels on the buttons.
const QString SERVO = QStringLiteral("servo");
const QString PWM = QStringLiteral("pwm");

} // namespace

// Any word other than PWM gets 20000, the servo frame.
int default_frame(const QString& mode) {
    return mode == PWM ? 1000 : 20000;
}

// Going to servo, 5000 is kept, while 3500 and 25001 fall outside the range and become 20000.
// Going to PWM, 20000 is still kept and 25000 becomes 1000.
int frame_for(const QString& mode, int period_us) {
    // A servo frame must hold the longest pulse and still be a servo frame; a
    // PWM frame keeps what it has unless that is slower than a servo's.
    if (mode == SERVO && period_us > 3500 && period_us <= 25000)
        return period_us;
    if (mode == PWM && period_us <= 20000)
        return period_us;
    return default_frame(mode);
}

// The controls are made in the order they appear, since place() appends downwards. The title shows
// channel + 1, so channel 0 reads "Signal out 1", while the commands send the channel as it is in
// the record.
SignalRow::SignalRow(QWidget* parent, Owner& owner, const ctl::Servo& servo,
                     const ctl::Group& group, const QList<ctl::Source>& sources)
    : SlotRow(parent, owner,
              QCoreApplication::translate("slots", "Signal out %1").arg(servo.channel + 1),
              QCoreApplication::translate(
                  "slots", "What this pin follows, and the two readings it sweeps between.")),
      _servo(servo), _group(group), _sources(sources) {
    _mode = place_choice(
        {{QCoreApplication::translate("slots", "Servo"), SERVO,
          QCoreApplication::translate(
              "slots", "The pulse WIDTH is the signal, repeated every frame. What a hobby servo "
                       "and most aftermarket gauge movements expect.")},
         {QCoreApplication::translate("slots", "PWM"), PWM,
          QCoreApplication::translate(
              "slots", "The DUTY is the signal. Through an RC filter and an amplifier it comes "
                       "out as a voltage or a current, which is what a movement out of a car "
                       "wants.")}},
        [this](const QString& v) { _mode_picked(v); });

    auto* form = new QGridLayout();
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(dpi::pad(10));
    form->setVerticalSpacing(0);
    const auto caption = [this, form](int col, const QString& text) {
        auto* c = label(body(), "Caption", text);
        c->setContentsMargins(0, 0, 0, dpi::pad(2));
        form->addWidget(c, 0, col);
    };
    caption(0, QCoreApplication::translate("slots", "FOLLOWS"));
    caption(1, QCoreApplication::translate("slots", "FROM"));
    caption(2, QCoreApplication::translate("slots", "TO"));
    caption(3, QCoreApplication::translate("slots", "ON-TIME µs"));
    caption(4, QCoreApplication::translate("slots", "TO"));

    _follows = new QComboBox(body());
    _follows->setAccessibleName(QCoreApplication::translate("slots", "Follows"));
    // The board's names for what an output can follow.
    _follows->setProperty("their_words", true);
    _follows->setMinimumContentsLength(12);
    _follows->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // "off" is not offered as a source: it is the word remove() sends to take the output away.
    for (const auto& s : sources)
        if (s.name != QLatin1String("off"))
            _follows->addItem(s.name);
    // Without a list from the board the output's present source is all there is to show.
    if (_follows->findText(servo.source) < 0)
        _follows->addItem(servo.source);
    _follows->setCurrentIndex(_follows->findText(servo.source));
    form->addWidget(_follows, 1, 0);
    // `activated` fires only when the user picks an entry, so the setCurrentIndex() calls here and
    // in refresh() do not mark the row as pending. Picking the present entry again does, and
    // refills its range.
    connect(_follows, &QComboBox::activated, this,
            [this](int i) { pick_source(_follows->itemText(i)); });

    _from = new NumberBox(body(), -32000, 32000, 1, 8, servo.in_min);
    _to = new NumberBox(body(), -32000, 32000, 1, 8, servo.in_max);
    // Mind the names: the boxes _us_lo and _us_hi hold the two ends of the mapping, us_min and
    // us_max. The record's own us_lo and us_hi are the allowed range and serve as arrow bounds for
    // both boxes.
    _us_lo = new NumberBox(body(), servo.us_lo, servo.us_hi, 1, 8, servo.us_min);
    _us_hi = new NumberBox(body(), servo.us_lo, servo.us_hi, 1, 8, servo.us_max);
    for (auto [box, name] : {std::pair{_from, QCoreApplication::translate("slots", "From")},
                             {_to, QCoreApplication::translate("slots", "To")},
                             {_us_lo, QCoreApplication::translate("slots", "Lowest µs")},
                             {_us_hi, QCoreApplication::translate("slots", "Highest µs")}})
        box->setAccessibleName(name);
    form->addWidget(_from, 1, 1);
    form->addWidget(_to, 1, 2);
    form->addWidget(_us_lo, 1, 3);
    form->addWidget(_us_hi, 1, 4);

    _map_apply = new QPushButton(QCoreApplication::translate("slots", "Apply"), body());
    theme::set_role(_map_apply, "Accent");
    auto* apply_box = new QHBoxLayout();
    apply_box->setContentsMargins(dpi::pad(2), 0, 0, 0); // with the grid's 10: 12 to the fields
    apply_box->addWidget(_map_apply);
    form->addLayout(apply_box, 1, 5);
    form->setColumnStretch(6, 1);

    _unit = label(body(), "Caption");
    _unit->setContentsMargins(0, dpi::pad(4), 0, 0);
    form->addWidget(_unit, 2, 1, 1, 3);
    connect(_map_apply, &QPushButton::clicked, this, [this] { _apply_mapping(); });
    place(form, 10);

    _live = label(body(), "PanelMuted");
    place(_live, 8);

    auto* frame = new QHBoxLayout();
    frame->setSpacing(dpi::pad(8));
    frame->addWidget(label(body(), "Caption", QCoreApplication::translate("slots", "FRAME µs")));
    // The arrows stop at 200 and 65500, but a typed value beyond them is still sent by
    // _apply_frame().
    _frame = new NumberBox(body(), 200, 65500, 1, 8, group.period_us);
    _frame->setAccessibleName(QCoreApplication::translate("slots", "Frame µs"));
    frame->addWidget(_frame);
    _frame_apply = new QPushButton(QCoreApplication::translate("slots", "Apply"), body());
    frame->addWidget(_frame_apply);
    frame->addStretch(1);
    connect(_frame_apply, &QPushButton::clicked, this, [this] { _apply_frame(); });
    place(frame, 12);

    place(
        widgets::hint(
            body(),
            QCoreApplication::translate(
                "slots",
                "One counter drives every output in this group, so the frame is for all of them. "
                "20 000 µs is the analogue servo contract — 50 updates a second. A digital servo "
                "will usually take 5 000 µs (200 Hz) or less, and a needle driven that fast "
                "follows the car instead of stepping after it; the board allows anything from "
                "200 µs up. Check what yours is rated for before shortening it: an analogue servo "
                "fed too fast buzzes and gets hot. A filtered gauge wants a short frame so the "
                "filter can keep up.")),
        6);

    // Has to come last: it writes to _mode, _follows, _unit, _live and the note, which must all
    // exist by then. It also gives the unit, note and live line their first text.
    refresh(servo, group);
}

// The result points into _sources, which is set once in the constructor, so it stays good as long
// as the row. It is null for a name the list lacks, which can happen for the output's present
// source.
const ctl::Source* SignalRow::_source(const QString& name) const {
    for (const auto& s : _sources)
        if (s.name == name)
            return &s;
    return nullptr;
}

void SignalRow::_show_unit() {
    const auto* s = _source(_follows->currentText());
    _unit->setText(s && !s->unit.isEmpty()
                       ? QCoreApplication::translate("slots", "in %1").arg(s->unit)
                       : QString());
}

void SignalRow::refresh(const ctl::Servo& servo, const ctl::Group& group) {
    _servo = servo;
    _group = group;
    // _apply_mapping() reads the source from this combo box, so overwriting a waiting pick would
    // make Apply send the old source. With no pick waiting the box follows the record, and a
    // source not yet listed is added first so that findText() finds it.
    if (!_pending && _follows->currentText() != servo.source) {
        if (_follows->findText(servo.source) < 0)
            _follows->addItem(servo.source);
        _follows->setCurrentIndex(_follows->findText(servo.source));
    }
    _mode->set(group.mode);
    _show_unit();
    note_for(group.mode);
    _live->setText(
        QCoreApplication::translate("slots", "%1 µs now   ·   %2…%3 µs allowed in this %4 µs frame")
            .arg(QString::number(servo.now_us), QString::number(servo.us_lo),
                 QString::number(servo.us_hi), QString::number(group.period_us)));
}

void SignalRow::pick_source(const QString& name) {
    // Offered, not applied: a range of one's own can still be typed before Apply.
    _pending = true;
    // When the combo box itself called this, it already shows the name; the test matters for
    // direct callers.
    if (_follows->currentText() != name)
        _follows->setCurrentIndex(_follows->findText(name));
    // The source's own range replaces both readings. A source that is not in the list leaves them
    // as they are.
    if (const auto* s = _source(name)) {
        _from->set_number(s->lo);
        _to->set_number(s->hi);
    }
    _show_unit();
}

void SignalRow::_mode_picked(const QString& mode) {
    const QString done =
        mode == SERVO ? QCoreApplication::translate("slots", "%1 is a servo output.").arg(name())
                      : QCoreApplication::translate("slots", "%1 is a PWM output.").arg(name());
    // The frame is chosen from the one the board last reported, not from what is typed in the
    // frame box. A PWM group at 1000 µs switched to servo is sent 20000.
    owner().demand(ctl::verb::SERVO_GROUP, {_group.index, mode, frame_for(mode, _group.period_us)},
                   owner().after(done),
                   owner().explain(QCoreApplication::translate(
                       "slots", "A channel in this group is mapped to an on-time "
                                "that frame cannot fit. Change it first.")));
}

void SignalRow::_apply_mapping() {
    const auto from = _from->number();
    const auto to = _to->number();
    const auto lo = _us_lo->number();
    const auto hi = _us_hi->number();
    // All four must read or nothing is sent, and a pick stays pending. A 0 counts as a number and
    // passes.
    if (!from || !to || !lo || !hi) {
        owner().say(QCoreApplication::translate("slots", "Those are numbers."),
                    QStringLiteral("bad"));
        return;
    }
    // The answer clears the pick whichever way it goes, if the row is still there.
    QPointer<SignalRow> self(this);
    auto settle = [self] {
        if (self)
            self->_pending = false;
    };
    // name() is read now and stored in the message, so showing it later does not need the row.
    auto done =
        owner().after(QCoreApplication::translate("slots", "%1 set. Save to keep it.").arg(name()));
    auto fail = owner().bad();
    owner().demand(
        ctl::verb::SERVO_SET, {_servo.channel, _follows->currentText(), *from, *to, *lo, *hi},
        [settle, done] {
            // The pick is released before done() asks for the reload; otherwise a refresh could
            // still find _pending set and leave the combo box out of step with the board.
            settle();
            done();
        },
        [settle, fail](const std::exception& e) {
            // After a refusal the next refresh() may put the combo box back to the board's source,
            // while the number boxes keep what was typed.
            settle();
            fail(e);
        });
}

void SignalRow::_apply_frame() {
    const auto us = _frame->number();
    if (!us) {
        owner().say(QCoreApplication::translate("slots", "A frame is a number of microseconds."),
                    QStringLiteral("bad"));
        return;
    }
    // The command carries mode and frame together, so the present mode is sent again unchanged.
    owner().demand(ctl::verb::SERVO_GROUP, {_group.index, _group.mode, *us},
                   owner().after(QCoreApplication::translate("slots", "Frame %1 µs.").arg(*us)),
                   owner().explain(QCoreApplication::translate(
                       "slots", "A channel in this group is mapped to an on-time "
                                "that frame cannot fit.")));
}

void SignalRow::remove() {
    // Only the channel and "off" are sent; the readings and on-times are left out.
    owner().demand(ctl::verb::SERVO_SET, {_servo.channel, QStringLiteral("off")},
                   owner().after(QCoreApplication::translate("slots", "%1 removed.").arg(name())),
                   owner().bad());
}

} // namespace slots
