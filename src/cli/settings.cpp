// get, set, save, restart: the board's own settings and the one Save.
#include "cli.h"

namespace cli {

namespace {

// Handles the commands that read the board's settings, change one, and write the whole
// configuration on the board. Each handler opens a Board from the Context, sends its request
// through it, and prints either plain lines or one JSON object. Trouble leaves as a thrown
// Failure, so a normal return means DONE. Changing a setting and saving it are separate steps on
// the board; set joins them only when --save is given, and then both go over the same Board.
Json setting_json(const ctl::Setting& st) {
    return {{"group", s(st.group)}, {"name", s(st.name)},
            {"value", s(st.value)}, {"choices", strings(st.choices)},
            {"what", s(st.what)},   {"service", st.service},
            {"scale", st.scale},    {"owner", s(st.owner)}};
}

// "saved", with "restarted" for the save command, and the unwritten items of a refusal.
Json saved_json(const Board::Saved& saved, bool restart_key) {
    Json doc{{"saved", saved.saved}};
    // set leaves this key out, because it never asks for a restart.
    if (restart_key)
        doc["restarted"] = saved.restarted;
    // One of three keys goes with "saved": the unwritten items when the save did not write, the
    // snapshot's id when it did, or the reason no snapshot was kept. A script can so tell a failed
    // save from a good save without a snapshot.
    if (!saved.saved)
        doc["unwritten"] = strings(saved.unwritten);
    else if (saved.no_snapshot.isEmpty())
        doc["snapshot"] = s(saved.snapshot_id);
    else
        doc["snapshot_error"] = s(saved.no_snapshot);
    return doc;
}

int get(Context& c) {
    Board b(c);
    // The whole list is fetched in one request and filtered here; GROUP and NAME are not sent.
    // Both are compared exactly, upper and lower case included.
    const auto all = ctl::rows_as<ctl::Setting>(b.demand(ctl::verb::CFG_LIST).rows);
    QList<ctl::Setting> shown;
    for (const auto& st : all) {
        if (!c.args.isEmpty() && st.group != c.args.at(0))
            continue;
        if (c.args.size() > 1 && st.name != c.args.at(1))
            continue;
        shown.append(st);
    }
    // An empty list is an error only when something was asked for by name; a plain get then prints
    // nothing and ends with DONE.
    if (shown.isEmpty() && !c.args.isEmpty())
        throw Failure(
            FAILED,
            c.args.size() == 1
                ? QStringLiteral("the board has no settings group %1").arg(c.args.at(0))
                : QStringLiteral("the board has no setting %1 %2").arg(c.args.at(0), c.args.at(1)));
    if (c.json) {
        Json a = Json::array();
        for (const auto& st : shown)
            a.push_back(setting_json(st));
        out_json({{"settings", a}});
        return DONE;
    }
    for (const auto& st : shown)
        out(QStringLiteral("%1 = %2").arg(st.path(), st.value));
    return DONE;
}

int set(Context& c) {
    const QString group = c.args.at(0), name = c.args.at(1), value = c.args.at(2);
    // A value the encoder refuses is refused before anything reaches the board.
    ctl::encode(1, ctl::verb::CFG_SET, {group, name, value});
    Board b(c);
    const ctl::Reply reply = b.request(ctl::verb::CFG_SET, {group, name, value});
    if (!reply.ok)
        throw Failure(
            FAILED,
            QStringLiteral("%1 %2: %3").arg(group, name, reply.error().value_or(QString())));
    // What is reported is the value in the board's reply, which may differ from the text typed;
    // that text is the fallback.
    const QString now = reply.value(0, value);
    const bool saving = c.is_set(QStringLiteral("save"));
    // Saved first, so what is printed is what happened.
    const std::optional<Board::Saved> saved = saving ? std::optional(b.save(false)) : std::nullopt;
    // "saved" starts as false and stays so without --save; otherwise the update overwrites it with
    // the real result.
    if (c.json) {
        Json doc{{"group", s(group)}, {"name", s(name)}, {"value", s(now)}, {"saved", false}};
        if (saved)
            doc.update(saved_json(*saved, false));
        out_json(doc);
    } else {
        out(QStringLiteral("%1 %2 = %3").arg(group, name, now));
    }
    // Runs after the output, so the changed value is reported even when the save went wrong. Since
    // DONE follows, only an exception from here can turn that into a failure.
    Board::finish(saved);
    return DONE;
}

int save(Context& c, bool restart) {
    Board b(c);
    const Board::Saved saved = b.save(restart);
    if (c.json)
        out_json(saved_json(saved, true));
    else if (saved.saved)
        out(saved.line(saved.restarted));
    if (!c.json && !saved.snapshot_said.isEmpty())
        say(saved.snapshot_said);
    // Thrown last, so the result of the save is already printed when, say, only the restart
    // failed.
    if (const QString trouble = saved.trouble(); !trouble.isEmpty())
        throw Failure(FAILED, trouble);
    return DONE;
}

QCommandLineOption save_option() {
    return QCommandLineOption(QStringLiteral("save"),
                              QStringLiteral("Save on the board afterwards, as the window's Save "
                                             "does."));
}

} // namespace

// The two numbers in a row are the fewest and most arguments. The handlers rely on them: set reads
// args.at(2) unchecked because its row says 3 and 3.
QList<Command> setting_commands() {
    return {
        {QStringLiteral("get"),
         QStringLiteral("[GROUP [NAME]]"),
         QStringLiteral("the board's settings, \"group name = value\""),
         QStringLiteral("Prints the board's settings (`cfg.list`) as \"group name = value\" "
                        "lines, only those of\nGROUP, or the one setting GROUP NAME; with --json "
                        "every field of each."),
         {},
         0,
         2,
         get},
        {QStringLiteral("set"),
         QStringLiteral("GROUP NAME VALUE [--save]"),
         QStringLiteral("change one setting; prints the value as the board set it"),
         QStringLiteral(
             "Changes one setting with `cfg.set` and prints the value as the board set "
             "it. A refusal\nprints the board's reason and exits 1. Nothing is kept "
             "over a restart until saved.\nWith --save the save is done before anything is "
             "printed, and a save that did not\nwrite names its items and exits 1 (with "
             "--json: \"saved\": false and \"unwritten\")."),
         {save_option()},
         3,
         3,
         set},
        {QStringLiteral("save"),
         {},
         QStringLiteral("write the whole configuration on the board"),
         QStringLiteral("Sends `save`, as the window's Save does. An item that did not write is "
                        "named and exits 1."),
         {},
         0,
         0,
         [](Context& c) { return save(c, false); }},
        {QStringLiteral("restart"),
         {},
         QStringLiteral("save, then restart the board"),
         QStringLiteral("Sends `save` and then `reset`, as the window's \"Save and restart\" "
                        "does. Nothing restarts\nwhen the save did not write. A restart the board "
                        "does not confirm exits 1 after\nthe save is reported."),
         {},
         0,
         0,
         [](Context& c) { return save(c, true); }},
    };
}

} // namespace cli
