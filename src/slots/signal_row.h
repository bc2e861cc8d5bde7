// One wired signal output: the waveform of its group, what it follows and
// between which readings, the live on-time and the group's frame.
#pragma once

#include "slot_row.h"

#include "ctl.h"

#include <QList>

class QComboBox;
class QPushButton;

namespace widgets {
class Segment;
}

namespace slots {

class NumberBox;

// The frame a group gets when it is switched to a mode, in microseconds.
int default_frame(const QString& mode);
// The frame sent when a group running `period_us` is switched to `mode`: the
// present one where it suits the new mode, else the mode's default.
int frame_for(const QString& mode, int period_us);

class SignalRow : public SlotRow {
    Q_OBJECT
public:
    SignalRow(QWidget* parent, Owner& owner, const ctl::Servo& servo, const ctl::Group& group,
              const QList<ctl::Source>& sources);

    // Shows fresher records. The number boxes keep what they hold, and a source
    // picked but not yet applied stays picked.
    void refresh(const ctl::Servo& servo, const ctl::Group& group);
    void remove() override;

    const ctl::Servo& servo() const { return _servo; }
    const ctl::Group& group() const { return _group; }
    int channel() const { return _servo.channel; }
    // A source was picked and the mapping not yet applied.
    bool pending() const { return _pending; }

    widgets::Segment* mode_segment() const { return _mode; }
    QComboBox* follows() const { return _follows; }
    NumberBox* from_box() const { return _from; }
    NumberBox* to_box() const { return _to; }
    NumberBox* us_low_box() const { return _us_lo; }
    NumberBox* us_high_box() const { return _us_hi; }
    QPushButton* map_apply() const { return _map_apply; }
    QLabel* unit_line() const { return _unit; }
    QLabel* live_line() const { return _live; }
    NumberBox* frame_box() const { return _frame; }
    QPushButton* frame_apply() const { return _frame_apply; }

    // What the user does, as the controls do it.
    void pick_source(const QString& name);

private:
    void _mode_picked(const QString& mode);
    void _apply_mapping();
    void _apply_frame();
    void _show_unit();
    const ctl::Source* _source(const QString& name) const;

    ctl::Servo _servo;
    ctl::Group _group;
    QList<ctl::Source> _sources;
    bool _pending = false;

    widgets::Segment* _mode;
    QComboBox* _follows;
    NumberBox* _from;
    NumberBox* _to;
    NumberBox* _us_lo;
    NumberBox* _us_hi;
    QPushButton* _map_apply;
    QLabel* _unit;
    QLabel* _live;
    NumberBox* _frame;
    QPushButton* _frame_apply;
};

} // namespace slots
