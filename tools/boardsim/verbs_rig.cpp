// The rig: the parts registry and its choices, the controls map, the analog
// inputs, the signal outputs and their groups, the LED strip and the knob.
#include "verbs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <optional>

namespace boardsim {

namespace {

// The longest strip led.set accepts; a length of 0 is accepted too.
constexpr int LED_MAX = 255;
// Frame limits for a group of outputs, both included and the same for servo and pwm mode.
constexpr int PERIOD_MIN_US = 200;
constexpr int PERIOD_MAX_US = 65500;
// On-time limits in servo mode; a short frame lowers the upper one further, see allowed().
constexpr int SERVO_LO_US = 500;
constexpr int SERVO_HI_US = 3500;

QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString num(int n) {
    return QString::number(n);
}

// Blanks around the number are accepted and the base is fixed at 10, so " 12 " gives 12 and "010"
// gives 10. Empty text, "0x10", "1.5" and a number too large for an int give nothing.
std::optional<int> whole(const QString& s) {
    bool ok = false;
    const int n = s.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// A whole number from `lo` to `hi`, both included.
std::optional<int> whole_in(const QString& s, int lo, int hi) {
    // Text that is not a number and a number out of range both come back as nothing, so callers
    // word one refusal for the two.
    const auto n = whole(s);
    return n && *n >= lo && *n <= hi ? n : std::nullopt;
}

// Whole numbers from args[first] on, one for each of `into`; the refusal naming the first that is
// not a number, or nothing. Values already read stay written, so give a copy of what may be
// refused.
std::optional<Answer> read_numbers(const QStringList& args, int first,
                                   std::initializer_list<int*> into) {
    for (int* field : into) {
        // value() gives an empty string past the end of the list, so a missing argument is refused
        // as not a number.
        const auto n = whole(args.value(first));
        if (!n)
            return Answer::refuse(QStringLiteral("not a number: ") + args.value(first));
        *field = *n;
        ++first;
    }
    return std::nullopt;
}

// --- parts ------------------------------------------------------------------

bool known_class(const State& st, const QString& cls) {
    // Asks the registry and not the fitted parts, so a class that has nothing fitted can still be
    // picked.
    return std::any_of(st.registry.begin(), st.registry.end(),
                       [&](const RegPart& p) { return p.cls == cls; });
}

bool fitted(const State& st, int id) {
    const RegPart* p = st.part(id);
    if (!p)
        return false;
    // The fitted parts are kept as one id for each class, so fitting a part takes out the one of
    // its class that was there before.
    const auto it = st.working.parts.find(p->cls);
    return it != st.working.parts.end() && it->second == id;
}

// The conflicts in force: both parts fitted and on the same pair.
std::vector<const Clash*> live_clashes(const State& st) {
    // The pointers lead into st.clashes and hold only while that list is unchanged. Pair 0 is left
    // out because parts that are not on a CAN pair share it without sharing any wires.
    std::vector<const Clash*> out;
    for (const Clash& c : st.clashes) {
        const RegPart* a = st.part(c.a);
        const RegPart* b = st.part(c.b);
        if (a && b && fitted(st, c.a) && fitted(st, c.b) && st.pair_of(*a) != 0 &&
            st.pair_of(*a) == st.pair_of(*b))
            out.push_back(&c);
    }
    return out;
}

// Both parts must be in the registry, as neither pointer is tested; live_clashes gives only such
// conflicts.
QString clash_text(const State& st, const Clash& c) {
    return st.part(c.a)->name + QStringLiteral(" and ") + st.part(c.b)->name + QLatin1Char(' ') +
           c.why;
}

Answer dev_list(const QStringList&, State& st) {
    Answer a;
    for (const RegPart& p : st.registry) {
        // The pair in use may differ from the part's own bus, and the row flags that. A part on
        // pair 2 shows "CAN2 H/L"; one without a pair shows the lines from its registry entry.
        const int pair = st.pair_of(p);
        const QString lines = pair ? QStringLiteral("CAN%1 H/L").arg(pair) : p.lines;
        a.rows.append({p.cls, num(p.id), p.name, flag(fitted(st, p.id)), num(pair),
                       flag(pair != p.bus), lines, num(p.kbit), flag(p.reads), p.system});
    }
    return a;
}

Answer dev_check(const QStringList&, State& st) {
    Answer a;
    for (const Clash* c : live_clashes(st))
        a.rows.append({num(c->kind), num(c->a), num(c->b), clash_text(st, *c)});
    return a;
}

// class, id or "off", and optionally "can1", "can2" or "def". The choice is
// kept at once but the drivers take it only when the board starts.
Answer dev_pick(const QStringList& args, State& st) {
    if (args.size() < 2)
        return Answer::refuse(QStringLiteral("args"));
    const QString& cls = args[0];
    if (!known_class(st, cls))
        return Answer::refuse(QStringLiteral("no class ") + cls);
    if (args[1] == QLatin1String("off")) {
        // Only the class is emptied. A pair stored for the part stays until that part is picked
        // again, which replaces or erases it.
        st.working.parts.erase(cls);
        st.rig_health();
        return Answer::okay({QStringLiteral("off")});
    }
    const auto id = whole(args[1]);
    const RegPart* p = id ? st.part(*id) : nullptr;
    // The id must also belong to the class named, or a part would be stored under a class that is
    // not its own.
    if (!p || p->cls != cls)
        return Answer::refuse(QStringLiteral("no such part"));
    // Leaving the third argument out is the same as "def", the part's own pair.
    const QString bus = args.value(2, QStringLiteral("def"));
    int pair = 0;
    if (bus == QLatin1String("can1"))
        pair = 1;
    else if (bus == QLatin1String("can2"))
        pair = 2;
    else if (bus != QLatin1String("def"))
        return Answer::refuse(QStringLiteral("no pair ") + bus);
    if (pair != 0 && p->bus == 0)
        return Answer::refuse(QStringLiteral("this part is not on a CAN pair"));

    // Only a pair that differs from the part's own is stored. For a part whose bus is 1, "can2"
    // stores 2, while "can1" and "def" both erase the entry.
    if (pair == 0 || pair == p->bus)
        st.working.pairs.erase(p->id);
    else
        st.working.pairs[p->id] = pair;
    st.working.parts[cls] = p->id;
    st.rig_health();

    // A clash does not refuse the pick: it is already stored, and the answer names the other part.
    // The fields are replaced at each match, so with several clashes the last one is named.
    QStringList fields{num(p->id)};
    for (const Clash* c : live_clashes(st))
        if (c->a == p->id || c->b == p->id)
            fields = QStringList{num(p->id), QStringLiteral("clashes with ") +
                                                 st.part(c->a == p->id ? c->b : c->a)->name};
    return Answer::okay(fields);
}

// Which fitted parts serve each group of controls ("lever" is the shifter).
Answer map_list(const QStringList&, State& st) {
    static const QList<QPair<QString, QStringList>> SERVES = {
        {QStringLiteral("dash"), {QStringLiteral("knob"), QStringLiteral("wheel")}},
        {QStringLiteral("volume"), {QStringLiteral("knob"), QStringLiteral("wheel")}},
        {QStringLiteral("mute"), {QStringLiteral("wheel")}},
        {QStringLiteral("track"), {QStringLiteral("wheel"), QStringLiteral("lever")}},
        {QStringLiteral("play"), {QStringLiteral("knob")}},
        {QStringLiteral("page"), {QStringLiteral("lever")}},
    };
    Answer a;
    // Words keep the table's order, so volume reads "knob+wheel" with both fitted and "wheel" with
    // the wheel alone. A group that no fitted part serves gets no row.
    for (const auto& [group, words] : SERVES) {
        QStringList who;
        for (const QString& w : words) {
            const QString cls = w == QLatin1String("lever") ? QStringLiteral("shifter") : w;
            if (st.working.parts.count(cls))
                who.append(w);
        }
        if (!who.isEmpty())
            a.rows.append({group, who.join(QLatin1Char('+'))});
    }
    return a;
}

// --- analog inputs ----------------------------------------------------------

bool is_shape(const QString& s) {
    return s == QLatin1String("pedal") || s == QLatin1String("stick") || s == QLatin1String("off");
}

// The ends may come in either order, since an input can fall as it is pressed: 1200 lies between
// 3000 and 500. A value equal to an end is not between them.
bool between(int lo, int v, int hi) {
    return std::min(lo, hi) < v && v < std::max(lo, hi);
}

// Why a calibration is not usable; empty when it is.
QString unusable(const AxisCfg& c, int min_span) {
    // An input that is off has no travel to check, so any numbers pass.
    if (c.shape == QLatin1String("off"))
        return {};
    // The size of the travel counts, not its direction, so a minimum above the maximum is usable.
    // A pedal's centre is not checked.
    if (std::abs(c.max_mv - c.min_mv) < min_span)
        return QStringLiteral("travel under %1 mV").arg(min_span);
    if (c.shape == QLatin1String("stick") && !between(c.min_mv, c.mid_mv, c.max_mv))
        return QStringLiteral("centre outside the travel");
    return {};
}

std::optional<int> axis_channel(const QString& s) {
    return whole_in(s, 0, 1);
}

Answer axis_list(const QStringList&, State& st) {
    Answer a;
    // One moment for both channels, so the two readings in an answer belong together.
    const auto now = Clock::now();
    for (int ch = 0; ch < 2; ++ch) {
        const AxisCfg& c = st.working.axes[ch];
        a.rows.append({num(ch), c.shape, num(c.min_mv), num(c.mid_mv), num(c.max_mv),
                       num(st.analog[ch].mv(now)), num(c.dead_mv)});
    }
    // The closing fields give the number of channels and the least travel that axis.set and
    // axis.take accept.
    a.fields = {num(2), num(st.min_span_mv)};
    return a;
}

// channel shape [min centre max deadband]
Answer axis_set(const QStringList& args, State& st) {
    if (args.size() != 2 && args.size() != 6)
        return Answer::refuse(QStringLiteral("args"));
    const auto ch = axis_channel(args[0]);
    if (!ch)
        return Answer::refuse(QStringLiteral("no channel ") + args[0]);
    if (!is_shape(args[1]))
        return Answer::refuse(QStringLiteral("no shape ") + args[1]);
    // All changes go into a copy that is stored after the last check, so a refusal leaves the
    // calibration as it was.
    AxisCfg c = st.working.axes[*ch];
    c.shape = args[1];
    // With two arguments only the shape changes and the stored numbers stay.
    if (args.size() == 6) {
        if (auto no = read_numbers(args, 2, {&c.min_mv, &c.mid_mv, &c.max_mv, &c.dead_mv}))
            return *no;
        const QString why = unusable(c, st.min_span_mv);
        if (!why.isEmpty())
            return Answer::refuse(why);
        // A deadband as wide as one side leaves that stop out of reach.
        const int side = std::min(std::abs(c.mid_mv - c.min_mv), std::abs(c.max_mv - c.mid_mv));
        // With a minimum of 500, a centre of 1500 and a maximum of 4500 the shorter side is 1000,
        // so a stick may have a deadband of 999 but not 1000. For other shapes only a negative one
        // is refused.
        if (c.dead_mv < 0 || (c.shape == QLatin1String("stick") && c.dead_mv >= side))
            return Answer::refuse(QStringLiteral("deadband too wide"));
    }
    // A sticky input takes the values it was sent and keeps its own, like a setting that lies.
    if (!st.faults.sticky.count(QStringLiteral("axis.set %1").arg(*ch)))
        st.working.axes[*ch] = c;
    return Answer::okay();
}

// channel end: the present reading becomes that end.
Answer axis_take(const QStringList& args, State& st) {
    if (args.size() < 2)
        return Answer::refuse(QStringLiteral("args"));
    const auto ch = axis_channel(args[0]);
    if (!ch)
        return Answer::refuse(QStringLiteral("no channel ") + args[0]);
    AxisCfg c = st.working.axes[*ch];
    if (c.shape == QLatin1String("off"))
        return Answer::refuse(QStringLiteral("not fitted"));
    // Read once, so the value stored and the value in the answer are the same.
    const int mv = st.analog[*ch].mv(Clock::now());
    const QString& end = args[1];
    if (end == QLatin1String("min") || end == QLatin1String("max")) {
        (end == QLatin1String("min") ? c.min_mv : c.max_mv) = mv;
        // New ends that leave the old centre outside bring it to their middle.
        if (c.shape == QLatin1String("stick") && !between(c.min_mv, c.mid_mv, c.max_mv))
            c.mid_mv = (c.min_mv + c.max_mv) / 2;
    } else if (end == QLatin1String("centre") && c.shape == QLatin1String("stick")) {
        c.mid_mv = mv;
    } else {
        // A pedal asked to take its centre ends here as well, since only a stick has one.
        return Answer::refuse(QStringLiteral("no end ") + end);
    }
    // Checked after the centre may have moved. With ends at 1500 and 3000 and an old centre of
    // 1200, the centre becomes 2250 and passes; an end taken too close to the other is refused and
    // nothing is stored.
    const QString why = unusable(c, st.min_span_mv);
    if (!why.isEmpty())
        return Answer::refuse(why);
    st.working.axes[*ch] = c;
    return Answer::okay({num(mv)});
}

// --- signal outputs ---------------------------------------------------------

struct Src {
    const char* name;
    int lo, hi;
    const char* unit;
    int field; // its position on the telemetry line; 0 for none
};

// The lo and hi of a row are what servo.srcs reports; servo_set does not hold an output's input
// range to them.
const Src SOURCES[] = {
    {"off", 0, 0, "", 0},         {"rpm", 0, 8000, "rpm", 5},          {"speed", 0, 300, "km/h", 6},
    {"fuel", 0, 100, "%", 4},     {"coolant", 40, 140, "°C", 7},       {"oil", 50, 150, "°C", 8},
    {"oilp", 0, 50, "bar/10", 9}, {"boost", -100, 300, "bar/100", 10},
};

// The pointer leads into the constant table and stays good; an unknown name gives nullptr, which
// servo_set uses to refuse it.
const Src* source(const QString& name) {
    for (const Src& s : SOURCES)
        if (name == QLatin1String(s.name))
            return &s;
    return nullptr;
}

// The on-times a group's counter can produce in its mode and frame.
std::pair<int, int> allowed(const GroupCfg& g) {
    if (g.mode == QLatin1String("pwm"))
        return {0, g.period_us};
    // A servo frame of 20000 allows 500 to 3500, one of 3000 allows 500 to 3000. A frame under 500
    // puts the upper limit below the lower one, and then no on-time fits.
    return {SERVO_LO_US, std::min(SERVO_HI_US, g.period_us)};
}

bool fits(const OutputCfg& o, const GroupCfg& g) {
    const auto [lo, hi] = allowed(g);
    // Each on-time is checked by itself, so us_min may be greater than us_max, which makes the
    // output run backwards.
    return o.us_min >= lo && o.us_min <= hi && o.us_max >= lo && o.us_max <= hi;
}

// What the output puts out now: its source's reading from the telemetry,
// mapped from the input range to the on-times.
int now_us(const OutputCfg& o, const State& st) {
    if (o.source == QLatin1String("off"))
        return 0;
    const Src* s = source(o.source);
    bool ok = false;
    const double v = s && s->field ? st.telemetry.field(s->field).toDouble(&ok) : 0;
    // ok is still false when the source has no field or its text is not a number; the output then
    // rests at us_min. Equal input ends rest there too, as they would divide by zero.
    if (!ok || o.in_max == o.in_min)
        return o.us_min;
    // Readings outside the input range are held at its ends. With inputs 0 to 8000 and on-times
    // 1000 to 2000, a reading of 2000 gives t = 0.25 and 1250 us.
    const double t = std::clamp((v - o.in_min) / double(o.in_max - o.in_min), 0.0, 1.0);
    return o.us_min + int(std::lround(t * (o.us_max - o.us_min)));
}

Answer servo_list(const QStringList&, State& st) {
    Answer a;
    const auto& outs = st.working.outputs;
    for (int ch = 0; ch < int(outs.size()); ++ch) {
        const OutputCfg& o = outs[ch];
        // The last two fields of the row are the on-time limits under the group's present mode and
        // frame, so they change after a servo.group.
        const auto [lo, hi] = allowed(st.working.groups.at(o.group));
        a.rows.append({num(ch), o.source, num(o.in_min), num(o.in_max), num(o.us_min),
                       num(o.us_max), num(now_us(o, st)), num(o.group), num(lo), num(hi)});
    }
    return a;
}

Answer servo_groups(const QStringList&, State& st) {
    Answer a;
    const auto& groups = st.working.groups;
    for (int i = 0; i < int(groups.size()); ++i) {
        const GroupCfg& g = groups[i];
        // Membership is stored only in the outputs, so each group searches them all. Outputs that
        // are off are listed too.
        QStringList chans;
        for (int ch = 0; ch < int(st.working.outputs.size()); ++ch)
            if (st.working.outputs[ch].group == i)
                chans.append(num(ch));
        const auto [lo, hi] = allowed(g);
        a.rows.append({num(i), g.timer, g.mode, num(g.period_us), num(lo), num(hi),
                       chans.join(QLatin1Char(' '))});
    }
    return a;
}

Answer servo_srcs(const QStringList&, State&) {
    Answer a;
    // Units are decoded as UTF-8 because of the degree sign; read as Latin-1 it would come out as
    // two characters.
    for (const Src& s : SOURCES)
        a.rows.append({QString::fromUtf8(s.name), num(s.lo), num(s.hi), QString::fromUtf8(s.unit)});
    return a;
}

// group mode period: refused while a wired output of the group has an
// on-time the new frame cannot produce.
Answer servo_group(const QStringList& args, State& st) {
    if (args.size() < 3)
        return Answer::refuse(QStringLiteral("args"));
    // With no groups the range would be 0 to -1, which holds no number, so every index is refused.
    const auto index = whole_in(args[0], 0, int(st.working.groups.size()) - 1);
    if (!index)
        return Answer::refuse(QStringLiteral("no group ") + args[0]);
    if (args[1] != QLatin1String("servo") && args[1] != QLatin1String("pwm"))
        return Answer::refuse(QStringLiteral("no mode ") + args[1]);
    const auto period = whole_in(args[2], PERIOD_MIN_US, PERIOD_MAX_US);
    if (!period)
        return Answer::refuse(
            QStringLiteral("frame outside %1..%2 us").arg(PERIOD_MIN_US).arg(PERIOD_MAX_US));
    // Changed in a copy and tried on the outputs first. In pwm mode a frame of 1500 is refused
    // while a wired output of the group has an on-time of 2000.
    GroupCfg g = st.working.groups[*index];
    g.mode = args[1];
    g.period_us = *period;
    for (int ch = 0; ch < int(st.working.outputs.size()); ++ch) {
        const OutputCfg& o = st.working.outputs[ch];
        // An output that is off may keep on-times that do not fit; servo_set checks new ones when
        // it is wired again.
        if (o.group == *index && o.source != QLatin1String("off") && !fits(o, g))
            return Answer::refuse(
                QStringLiteral("output %1 has an on-time that frame cannot fit").arg(ch));
    }
    st.working.groups[*index] = g;
    return Answer::okay();
}

// channel source in_lo in_hi us_lo us_hi, or channel "off".
Answer servo_set(const QStringList& args, State& st) {
    if (args.size() < 2)
        return Answer::refuse(QStringLiteral("args"));
    const auto ch = whole_in(args[0], 0, int(st.working.outputs.size()) - 1);
    if (!ch)
        return Answer::refuse(QStringLiteral("no output ") + args[0]);
    OutputCfg o = st.working.outputs[*ch];
    // Needs no further arguments and skips the checks; the ranges stay stored with the output.
    if (args[1] == QLatin1String("off")) {
        o.source = QStringLiteral("off");
        st.working.outputs[*ch] = o;
        return Answer::okay();
    }
    if (args.size() < 6)
        return Answer::refuse(QStringLiteral("args"));
    if (!source(args[1]))
        return Answer::refuse(QStringLiteral("no source ") + args[1]);
    // The numbers go into the copy, so one that cannot be read leaves the stored output whole.
    if (auto no = read_numbers(args, 2, {&o.in_min, &o.in_max, &o.us_min, &o.us_max}))
        return *no;
    o.source = args[1];
    // The limits come from the group the output already belongs to; this verb cannot move it to
    // another.
    const GroupCfg& g = st.working.groups.at(o.group);
    if (!fits(o, g)) {
        const auto [lo, hi] = allowed(g);
        return Answer::refuse(QStringLiteral("on-time outside %1..%2 us").arg(lo).arg(hi));
    }
    st.working.outputs[*ch] = o;
    return Answer::okay();
}

// --- strip and knob ---------------------------------------------------------

Answer led_get(const QStringList&, State& st) {
    return Answer::okay({num(st.working.led_count)});
}

Answer led_set(const QStringList& args, State& st) {
    // A missing argument reads as empty text and gets the same refusal as a length out of range.
    const auto n = whole_in(args.value(0), 0, LED_MAX);
    if (!n)
        return Answer::refuse(QStringLiteral("length outside 0..%1").arg(LED_MAX));
    st.working.led_count = *n;
    return Answer::okay({num(*n)});
}

Answer knob_get(const QStringList&, State& st) {
    // The empty first field keeps speed and deadband at the same positions as in knob.set, which
    // does not read its first argument.
    return Answer::okay({QString(), num(st.working.knob_speed), num(st.working.knob_dead)});
}

// (empty), pointer speed, deadband
Answer knob_set(const QStringList& args, State& st) {
    if (args.size() < 3)
        return Answer::refuse(QStringLiteral("args"));
    const auto speed = whole_in(args[1], 1, 64);
    const auto dead = whole_in(args[2], 0, 32);
    if (!speed)
        return Answer::refuse(QStringLiteral("speed outside 1..64"));
    if (!dead)
        return Answer::refuse(QStringLiteral("deadband outside 0..32"));
    // Stored only after both values have passed, so a bad deadband does not leave a new speed
    // behind.
    st.working.knob_speed = *speed;
    st.working.knob_dead = *dead;
    return Answer::okay();
}

} // namespace

// Assigning by name means a verb already in the table under the same name is replaced.
void add_rig_verbs(VerbTable& t) {
    t[QStringLiteral("dev.list")] = dev_list;
    t[QStringLiteral("dev.check")] = dev_check;
    t[QStringLiteral("dev.pick")] = dev_pick;
    t[QStringLiteral("map.list")] = map_list;
    t[QStringLiteral("axis.list")] = axis_list;
    t[QStringLiteral("axis.set")] = axis_set;
    t[QStringLiteral("axis.take")] = axis_take;
    t[QStringLiteral("servo.list")] = servo_list;
    t[QStringLiteral("servo.groups")] = servo_groups;
    t[QStringLiteral("servo.srcs")] = servo_srcs;
    t[QStringLiteral("servo.group")] = servo_group;
    t[QStringLiteral("servo.set")] = servo_set;
    t[QStringLiteral("led.get")] = led_get;
    t[QStringLiteral("led.set")] = led_set;
    t[QStringLiteral("knob.get")] = knob_get;
    t[QStringLiteral("knob.set")] = knob_set;
}

} // namespace boardsim
