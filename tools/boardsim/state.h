// The simulated board's state model. Every verb reads and changes one State,
// always with the simulator's lock held, so the host sees a coherent board.
//
// Growing it: a new verb family adds its runtime fields here, its stored
// configuration to Config (plus a SaveItem so `save` writes it), and says in
// restart() what a restart forgets.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace boardsim {

using Clock = std::chrono::steady_clock;

// Telemetry link states, as the `io` field and `status` words carry them.
inline constexpr int LINK_OFFLINE = 0;
inline constexpr int LINK_LIVE = 1;
inline constexpr int LINK_STALE = 2;
QString link_word(int link); // "offline", "live", "stale"

// State bits of the `io` flags field.
inline constexpr int F_12V = 1;
inline constexpr int F_5V = 2;
inline constexpr int F_12V_COOL = 4;
inline constexpr int F_12V_LATCH = 8;
inline constexpr int F_5V_FAULT = 16;
inline constexpr int F_BUS_OFF = 32;
inline constexpr int F_CURMON = 64;
inline constexpr int F_SELFTEST = 128;

struct Identity {
    QString proto = QStringLiteral("1.0");
    QString product = QStringLiteral("VOREN One");
    QString firmware = QStringLiteral("VOREN One firmware 1.4.0 (simulated)");
    QString image = QStringLiteral("1.4.0");
    QString hardware = QStringLiteral("B");
    QString uid = QStringLiteral("0039A5C2-3431510B-20373541");
};

struct Rails {
    bool hold = false;   // the host asked the board to hold the rails up
    bool v12_on = false; // 12 V rail on
    int v12_fault = 0;   // 0 none, 1 faulted and cooling down, 2 faulted and latched off
    std::optional<int> v12_switch_mv; // set: the switch reads this with the rail off (back-fed)
    bool v5_on = false;
    bool v5_efuse = false; // the 5 V eFuse has tripped
    bool curmon = false;   // current monitor on: `io` carries the 12 V draw
    int load_ma = 420;     // what the rig draws from the 12 V rail while it is on
    int vdda_mv = 3297;    // the board's own supply
};

// What the telemetry host has told the board.
struct Intake {
    static constexpr int FIELDS = 20;
    QStringList fields;                    // the twenty fields, merged line by line
    std::optional<Clock::time_point> last; // when the last line came
    long lines = 0;
    int stale_ms = 1000;   // no line for this long: stale
    int offline_ms = 5000; // no line for this long: offline

    int link(Clock::time_point now) const;
    // Field by its position on the line, counted from 1 as the line's table
    // counts them (1 ignition ... 20 backlight); empty when never sent.
    QString field(int position) const;
    // The snapshot as a person reads it: the settled choices and bits first
    // ("ign R gear P mode A theme D units 0 lights 0 warnings 0 button 0"),
    // then the gauges ("revs 800 speed 0 ..."); "no telemetry" before any.
    QString choices() const;
    QString gauges() const;
};

// One analog pin: a slow sine around a centre unless frozen at fixed_mv.
struct AnalogIn {
    int centre_mv = 1650;
    int swing_mv = 400;
    int period_ms = 6000;
    bool moving = true;
    int fixed_mv = 0;
    int mv(Clock::time_point now) const;
};

struct Setting {
    QString group;
    QString name;
    QString value;
    QString choices; // blank-separated, as `cfg.list` sends them
    QString what;
    bool service = false;
    bool scale = false;
    QString owner;
};

// One part the firmware knows. Ids are unique across classes and never reused.
struct RegPart {
    QString cls;
    int id = 0;
    QString name;
    int bus = 0;   // the CAN pair it sits on unless moved: 1 or 2; 0 for a part not on a pair
    QString lines; // its wires when it is not on a pair ("LIN")
    int kbit = 0;
    bool reads = false; // the board listens to it (an input), not only talks to it
    QString system;     // the make of car it comes from
};

// Two parts that cannot share a pair; reported while both are fitted on one.
struct Clash {
    int kind = 0;
    int a = 0;
    int b = 0;
    QString why; // completes "{name a} and {name b} {why}"
};

// One analog input's calibration (millivolts at the connector).
struct AxisCfg {
    QString shape = QStringLiteral("off");
    int min_mv = 0, mid_mv = 2500, max_mv = 5000, dead_mv = 0;
};

// One signal output and the group whose counter drives it.
struct OutputCfg {
    int group = 0;
    QString source = QStringLiteral("off");
    int in_min = 0, in_max = 0, us_min = 0, us_max = 0;
};

struct GroupCfg {
    QString timer;
    QString mode = QStringLiteral("servo");
    int period_us = 20000;
};

// Everything `save` writes. `State::saved` is what the board's flash holds,
// `State::working` what it runs with now.
struct Config {
    std::vector<Setting> settings;
    std::map<QString, int> parts; // class -> id of the fitted part
    int led_count = 0;            // LED strip length, 0 for none
    int knob_speed = 28;
    int knob_dead = 2;
    std::map<int, int> pairs; // part id -> the CAN pair it was moved to
    std::array<AxisCfg, 2> axes;
    std::vector<OutputCfg> outputs;
    std::vector<GroupCfg> groups;

    Setting* setting(const QString& group, const QString& name);
    const Setting* setting(const QString& group, const QString& name) const;
};

// One row of a `save` answer and the part of Config it writes.
struct SaveItem {
    QString name;
    std::function<void(const Config& from, Config& to)> copy;
};

struct Buttons {
    std::uint32_t pad = 0; // pad buttons, bit per button
    std::uint64_t aux = 0; // auxiliary buttons (bits 0 to 46)
    int hat = 0;           // 0 centre, 1..8 clockwise from north
    bool axes_live = false;
};

struct Ignition {
    QString now = QStringLiteral("OFF");
    QString next; // the state it is moving to; empty when settled
};

struct Buses {
    QString can1 = QStringLiteral("normal");
    bool can1_ready = true; // provisioning freed CAN1's receive pin
    QString can2 = QStringLiteral("normal");
    bool lin = true;
};

// Health of the fitted part of one class ("knob", "shifter", "wheel").
struct Health {
    bool answers = true;
    bool bound = true;
};

// Fault switches the simulator obeys; kept across restarts.
struct Faults {
    int delay_ms = 0;
    std::map<QString, int> verb_delay_ms;
    bool drop = false;
    std::map<QString, QString> refuse; // verb -> reason
    bool garbage = false;
    QString save_fail; // this save item reports unwritten
    bool deaf = false; // nothing the host writes is read: its writes back up
    // Settings ("group name") whose `cfg.set` answers ok with the value asked
    // while the setting keeps its old one: a board that lies, for read-back checks.
    // "axis.set N" does the same for analog input N's `axis.set`.
    std::set<QString> sticky;
};

struct State {
    State();

    Identity identity;
    Rails rails;
    Intake telemetry;
    std::array<AnalogIn, 2> analog;
    std::array<int, 2> pwm_us{1500, 1500};
    std::uint32_t din = 0;
    Config working;
    Config saved;
    std::vector<SaveItem> save_items;
    Buttons buttons;
    Ignition ignition;
    bool selftest = false;
    int alerts = 0;
    Buses buses;
    std::map<QString, Health> health; // by class; only fitted classes
    QString power;                    // power stage word; empty: follows the telemetry link
    QString pump;                     // cluster pump word; empty: follows ignition and link
    Faults faults;
    // The rig: the firmware's parts, the pairs they clash on, and what the
    // drivers took when the board started (class -> part id and pair).
    std::vector<RegPart> registry;
    std::vector<Clash> clashes;
    std::map<QString, std::pair<int, int>> bound;
    int min_span_mv = 300; // the smallest calibrated travel `axis.set` and `axis.take` accept
    // Set while a mode that reads the raw byte stream holds the port (the
    // service shell): it gets the host's bytes instead of line assembly and
    // returns what the board sends back. To hand the stream back it clears
    // itself and leaves in `in` the bytes that line assembly should still see.
    std::function<QByteArray(QByteArray& in, State& state)> raw;
    // Set by the simulator when it plays the bootloader's drive: `dfu` calls it
    // (lock held) to restart into the updater; false when there is none.
    std::function<bool()> enter_updater;
    // Every byte a raw mode took, oldest dropped beyond RAW_IN_MAX: what the
    // host's keys looked like on the wire.
    static constexpr int RAW_IN_MAX = 65536;
    QByteArray raw_in;

    // `pwr.set hold`: the rails follow the hold unless a fault keeps them off.
    void set_hold(bool on);
    // A "V1;" line's fields (after the tag): an empty field keeps the old value.
    void take_telemetry(const QStringList& fields, Clock::time_point now);
    // What a restart does: unsaved configuration and runtime state are lost.
    void restart();
    // The pair a part sits on now (moved or not); 0 for a part not on a pair.
    int pair_of(const RegPart& part) const;
    const RegPart* part(int id) const;
    // Drivers bind the fitted parts (at start only), and the health rows follow.
    void bind_parts();
    // Health rows for the fitted parts that report it, bound or waiting for a restart.
    void rig_health();

    int flags() const;
    QStringList io_fields(Clock::time_point now) const; // the eight `io` / "V2" fields
    QString power_stage(Clock::time_point now) const;
    QString pump_state(Clock::time_point now) const;
};

} // namespace boardsim
