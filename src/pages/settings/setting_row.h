// One of the board's settings as a row that changes it.
//
// Using it elsewhere (My setup draws the settings a part owns this way):
//
//     auto* row = new pages::SettingRow(card->body(), *this, setting); // `this`: any Page
//     card->grid()->addWidget(row, r, 0, 1, 2);
//
// The row is complete on construction: title, paragraph, the control that fits the setting's
// choices and the legend of what each value does. It sends `cfg.set` itself through the page's
// `call`, reports on the window's message line, and keeps the value the board last confirmed in
// `setting().value`. Spacing around it is the container's business. Destroy it to drop it; an
// answer that comes back for a destroyed row only reports.
#pragma once

#include "ctl.h"
#include "words.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class QComboBox;
class QLabel;
class QSlider;

namespace widgets {
class Segment;
}

namespace pages {

class Host;
class Page;

// The tool's own words for its settings live in `words`, shared with the snapshot diff and
// vorenctl; the page's callers keep naming them here.
using words::Help;
using words::help_for;
using words::setting_said;

class SettingRow : public QFrame {
    Q_OBJECT
public:
    enum class Control { none, slider, segment, dropdown };

    SettingRow(QWidget* parent, Host& host, const ctl::Setting& setting);
    SettingRow(QWidget* parent, Page& page, const ctl::Setting& setting);

    // The record, its value being the one the board last confirmed.
    const ctl::Setting& setting() const { return _setting; }
    // The control this setting's shape gets.
    static Control control_for(const ctl::Setting& setting);
    Control control() const { return _control; }
    // The value the control shows now (may differ from the confirmed one while a change is out).
    QString shown() const { return _shown; }

    // Sends `value` as the setting's new value; what comes back decides what the row shows.
    void send(const QString& value);

    QLabel* title_label() const { return _title; }
    QLabel* paragraph() const { return _paragraph; } // nullptr when there is none
    QSlider* slider() const { return _slider; }
    QLabel* slider_label() const { return _slider_label; }
    widgets::Segment* segment() const { return _segment; }
    QComboBox* dropdown() const { return _dropdown; }
    // The legend's name label for `value`; nullptr when the value has no line.
    QLabel* legend_name(const QString& value) const { return _legend.value(value); }
    // The value marked in the legend; empty when none is.
    QString marked() const;

private:
    void _build();
    void _pick(const QString& value);
    void _settle();
    void _apply(const QString& value);
    void _set_widget(const QString& value);
    void _describe(const QString& value);
    // After a change cut off on its way: the board's value, asked again.
    void _read_again();

    Host& _host;
    ctl::Setting _setting;
    Control _control = Control::none;
    QString _shown;
    bool _moving = false; // the handle is being placed from code, not by the user

    QLabel* _title = nullptr;
    QLabel* _paragraph = nullptr;
    QSlider* _slider = nullptr;
    QLabel* _slider_label = nullptr;
    widgets::Segment* _segment = nullptr;
    QComboBox* _dropdown = nullptr;
    QHash<QString, QLabel*> _legend;
};

} // namespace pages
