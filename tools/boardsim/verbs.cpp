/*
 * Turns request lines into calls on the simulated board and answers back into lines.
 * parse_request() splits a line into sequence number, verb and arguments; a VerbTable maps the
 * verb to a handler, which reads or changes the State and returns an Answer; write_answer() prints
 * that under the same kind of sequence number. Handlers take no lock themselves, so the
 * simulator's lock must already be held.
 */
#include "verbs.h"

namespace boardsim {

namespace {

QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Turns separators and line ends into blanks, so a value such as "a;b" goes out as "a b" and
// cannot add a field or split the line.
QString clean(QString field) {
    for (QChar& c : field)
        if (c == QLatin1Char(';') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return field;
}

Answer hello(const QStringList&, State& st) {
    const Identity& id = st.identity;
    return Answer::okay({id.proto, id.product, id.firmware, id.image, id.hardware, id.uid});
}

// Switches on the connector's supply: name, description.
const QList<QPair<QString, QString>> SWITCHES = {
    {QStringLiteral("hold"), QStringLiteral("Hold the connector's supply rails up")},
    {QStringLiteral("curmon"), QStringLiteral("Measure the current drawn from the 12 V rail")},
};

// Both checks on the arguments come before any change, so a refusal leaves the rails as they were.
// The hold goes through set_hold() because a fault may keep the rails off.
Answer pwr_set(const QStringList& args, State& st) {
    if (args.size() < 2)
        return Answer::refuse(QStringLiteral("args"));
    const QString& value = args[1];
    if (value != QLatin1String("on") && value != QLatin1String("off"))
        return Answer::refuse(QStringLiteral("value"));
    const bool on = value == QLatin1String("on");
    if (args[0] == QLatin1String("hold"))
        st.set_hold(on);
    else if (args[0] == QLatin1String("curmon"))
        st.rails.curmon = on;
    else
        return Answer::refuse(QStringLiteral("switch"));
    return Answer::okay();
}

Answer pwr_get(const QStringList&, State& st) {
    Answer a;
    for (const auto& [name, what] : SWITCHES) {
        // Every name but "hold" reads as curmon, so a new entry in SWITCHES needs its own case
        // here and in pwr_set().
        const bool on = name == QLatin1String("hold") ? st.rails.hold : st.rails.curmon;
        a.rows.append({name, flag(on), what});
    }
    return a;
}

// One failing item does not stop the others: its row carries 0, the rest are still copied to
// `saved`, and the answer as a whole ends in err with "flash".
Answer save(const QStringList&, State& st) {
    Answer a;
    for (const SaveItem& item : st.save_items) {
        const bool written = item.name != st.faults.save_fail;
        if (written)
            item.copy(st.working, st.saved);
        else
            a.ok = false;
        a.rows.append({item.name, flag(written)});
    }
    if (!a.ok)
        a.fields = {QStringLiteral("flash")};
    return a;
}

// Only marks the answer; the State is not touched here.
Answer reset(const QStringList&, State&) {
    Answer a;
    a.after = Answer::After::restart;
    return a;
}

Answer io(const QStringList&, State& st) {
    return Answer::okay(st.io_fields(Clock::now()));
}

Answer status(const QStringList&, State& st) {
    Answer a;
    a.rows = status_rows(st, Clock::now());
    return a;
}

} // namespace

// "VL;7;pwr.set;hold;on" gives sequence 7, verb "pwr.set" and arguments "hold" and "on". Empty
// fields are kept, so "VL;7;io;" carries one empty argument.
std::optional<Request> parse_request(const QString& line) {
    const QStringList f = line.split(QLatin1Char(';'));
    if (f.size() < 3 || f[0] != QLatin1String("VL"))
        return std::nullopt;
    bool ok = false;
    const int seq = f[1].trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return Request{seq, f[2], f.mid(3)};
}

Answer Answer::okay(QStringList fields) {
    Answer a;
    a.fields = std::move(fields);
    return a;
}

Answer Answer::refuse(const QString& reason) {
    Answer a;
    a.ok = false;
    a.fields = {reason};
    return a;
}

// Rows come first and the ok or err line last, so that line marks the end of the answer; a refusal
// reads "VR;7;err;value".
QByteArray write_answer(int seq, const Answer& answer) {
    const QString head = QStringLiteral("VR;%1;").arg(seq);
    QByteArray out;
    auto line = [&](const QString& kind, const QStringList& fields) {
        QString text = head + kind;
        for (const QString& f : fields)
            text += QLatin1Char(';') + clean(f);
        out += text.toUtf8() + "\r\n";
    };
    for (const QStringList& row : answer.rows)
        line(QStringLiteral("row"), row);
    line(answer.ok ? QStringLiteral("ok") : QStringLiteral("err"), answer.fields);
    return out;
}

// One `now` serves the link, power and pump rows, so they cannot disagree about whether telemetry
// is stale.
QList<QStringList> status_rows(const State& st, Clock::time_point now) {
    QList<QStringList> rows;
    rows.append({QStringLiteral("link"), link_word(st.telemetry.link(now))});
    rows.append({QStringLiteral("power"), st.power_stage(now)});
    rows.append({QStringLiteral("pump"), st.pump_state(now)});
    QStringList ign{QStringLiteral("ign"), st.ignition.now};
    if (!st.ignition.next.isEmpty() && st.ignition.next != st.ignition.now)
        ign.append(st.ignition.next);
    rows.append(ign);
    rows.append({QStringLiteral("selftest"), flag(st.selftest)});
    rows.append({QStringLiteral("alerts"), QString::number(st.alerts)});
    rows.append({QStringLiteral("can1"), st.buses.can1});
    rows.append({QStringLiteral("can1.ready"), flag(st.buses.can1_ready)});
    rows.append({QStringLiteral("can2"), st.buses.can2});
    rows.append({QStringLiteral("lin"), flag(st.buses.lin)});
    rows.append({QStringLiteral("rail.12v"), flag(st.rails.v12_on)});
    rows.append({QStringLiteral("rail.12v.fault"), QString::number(st.rails.v12_fault)});
    // Tests that a reading is set, not its value, so 0 mV is still reported.
    if (st.rails.v12_switch_mv && !st.rails.v12_on)
        rows.append({QStringLiteral("rail.12v.switch"), QString::number(*st.rails.v12_switch_mv)});
    rows.append({QStringLiteral("rail.5v"), flag(st.rails.v5_on), flag(st.rails.v5_efuse)});
    rows.append({QStringLiteral("vdda"), QString::number(st.rails.vdda_mv)});
    for (const auto& [cls, h] : st.health)
        rows.append({cls, flag(h.answers), flag(h.bound)});
    return rows;
}

void add_base_verbs(VerbTable& t) {
    t[QStringLiteral("hello")] = hello;
    t[QStringLiteral("pwr.set")] = pwr_set;
    t[QStringLiteral("pwr.get")] = pwr_get;
    t[QStringLiteral("save")] = save;
    t[QStringLiteral("reset")] = reset;
    t[QStringLiteral("io")] = io;
    t[QStringLiteral("status")] = status;
}

// A verb name added twice keeps the later handler, so the order of these calls decides any
// overlap.
VerbTable default_verbs() {
    VerbTable t;
    add_base_verbs(t);
    add_cfg_verbs(t);
    add_rig_verbs(t);
    add_bench_verbs(t);
    add_update_verbs(t);
    return t;
}

} // namespace boardsim
