// The connection doctor run in this process against simulated boards: which
// checks it makes, at which level, in which words, and whether a board is
// usable; the port list is the test's own, so the machine's ports stay out.
#include "doctor.h"
#include "firmware_server.h"
#include "serial_port.h"
#include "session.h"
#include "sim.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// Port source that returns just what a test put in `list`. The doctor gets it as a plain pointer
// in `Options::ports`, so it must live until `examine` has returned.
struct FakePorts : vport::PortSource {
    QList<vport::PortInfo> list;
    QList<vport::PortInfo> ports() const override { return list; }
};

// A failed QVERIFY returns from this helper only: the test is marked as failed, but the caller
// runs on. The file is flushed and closed when `f` goes out of scope, so the settings are complete
// before the doctor reads them.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The result points into `r.list`, so `r` must outlive it and stay unchanged. Null means that the
// check was not made, which the tests use both to demand a finding and to forbid one.
const doctor::Finding* find(const doctor::Findings& r, const QString& check) {
    for (const auto& f : r.list)
        if (f.check == check)
            return &f;
    return nullptr;
}

// The whole report with the verdict below it, used as the failure message so that a failing row
// shows what the doctor said and not just the condition that broke.
QString dump(const doctor::Findings& r) {
    return doctor::text(r) + QStringLiteral("\nusable: ") +
           (r.usable ? QStringLiteral("yes") : QStringLiteral("no"));
}

} // namespace

// Each test builds its own boards, port list and options, runs `doctor::examine` and inspects the
// findings. They share the temporary folder and the two catalogues in it, which are filled once at
// the start and only read afterwards, so the tests do not depend on their order. Slots ending in
// `_data` fill the table for the slot of the same name, which then runs once per row.
class TestDoctor : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    QString _up_to_date; // a catalogue folder whose newest release is the simulated board's 1.4.0
    QString _newer;      // one with 1.5.0 and 1.6.0 besides

private Q_SLOTS:
    // Qt Test runs this once before the other slots; if it fails, none of them run. The paths set
    // here are what `{up}`, `{newer}` and `{tmp}` stand for in the tables.
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        _up_to_date = _tmp.filePath(QStringLiteral("catalogue-1.4"));
        _newer = _tmp.filePath(QStringLiteral("catalogue-1.6"));
        // The version passed is the one the releases are grouped around, not the newest: around
        // 1.2.0 the newest is 1.4.0, around 1.4.0 it is 1.6.0. The firmware rows depend on both
        // results.
        boardsim::write_firmware_folder(_up_to_date,
                                        boardsim::releases_around(QStringLiteral("1.2.0")));
        boardsim::write_firmware_folder(_newer, boardsim::releases_around(QStringLiteral("1.4.0")));
        // The drive folder lies two levels below `media`, so the drive test proves that a base is
        // searched through its subfolder: base `{tmp}/media` must give `{tmp}/media/usb0/VOREN`.
        QVERIFY(QDir().mkpath(_tmp.filePath(QStringLiteral("media/usb0/VOREN"))));
        // A base that exists but holds no drive. It gives the drive check its `ok`, whatever is
        // mounted on the machine running the tests.
        QVERIFY(QDir().mkpath(_tmp.filePath(QStringLiteral("empty-media"))));
    }

    // rig: "none", "other" (one port that is no board), "one" or "two" boards, "one-unmarked"
    // (a board's port listed without our USB ids), then faults of the first board:
    // "refuse-hello", "ignore", "deaf", "newer". port: the port named; {dev}, {dev2} and {tmp}
    // are filled in. ini: the settings file ({up}/{newer}: the catalogue folders).
    // expect: "check=level" for a finding that must be there at that level, "check~words" for
    // words its text and todo must hold, "-check" for a check that must not be made.
    void runs_data() {
        // The values of a row must follow in the order and with the types of these columns, and
        // QFETCH looks them up by name. That is why ini texts are written as QByteArray while
        // plain literals serve for the QString columns.
        QTest::addColumn<QString>("rig");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("expect");
        QTest::addColumn<bool>("usable");
        using L = QStringList;
        // Placeholders stay as text in the table, because device names are known only once
        // `runs()` has started its boards.
        const QByteArray up = "catalogue={up}\n";

        QTest::newRow("a board that answers")
            << "one"
            << "" << up
            << L{"ports=ok",
                 "ports~a VOREN board: {dev} (serial SIM-1)",
                 "board=ok",
                 "holder=ok",
                 "hello=ok",
                 "hello~VOREN One 1.4.0 (hw B) answers on {dev}",
                 "protocol=ok",
                 "firmware=ok",
                 "firmware~The board runs firmware 1.4.0; the newest release is 1.4.0",
                 "settings=ok",
                 "settings~read catalogue",
                 "drive=ok"}
            << true;
        // A warning does not make a board unusable: here, as in the other rows that warn about a
        // board which answers, `usable` stays true.
        QTest::newRow("newer firmware published")
            << "one"
            << "" << QByteArray("catalogue={newer}\n")
            << L{"hello=ok", "firmware=warn",
                 "firmware~The board runs firmware 1.4.0; the newest release is 1.6.0",
                 "firmware~update it on the Update page"}
            << true;
        // The catalogue fails but the board has already answered, so the finding must still give
        // the version it runs.
        QTest::newRow("a catalogue that cannot be read is a warning")
            << "one"
            << "" << QByteArray("catalogue={tmp}/nowhere\n")
            << L{"hello=ok", "firmware=warn", "firmware~the board runs 1.4.0"} << true;
        QTest::newRow("a plain http catalogue is a warning")
            << "one"
            << "" << QByteArray("catalogue=http://fw.test/api\n")
            << L{"firmware=warn", "firmware~https"} << true;
        // Protocol and firmware need the identity that a greeting brings, so they are not made
        // when it fails. Settings and drive do not need the board and must still be reported. The
        // `busy` in the expected words is the reason that `runs()` gives the simulator.
        QTest::newRow("hello refused")
            << "one refuse-hello"
            << "" << up
            << L{"holder=ok",
                 "hello=fail",
                 "hello~The board on {dev} refused the greeting (hello: busy)",
                 "hello~unplug it and plug it in again",
                 "-protocol",
                 "-firmware",
                 "settings=ok",
                 "drive=ok"}
            << false;
        QTest::newRow("hello ignored") << "one ignore"
                                       << "" << up
                                       << L{"holder=ok",
                                            "hello=fail",
                                            "hello~The VOREN board on {dev} does not answer",
                                            "hello~unplug it and plug it in again",
                                            "-protocol",
                                            "-firmware"}
                                       << false;
        QTest::newRow("deaf") << "one deaf"
                              << "" << up
                              << L{"hello=fail", "hello~The VOREN board on {dev} does not answer",
                                   "-protocol"}
                              << false;
        // The port has to be named, since it is not marked as a board's and would not be picked by
        // itself. Naming it also softens the ports finding: it is a warning here, but a failure in
        // the row "no VOREN board", where the only port is unmarked too and none is named. The
        // hint changes as well, from replugging to asking whether the port is right.
        QTest::newRow("a silent port that is no board's")
            << "one-unmarked ignore"
            << "{dev}" << up
            << L{"ports=warn",
                 "board=warn",
                 "board~(VOREN One) does not have a VOREN board's USB ids 0483:5740",
                 "hello=fail",
                 "hello~Nothing on {dev} answered as a VOREN board",
                 "hello~is it the right port?"}
            << false;
        QTest::newRow("newer protocol")
            << "one newer"
            << "" << up
            << L{"hello=ok", "protocol=warn", "protocol~control protocol 2.0",
                 "protocol~understands 1.x", "protocol~update VOREN Link"}
            << true;
        // A key inside a section is reported with the section in front, so `auto_conect` under
        // `[connection]` becomes `connection/auto_conect`. The keys that were understood are still
        // listed after it.
        QTest::newRow("mistyped key")
            << "one"
            << "" << QByteArray("catalogue={up}\n[connection]\nauto_conect=true\n")
            << L{"hello=ok", "settings=warn",
                 "settings~connection/auto_conect (did you mean connection/auto_connect?) is a key "
                 "VOREN Link does not know; it read catalogue",
                 "settings~correct the key's name"}
            << true;
        // A suggestion appears only for a near miss: `catalog` is close to `catalogue`, while
        // `update/baud_rate` resembles no known key and is listed bare. The row is not usable
        // because it has no board, not because of the keys.
        QTest::newRow("two mistyped keys, one far from any")
            << "none"
            << "" << QByteArray("catalog=/x\n[update]\nbaud_rate=9600\n")
            << L{"settings=warn",
                 "settings~keys VOREN Link does not know: catalog (did you mean catalogue?), "
                 "update/baud_rate",
                 "settings~correct their names"}
            << false;
        // With no port to look at, the checks on a port are left out instead of each failing in
        // turn; settings and drive still run.
        QTest::newRow("no ports at all") << "none"
                                         << "" << up
                                         << L{"ports=fail",
                                              "ports~no serial port at all",
                                              "ports~plug the board in",
                                              "-board",
                                              "-access",
                                              "-holder",
                                              "-hello",
                                              "settings=ok",
                                              "drive=ok"}
                                         << false;
        QTest::newRow("no VOREN board")
            << "other"
            << "" << up
            << L{"ports=fail",
                 "ports~1 serial port, none of them a VOREN board (USB ids 0483:5740): "
                 "/dev/ttyFAKE0",
                 "ports~plug the board in", "-hello"}
            << false;
        // The boards were found, so ports is `ok`; it is the choice that fails. The doctor does
        // not pick one itself, and it lists them in the order of the scan.
        QTest::newRow("two boards, none named") << "two"
                                                << "" << up << L{"ports=ok",
                                                                 "ports~2 VOREN boards",
                                                                 "board=fail",
                                                                 "board~{dev}, {dev2}",
                                                                 "board~choose one of them",
                                                                 "-hello"}
                                                << false;
        QTest::newRow("two boards, the second named")
            << "two"
            << "{dev2}" << up << L{"board=ok", "hello=ok", "hello~answers on {dev2}"} << true;
        // The path lies inside the test's own folder, so no such device can exist. Not being in
        // the list is only a warning, because a port may be named without being listed; the
        // failure comes from access, and the later port checks are then skipped.
        QTest::newRow("a named port that does not exist")
            << "one"
            << "{tmp}/ttyNONE" << up
            << L{"board=warn",
                 "board~is not among the ports",
                 "access=fail",
                 "access~{tmp}/ttyNONE does not exist",
                 "access~plug the board in",
                 "-holder",
                 "-hello"}
            << false;
    }
    // Runs one row: starts the boards, applies the faults, fills in the placeholders, examines,
    // and then checks first what must hold for every report and after that what the row expects.
    void runs() {
        QFETCH(QString, rig);
        QFETCH(QString, port);
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, expect);
        QFETCH(bool, usable);

        // The first word is the kind of rig and the rest are faults: "one refuse-hello" gives kind
        // `one` and the single fault `refuse-hello`.
        const QStringList setup = rig.split(QLatin1Char(' '));
        const QString kind = setup.first();
        // The test is for the start of the word because "none" also contains "one". "one-unmarked"
        // counts as one board, while "none" and "other" count as zero.
        const int boards = kind == QLatin1String("two")            ? 2
                           : kind.startsWith(QLatin1String("one")) ? 1
                                                                   : 0;
        // The simulators must stay alive until the port has been opened once more at the end, so
        // they belong to the whole test and not to the loop.
        std::vector<std::unique_ptr<boardsim::Sim>> sims;
        FakePorts ports;
        for (int i = 0; i < boards; ++i) {
            boardsim::Sim::Options o;
            o.name = QStringLiteral("doc%1").arg(i);
            o.announce = false;
            sims.push_back(std::make_unique<boardsim::Sim>(o));
            sims.back()->start();
            // Serials count from one while names count from zero: the first board is `doc0` with
            // serial `SIM-1`, which is the serial the first row expects. The third argument marks
            // the port as a board's and is false only for "one-unmarked".
            ports.list << vport::PortInfo(sims.back()->device(), QStringLiteral("VOREN One"),
                                          kind != QLatin1String("one-unmarked"),
                                          QStringLiteral("SIM-%1").arg(i + 1));
        }
        if (kind == QLatin1String("other"))
            ports.list << vport::PortInfo(QStringLiteral("/dev/ttyFAKE0"),
                                          QStringLiteral("serial port"));
        // Faults go to `sims[0]`, so a row with a fault needs a rig with at least one board. An
        // unknown word fails the row, so that a misspelt fault cannot pass as a healthy board.
        for (const QString& fault : setup.mid(1)) {
            if (fault == QLatin1String("refuse-hello"))
                sims[0]->set_refuse(QStringLiteral("hello"), QStringLiteral("busy"));
            else if (fault == QLatin1String("ignore"))
                sims[0]->set_drop_replies(true);
            else if (fault == QLatin1String("deaf"))
                sims[0]->set_deaf(true);
            else if (fault == QLatin1String("newer"))
                sims[0]->set_proto(QStringLiteral("2.0"));
            else
                QFAIL(qPrintable(QStringLiteral("unknown fault ") + fault));
        }
        // The scan sorts by device name: {dev} is the first listed.
        QStringList devices;
        for (const auto& p : vport::scan_ports(ports))
            devices << p.device;
        auto fill = [&](QString t) {
            t.replace(QStringLiteral("{tmp}"), _tmp.path());
            t.replace(QStringLiteral("{up}"), _up_to_date);
            t.replace(QStringLiteral("{newer}"), _newer);
            // `value()` gives an empty string when there are fewer ports, so rows with one port or
            // none can be filled in too. The order of these two replacements does not matter:
            // `{dev}` with its closing brace is not part of `{dev2}`.
            t.replace(QStringLiteral("{dev2}"), devices.value(1));
            t.replace(QStringLiteral("{dev}"), devices.value(0));
            return t;
        };

        // A new folder for each row, so no settings file is left over from the row before.
        QTemporaryDir dir;
        doctor::Options o;
        // An empty port stays empty and leaves the choice of the board to the doctor.
        o.port = fill(port);
        o.settings_path = dir.filePath(QStringLiteral("voren-link.ini"));
        write(o.settings_path, fill(QString::fromUtf8(ini)).toUtf8());
        // Keeps the rows with a silent board short, since they wait until this limit runs out.
        o.hello_timeout = 1.0;
        o.ports = &ports;
        o.drive_bases = QStringList{_tmp.filePath(QStringLiteral("empty-media"))};

        QList<doctor::Finding> heard;
        // The callback gathers the findings as they are made, to be compared below with the list
        // that is returned.
        const doctor::Findings r =
            doctor::examine(o, [&](const doctor::Finding& f) { heard << f; });
        const QString all = dump(r);

        // Each finding is told once, in the order of the list.
        QCOMPARE(heard.size(), r.list.size());
        // The sizes were compared first, and a mismatch there ends the test, so the index is valid
        // in both lists.
        for (int i = 0; i < heard.size(); ++i)
            QCOMPARE(doctor::line(heard.at(i)), doctor::line(r.list.at(i)));
        // Every failure says what to do, and every finding is one line.
        for (const auto& f : r.list) {
            QVERIFY2(f.level != doctor::Level::Fail || !f.todo.isEmpty(), qPrintable(all));
            QVERIFY2(!doctor::line(f).contains(QLatin1Char('\n')), qPrintable(all));
        }
        QVERIFY2(r.usable == usable, qPrintable(all));

        for (const QString& e : expect) {
            if (e.startsWith(QLatin1Char('-'))) {
                QVERIFY2(!find(r, e.mid(1)), qPrintable(e + QLatin1Char('\n') + all));
                continue;
            }
            // The kind of expectation is settled before the placeholders are filled in, so a `~`
            // or `=` in a temporary path cannot change how the entry is read.
            const bool words = e.contains(QLatin1Char('~'));
            const QString check = e.section(words ? QLatin1Char('~') : QLatin1Char('='), 0, 0);
            // Takes all that follows the first separator, so the words may contain it again.
            // "hello=ok" gives check `hello` and want `ok`.
            const QString want = fill(e.section(words ? QLatin1Char('~') : QLatin1Char('='), 1));
            const doctor::Finding* f = find(r, check);
            QVERIFY2(f, qPrintable(e + QLatin1Char('\n') + all));
            if (words)
                QVERIFY2((f->text + QLatin1Char(' ') + f->todo).contains(want, Qt::CaseInsensitive),
                         qPrintable(e + QLatin1Char('\n') + all));
            else
                QVERIFY2(doctor::level_word(f->level) == want,
                         qPrintable(e + QLatin1Char('\n') + all));
        }
        // The checks come in their one order.
        static const QStringList order = {"ports",    "board",    "access",   "holder", "hello",
                                          "protocol", "firmware", "settings", "drive"};
        // Starting at -1 also catches a check that is not in `order`: `indexOf` gives -1, which is
        // not greater. Gaps are allowed, as in ports 0, board 1, hello 4, but a repeated check
        // fails because its index does not rise.
        int last = -1;
        for (const auto& f : r.list) {
            const int at = int(order.indexOf(f.check));
            QVERIFY2(at > last, qPrintable(all));
            last = at;
        }
        // A board greeted is left as the window leaves it: its port is free again.
        if (!sims.empty()) {
            // A port still held by the doctor would refuse this second opening, and the message
            // would then give the reason.
            auto free = vport::make_serial_port();
            QVERIFY2(free->open(sims[0]->device()), qPrintable(free->error_text()));
            free->close();
        }
    }

    // The window holds the board: its identity stands for the three checks that would
    // open the port, and nothing is sent to the board.
    void a_board_this_program_holds_is_not_opened_again() {
        boardsim::Sim sim;
        sim.start();
        vlink::Link link;
        const vlink::Greeting g = vlink::greet(link, sim.device());
        // Forgets what the greeting itself sent, so that anything received from here on comes from
        // the doctor.
        sim.clear_received();
        FakePorts ports;
        ports.list << vport::PortInfo(sim.device(), QStringLiteral("VOREN One"), true);
        doctor::Options o;
        o.port = sim.device();
        // Handing over the identity is what tells the doctor that the board is already connected;
        // the hello finding is then written from it, serial included.
        o.connected = g.identity;
        o.ask_catalogue = false;
        o.ports = &ports;
        o.drive_bases = QStringList{_tmp.filePath(QStringLiteral("empty-media"))};
        const doctor::Findings r = doctor::examine(o);
        QVERIFY2(r.usable, qPrintable(dump(r)));
        QVERIFY2(!find(r, QStringLiteral("access")) && !find(r, QStringLiteral("holder")),
                 qPrintable(dump(r)));
        const doctor::Finding* hello = find(r, QStringLiteral("hello"));
        QVERIFY(hello);
        QCOMPARE(hello->level, doctor::Level::Ok);
        QCOMPARE(hello->text,
                 QStringLiteral("Connected to VOREN One 1.4.0 (hw B) on %1 (serial %2)")
                     .arg(sim.device(), g.identity.uid));
        const doctor::Finding* fw = find(r, QStringLiteral("firmware"));
        QVERIFY(fw);
        QCOMPARE(fw->text,
                 QStringLiteral("The board runs firmware 1.4.0 (the catalogue was not asked)"));
        // The predicate accepts any line, so a false result means that nothing at all arrived
        // during the wait.
        QVERIFY(!sim.wait_received([](const QString&) { return true; }, 300));
        // The doctor must leave the caller's link open; it is the test that ends it.
        QVERIFY(link.is_open());
        vlink::leave(link);
    }

    // Stopping is looked at between the checks: the one under way ends, none follows.
    void cancelled_stops_after_the_current_check() {
        boardsim::Sim sim;
        sim.start();
        sim.clear_received();
        FakePorts ports;
        ports.list << vport::PortInfo(sim.device(), QStringLiteral("VOREN One"), true);
        std::atomic<bool> stop{false};
        doctor::Options o;
        o.ports = &ports;
        o.cancelled = &stop;
        // The flag is raised from within the first finding's callback, so the ports check is
        // complete and reported, and the next look at the flag stops the run.
        const doctor::Findings r =
            doctor::examine(o, [&](const doctor::Finding&) { stop.store(true); });
        QCOMPARE(r.list.size(), 1);
        QCOMPARE(r.list.first().check, QStringLiteral("ports"));
        // No board was greeted before the stop, so the verdict must not be that one is usable.
        QVERIFY(!r.usable);
        QVERIFY(!sim.wait_received([](const QString&) { return true; }, 300));
    }

    // A catalogue that takes the connection and never answers costs the check its limit,
    // not the catalogue's own 15 s, and is a warning.
    void a_silent_catalogue_is_given_up() {
        QTcpServer silent;
        // Listening is enough for a client to connect, and since the test never reads or writes on
        // the connection, the secure handshake gets no reply. The system picks a free port, which
        // is why the address is built from `serverPort()`.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        boardsim::Sim sim;
        sim.start();
        FakePorts ports;
        ports.list << vport::PortInfo(sim.device(), QStringLiteral("VOREN One"), true);
        QTemporaryDir dir;
        doctor::Options o;
        o.settings_path = dir.filePath(QStringLiteral("voren-link.ini"));
        write(o.settings_path, QStringLiteral("catalogue=https://127.0.0.1:%1/api/firmware\n")
                                   .arg(silent.serverPort())
                                   .toUtf8());
        // The limit comes back in the finding in seconds: 500 gives "within 0.5 s".
        o.catalogue_ms = 500;
        o.ports = &ports;
        QElapsedTimer clock;
        clock.start();
        const doctor::Findings r = doctor::examine(o);
        const auto* fw = find(r, QStringLiteral("firmware"));
        QVERIFY2(fw, qPrintable(dump(r)));
        QCOMPARE(fw->level, doctor::Level::Warn);
        QVERIFY2(fw->text.startsWith(QStringLiteral("No answer from 127.0.0.1 within 0.5 s")),
                 qPrintable(fw->text));
        // The bound is far above the 500 ms limit, to allow for a slow machine, and far below 15
        // s, so it still shows which of the two limits ended the wait.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(r.usable);
    }

    // The updater drive's folders: one that is there is named, a mounted updater explains
    // a board that does not answer, and none at all leaves the update nowhere to look.
    void drive_data() {
        QTest::addColumn<QStringList>("bases");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("text");
        // One folder that exists is enough for `ok`; the missing one is not complained about.
        // `{tmp}/gone` is never created.
        QTest::newRow("a folder there")
            << QStringList{"{tmp}/empty-media", "{tmp}/gone"} << "ok"
            << "The updater drive is looked for in {tmp}/empty-media; none is there now";
        QTest::newRow("the updater mounted")
            << QStringList{"{tmp}/media"} << "warn"
            << "The updater drive is at {tmp}/media/usb0/VOREN: a board is in its updater";
        QTest::newRow("no folder there")
            << QStringList{"{tmp}/gone"} << "warn"
            << "None of the folders where the updater drive appears is there ({tmp}/gone)";
    }
    void drive() {
        QFETCH(QStringList, bases);
        QFETCH(QString, level);
        QFETCH(QString, text);
        // QFETCH made a local copy, so filling in the placeholders here does not alter the table.
        for (QString& b : bases)
            b.replace(QStringLiteral("{tmp}"), _tmp.path());
        text.replace(QStringLiteral("{tmp}"), _tmp.path());
        // No ports at all: the drive check has to be made even when the ports check fails.
        FakePorts none;
        doctor::Options o;
        o.ports = &none;
        o.drive_bases = bases;
        const doctor::Findings r = doctor::examine(o);
        const auto* d = find(r, QStringLiteral("drive"));
        QVERIFY2(d, qPrintable(dump(r)));
        QCOMPARE(doctor::level_word(d->level), level);
        // Only the beginning is compared, so the finding may say more after it.
        QVERIFY2(d->text.startsWith(text), qPrintable(d->text));
    }

    // The link's refusals and silences become a finding's text and todo, and the line
    // gives back the words the window shows.
    void refusals_split_into_text_and_todo_data() {
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("todo");
        QTest::addColumn<bool>("same_line"); // the line reads as the whole text did
        // The texts come from the functions that produce them, so a change of their wording that
        // breaks the split shows up here.
        const QString held =
            vport::refusal_text(QStringLiteral("/dev/ttyACM0"), vport::SerialPort::OpenFault::Held,
                                vport::Holder{QStringLiteral("simhub"), 4242});
        QTest::newRow("held, holder named")
            << held << "/dev/ttyACM0 is held by simhub (process 4242)"
            << "close it there, or stop its connection to the board." << true;
        QTest::newRow("held, holder unknown")
            << vport::refusal_text(QStringLiteral("/dev/ttyACM0"),
                                   vport::SerialPort::OpenFault::Held)
            << "/dev/ttyACM0 is open in another program."
            << "SimHub holds the port while its device is connected — stop it there (or close "
               "SimHub) and try again."
            << false;
        QTest::newRow("not allowed")
            << vport::refusal_text(QStringLiteral("/dev/ttyACM0"),
                                   vport::SerialPort::OpenFault::NotAllowed)
            << "You are not allowed to open /dev/ttyACM0."
            << "On Linux, add your user to the dialout group (sudo usermod -aG dialout $USER), "
               "then log out and back in."
            << false;
        QTest::newRow("a silent board")
            << vlink::silence_text(QStringLiteral("/dev/ttyACM0"), true, false)
            << "The VOREN board on /dev/ttyACM0 does not answer"
            << "unplug it and plug it in again; if it stays silent, start its updater (see "
               "Update)."
            << true;
        QTest::newRow("no more to say") << "the board did not answer `hello`"
                                        << "the board did not answer `hello`"
                                        << "" << true;
    }
    void refusals_split_into_text_and_todo() {
        QFETCH(QString, said);
        QFETCH(bool, same_line);
        const auto [text, todo] = doctor::split_said(said);
        QTEST(text, "text");
        QTEST(todo, "todo");
        const doctor::Finding f{doctor::Level::Fail, QStringLiteral("holder"), text, todo};
        if (same_line)
            QCOMPARE(doctor::line(f), QStringLiteral("fail ") + said);
    }

    void lines_and_text() {
        doctor::Findings r;
        r.list << doctor::Finding{doctor::Level::Ok,
                                  QStringLiteral("ports"),
                                  QStringLiteral("Fine"),
                                  {}}
               << doctor::Finding{doctor::Level::Warn, QStringLiteral("settings"),
                                  QStringLiteral("Odd"), QStringLiteral("fix it")}
               << doctor::Finding{doctor::Level::Fail, QStringLiteral("hello"),
                                  QStringLiteral("Silent"), QStringLiteral("plug it in")};
        QCOMPARE(doctor::text(r),
                 QStringLiteral("ok   Fine\nwarn Odd — fix it\nfail Silent — plug it in"));
    }
};

// Gives the tests a QCoreApplication and no GUI, so they run without a display. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestDoctor)
#include "tst_doctor.moc"
