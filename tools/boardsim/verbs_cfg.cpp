#include "verbs.h"

namespace boardsim {

namespace {

QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The revision a hardware letter stands for; empty when the letter is not one we know.
QString revision_of(const QString& hardware) {
    if (hardware == QLatin1String("A"))
        return QStringLiteral("1.0");
    if (hardware == QLatin1String("B"))
        return QStringLiteral("1.1");
    return {};
}

Answer cfg_list(const QStringList&, State& st) {
    Answer a;
    for (const Setting& s : st.working.settings)
        a.rows.append(
            {s.group, s.name, s.value, s.choices, s.what, flag(s.service), flag(s.scale), s.owner});
    return a;
}

Answer cfg_set(const QStringList& args, State& st) {
    if (args.size() < 3)
        return Answer::refuse(QStringLiteral("args"));
    const QString& group = args[0];
    const QString& name = args[1];
    QString value = args[2];
    Setting* s = st.working.setting(group, name);
    if (s == nullptr)
        return Answer::refuse(QStringLiteral("no such setting"));
    const QStringList choices = s->choices.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!choices.isEmpty() && !choices.contains(value))
        return Answer::refuse(QStringLiteral("not one of %1").arg(choices.join(QLatin1Char('/'))));

    // Forcing the revision of another board would drive a pin the wrong way round.
    if (group == QLatin1String("board") && name == QLatin1String("rev") &&
        value != QLatin1String("auto")) {
        const QString own = revision_of(st.identity.hardware);
        if (!own.isEmpty() && value != own)
            return Answer::refuse(QStringLiteral("this unit is revision %1").arg(own));
    }
    // A lever that only pulses cannot follow the game's gear: the board settles for Neutral.
    if (group == QLatin1String("gearbox") && name == QLatin1String("sync") &&
        value == QLatin1String("all")) {
        const Setting* mode = st.working.setting(QStringLiteral("gearbox"), QStringLiteral("mode"));
        if (mode != nullptr && mode->value == QLatin1String("pulse"))
            value = QStringLiteral("neutral");
    }
    if (!st.faults.sticky.count(group + QLatin1Char(' ') + name))
        s->value = value;
    return Answer::okay({value});
}

} // namespace

void add_cfg_verbs(VerbTable& t) {
    t[QStringLiteral("cfg.list")] = cfg_list;
    t[QStringLiteral("cfg.set")] = cfg_set;
}

} // namespace boardsim
