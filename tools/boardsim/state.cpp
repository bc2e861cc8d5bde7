/*
 * Holds the simulated board's state and works out the words, flags and figures it reports.
 * Telemetry lines are merged into an intake record, and the link state, power stage and pump state
 * follow from how long ago the last one came. Configuration exists twice, working and saved: a
 * restart copies saved over working and then binds the fitted parts again, so a part or pair
 * changed since the last binding shows as not bound. Functions that depend on time take it as an
 * argument and keep no timers, so the same state and instant give the same answer.
 */
#include "state.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace boardsim {

namespace {

long long ms_of(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// Matches single capital letters only. Anything else, an empty field included, gives an empty
// string, which take_telemetry() reads as "leave the ignition alone".
QString ignition_word(const QString& letter) {
    if (letter == QLatin1String("O"))
        return QStringLiteral("OFF");
    if (letter == QLatin1String("A"))
        return QStringLiteral("ACC");
    if (letter == QLatin1String("I"))
        return QStringLiteral("ON");
    if (letter == QLatin1String("R"))
        return QStringLiteral("RUN");
    return {};
}

// What a board leaves the factory with, in the order `cfg.list` sends it.
std::vector<Setting> factory_settings() {
    // Each default is one of the space-separated choices beside it. Names repeat between groups
    // ("mode" is in controls, power and gearbox), so a setting is identified by group and name
    // together.
    return {
        {"led", "brightness", "medium", "off low medium high full", "The status light", false, true,
         ""},
        {"led", "colour", "green", "green blue cyan amber white violet",
         "Colour of the status light while all is well", false, false, ""},
        {"controls", "mode", "default", "default game", "Where the rig's buttons go", false, false,
         ""},
        {"controls", "paddles", "swap", "normal swap", "Which paddle shifts up", false, false, ""},
        {"power", "mode", "default", "default eco", "What keeps the rig awake between sessions",
         false, false, ""},
        {"gearbox", "mode", "hold", "hold pulse", "How a gear is sent as a button", false, false,
         ""},
        {"gearbox", "sync", "neutral", "none neutral all", "Whose gear the dashboard shows", false,
         false, ""},
        {"gearbox", "timeout", "5", "1 2 5 10 30", "Seconds before the lever gives up its gear",
         false, true, ""},
        {"gearbox", "lever", "auto", "auto manual", "How the lever's positions are read", false,
         false, "shifter"},
        {"knob", "wrap", "off", "off on", "The menu wraps from its last item to its first", false,
         false, "knob"},
        {"board", "rev", "auto", "auto 1.0 1.1", "Hardware revision", true, false, ""},
        {"board", "can1.term", "on", "off on", "CAN1 termination resistor", true, false, ""},
    };
}

// The rig a board leaves the factory with: parts from two makes of car, one
// part on LIN, two pairs of parts that clash on a pair, four outputs in two
// groups. Only the cluster is fitted.
void rig_factory(State& st) {
    const QString aldera = QStringLiteral("Aldera"), kestrel = QStringLiteral("Kestrel");
    st.registry = {
        {"cluster", 1, "Aldera A4 cluster", 1, "", 500, false, aldera},
        {"cluster", 2, "Kestrel K3 cluster", 2, "", 500, false, kestrel},
        {"knob", 3, "Aldera rotary controller", 1, "", 500, true, aldera},
        {"knob", 4, "Kestrel touch controller", 2, "", 100, true, kestrel},
        {"shifter", 5, "Aldera gear selector", 1, "", 500, true, aldera},
        {"shifter", 6, "Kestrel sport lever", 0, "LIN", 19, true, kestrel},
        {"wheel", 7, "Aldera multifunction wheel", 1, "", 500, true, aldera},
        {"wheel", 8, "Kestrel wheel buttons", 2, "", 100, true, kestrel},
    };
    st.clashes = {
        {1, 3, 7, "both send message 0x5C1 on one pair; move one of them to the other pair"},
        {2, 4, 1, "use message 0x1A0 for different things; they need a pair each"},
    };
    // Each output carries the index of its group: the first two belong to TIM3, the last two to
    // TIM4.
    st.working.outputs = {{0}, {0}, {1}, {1}};
    st.working.groups = {{"TIM3"}, {"TIM4"}};
    // Needs the registry filled above and the fitted parts already in working, since it looks each
    // fitted id up to find its pair.
    st.bind_parts();
}

} // namespace

QString link_word(int link) {
    switch (link) {
    case LINK_LIVE:
        return QStringLiteral("live");
    case LINK_STALE:
        return QStringLiteral("stale");
    default:
        return QStringLiteral("offline");
    }
}

// Both limits are exclusive. With stale_ms 1000 and offline_ms 5000, 999 ms of quiet is live, 1000
// is stale and 5000 is offline. No telemetry since start or restart also counts as offline.
int Intake::link(Clock::time_point now) const {
    if (!last)
        return LINK_OFFLINE;
    const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - *last).count();
    if (quiet < stale_ms)
        return LINK_LIVE;
    if (quiet < offline_ms)
        return LINK_STALE;
    return LINK_OFFLINE;
}

// Positions count from 1, as on the telemetry line. One outside the stored fields gives an empty
// string, so callers may ask before any line has arrived.
QString Intake::field(int position) const {
    return position >= 1 && position <= fields.size() ? fields[position - 1] : QString();
}

namespace {
// Names and positions on the telemetry line, for the simulator's log.
struct Named {
    const char* name;
    int position;
};
// Builds name and value pairs in list order, with "-" for an empty field, as in "ign R gear 3 mode
// -". The line count decides whether there is anything to show.
QString named(const Intake& in, std::initializer_list<Named> list) {
    if (in.lines == 0)
        return QStringLiteral("no telemetry");
    QStringList out;
    for (const Named& n : list) {
        const QString v = in.field(n.position);
        out.append(QLatin1String(n.name) + QLatin1Char(' ') +
                   (v.isEmpty() ? QStringLiteral("-") : v));
    }
    return out.join(QLatin1Char(' '));
}
} // namespace

QString Intake::choices() const {
    return named(*this, {{"ign", 1},
                         {"gear", 2},
                         {"mode", 3},
                         {"theme", 11},
                         {"units", 19},
                         {"lights", 14},
                         {"warnings", 15},
                         {"button", 16}});
}

QString Intake::gauges() const {
    return named(*this, {{"revs", 5},
                         {"speed", 6},
                         {"fuel", 4},
                         {"coolant", 7},
                         {"oil", 8},
                         {"oilp", 9},
                         {"boost", 10},
                         {"cruise", 17},
                         {"limit", 18},
                         {"bright", 20},
                         {"bar", 12},
                         {"to", 13}});
}

// The phase comes from the clock itself, so no position is stored between calls. With centre 2500,
// swing 900 and period 9000, the value peaks at 3400 mV 2250 ms into a period and bottoms at 1600
// mV at 6750 ms. The period check also keeps the modulo from dividing by zero.
int AnalogIn::mv(Clock::time_point now) const {
    if (!moving || period_ms <= 0)
        return fixed_mv;
    const double phase = double(ms_of(now) % period_ms) / period_ms;
    return centre_mv + int(std::lround(swing_mv * std::sin(2 * std::numbers::pi * phase)));
}

// The pointer leads into the settings list itself, so writing through it changes this Config.
// Don't hold it across restart(), which replaces the working list. Null when no setting matches
// both names.
Setting* Config::setting(const QString& group, const QString& name) {
    for (auto& s : settings)
        if (s.group == group && s.name == name)
            return &s;
    return nullptr;
}

const Setting* Config::setting(const QString& group, const QString& name) const {
    // The other overload only searches, so casting const away here modifies nothing, and the
    // result is const again.
    return const_cast<Config*>(this)->setting(group, name);
}

State::State() {
    analog[1].centre_mv = 2500;
    analog[1].swing_mv = 900;
    analog[1].period_ms = 9000;
    working.settings = factory_settings();
    working.parts = {{QStringLiteral("cluster"), 1}};
    rig_factory(*this);
    // Taken once the working configuration is complete, so that a restart before any save returns
    // to the factory rig.
    saved = working;
    // Each item copies its own share of a Config from the first argument to the second, which lets
    // shares be saved or left out separately. A new Config field has to join one of these copiers
    // to be carried along.
    save_items = {
        {QStringLiteral("settings"), [](const Config& f, Config& t) { t.settings = f.settings; }},
        {QStringLiteral("parts"),
         [](const Config& f, Config& t) {
             // Parts and pair moves travel together, because a part's binding depends on both.
             t.parts = f.parts;
             t.pairs = f.pairs;
         }},
        {QStringLiteral("outputs"),
         [](const Config& f, Config& t) {
             t.led_count = f.led_count;
             t.knob_speed = f.knob_speed;
             t.knob_dead = f.knob_dead;
             t.axes = f.axes;
             t.outputs = f.outputs;
             t.groups = f.groups;
         }},
    };
}

// The rails are worked out at the moment of the call: a rail with a fault stays off even when hold
// is asked for. Changing a fault flag afterwards doesn't switch the rail by itself.
void State::set_hold(bool on) {
    rails.hold = on;
    rails.v12_on = on && rails.v12_fault == 0;
    rails.v5_on = on && !rails.v5_efuse;
}

// Merges a line into what is already known: an empty field keeps its earlier value, and fields
// beyond Intake::FIELDS are dropped. A line with only the gear filled in therefore leaves the last
// speed standing, yet still counts as fresh telemetry.
void State::take_telemetry(const QStringList& fields, Clock::time_point now) {
    if (telemetry.fields.size() < Intake::FIELDS)
        telemetry.fields.resize(Intake::FIELDS);
    for (int i = 0; i < Intake::FIELDS && i < fields.size(); ++i)
        if (!fields[i].isEmpty())
            telemetry.fields[i] = fields[i];
    telemetry.last = now;
    ++telemetry.lines;

    // Reads the merged field, so a line that omits the ignition applies the last letter again and
    // also clears ignition.next.
    const QString word = ignition_word(telemetry.field(1));
    if (!word.isEmpty()) {
        ignition.now = word;
        ignition.next.clear();
    }
    bool ok = false;
    // The field is a hexadecimal bit mask and alerts is the number of bits set: "1F" gives 5,
    // "8001" gives 2. Text that doesn't parse leaves the count as it was.
    const uint warnings = telemetry.field(15).toUInt(&ok, 16);
    if (ok)
        alerts = std::popcount(warnings);
}

void State::restart() {
    // Configuration falls back to what was saved; faults and identity are the
    // simulator's and stay.
    working = saved;
    // Must follow the copy above, since it binds the parts and pairs of the working configuration.
    bind_parts();
    set_hold(false);
    rails.v12_fault = 0;
    telemetry.fields.clear();
    telemetry.last.reset();
    // With the count at zero, choices() and gauges() say "no telemetry" again until a line
    // arrives.
    telemetry.lines = 0;
    buttons = {};
    ignition = {};
    selftest = false;
    alerts = 0;
    raw = nullptr;
}

int State::flags() const {
    int f = 0;
    if (rails.v12_on)
        f |= F_12V;
    if (rails.v5_on)
        f |= F_5V;
    if (rails.v12_fault == 1)
        f |= F_12V_COOL;
    if (rails.v12_fault == 2)
        f |= F_12V_LATCH;
    if (rails.v5_efuse)
        f |= F_5V_FAULT;
    // One flag serves both buses, so it doesn't tell which of them is off.
    if (buses.can1 == QLatin1String("bus-off") || buses.can2 == QLatin1String("bus-off"))
        f |= F_BUS_OFF;
    if (rails.curmon)
        f |= F_CURMON;
    if (selftest)
        f |= F_SELFTEST;
    return f;
}

// The order is positional: link, flags, two analog inputs, current, two pulse widths, digital
// inputs. Flags and digital inputs are upper-case hexadecimal without prefix or padding.
QStringList State::io_fields(Clock::time_point now) const {
    QString ma;
    // The current stays an empty field without a monitor, which differs from "0" for a rail that
    // is off. With the rail on it wanders by up to 3 either side of the load, stepping every 97
    // ms: a load of 500 reads 497 to 503.
    if (rails.curmon)
        ma = QString::number(rails.v12_on ? rails.load_ma + int(ms_of(now) / 97 % 7) - 3 : 0);
    return {QString::number(telemetry.link(now)),
            QString::number(flags(), 16).toUpper(),
            QString::number(analog[0].mv(now)),
            QString::number(analog[1].mv(now)),
            ma,
            QString::number(pwm_us[0]),
            QString::number(pwm_us[1]),
            QString::number(din, 16).toUpper()};
}

// A non-empty power overrides what the link would give, and pump_state() sees that override too.
QString State::power_stage(Clock::time_point now) const {
    if (!power.isEmpty())
        return power;
    switch (telemetry.link(now)) {
    case LINK_LIVE:
        return QStringLiteral("AWAKE");
    case LINK_STALE:
        return QStringLiteral("DARK");
    default:
        return QStringLiteral("OFF");
    }
}

QString State::pump_state(Clock::time_point now) const {
    if (!pump.isEmpty())
        return pump;
    // The ignition word outlives the telemetry that set it, so the stage is checked as well: after
    // "R" the pump runs, and it stops once the link goes stale and the stage becomes DARK.
    const bool engine = ignition.now == QLatin1String("ON") || ignition.now == QLatin1String("RUN");
    return engine && power_stage(now) == QLatin1String("AWAKE") ? QStringLiteral("running")
                                                                : QStringLiteral("stopped");
}

// A part with bus 0 stays at 0 even if a move is recorded for it. For the others a move in
// working.pairs wins over the registry's own bus.
int State::pair_of(const RegPart& p) const {
    if (p.bus == 0)
        return 0;
    const auto moved = working.pairs.find(p.id);
    return moved != working.pairs.end() ? moved->second : p.bus;
}

const RegPart* State::part(int id) const {
    for (const RegPart& p : registry)
        if (p.id == id)
            return &p;
    return nullptr;
}

// Takes a snapshot of each fitted part's id and pair as the board would have them from startup. An
// id not in the registry is bound with pair 0.
void State::bind_parts() {
    bound.clear();
    for (const auto& [cls, id] : working.parts) {
        const RegPart* p = part(id);
        bound[cls] = {id, p ? pair_of(*p) : 0};
    }
    rig_health();
}

// Compares the working configuration with that snapshot, so it has to run again after
// working.parts or working.pairs changes. Moving part 3 from pair 1 to pair 2 makes {3, 2} differ
// from the bound {3, 1}, and bound turns false until bind_parts() runs.
void State::rig_health() {
    static const QStringList REPORTING = {QStringLiteral("knob"), QStringLiteral("shifter"),
                                          QStringLiteral("wheel")};
    for (const QString& cls : REPORTING) {
        const auto fitted = working.parts.find(cls);
        if (fitted == working.parts.end()) {
            // A class with nothing fitted has no health entry at all, rather than one marked
            // unbound.
            health.erase(cls);
            continue;
        }
        const RegPart* p = part(fitted->second);
        const std::pair<int, int> now{fitted->second, p ? pair_of(*p) : 0};
        const auto b = bound.find(cls);
        // Only the bound mark is rewritten; whatever else the entry holds is kept.
        health[cls].bound = b != bound.end() && b->second == now;
    }
}

} // namespace boardsim
