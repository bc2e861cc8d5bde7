/*
 * Shows one analog input as a row with a reading, a bar, calibration buttons and a deadband box,
 * and turns presses into requests to the board. A press never edits the stored axis: it sends
 * AXIS_SET or AXIS_TAKE through the owner, and refresh later brings in the record to show. The
 * axis shape decides whether the centre tick, the centre button and the deadband line are in use.
 * The bar and the reading are both worked out from the same record, so they move together.
 */
#include "axis_row.h"

#include "dpi.h"
#include "number_box.h"
#include "theme.h"
#include "widgets.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace slots {

namespace {

const QString PEDAL = QStringLiteral("pedal");
const QString STICK = QStringLiteral("stick");

} // namespace

// Judged by the two values alone, as there is no separate flag here: a travel really set to 0 and
// 5000 reads as uncalibrated, while a reversed one from 5000 to 0 does not.
bool uncalibrated(const ctl::Axis& a) {
    return a.min_mv == 0 && a.max_mv == 5000;
}

QString reading(const ctl::Axis& a) {
    // Halves go to the even neighbour, the default rounding mode.
    const auto pct = static_cast<long long>(std::nearbyint(ctl::along(a)));
    // The percentage is padded to three characters, so 5 becomes two spaces and a 5, which limits
    // how much the text after it shifts as the control moves.
    QString s = QCoreApplication::translate("slots", "%1 mV  ·  %2%      travel %3…%4 mV")
                    .arg(QString::number(a.now_mv), QStringLiteral("%1").arg(pct, 3),
                         QString::number(a.min_mv), QString::number(a.max_mv));
    if (a.shape == STICK)
        s += QStringLiteral("   ") +
             QCoreApplication::translate("slots", "centre %1 mV").arg(a.mid_mv);
    if (uncalibrated(a))
        s +=
            QStringLiteral("      ") +
            QCoreApplication::translate("slots", "— not calibrated yet, this is the nominal 0…5 V");
    return s;
}

// ---------------------------------------------------------------- bar

AxisBar::AxisBar(QWidget* parent) : QWidget(parent) {
    setFixedSize(dpi::px(420), dpi::px(26));
}

// update only queues a repaint, so several records arriving close together can be drawn once, with
// the newest.
void AxisBar::show_axis(const ctl::Axis& axis) {
    _axis = axis;
    update();
}

QString AxisBar::fill_role() const {
    return uncalibrated(_axis) ? QStringLiteral("accent_dim") : QStringLiteral("accent");
}

// The marker's own width is taken off the track, so at 100 % its right edge meets the widget's
// edge instead of falling outside. If dpi::px leaves sizes unscaled, 50 % gives 0.5 × (420 − 3) =
// 208.5.
double AxisBar::marker_x() const {
    return ctl::along(_axis) / 100.0 * (width() - dpi::px(3));
}

std::optional<double> AxisBar::tick_x() const {
    if (_axis.shape != STICK)
        return std::nullopt;
    // The span is negative when the travel runs downwards, and the division still works: min 4500,
    // centre 2500 and max 500 give −2000 / −4000 = 0.5.
    const double span = double(_axis.max_mv) - _axis.min_mv;
    // A zero span would divide by zero, so the tick goes to the middle; the clamp keeps a centre
    // outside the ends on the track.
    const double f = span == 0 ? 0.5 : std::clamp((_axis.mid_mv - _axis.min_mv) / span, 0.0, 1.0);
    return f * (width() - dpi::px(2));
}

// The order of the fills matters, as each one covers those before it: background, trough, fill,
// tick, and the marker last so that it stays visible on top of the tick.
void AxisBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(Qt::NoPen);
    const auto c = [this](const char* role) { return theme::colour_of(this, QLatin1String(role)); };
    const double w = width();
    const auto y = [](double dp) { return double(dpi::px(dp)); };
    p.fillRect(rect(), c("panel"));
    // The trough edged as a slider's groove is: the light palette's field is its panel.
    const QRectF trough(0, y(9), w, y(17) - y(9));
    const double edge = dpi::px(1);
    p.fillRect(trough, c("border"));
    // Inset by one edge on each side, which leaves the border colour showing as a thin frame.
    p.fillRect(trough.adjusted(edge, edge, -edge, -edge), c("field"));
    const double m = marker_x();
    // Runs to the marker's right edge, so no gap shows between the two, and covers the trough's
    // frame on the way.
    p.fillRect(QRectF(0, y(9), m + dpi::px(3), y(17) - y(9)), theme::colour_of(this, fill_role()));
    // The tick reaches from 5 to 21 against the trough's 9 to 17, so it sticks out above and below
    // and can be found even over the fill.
    if (const auto t = tick_x())
        p.fillRect(QRectF(*t, y(5), dpi::px(2), y(21) - y(5)), c("muted"));
    p.fillRect(QRectF(m, y(2), dpi::px(3), y(24) - y(2)), c("text"));
}

// ---------------------------------------------------------------- row

AxisRow::AxisRow(QWidget* parent, Owner& owner, const ctl::Axis& axis, int min_span)
    : SlotRow(parent, owner,
              QCoreApplication::translate("slots", "Analog in %1").arg(axis.channel + 1),
              QCoreApplication::translate(
                  "slots", "Everything here is millivolts at the CONNECTOR — what a meter on the "
                           "pin reads. These pins are for the 5 V this connector hands out: the "
                           "divider behind them halves the voltage, it does not protect the "
                           "board, and 12 V on one of them damages it.")),
      _axis(axis), _min_span(min_span) {
    // The labels are translated but the values are not: PEDAL and STICK go to the board as they
    // are and are compared with the shape it reports.
    _shape = place_choice(
        {{QCoreApplication::translate("slots", "Pedal"), PEDAL,
          QCoreApplication::translate(
              "slots", "Rest is one end and the travel climbs from it — a throttle, a brake, a "
                       "handbrake lever.")},
         {QCoreApplication::translate("slots", "Stick"), STICK,
          QCoreApplication::translate(
              "slots", "Rest is the MIDDLE: centre reads as centre, one way is negative and the "
                       "other positive, so your game sees the whole axis rather than half of "
                       "it. Each side is scaled on its own, so a centre that is not quite "
                       "halfway still reaches both ends.")}},
        [this](const QString& v) { _shape_picked(v); });
    // The only place in this class that sets the segment; refresh leaves it alone.
    _shape->set(axis.shape);

    _bar = new AxisBar(body());
    place(_bar, 10);

    _reading = label(body(), "PanelMuted");
    place(_reading, 2);

    auto* takes = new QHBoxLayout();
    takes->setSpacing(dpi::pad(8));
    _min = new QPushButton(QCoreApplication::translate("slots", "Set min"), body());
    _centre = new QPushButton(QCoreApplication::translate("slots", "Set centre"), body());
    _max = new QPushButton(QCoreApplication::translate("slots", "Set max"), body());
    for (auto* b : {_min, _centre, _max})
        takes->addWidget(b);
    takes->addStretch(1);
    place(takes, 10);
    // The three words are sent to the board unchanged and are also the ones take_button
    // understands, so all of these places must agree.
    connect(_min, &QPushButton::clicked, this, [this] { _take(QStringLiteral("min")); });
    connect(_centre, &QPushButton::clicked, this, [this] { _take(QStringLiteral("centre")); });
    connect(_max, &QPushButton::clicked, this, [this] { _take(QStringLiteral("max")); });

    place(widgets::hint(body(),
                        QCoreApplication::translate(
                            "slots", "Hold it where you want each end and press. The reading "
                                     "above follows the control as you move it. Min is the "
                                     "resting end — if the voltage falls as you press, take it "
                                     "at rest anyway and the travel runs that way. Nothing "
                                     "needs rewiring.")),
          8);

    // The deadband line and its hint come and go together, gap included.
    _dead_box = new QWidget(body());
    auto* dead_col = new QVBoxLayout(_dead_box);
    dead_col->setContentsMargins(0, dpi::pad(12), 0, 0);
    dead_col->setSpacing(0);
    auto* line = new QHBoxLayout();
    line->setSpacing(dpi::pad(8));
    line->addWidget(label(_dead_box, "Caption", QCoreApplication::translate("slots", "DEADBAND")));
    _dead = new NumberBox(_dead_box, 0, 2000, 10, 7, axis.dead_mv);
    _dead->setAccessibleName(QCoreApplication::translate("slots", "Deadband"));
    line->addWidget(_dead);
    line->addWidget(label(_dead_box, "PanelMuted", QStringLiteral("mV")));
    _dead_apply = new QPushButton(QCoreApplication::translate("slots", "Apply"), _dead_box);
    line->addWidget(_dead_apply);
    line->addStretch(1);
    dead_col->addLayout(line);
    dead_col->addSpacing(dpi::pad(6));
    dead_col->addWidget(widgets::hint(
        _dead_box,
        QCoreApplication::translate(
            "slots", "A stick at rest is not a point — it is a few millivolts wide and it "
                     "wanders. This says how much of that still counts as centre. Zero is off. "
                     "What is left of each side is stretched back over its half, so the stops "
                     "are still the stops.")));
    place(_dead_box, 0);
    connect(_dead_apply, &QPushButton::clicked, this, [this] { _apply_deadband(); });

    // Must stay last: it uses the bar, the reading, the centre button and the deadband box built
    // above, and gives the reading its first text.
    refresh(axis);
}

QPushButton* AxisRow::take_button(const QString& end) const {
    if (end == QLatin1String("min"))
        return _min;
    if (end == QLatin1String("centre"))
        return _centre;
    if (end == QLatin1String("max"))
        return _max;
    // Any other word gives null, so a caller must be sure of the word or test the result.
    return nullptr;
}

void AxisRow::refresh(const ctl::Axis& axis) {
    // Stored because later presses use it: _apply_deadband sends the shape and voltages back from
    // this copy, so a stale one would undo a newer calibration.
    _axis = axis;
    note_for(axis.shape);
    _bar->show_axis(axis);
    _reading->setText(reading(axis));
    const bool stick = axis.shape == STICK;
    // A pedal loses the whole deadband line, while its centre button stays in place, merely
    // disabled, so the row of buttons keeps its layout.
    _dead_box->setVisible(stick);
    _centre->setEnabled(stick);
}

void AxisRow::_shape_picked(const QString& shape) {
    // The highlight follows the reload, not the press.
    const QString done = (shape == STICK ? QCoreApplication::translate("slots", "%1 is a stick.")
                                         : QCoreApplication::translate("slots", "%1 is a pedal."))
                             .arg(name());
    // Only the channel and the new shape are sent. _axis keeps the old shape until refresh is
    // given a new record.
    owner().demand(ctl::verb::AXIS_SET, {_axis.channel, shape}, owner().after(done), owner().bad());
}

void AxisRow::_take(const QString& end) {
    // Anything but min and centre gets the max text, so a fourth word would need its own branch
    // here.
    const QString done =
        end == QLatin1String("min")
            ? QCoreApplication::translate("slots", "%1: min taken. Save to keep it.")
        : end == QLatin1String("centre")
            ? QCoreApplication::translate("slots", "%1: centre taken. Save to keep it.")
            : QCoreApplication::translate("slots", "%1: max taken. Save to keep it.");
    // Only the end's name is sent, not a voltage. The row does not check the travel itself: the
    // request goes out regardless, and _min_span serves just to fill in the explanation given on
    // refusal.
    owner().demand(
        ctl::verb::AXIS_TAKE, {_axis.channel, end}, owner().after(done.arg(name())),
        owner().explain(QCoreApplication::translate(
                            "slots", "That would not leave a usable travel — the ends must be at "
                                     "least %1 mV apart, either way round, and a centre must sit "
                                     "between them. Nothing changed.")
                            .arg(_min_span)));
}

void AxisRow::_apply_deadband() {
    const auto mv = _dead->number();
    // A box without a usable number sends nothing to the board; the user gets the message instead.
    if (!mv) {
        owner().say(QCoreApplication::translate("slots", "A deadband is a number of millivolts."),
                    QStringLiteral("bad"));
        return;
    }
    const QString done = *mv == 0
                             ? QCoreApplication::translate("slots", "%1: deadband off.").arg(name())
                             : QCoreApplication::translate("slots", "%1: deadband %2 mV.")
                                   .arg(name(), QString::number(*mv));
    // The deadband is the last of six positional values, so the shape and the three voltages have
    // to go with it. A stick on channel 0 with 500, 2500 and 4500 and a deadband of 40 sends 0,
    // stick, 500, 2500, 4500, 40.
    owner().demand(ctl::verb::AXIS_SET,
                   {_axis.channel, _axis.shape, _axis.min_mv, _axis.mid_mv, _axis.max_mv, *mv},
                   owner().after(done),
                   owner().explain(QCoreApplication::translate(
                       "slots", "That is as wide as one side of the travel — the "
                                "stick would never reach that stop. Try less.")));
}

void AxisRow::remove() {
    // Removal is the same request as a change of shape, with "off" as the shape. The row does not
    // delete itself here; what follows a success is up to the owner's handler.
    owner().demand(ctl::verb::AXIS_SET, {_axis.channel, QStringLiteral("off")},
                   owner().after(QCoreApplication::translate("slots", "%1 removed.").arg(name())),
                   owner().bad());
}

} // namespace slots
