// backup, apply: the fitted rig to a preset file and back.
#include "cli.h"
#include "presets.h"
#include "snapshots.h"

#include <QFileInfo>

#include <exception>

namespace cli {

namespace {

// Turns whatever load throws into a Failure with the FAILED status. A format error is given the
// path in front, and a general sentence when it has no message of its own: `rig.json: That file is
// not a preset.`
presets::Preset read_preset(const QString& path) {
    try {
        return presets::load(path);
    } catch (const presets::FormatError& e) {
        throw Failure(FAILED,
                      QStringLiteral("%1: %2").arg(
                          path, e.message().isEmpty() ? QStringLiteral("That file is not a preset.")
                                                      : e.message()));
    } catch (const std::exception& e) {
        throw Failure(FAILED, QString::fromUtf8(e.what()));
    }
}

// An existing file is refused before the board is opened. The capture then uses `demand`
// throughout, so one refused list throws past the save and the file is not touched.
int backup(Context& c) {
    const QString path = c.args.at(0);
    const QFileInfo file(path);
    if (file.exists() && !c.is_set(QStringLiteral("force")))
        throw Failure(FAILED, QStringLiteral("%1 exists; pass --force to replace it").arg(path));
    // Lives outside the block so that the Board in it is closed before the file is written.
    presets::Preset preset;
    {
        Board b(c);
        // What My setup would show now, read in the order its load reads it.
        const auto devices = ctl::rows_as<ctl::Device>(b.demand(ctl::verb::DEV_LIST).rows);
        const auto axes = ctl::rows_as<ctl::Axis>(b.demand(ctl::verb::AXIS_LIST).rows);
        const auto servos = ctl::rows_as<ctl::Servo>(b.demand(ctl::verb::SERVO_LIST).rows);
        const auto groups = ctl::rows_as<ctl::Group>(b.demand(ctl::verb::SERVO_GROUPS).rows);
        // An answer that does not read as a number counts as 0 LEDs and does not stop the backup.
        const int leds = int(ctl::read_int(b.demand(ctl::verb::LED_GET).value(0)).value_or(0));
        // The preset takes its name from the file less its last suffix: `bench.v2.json` gives
        // `bench.v2`.
        preset =
            presets::from_devices(devices, file.completeBaseName(), {}, axes, groups, servos, leds);
    }
    // Only a whole capture is written, and `save` puts the file in place in
    // one step, so a board lost half-way leaves no file behind.
    try {
        presets::save(preset, path);
    } catch (const std::exception& e) {
        throw Failure(FAILED, QString::fromUtf8(e.what()));
    }
    if (c.json) {
        out_json({{"file", s(file.absoluteFilePath())}, {"preset", preset.as_json()}});
        return DONE;
    }
    out(QStringLiteral("Saved %1 to %2.").arg(presets::contents_said(preset), file.fileName()));
    return DONE;
}

// The order matters: read the file, connect, take a snapshot, apply, perhaps save, print the
// account, and only then turn a refusal or a failed save into the exit status. Throwing earlier
// would lose the account of what has already changed on the board.
int apply(Context& c) {
    const QString path = c.args.at(0);
    // A preset that does not read sends nothing; not even a greeting.
    const presets::Preset preset = read_preset(path);
    const bool saving = c.is_set(QStringLiteral("save"));
    Board b(c);
    // What the board holds before the preset changes it, kept to go back to.
    try {
        // Must come before the first request that changes something, or the snapshot would hold
        // part of the new preset.
        say(snapshots::Store()
                .keep(snapshots::take(b.board(), snapshots::reason::BEFORE_APPLY))
                .said());
    } catch (const Failure&) {
        // A Failure ends the command here, before any of the preset is sent. Other errors only
        // cost the snapshot, and the apply goes on without it.
        throw;
    } catch (const std::exception& e) {
        // Only the first line of the error is shown, so the remark stays one line on stderr.
        say(QStringLiteral("The snapshot before the apply could not be taken: %1")
                .arg(QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0)));
    }
    const auto known = ctl::rows_as<ctl::Device>(b.demand(ctl::verb::DEV_LIST).rows);
    // Uses `request` and not `demand`, so a refusal comes back as a reply that can be listed under
    // `failed` while later items still get their turn.
    const presets::Applied got = presets::apply(
        preset, [&](const QString& verb, const ctl::Args& args) { return b.request(verb, args); },
        known);
    // Stays empty when --save was not given, when the preset did not go on whole, or when the save
    // threw.
    std::optional<Board::Saved> saved;
    // A save that cannot finish (a board lost meanwhile) is told after the account.
    std::exception_ptr save_failed;
    // A preset that went on only in part is not saved, even with --save.
    if (saving && got.ok()) {
        try {
            saved = b.save(false);
        } catch (const std::exception&) {
            save_failed = std::current_exception();
        }
    }
    if (c.json) {
        // `stopped` is null unless the run was cut short, and `saved` is a plain false when no
        // save took place.
        out_json({{"file", s(QFileInfo(path).absoluteFilePath())},
                  {"preset", s(preset.label())},
                  {"done", strings(got.done)},
                  {"renamed", strings(got.renamed)},
                  {"failed", strings(got.failed)},
                  {"stopped", got.stopped.isEmpty() ? Json() : Json(s(got.stopped))},
                  {"unsent", strings(got.unsent)},
                  {"ok", got.ok()},
                  {"saved", saved && saved->saved}});
    } else {
        // The labels are padded to nine characters, so the items line up whatever became of them.
        for (const auto& line : got.done)
            out(QStringLiteral("applied  ") + line);
        for (const auto& line : got.renamed)
            out(QStringLiteral("renamed  ") + line);
        for (const auto& line : got.failed)
            out(QStringLiteral("refused  ") + line);
        if (!got.stopped.isEmpty())
            out(QStringLiteral("failed   ") + got.stopped);
        for (const auto& line : got.unsent)
            out(QStringLiteral("not sent ") + line);
        if (got.ok())
            out(got.all_set(preset.label()));
    }
    if (!got.ok()) {
        if (saving)
            say(got.stopped.isEmpty()
                    ? QStringLiteral("nothing saved: the board refused part of the preset")
                    : QStringLiteral("nothing saved: the preset was not applied whole"));
        // A board that went away is the reason the run stopped, and its own exit status.
        b.check_lost();
        // Reached only when check_lost has returned. The refusals and the stopping error are then
        // joined into one message with the FAILED status.
        QStringList why = got.failed;
        if (!got.stopped.isEmpty())
            why.append(got.stopped);
        throw Failure(FAILED, why.join(QStringLiteral("  ·  ")));
    }
    // Both are empty when --save was not given; otherwise one of them holds what became of the
    // save.
    Board::finish(saved, save_failed);
    return DONE;
}

} // namespace

// Both commands take exactly one positional argument, so backup and apply can read args.at(0)
// unchecked.
QList<Command> rig_commands() {
    return {
        {QStringLiteral("backup"),
         QStringLiteral("FILE [--force]"),
         QStringLiteral("capture the fitted rig into a preset file"),
         QStringLiteral("Captures the fitted rig (parts, analog inputs, wired outputs with their "
                        "groups, the LED\nstrip) into a preset file named after FILE. The file is "
                        "written whole or not at all;\nan existing file is replaced only with "
                        "--force."),
         {QCommandLineOption(QStringLiteral("force"),
                             QStringLiteral("Replace FILE when it exists."))},
         1,
         1,
         backup},
        {QStringLiteral("apply"),
         QStringLiteral("FILE [--save]"),
         QStringLiteral("apply a preset; prints what was applied, renamed, refused"),
         QStringLiteral("Puts the preset in FILE on the board, item by item, and prints the "
                        "account My setup\ngives: what was applied, which parts were renamed, "
                        "what the board refused. A board\nthat stops answering ends the run at "
                        "that item (\"failed\"), and the items after it are\nlisted as not sent. "
                        "Exits 1 when anything was refused or failed, 3 when the board went\naway; "
                        "a file that does not read sends nothing."),
         {QCommandLineOption(QStringLiteral("save"),
                             QStringLiteral("Save on the board afterwards when nothing was "
                                            "refused and nothing failed."))},
         1,
         1,
         apply},
    };
}

} // namespace cli
