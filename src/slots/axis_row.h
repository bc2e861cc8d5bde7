// One fitted analog input: its shape, a bar that follows the control, the
// calibration buttons and, for a stick, the deadband.
#pragma once

#include "slot_row.h"

#include "ctl.h"

#include <QWidget>

#include <optional>

class QPushButton;

namespace widgets {
class Segment;
}

namespace slots {

class NumberBox;

// Still on the nominal 0 to 5 V travel every input starts with.
bool uncalibrated(const ctl::Axis& axis);
// The reading line under the bar.
QString reading(const ctl::Axis& axis);

// The travel drawn as a track, a fill up to the marker and, for a stick, a tick
// at the centre.
class AxisBar : public QWidget {
    Q_OBJECT
public:
    explicit AxisBar(QWidget* parent);

    void show_axis(const ctl::Axis& axis);

    // The palette role the fill is drawn in: "accent" once calibrated.
    QString fill_role() const;
    // Left edges of the marker and the centre tick in pixels; no tick unless a stick.
    double marker_x() const;
    std::optional<double> tick_x() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ctl::Axis _axis;
};

class AxisRow : public SlotRow {
    Q_OBJECT
public:
    // `min_span`: the smallest travel the board accepts, in millivolts.
    AxisRow(QWidget* parent, Owner& owner, const ctl::Axis& axis, int min_span);

    // Shows a fresher record of the same channel. The deadband box keeps what it holds.
    void refresh(const ctl::Axis& axis);
    void remove() override;

    const ctl::Axis& axis() const { return _axis; }
    int channel() const { return _axis.channel; }

    widgets::Segment* shape_segment() const { return _shape; }
    AxisBar* bar() const { return _bar; }
    QLabel* reading_line() const { return _reading; }
    QPushButton* take_button(const QString& end) const;
    QWidget* deadband_line() const { return _dead_box; }
    NumberBox* deadband() const { return _dead; }
    QPushButton* deadband_apply() const { return _dead_apply; }

private:
    void _shape_picked(const QString& shape);
    void _take(const QString& end);
    void _apply_deadband();

    ctl::Axis _axis;
    int _min_span;
    widgets::Segment* _shape;
    AxisBar* _bar;
    QLabel* _reading;
    QPushButton* _min;
    QPushButton* _centre;
    QPushButton* _max;
    QWidget* _dead_box;
    NumberBox* _dead;
    QPushButton* _dead_apply;
};

} // namespace slots
