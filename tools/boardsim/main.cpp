// voren-sim: a simulated VOREN One on a pseudo-terminal, for people trying the
// tool without a board.
#include "control_file.h"
#include "firmware_server.h"
#include "line_log.h"
#include "presser.h"
#include "shell_watch.h"
#include "sim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

// Returns 2 for a bad number on the command line, 1 when a folder, the server or the board cannot
// be made, and 0 after a stop signal. The order of the steps carries the design: signals are
// blocked before any thread is made, faults and the line hook are set before the board starts, and
// the helpers start after it and end before it stops.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("voren-sim"));

    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("A simulated VOREN One board. It serves the board's control protocol on a "
                       "pseudo-terminal and announces it so VOREN Link lists it among the ports. "
                       "SIGUSR1 withdraws the announcement, and the next one makes it again."));
    p.addHelpOption();
    // The value ends up in file names: with the default `sim` the device link is `voren-sim` and
    // the announcement is `sim.json`. A second simulator run under the same name replaces the
    // first one's announcement.
    const QCommandLineOption name(
        {QStringLiteral("n"), QStringLiteral("name")},
        QStringLiteral("Name of the board's announcement and device link."), QStringLiteral("name"),
        QStringLiteral("sim"));
    const QCommandLineOption no_announce(
        QStringLiteral("no-announce"), QStringLiteral("Do not announce the board to VOREN Link."));
    const QCommandLineOption link_dir(
        QStringLiteral("link-dir"),
        QStringLiteral("Folder for the device link (default: a new temporary folder)."),
        QStringLiteral("dir"));
    const QCommandLineOption proto(
        QStringLiteral("proto"), QStringLiteral("Protocol version `hello` reports (default 1.0)."),
        QStringLiteral("version"));
    const QCommandLineOption refuse(QStringLiteral("refuse"),
                                    QStringLiteral("Refuse this verb (may be repeated)."),
                                    QStringLiteral("verb"));
    const QCommandLineOption reason(
        QStringLiteral("reason"),
        QStringLiteral("Reason given for refused verbs (default: refused)."),
        QStringLiteral("word"), QStringLiteral("refused"));
    const QCommandLineOption delay(QStringLiteral("delay-ms"),
                                   QStringLiteral("Wait this long before every answer."),
                                   QStringLiteral("ms"));
    const QCommandLineOption drop(QStringLiteral("drop"),
                                  QStringLiteral("Answer no request at all."));
    const QCommandLineOption garbage(
        QStringLiteral("garbage"),
        QStringLiteral("Put garbage and overlong lines before every answer."));
    const QCommandLineOption save_fail(
        QStringLiteral("save-fail"),
        QStringLiteral("`save` reports this item unwritten (settings, parts, outputs)."),
        QStringLiteral("item"));
    const QCommandLineOption sticky(
        QStringLiteral("sticky"),
        QStringLiteral("`cfg.set` of this setting answers ok but keeps the old value "
                       "(\"group name\", or group.name; repeatable); \"axis.set N\" does the "
                       "same for analog input N's `axis.set`."),
        QStringLiteral("setting"));
    const QCommandLineOption verbose(
        QStringLiteral("verbose"),
        QStringLiteral("Also print every telemetry line and `pad` request received."));
    const QCommandLineOption press_every(
        QStringLiteral("press-every"),
        QStringLiteral("Press one of the rig's controls for a moment every this many seconds, "
                       "taking turns, so the Test bench's lamps have something to show."),
        QStringLiteral("s"));
    const QCommandLineOption drive_base(
        QStringLiteral("drive-base"),
        QStringLiteral("Play the bootloader's drive: after `dfu` a folder VOREN appears in this "
                       "folder and takes a package."),
        QStringLiteral("dir"));
    const QCommandLineOption drop_at_once(
        QStringLiteral("drop-at-once"),
        QStringLiteral("Restart the moment `reset` is read, the port gone before its answer "
                       "leaves (otherwise the port drops 50 ms after the answer)."));
    const QCommandLineOption serve_firmware(
        QStringLiteral("serve-firmware"),
        QStringLiteral("Also serve a firmware catalogue over HTTPS on 127.0.0.1 with two releases "
                       "newer than the board's and one older, under a throwaway certificate "
                       "authority; prints the lines for voren-link.ini. Without --drive-base the "
                       "updater drive plays in a temporary folder."));
    const QCommandLineOption settings_out(
        QStringLiteral("settings-out"),
        QStringLiteral("With --serve-firmware: also write the lines for voren-link.ini to this "
                       "file (replaced)."),
        QStringLiteral("file"));
    const QCommandLineOption control_file(
        QStringLiteral("control"),
        QStringLiteral("Take orders from lines added to this file, so a test on another system "
                       "(a Windows program under wine) can pull the board out and put it back: "
                       "vanish, come-back, deaf (read nothing: the host's writes stall), hear, "
                       "sticky GROUP NAME (cfg.set of it answers ok and changes nothing), "
                       "unsticky GROUP NAME; sticky axis.set N for analog input N."),
        QStringLiteral("file"));
    const QCommandLineOption firmware_folder(
        QStringLiteral("firmware-folder"),
        QStringLiteral("Write the same releases as a catalogue folder (catalogue.json and the "
                       "packages), as a workshop keeps them, then carry on."),
        QStringLiteral("dir"));
    // An option has to be in this list as well as declared above, or process() rejects it as
    // unknown.
    p.addOptions({name, no_announce, link_dir, proto, refuse, reason, delay, drop, garbage,
                  save_fail, sticky, verbose, press_every, drive_base, drop_at_once, serve_firmware,
                  settings_out, firmware_folder, control_file});
    // Ends the program itself for --help and for an unknown option, so nothing below handles
    // those.
    p.process(app);

    // Shared by both conversions. An option that is not given leaves it true, and the first check
    // returns when it is false, so the second conversion starts from true.
    bool number_ok = true;
    const int delay_ms = p.isSet(delay) ? p.value(delay).toInt(&number_ok) : 0;
    if (!number_ok || delay_ms < 0) {
        std::fprintf(stderr, "voren-sim: --delay-ms wants a whole number of milliseconds\n");
        return 2;
    }
    // Fractions are allowed: 1.5 becomes 1500 ms further down. 0, the value when the option is
    // absent, leaves the presser out.
    const double press_s = p.isSet(press_every) ? p.value(press_every).toDouble(&number_ok) : 0;
    if (!number_ok || press_s < 0) {
        std::fprintf(stderr, "voren-sim: --press-every wants a number of seconds\n");
        return 2;
    }

    // Block the stop signals before the simulator's thread exists so only
    // sigwait below ever sees them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGUSR1);
    // A new thread inherits the signal mask of the one that makes it, so this one call covers the
    // threads made below. A blocked SIGUSR1 stays pending until sigwait takes it, where its
    // default action would end the process.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    boardsim::Sim::Options o;
    o.name = p.value(name);
    o.announce = !p.isSet(no_announce);
    o.link_dir = p.value(link_dir);
    o.drive_base = p.value(drive_base);
    o.drop_at_once = p.isSet(drop_at_once);
    // Releases to serve need a bootloader to take them.
    std::optional<QTemporaryDir> own_drive;
    // `own_drive` is declared before `sim` and so is destroyed after it: the temporary folder is
    // removed only when the updater playing in it is gone.
    if (p.isSet(serve_firmware) && o.drive_base.isEmpty()) {
        own_drive.emplace(QDir::temp().filePath(QStringLiteral("voren-sim-media-XXXXXX")));
        if (!own_drive->isValid()) {
            std::fprintf(stderr, "voren-sim: cannot make a folder for the updater drive\n");
            return 1;
        }
        o.drive_base = own_drive->path();
    }
    // This builds the board's state but opens no port yet; that waits for start().
    boardsim::Sim sim(o);
    QString running;
    // The version is read from the board's own state, so the releases are laid out around what it
    // really reports. with_state only takes the lock and works before start().
    sim.with_state([&](boardsim::State& st) { running = st.identity.image; });
    std::unique_ptr<boardsim::FirmwareServer> server;
    // The folder and the server are made before the board starts, so a failure here leaves no
    // port, link or announcement behind.
    try {
        if (p.isSet(firmware_folder)) {
            boardsim::write_firmware_folder(p.value(firmware_folder),
                                            boardsim::releases_around(running));
            std::printf("voren-sim: catalogue folder written to %s\n",
                        qPrintable(QFileInfo(p.value(firmware_folder)).absoluteFilePath()));
        }
        if (p.isSet(serve_firmware)) {
            boardsim::FirmwareServer::Options fo;
            fo.running = running;
            server = std::make_unique<boardsim::FirmwareServer>(fo);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "voren-sim: %s\n", e.what());
        return 1;
    }

    // The faults are in place before start(), so the very first request a host sends already meets
    // them.
    if (p.isSet(proto))
        sim.set_proto(p.value(proto));
    // The one --reason serves every refused verb. An empty reason lifts a refusal in set_refuse,
    // so with `--reason ""` nothing is refused.
    for (const QString& verb : p.values(refuse))
        sim.set_refuse(verb, p.value(reason));
    sim.set_delay_ms(delay_ms);
    sim.set_drop_replies(p.isSet(drop));
    sim.set_garbage(p.isSet(garbage));
    if (p.isSet(save_fail))
        sim.set_save_fail(p.value(save_fail));
    // For example `can.can1.term` becomes `can can1.term`, while `axis.set 3` already holds a
    // space and keeps its dot.
    for (QString path : p.values(sticky)) {
        // "led.brightness" saves quoting on a command line; a setting name may hold a dot
        // ("can1.term"), so only the first one splits.
        if (!path.contains(QLatin1Char(' ')))
            path.replace(path.indexOf(QLatin1Char('.')), 1, QLatin1Char(' '));
        // simplified() trims the ends and folds runs of spaces, so the entry has one space between
        // its words however it was typed.
        sim.set_sticky(path.simplified());
    }
    // The press held now, set by the presser and read by the line log on the
    // simulator's thread: the only thing the two share.
    std::atomic<int> held{0};
    boardsim::LineLog line_log(sim, p.isSet(verbose), held);
    // The loop calls the hook with its lock released, which is what lets LineLog::take go back
    // into the Sim through with_state.
    sim.set_line_hook([&line_log](const QString& line) { line_log.take(line); });

    try {
        // When start() throws it has already undone what it had set up, so there is nothing to
        // stop here.
        sim.start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "voren-sim: %s\n", e.what());
        return 1;
    }
    std::printf("voren-sim: serving on %s\n", qPrintable(sim.device()));
    std::fflush(stdout);
    // Written once the board is up, so whoever waits for the file finds the board too.
    if (server) {
        // A running server means --serve-firmware was given, so `o.drive_base` was filled in above
        // if it was empty. It is written as an absolute path because the program reading the file
        // may run in another folder.
        const QString lines =
            server->settings_lines() +
            QStringLiteral("[update]\ndrive_base=%1\n").arg(QDir(o.drive_base).absolutePath());
        std::printf("voren-sim: firmware catalogue at %s\n"
                    "voren-sim: lines for voren-link.ini:\n%s",
                    qPrintable(server->address()), qPrintable(lines));
        std::fflush(stdout);
        if (p.isSet(settings_out)) {
            const QString file = p.value(settings_out);
            QDir().mkpath(QFileInfo(file).absolutePath());
            QSaveFile out(file);
            // QSaveFile puts the new content in place only at commit(), so a reader sees the old
            // file or the whole new one. The chain stops at the first failure, so a failed write
            // is not committed.
            if (!out.open(QIODevice::WriteOnly) || out.write(lines.toUtf8()) < 0 || !out.commit()) {
                std::fprintf(stderr, "voren-sim: cannot write %s\n", qPrintable(file));
                // The simulator's thread has to end before this return destroys `line_log`, which
                // the hook still points at; `sim` itself is destroyed later than `line_log`.
                sim.stop();
                return 1;
            }
        }
    }

    // Each helper owns its thread, and its lock guards nothing but its own
    // stopping; the board's state they share is reached through the Sim,
    // whose lock guards it.
    std::optional<boardsim::Presser> presser;
    // The helpers sit in optionals so that they can be ended at a chosen point below, before the
    // board stops, and not just at the end of main.
    if (press_s > 0)
        presser.emplace(sim, std::chrono::milliseconds(qint64(press_s * 1000)), held);
    std::optional<boardsim::ShellWatch> shell_watch(std::in_place, sim);
    std::optional<boardsim::ControlFile> controller;
    if (p.isSet(control_file))
        controller.emplace(sim, p.value(control_file));

    // SIGUSR1 withdraws the announcement or makes it again: to a host that
    // lists ports the board is pulled out or plugged in, while this keeps running.
    bool announced = o.announce;
    // Each SIGUSR1 runs the body once. SIGINT, SIGTERM or a failing sigwait ends the loop and
    // starts the shutdown. `announced` starts from the command line, so after --no-announce the
    // first SIGUSR1 makes the announcement.
    for (int sig = 0; sigwait(&stop_signals, &sig) == 0 && sig == SIGUSR1;) {
        announced = !announced;
        sim.set_announced(announced);
        std::printf("voren-sim: %s\n", announced ? "announced again" : "announcement withdrawn");
        std::fflush(stdout);
    }
    // The helpers end while the board still runs: the presser's destructor lets go of a held
    // control through the Sim, and each join makes sure no helper calls into it later.
    presser.reset();
    shell_watch.reset();
    controller.reset();
    // The loop may still be running its own copy of the hook. That is covered because stop() waits
    // for the thread and `line_log` lives until main returns.
    sim.set_line_hook({});
    sim.stop();
    std::printf("voren-sim: stopped\n");
    return 0;
}
