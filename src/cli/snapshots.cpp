// snapshots, snapshot, diff, restore: the board's kept states, what differs from one, and the
// way back to one, checked.
#include "snapshots.h"
#include "cli.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace cli {

namespace {

using snapshots::Compared;

// Lists, takes, compares and puts back snapshots of a board, which live in a store of files sorted
// by board uid. The commands that name a snapshot turn the argument into a file and a parsed
// Snapshot through load, then hand it to the snapshots library together with the open board. That
// library does the reading, comparing and restoring; the code here picks the order of steps, turns
// exceptions into a Failure with a short text, and prints the result as lines or JSON. Where the
// board may have dropped out, check_lost is called before the general failure is thrown.
QString first_line(const std::exception& e) {
    return QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
}

// For printed paths only; opening a file or taking its name apart uses the path as the store gave
// it.
QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A snapshot named by a file or by an id of the board `uid`; one that does not read is the
// command's failure, with the file named.
snapshots::Snapshot load(const QString& which, const QString& uid, QString* file) {
    const snapshots::Store store;
    // Resolving and reading are two steps so that *file is already set when read throws, and the
    // message below can name the file. The caller must pass a valid pointer.
    try {
        *file = store.resolve(which, uid);
        return snapshots::read(*file);
    } catch (const presets::FormatError& e) {
        throw Failure(FAILED, QStringLiteral("%1: %2").arg(native(*file), e.message()));
    } catch (const std::exception& e) {
        throw Failure(FAILED, first_line(e));
    }
}

// A file names its board; an id needs the board's uid, so the board is asked first.
bool names_a_file(const QString& which) {
    // "./abc" and "abc.json" count as files, a bare "abc" as an id. The answer decides whether the
    // snapshot is loaded before or after the board is opened.
    return which.contains(QLatin1Char('/')) || which.contains(QLatin1Char('\\')) ||
           which.endsWith(QLatin1String(".json"));
}

// "text" is the same sentence the plain output of diff prints, so a script need not build it from
// the parts.
Json difference_json(const snapshots::Difference& d) {
    return {{"what", s(d.what)},
            {"before", s(d.before)},
            {"after", s(d.after)},
            {"unit", s(d.unit)},
            {"text", s(d.text())}};
}

int list(Context& c) {
    QString uid = c.value(QStringLiteral("uid"));
    // With --uid no Board is made, so the list works with nothing connected. Otherwise the Board
    // lives only in this block: it is let go once its uid is known, before the store is read.
    if (uid.isEmpty()) {
        Board b(c);
        uid = b.greeting().identity.uid;
    }
    QList<snapshots::Entry> entries;
    try {
        entries = snapshots::Store().list(uid);
    } catch (const std::exception& e) {
        throw Failure(FAILED, first_line(e));
    }
    if (c.json) {
        Json a = Json::array();
        for (const auto& e : entries) {
            // JSON times are UTC with milliseconds, while the plain list below shows local time to
            // the second.
            Json j{{"id", s(e.id)},
                   {"file", s(native(e.file))},
                   {"time", s(e.time.toUTC().toString(Qt::ISODateWithMs))},
                   {"reason", s(e.reason)},
                   {"note", s(e.note)}};
            // The key is there only for a file that did not read, so its presence is the test.
            if (!e.damaged.isEmpty())
                j["damaged"] = s(e.damaged);
            a.push_back(j);
        }
        out_json({{"uid", s(uid)},
                  {"folder", s(native(snapshots::Store().folder(uid)))},
                  {"snapshots", a}});
        return DONE;
    }
    // Said on stderr, which leaves stdout empty for a caller that counts lines. An empty store is
    // not a failure.
    if (entries.isEmpty()) {
        say(QStringLiteral("No snapshots of board %1 yet.").arg(uid));
        return DONE;
    }
    for (const auto& e : entries) {
        // A damaged file still gets its line, with its id and what is wrong in place of time,
        // reason and note, and the listing goes on.
        if (!e.damaged.isEmpty()) {
            out(QStringLiteral("%1  damaged: %2").arg(e.id, e.damaged));
            continue;
        }
        QString line =
            QStringLiteral("%1  %2  %3")
                .arg(e.id, e.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                     e.reason);
        if (!e.note.isEmpty())
            line += QStringLiteral("  — ") + e.note;
        out(line);
    }
    return DONE;
}

int take(Context& c) {
    Board b(c);
    snapshots::Kept kept;
    try {
        kept = snapshots::Store().keep(snapshots::take(b.board(), snapshots::reason::BY_HAND,
                                                       c.value(QStringLiteral("note"))));
    } catch (const Failure&) {
        // A Failure already has its own words and exit code; the general handler below would put
        // FAILED and another text in their place.
        throw;
    } catch (const std::exception& e) {
        // Comes before the throw so that a lost board can be reported as that, not as a snapshot
        // that could not be taken.
        b.check_lost();
        throw Failure(FAILED,
                      QStringLiteral("The snapshot could not be taken: %1").arg(first_line(e)));
    }
    if (c.json)
        out_json({{"id", s(kept.id)}, {"file", s(native(kept.file))}, {"stored", kept.stored}});
    else
        out(kept.said());
    return DONE;
}

int diff(Context& c) {
    const QString which = c.args.at(0);
    QString file;
    std::optional<snapshots::Snapshot> shot;
    // A file is read before the board is opened, so a wrong path or a broken file ends the command
    // without disturbing the board. An id has to wait for the greeting, hence the optional.
    if (names_a_file(which))
        shot = load(which, {}, &file);
    Board b(c);
    if (!shot)
        shot = load(which, b.greeting().identity.uid, &file);
    const Compared got = b.step([&] { return snapshots::compare(b.board(), shot->state); });
    // A board that could not be read comes back as a result, not as an exception. It must be
    // caught here, before got.diff is printed as if it were an answer.
    if (got.result == Compared::Result::Unknown) {
        b.check_lost();
        throw Failure(FAILED, QStringLiteral("The board could not be read: %1").arg(got.why));
    }
    if (c.json) {
        Json items = Json::array();
        for (const auto& d : got.diff.items)
            items.push_back(difference_json(d));
        out_json({{"snapshot", s(native(file))},
                  {"same", got.result == Compared::Result::Same},
                  {"differences", items},
                  {"only_in_snapshot", strings(got.diff.only_before)},
                  {"only_on_board", strings(got.diff.only_after)}});
        // Differences are not a failure: the command ends with DONE either way, and a script has
        // to look at "same".
        return DONE;
    }
    // Drops the folder and the last suffix only: "x/a.b.json" gives "a.b".
    const QString id = QFileInfo(file).completeBaseName();
    // Judged by the differing items alone, so settings that only one side has may still be listed
    // after this line.
    if (got.diff.items.isEmpty())
        out(QStringLiteral("The board holds what snapshot %1 holds.").arg(id));
    for (const auto& d : got.diff.items)
        out(d.text());
    for (const auto& line : got.diff.only_before)
        out(QStringLiteral("only in the snapshot: ") + line);
    for (const auto& line : got.diff.only_after)
        out(QStringLiteral("only on the board: ") + line);
    return DONE;
}

int restore(Context& c) {
    const QString which = c.args.at(0);
    QString file;
    std::optional<snapshots::Snapshot> shot;
    if (names_a_file(which))
        shot = load(which, {}, &file);
    Board b(c);
    const QString uid = b.greeting().identity.uid;
    if (!shot)
        shot = load(which, uid, &file);
    // A file can come from anywhere, so its board is checked against the connected one. This has
    // to stay ahead of the restore call, because the message promises that nothing was sent.
    if (shot->board.uid != uid)
        throw Failure(FAILED, QStringLiteral("%1 is a snapshot of board %2, not of this one (%3); "
                                             "nothing was sent")
                                  .arg(native(file), shot->board.uid, uid));
    snapshots::Restored r;
    try {
        // The store is passed along so that the board's present state can be kept first. The
        // handler below blames any exception on that first snapshot, so it relies on later trouble
        // being returned in the result and not thrown.
        r = snapshots::restore(b.board(), *shot, snapshots::Store());
    } catch (const Failure&) {
        throw;
    } catch (const std::exception& e) {
        b.check_lost();
        throw Failure(FAILED, QStringLiteral("Nothing restored: the snapshot before the restore "
                                             "could not be taken: %1")
                                  .arg(first_line(e)));
    }
    // Saved only when the board holds the whole snapshot: half a way back is not one to keep.
    std::optional<Board::Saved> saved;
    // A save that throws is held back until the end; otherwise the report of a restore that did
    // succeed would be lost.
    std::exception_ptr save_failed;
    if (c.is_set(QStringLiteral("save")) && r.held()) {
        try {
            saved = b.save(false);
        } catch (const std::exception&) {
            save_failed = std::current_exception();
        }
    }
    if (c.json) {
        Json differs = Json::array();
        for (const auto& d : r.check.diff.items)
            differs.push_back(difference_json(d));
        // "read_back" is null when the board was read back and holds the reason when it was not.
        // "saved" is false without --save, when the board does not hold everything, and when the
        // save threw or did not write.
        out_json({{"snapshot", s(native(file))},
                  {"before", r.before ? Json(s(r.before->id)) : Json()},
                  {"items", r.items},
                  {"held", r.held()},
                  {"read_back",
                   r.check.result == Compared::Result::Unknown ? Json(s(r.check.why)) : Json()},
                  {"set", strings(r.set)},
                  {"refused", strings(r.refused + r.rig.failed)},
                  {"stopped", r.rig.stopped.isEmpty() ? Json() : Json(s(r.rig.stopped))},
                  {"differs", differs},
                  {"unknown", strings(r.unknown)},
                  {"not_in_snapshot", strings(r.not_in_snapshot)},
                  {"saved", saved && saved->saved}});
    } else {
        if (r.before)
            say(QStringLiteral("%1 (before the restore)").arg(r.before->said()));
        for (const auto& line : r.said())
            out(line);
    }
    if (!r.held()) {
        // Tells someone who asked for --save why it was skipped; without the option there is
        // nothing to explain.
        if (c.is_set(QStringLiteral("save")))
            say(QStringLiteral("nothing saved: the board does not hold the whole snapshot"));
        b.check_lost();
        // The report is already printed, so this only adds the summary and the exit code. With 3
        // differing items out of 120 it reads "the board holds 3 of 120 items differently".
        throw Failure(FAILED,
                      r.check.result == Compared::Result::Unknown
                          ? QStringLiteral("the board could not be read back: %1").arg(r.check.why)
                          : QStringLiteral("the board holds %1 of %2 items differently")
                                .arg(r.check.diff.items.size())
                                .arg(r.items));
    }
    // Reached only when the board holds the whole snapshot. Without --save both arguments are
    // empty; otherwise they carry the save's result or the exception kept above.
    Board::finish(saved, save_failed);
    return DONE;
}

} // namespace

// diff and restore take exactly one argument, which is why they read args.at(0) unchecked. The
// option names must match the strings the handlers look up: "uid", "note" and "save".
QList<Command> snapshot_commands() {
    return {
        {QStringLiteral("snapshots"),
         QStringLiteral("[--uid UID]"),
         QStringLiteral("the board's snapshots, newest first"),
         QStringLiteral(
             "Lists the connected board's snapshots, newest first: id, time, reason, note. A file "
             "that\ndoes not read is listed as damaged, with why. With --uid, that board's, and no "
             "board is\nneeded. --json gives each one's id, file, time (UTC), reason and note."),
         {QCommandLineOption(QStringLiteral("uid"),
                             QStringLiteral("The board whose snapshots to list."),
                             QStringLiteral("UID"))},
         0,
         0,
         list},
        {QStringLiteral("snapshot"),
         QStringLiteral("[--note TEXT]"),
         QStringLiteral("keep the board's settings and rig as a snapshot"),
         QStringLiteral("Reads every setting and the fitted rig and keeps them as a snapshot of "
                        "this board (reason\n\"by hand\"). The same state as the newest snapshot "
                        "is not kept twice."),
         {QCommandLineOption(QStringLiteral("note"),
                             QStringLiteral("A few words kept with the snapshot."),
                             QStringLiteral("TEXT"))},
         0,
         0,
         take},
        {QStringLiteral("diff"),
         QStringLiteral("SNAPSHOT"),
         QStringLiteral("what differs between a snapshot and the board now"),
         QStringLiteral("Prints each setting and rig item the board holds otherwise than "
                        "SNAPSHOT (a file, or an\nid from `snapshots`), as \"{item} {then} → "
                        "{now}\", and the settings only one side has."),
         {},
         1,
         1,
         diff},
        {QStringLiteral("restore"),
         QStringLiteral("SNAPSHOT [--save]"),
         QStringLiteral("put a snapshot back on the board and check it"),
         QStringLiteral(
             "Keeps the board's state as a \"before restore\" snapshot, sets each setting that "
             "differs,\napplies the snapshot's rig as `apply` does, then reads the board back. "
             "Exits 0 only\nwhen the board holds every item; otherwise 1, with each item it "
             "holds differently.\nSettings the board does not have, or the snapshot lacks, are "
             "named and left alone.\nNothing is saved on the board unless --save (and then only "
             "when it holds every item)."),
         {QCommandLineOption(QStringLiteral("save"),
                             QStringLiteral("Save on the board afterwards when it holds every "
                                            "item."))},
         1,
         1,
         restore},
    };
}

} // namespace cli
