// One fitted car part on My setup: its health, what it drives, what it clashes
// with, its pair, and the settings the board says it owns.
#pragma once

#include "ctl.h"

#include <QFrame>
#include <QList>
#include <QStringList>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace widgets {
class Dot;
class Segment;
} // namespace widgets

namespace slots {
class KnobParams;
class Owner;
} // namespace slots

namespace pages {

class DevicesPage;
class SettingRow;

class Fitted : public QFrame {
    Q_OBJECT
public:
    Fitted(QWidget* parent, DevicesPage& page, const ctl::Device& dev);

    const ctl::Device& dev() const { return _dev; }

    // Colours the dot and writes the state word in its style; an unlisted word is muted.
    void report(const QString& word);
    // "drives " and the group words; empty for none.
    void serving(const QStringList& groups);
    // One bulleted line per conflict; the note when there is none; hidden when empty.
    void clashes(const QList<ctl::Conflict>& conflicts, const QString& note);
    // Replaces the owned setting rows with one per setting.
    void settings(const QList<ctl::Setting>& list);
    // The rotary controller's parameters, under the settings.
    void knob(slots::Owner& owner, int speed, int deadband);

    widgets::Dot* dot() const { return _dot; }
    QLabel* state_label() const { return _state; }
    QLabel* drives_label() const { return _drives; }
    QLabel* clash_label() const { return _clash; }
    widgets::Segment* pair_segment() const { return _pair; } // nullptr off a pair
    QPushButton* remove_button() const { return _remove; }
    QList<SettingRow*> setting_rows() const { return _setting_rows; }
    slots::KnobParams* knob_params() const { return _knob; }

private:
    void _show_owned();

    DevicesPage& _page;
    ctl::Device _dev;
    widgets::Dot* _dot;
    QLabel* _state;
    QLabel* _drives;
    QLabel* _clash;
    widgets::Segment* _pair = nullptr;
    QPushButton* _remove;
    QWidget* _owned;
    QVBoxLayout* _owned_col;
    QList<SettingRow*> _setting_rows;
    slots::KnobParams* _knob = nullptr;
};

} // namespace pages
