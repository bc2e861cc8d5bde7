// voren-sim: a simulated VOREN One on a pseudo-terminal, for people trying the
// tool without a board.
#include "sim.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("voren-sim"));

    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("A simulated VOREN One board. It serves the board's control protocol on a "
                       "pseudo-terminal and announces it so VOREN Link lists it among the ports."));
    p.addHelpOption();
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
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Also print every telemetry line received."));
    const QCommandLineOption drive_base(
        QStringLiteral("drive-base"),
        QStringLiteral("Play the bootloader's drive: after `dfu` a folder VOREN appears in this "
                       "folder and takes a package."),
        QStringLiteral("dir"));
    p.addOptions({name, no_announce, link_dir, proto, refuse, reason, delay, drop, garbage,
                  save_fail, verbose, drive_base});
    p.process(app);

    bool number_ok = true;
    const int delay_ms = p.isSet(delay) ? p.value(delay).toInt(&number_ok) : 0;
    if (!number_ok || delay_ms < 0) {
        std::fprintf(stderr, "voren-sim: --delay-ms wants a whole number of milliseconds\n");
        return 2;
    }

    // Block the stop signals before the simulator's thread exists so only
    // sigwait below ever sees them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    boardsim::Sim::Options o;
    o.name = p.value(name);
    o.announce = !p.isSet(no_announce);
    o.link_dir = p.value(link_dir);
    o.drive_base = p.value(drive_base);
    boardsim::Sim sim(o);
    if (p.isSet(proto))
        sim.set_proto(p.value(proto));
    for (const QString& verb : p.values(refuse))
        sim.set_refuse(verb, p.value(reason));
    sim.set_delay_ms(delay_ms);
    sim.set_drop_replies(p.isSet(drop));
    sim.set_garbage(p.isSet(garbage));
    if (p.isSet(save_fail))
        sim.set_save_fail(p.value(save_fail));
    const bool all_lines = p.isSet(verbose);
    sim.set_line_hook([all_lines](const QString& line) {
        if (!all_lines && line.startsWith(QLatin1String("V1;")))
            return;
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    });

    try {
        sim.start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "voren-sim: %s\n", e.what());
        return 1;
    }
    std::printf("voren-sim: serving on %s\n", qPrintable(sim.device()));
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stop_signals, &sig);
    sim.stop();
    std::printf("voren-sim: stopped\n");
    return 0;
}
