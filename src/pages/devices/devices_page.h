// My setup: the rig as the board holds it, part by part, with presets.
//
// The page draws four cards: Preset (preset_card.cpp), Add a part
// (add_form.cpp), On the harness, which holds one `Fitted` row per car part
// (fitted.cpp) followed by the connector-slot rows of the `slots` module, and
// Snapshots (snapshot_card.cpp).
// Everything it shows comes from the board's lists; nothing about classes or
// parts is built in.
#pragma once

#include "page.h"
#include "presets.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>
#include <tuple>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace slots {
class Owner;
class SlotRow;
} // namespace slots

namespace pages {

class AddForm;
class Fitted;
class PresetCard;
class SnapshotCard;

inline constexpr int HEALTH_PERIOD_MS = 1000;
inline constexpr int AXIS_PERIOD_MS = 150;

// The display name of a class word, in the window's language; another class word is shown as
// it is.
QString class_name(const QString& cls);
// The words for a control group of `map.list`, in the window's language; another key is shown
// as it is.
QString group_words(const QString& key);
// The class word for a part word of `map.list` ("lever" is the gear selector).
QString part_class(const QString& word);
// Whether the part sits on a CAN pair: asked of its wires, not its rate.
bool on_a_pair(const ctl::Device& device);

// The `status` reading: row key to the fields after it.
using Health = QHash<QString, QStringList>;
// The `map.list` reading: group key and the part words that serve it, in the board's order.
using Served = QList<QPair<QString, QString>>;

// "online", "no answer", "restart to use" or "ready": a key, which `Fitted::report` shows in the
// window's language.
QString state_of(const QString& cls, const Health& health);
// The words of the groups that a part of class `cls` serves.
QStringList groups_for(const QString& cls, const Served& served);

class DevicesPage : public Page {
    Q_OBJECT
public:
    explicit DevicesPage(Host& host, QWidget* parent = nullptr);
    ~DevicesPage() override;

    QString title() const override { return QStringLiteral("My setup"); }
    QString label() const override { return tr("My setup"); }
    bool wants_io() const override { return false; }
    bool needs_board() const override { return true; }
    bool builds_late() const override { return true; }

    void on_connect(const ctl::Identity& identity) override;
    void on_disconnect() override;
    void on_shown() override;
    void on_hidden() override;

    // Asks the board for everything and redraws; in place when what is fitted is unchanged.
    void reload();
    // A change's line was cut off on its way: the board may hold part of it,
    // unsaved. Says so, counts it as a change and reads everything again.
    void cut_off();
    // Chooses a part, moves it to a pair, or removes it (`ident` "off"). `bus`: "can1",
    // "can2" or "def".
    void pick(const QString& cls, const QString& ident, const QString& bus);

    // Replaces the built-in presets with those in `dir` (the folder beside the program unless
    // told otherwise).
    void load_builtins(const QString& dir);

    // A snapshot of the board was kept elsewhere (the window's Save): the Snapshots card lists
    // it.
    void snapshots_changed();

    // Where a beat is: stopped, waiting on its timer, or waiting for its answer.
    enum class Beat { stopped, waiting, asking };
    Beat health_beat() const { return _health.state; }
    Beat connector_beat() const { return _connector.state; }
    // How many loads have come back and been shown (for tests that wait for one).
    int loads() const { return _loads; }

    // What the page holds, as last loaded.
    const QList<ctl::Device>& devices() const { return _devices; }
    const QList<ctl::Setting>& settings_for() const { return _settings_for; }
    const QList<ctl::Axis>& axes() const { return _axes; }
    const QList<ctl::Servo>& servos() const { return _servos; }
    const QList<ctl::Group>& groups() const { return _groups; }
    const QList<ctl::Source>& sources() const { return _sources; }
    const QList<ctl::Conflict>& conflicts() const { return _conflicts; }
    int leds() const { return _leds; }
    int min_span() const { return _min_span; }
    std::optional<ctl::KnobValues> knob() const { return _knob; }
    const Health& health() const { return _health_reading; }
    const Served& served() const { return _served; }

    QList<Fitted*> rows() const;
    QList<slots::SlotRow*> slot_rows() const;
    QLabel* empty_hint() const { return _empty; }
    QScrollArea* scroll_area() const { return _scroll; }
    PresetCard* preset_card() const { return _presets; }
    SnapshotCard* snapshot_card() const { return _snapshots; }
    AddForm* add_form() const { return _add; }

private:
    struct Loaded;
    // What the rows were built for: parts (class, id, pair), fitted inputs (channel, shape),
    // every output (channel, source, group), and whether there is a strip.
    struct Shape {
        QList<std::tuple<QString, int, int>> parts;
        QList<QPair<int, QString>> axes;
        QList<std::tuple<int, QString, int>> outputs;
        bool strip = false;
        bool operator==(const Shape&) const = default;
    };
    struct BeatState {
        QTimer* timer = nullptr;
        Beat state = Beat::stopped;
        quint64 generation = 0; // a stop bumps it; a late answer sees the change
    };

    void prepare() override;
    void build() override;
    void on_built() override;
    void _loaded(const Loaded& got);
    void _load_error(const QString& error);
    void _rebuild();
    void _refresh();
    void _clear_rows();
    void _clashes();
    Shape _shape_now() const;

    void _stop(BeatState& beat);
    void _wait(BeatState& beat, int period);
    void _health_tick();
    void _connector_tick();

    std::unique_ptr<slots::Owner> _hand; // what the slot rows are given of this page

    QList<ctl::Device> _devices;
    QList<ctl::Conflict> _conflicts;
    QList<ctl::Setting> _settings_for;
    QList<ctl::Axis> _axes;
    QList<ctl::Servo> _servos;
    QList<ctl::Group> _groups;
    QList<ctl::Source> _sources;
    int _leds = 0;
    int _min_span = 200;
    std::optional<ctl::KnobValues> _knob;
    Health _health_reading;
    Served _served;
    std::optional<Shape> _shape;
    // Bumped at every disconnect: a load that comes back for an earlier connection is dropped.
    quint64 _session = 0;
    int _loads = 0;
    // A load came while the page had no widgets yet: its rows are drawn at the first showing.
    bool _unshown = false;
    // Why the last load failed; the page says so and asks again when next shown.
    std::optional<QString> _load_failed;

    QList<QPointer<Fitted>> _rows;
    QList<QPointer<slots::SlotRow>> _slot_rows;

    BeatState _health;
    BeatState _connector;

    QScrollArea* _scroll = nullptr;
    PresetCard* _presets = nullptr;
    AddForm* _add = nullptr;
    SnapshotCard* _snapshots = nullptr;
    QWidget* _harness = nullptr; // the column of rows
    QVBoxLayout* _harness_col = nullptr;
    QLabel* _empty = nullptr;

    friend class AddForm;
    friend class PresetCard;
};

} // namespace pages
