#include "axis_row.h"

#include "dpi.h"
#include "number_box.h"
#include "theme.h"
#include "widgets.h"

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

bool uncalibrated(const ctl::Axis& a) {
    return a.min_mv == 0 && a.max_mv == 5000;
}

QString reading(const ctl::Axis& a) {
    // Halves go to the even neighbour, the default rounding mode.
    const auto pct = static_cast<long long>(std::nearbyint(ctl::along(a)));
    QString s = QString::number(a.now_mv) + QStringLiteral(" mV  ·  ") +
                QStringLiteral("%1").arg(pct, 3) + QStringLiteral("%      travel ") +
                QString::number(a.min_mv) + QStringLiteral("…") + QString::number(a.max_mv) +
                QStringLiteral(" mV");
    if (a.shape == STICK)
        s += QStringLiteral("   centre ") + QString::number(a.mid_mv) + QStringLiteral(" mV");
    if (uncalibrated(a))
        s += QStringLiteral("      — not calibrated yet, this is the nominal 0…5 V");
    return s;
}

// ---------------------------------------------------------------- bar

AxisBar::AxisBar(QWidget* parent) : QWidget(parent) {
    setFixedSize(dpi::px(420), dpi::px(26));
}

void AxisBar::show_axis(const ctl::Axis& axis) {
    _axis = axis;
    update();
}

QString AxisBar::fill_role() const {
    return uncalibrated(_axis) ? QStringLiteral("accent_dim") : QStringLiteral("accent");
}

double AxisBar::marker_x() const {
    return ctl::along(_axis) / 100.0 * (width() - dpi::px(3));
}

std::optional<double> AxisBar::tick_x() const {
    if (_axis.shape != STICK)
        return std::nullopt;
    const double span = double(_axis.max_mv) - _axis.min_mv;
    const double f = span == 0 ? 0.5 : std::clamp((_axis.mid_mv - _axis.min_mv) / span, 0.0, 1.0);
    return f * (width() - dpi::px(2));
}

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
    p.fillRect(trough.adjusted(edge, edge, -edge, -edge), c("field"));
    const double m = marker_x();
    p.fillRect(QRectF(0, y(9), m + dpi::px(3), y(17) - y(9)), theme::colour_of(this, fill_role()));
    if (const auto t = tick_x())
        p.fillRect(QRectF(*t, y(5), dpi::px(2), y(21) - y(5)), c("muted"));
    p.fillRect(QRectF(m, y(2), dpi::px(3), y(24) - y(2)), c("text"));
}

// ---------------------------------------------------------------- row

AxisRow::AxisRow(QWidget* parent, Owner& owner, const ctl::Axis& axis, int min_span)
    : SlotRow(parent, owner, QStringLiteral("Analog in %1").arg(axis.channel + 1),
              QStringLiteral("Everything here is millivolts at the CONNECTOR — what a meter on the "
                             "pin reads. These pins are for the 5 V this connector hands out: the "
                             "divider behind them halves the voltage, it does not protect the "
                             "board, and 12 V on one of them damages it.")),
      _axis(axis), _min_span(min_span) {
    _shape = place_choice(
        {{QStringLiteral("Pedal"), PEDAL,
          QStringLiteral("Rest is one end and the travel climbs from it — a throttle, a brake, a "
                         "handbrake lever.")},
         {QStringLiteral("Stick"), STICK,
          QStringLiteral("Rest is the MIDDLE: centre reads as centre, one way is negative and the "
                         "other positive, so your game sees the whole axis rather than half of "
                         "it. Each side is scaled on its own, so a centre that is not quite "
                         "halfway still reaches both ends.")}},
        [this](const QString& v) { _shape_picked(v); });
    _shape->set(axis.shape);

    _bar = new AxisBar(body());
    place(_bar, 10);

    _reading = label(body(), "PanelMuted");
    place(_reading, 2);

    auto* takes = new QHBoxLayout();
    takes->setSpacing(dpi::pad(8));
    _min = new QPushButton(QStringLiteral("Set min"), body());
    _centre = new QPushButton(QStringLiteral("Set centre"), body());
    _max = new QPushButton(QStringLiteral("Set max"), body());
    for (auto* b : {_min, _centre, _max})
        takes->addWidget(b);
    takes->addStretch(1);
    place(takes, 10);
    connect(_min, &QPushButton::clicked, this, [this] { _take(QStringLiteral("min")); });
    connect(_centre, &QPushButton::clicked, this, [this] { _take(QStringLiteral("centre")); });
    connect(_max, &QPushButton::clicked, this, [this] { _take(QStringLiteral("max")); });

    place(widgets::hint(body(),
                        QStringLiteral("Hold it where you want each end and press. The reading "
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
    line->addWidget(label(_dead_box, "Caption", QStringLiteral("DEADBAND")));
    _dead = new NumberBox(_dead_box, 0, 2000, 10, 7, axis.dead_mv);
    _dead->setAccessibleName(QStringLiteral("Deadband"));
    line->addWidget(_dead);
    line->addWidget(label(_dead_box, "PanelMuted", QStringLiteral("mV")));
    _dead_apply = new QPushButton(QStringLiteral("Apply"), _dead_box);
    line->addWidget(_dead_apply);
    line->addStretch(1);
    dead_col->addLayout(line);
    dead_col->addSpacing(dpi::pad(6));
    dead_col->addWidget(widgets::hint(
        _dead_box,
        QStringLiteral("A stick at rest is not a point — it is a few millivolts wide and it "
                       "wanders. This says how much of that still counts as centre. Zero is off. "
                       "What is left of each side is stretched back over its half, so the stops "
                       "are still the stops.")));
    place(_dead_box, 0);
    connect(_dead_apply, &QPushButton::clicked, this, [this] { _apply_deadband(); });

    refresh(axis);
}

QPushButton* AxisRow::take_button(const QString& end) const {
    if (end == QLatin1String("min"))
        return _min;
    if (end == QLatin1String("centre"))
        return _centre;
    if (end == QLatin1String("max"))
        return _max;
    return nullptr;
}

void AxisRow::refresh(const ctl::Axis& axis) {
    _axis = axis;
    note_for(axis.shape);
    _bar->show_axis(axis);
    _reading->setText(reading(axis));
    const bool stick = axis.shape == STICK;
    _dead_box->setVisible(stick);
    _centre->setEnabled(stick);
}

void AxisRow::_shape_picked(const QString& shape) {
    // The highlight follows the reload, not the press.
    owner().demand(ctl::verb::AXIS_SET, {_axis.channel, shape},
                   owner().after(name() + QStringLiteral(" is a ") + shape + QLatin1Char('.')),
                   owner().bad());
}

void AxisRow::_take(const QString& end) {
    owner().demand(
        ctl::verb::AXIS_TAKE, {_axis.channel, end},
        owner().after(name() + QStringLiteral(": ") + end +
                      QStringLiteral(" taken. Save to keep it.")),
        owner().explain(QStringLiteral("That would not leave a usable travel — the ends must be at "
                                       "least %1 mV apart, either way round, and a centre must sit "
                                       "between them. Nothing changed.")
                            .arg(_min_span)));
}

void AxisRow::_apply_deadband() {
    const auto mv = _dead->number();
    if (!mv) {
        owner().say(QStringLiteral("A deadband is a number of millivolts."), QStringLiteral("bad"));
        return;
    }
    const QString done = *mv == 0 ? name() + QStringLiteral(": deadband off.")
                                  : name() + QStringLiteral(": deadband %1 mV.").arg(*mv);
    owner().demand(ctl::verb::AXIS_SET,
                   {_axis.channel, _axis.shape, _axis.min_mv, _axis.mid_mv, _axis.max_mv, *mv},
                   owner().after(done),
                   owner().explain(QStringLiteral("That is as wide as one side of the travel — the "
                                                  "stick would never reach that stop. Try less.")));
}

void AxisRow::remove() {
    owner().demand(ctl::verb::AXIS_SET, {_axis.channel, QStringLiteral("off")},
                   owner().after(name() + QStringLiteral(" removed.")), owner().bad());
}

} // namespace slots
