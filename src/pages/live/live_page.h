// The Test bench: writes the telemetry line by hand at a steady rate, the way
// a game's telemetry host does, and shows which of the board's inputs are
// pressed.
#pragma once

#include "lamps.h"
#include "page.h"
#include "telem.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace widgets {
class Dot;
class Segment;
} // namespace widgets

namespace pages {

// The slot of one telemetry line while driving: 50 lines a second.
inline constexpr int SEND_MS = 20;

// When the line after the one of slot `slot` goes out, its write having come
// back `now_ns` after driving started: its slot and the wait for it (0: at
// once). Slots are counted from the start, so the rate does not drift by the
// time each write takes; a write that came back late sends the next line at
// once, in the slot it is in, skipping the ones it missed instead of catching
// up in a burst.
struct NextSend {
    qint64 slot = 0;
    int wait_ms = 0;
    bool operator==(const NextSend&) const = default;
};
NextSend next_send(qint64 slot, qint64 now_ns);

// One control's lamp: a dot and the control's name.
class LampView : public QFrame {
    Q_OBJECT
public:
    LampView(QWidget* parent, const QString& name);
    void paint(bool on);
    bool lit() const { return _lit; }

private:
    widgets::Dot* _dot;
    QLabel* _label;
    bool _lit = false;
};

class LivePage : public Page {
    Q_OBJECT
public:
    using Page::Page;
    QString title() const override { return QStringLiteral("Test bench"); }
    QString label() const override { return tr("Test bench"); }
    bool wants_io() const override { return false; }
    bool needs_board() const override { return true; }

    void on_connect(const ctl::Identity& identity) override;
    void on_disconnect() override;
    void on_shown() override;
    void on_hidden() override;

    // The snapshot every control edits in place; the next line sends it.
    telem::Telemetry telem;

    bool driving() const { return _driving; }
    double phase() const { return _phase; }
    bool pad_polling() const;

    // The widgets, for tests and the screenshot script.
    QPushButton* drive_button() const { return _drive; }
    QLabel* drive_state() const { return _state; }
    widgets::Dot* drive_dot() const { return _dot; }
    QLabel* wire() const { return _wire; }
    QSlider* scale(const QString& key) const { return _scales.value(key); }
    QLabel* value_label(const QString& key) const { return _values.value(key); }
    QCheckBox* sweep(const QString& key) const { return _sweep.value(key); }
    // The check box of a warning (`status`) or light (`lights`) bit.
    QCheckBox* bit(const QString& field, int mask) const;
    QPushButton* all_on() const { return _all_on; }
    QPushButton* all_off() const { return _all_off; }
    // Keyed by the snapshot's field: ign, gear, gearmode, theme, units.
    widgets::Segment* segment(const QString& field) const { return _segments.value(field); }
    QPushButton* cluster_button(int code) const { return _clbtns.value(code); }
    QLabel* pad_state() const { return _pad_state; }
    LampView* lamp(const QString& key) const { return _lamps.value(key); }
    const lamps::Panel& panel() const { return _panel; }

    // "Start driving" / "Stop".
    void toggle();
    bool builds_late() const override { return true; }

protected:
    void prepare() override;
    void build() override;
    void on_built() override;

private:
    struct BitBox {
        QString field; // "status" or "lights"
        int mask;
        QCheckBox* box;
    };

    QWidget* _drive_card(QWidget* parent);
    QWidget* _drivetrain_card(QWidget* parent);
    QWidget* _gauges_card(QWidget* parent);
    QWidget* _bits_card(QWidget* parent, const QString& title, const QString& subtitle,
                        const QString& field, const QList<telem::Bit>& bits, bool all_buttons);
    QWidget* _cluster_card(QWidget* parent);
    QWidget* _inputs_card(QWidget* parent);

    void _pick(const QString& field, const QString& value);
    void _bit(const QString& field, int mask, bool on);
    void _all(bool on);
    void _scaled(const QString& key, int value);
    void _cluster_press(int code);
    void _redraw_wire();

    // Ends driving; `why`, when given, is said if it was driving.
    void _stop(const QString& why = {});
    void _tick();
    void _written(quint64 drive, const QString& error);

    void _arm_pad();
    void _poll_pad();
    void _show_pad(const ctl::Reply& reply);
    void _paint_lamps(const QStringList& keys);

    bool _driving = false;
    double _phase = 0.0;
    QTimer* _send_job = nullptr;
    // Lines go out in slots of SEND_MS counted from the start of driving,
    // one at a time: the next is sent when the last one's write has come back.
    QElapsedTimer _since_start;
    qint64 _slot = 0;
    bool _in_flight = false;
    // Bumped at every start: a write's outcome from an earlier drive schedules nothing.
    quint64 _drives = 0;

    QPushButton* _drive = nullptr;
    widgets::Dot* _dot = nullptr;
    QLabel* _state = nullptr;
    QLabel* _wire = nullptr;
    QHash<QString, QSlider*> _scales;
    QHash<QString, QLabel*> _values;
    QHash<QString, QCheckBox*> _sweep;
    QHash<QString, widgets::Segment*> _segments;
    QList<BitBox> _bits;
    QPushButton* _all_on = nullptr;
    QPushButton* _all_off = nullptr;
    QMap<int, QPushButton*> _clbtns;

    // The input panel.
    lamps::Panel _panel;
    QHash<QString, LampView*> _lamps;
    QLabel* _pad_state = nullptr;
    QTimer* _pad_job = nullptr;
    // Whether the poll goes on after the exchange in flight.
    bool _pad_wanted = false;
    bool _pad_in_flight = false;
    // Bumped at every disconnect: an answer of an earlier connection shows nothing.
    quint64 _pad_connection = 0;
};

} // namespace pages
