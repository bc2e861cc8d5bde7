// vorenctl with the firmware catalogue, run as a program against the
// simulated board and its catalogue, set up through voren-link.ini in a
// configuration folder of the test's own: releases, updates by version and to
// the newest, the rig kept before, and the refusals on the way.
#include "firmware_server.h"
#include "presets.h"
#include "sim.h"
#include "updater.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>

#include <memory>

namespace {

// The result of one vorenctl() call, with both streams kept apart because the tests check which of
// them a message goes to.
struct Ran {
    // No test expects -1, so a run that never gave an exit status cannot pass for a success or an
    // expected refusal.
    int code = -1;
    QString out;
    QString err;
};

QString dump(const Ran& r) {
    return QStringLiteral("exit %1\n--- stdout\n%2--- stderr\n%3").arg(r.code).arg(r.out, r.err);
}

} // namespace

// The catalogue server lives for the whole class, while init() and cleanup() give each data row a
// new temporary folder and settings file. Tests that need a board call start_sim() first, and
// vorenctl() then aims the tool at it. Results are checked in three places: what the tool printed,
// the version the board holds, and the files left under the temporary folder.
class TestVorenctlUpdate : public QObject {
    Q_OBJECT

    std::unique_ptr<boardsim::FirmwareServer> server;
    // Replaced by init() for each row. The path helpers below dereference it, so they work only
    // between init() and cleanup().
    std::unique_ptr<QTemporaryDir> tmp;
    // Null in tests that never call start_sim(), which is how vorenctl() knows to leave --port
    // out.
    std::unique_ptr<boardsim::Sim> sim;

    QString home() const { return tmp->filePath(QStringLiteral("home")); }
    QString config() const { return tmp->filePath(QStringLiteral("config")); }
    QString drive_base() const { return tmp->filePath(QStringLiteral("media")); }
    // Not created by init(), so its absence after a run shows that nothing was downloaded.
    QString downloads() const { return QDir(home()).filePath(QStringLiteral("VOREN firmware")); }
    QString data() const { return tmp->filePath(QStringLiteral("data")); }
    // The snapshots kept in this test's data folder: the board kept before an update is one.
    QStringList backups() const {
        // Searched with subfolders, as the snapshots need not lie directly in the folder. When the
        // folder does not exist the list is empty, which is how the refusals are checked.
        QStringList out;
        QDirIterator it(QDir(data()).filePath(QStringLiteral("voren-link/snapshots")),
                        {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out;
    }

    // voren-link.ini as voren-sim --serve-firmware prints it.
    void write_settings(const QString& lines) {
        QVERIFY(QDir().mkpath(QDir(config()).filePath(QStringLiteral("voren-link"))));
        QFile f(QDir(config()).filePath(QStringLiteral("voren-link/voren-link.ini")));
        // Truncating drops older content, and the file is closed on return, before the tool reads
        // it.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.toUtf8());
    }

    void start_sim() {
        boardsim::Sim::Options o;
        // Announced in the test's own runtime folder, where vorenctl's wait
        // for the board to come back looks for it.
        o.name = QStringLiteral("update-sim");
        o.link_dir = tmp->filePath(QStringLiteral("dev"));
        // The same folder that init() writes as drive_base in the [update] section, so board and
        // tool agree on where the drive appears.
        o.drive_base = drive_base();
        o.updater_step_ms = 150;
        sim = std::make_unique<boardsim::Sim>(o);
        sim->start();
    }

    Ran vorenctl(QStringList args) {
        // The port goes before the caller's words: {"update", "--latest"} becomes --port, the
        // device path, update, --latest.
        if (sim)
            args = QStringList{QStringLiteral("--port"), sim->device()} + args;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME, configuration and data all lie in the temporary folder, so downloads and snapshots
        // never land in the folders of the user running the tests, and nothing already there can
        // change a result.
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VORENCTL), args);
        // An overrunning child is killed and waited for before its QProcess goes away; the caller
        // sees code -1.
        if (!p.waitForStarted() || !p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        Ran r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Asks the simulated board itself for its version, so a test does not rest on the tool's own
    // word that the update took. The value is copied out inside the callback and returned after
    // it.
    QString image() {
        QString v;
        sim->with_state([&v](boardsim::State& st) { v = st.identity.image; });
        return v;
    }

private Q_SLOTS:
    void initTestCase() {
        // An exception from the server's constructor becomes a failure with its message. Qt Test
        // runs no test functions once initTestCase() has failed, so none of them meets a null
        // server.
        try {
            server =
                std::make_unique<boardsim::FirmwareServer>(boardsim::FirmwareServer::Options{});
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

    void init() {
        // Comes first, since home(), drive_base() and config() are all paths inside it.
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        QVERIFY(QDir().mkpath(home()));
        QVERIFY(QDir().mkpath(drive_base()));
        // The [update] header follows the server's lines, so drive_base falls in its own section
        // and their keys stay in theirs.
        write_settings(server->settings_lines() +
                       QStringLiteral("[update]\ndrive_base=%1\n").arg(drive_base()));
    }
    void cleanup() {
        // The board goes before the folder, which holds its device link and its drive.
        sim.reset();
        tmp.reset();
    }

    void releases_lists_the_catalogue() {
        // No board is started, so this also shows that listing releases needs no port.
        const Ran text = vorenctl({QStringLiteral("releases")});
        QCOMPARE(text.code, 0);
        // The whole output is compared, which pins the order too: newest release first.
        QCOMPARE(text.out,
                 QStringLiteral("1.6.0   voren-one-1.6.0.rfu   384 KB · released 2026-11-20\n"
                                "1.5.0   voren-one-1.5.0.rfu   384 KB · released 2026-09-02\n"
                                "1.3.2   voren-one-1.3.2.rfu   384 KB · released 2026-03-11\n"));
        const Ran json = vorenctl({QStringLiteral("releases"), QStringLiteral("--json")});
        QCOMPARE(json.code, 0);
        const auto doc = nlohmann::json::parse(json.out.toStdString());
        // The catalogue is named by its host alone.
        QCOMPARE(doc["catalogue"].get<std::string>(), std::string("127.0.0.1"));
        QCOMPARE(doc["releases"].size(), std::size_t(3));
        QCOMPARE(doc["releases"][1]["version"].get<std::string>(), std::string("1.5.0"));
        // JSON gives the exact size in bytes where the text above rounds to KB. Index 1 is 1.5.0
        // in the tool's list, and the size is held against the same position in the server's.
        QCOMPARE(doc["releases"][1]["sizeBytes"].get<qint64>(),
                 qint64(server->releases().at(1).package.size()));
    }

    // Certificate checks stay on; a folder needs no network.
    void releases_from_elsewhere_data() {
        QTest::addColumn<QString>("where"); // "untrusted", "folder", "missing folder"
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said");
        // This is the server that releases_lists_the_catalogue reads without trouble through the
        // settings file; given by address on the command line, it counts as no answer.
        QTest::newRow("authority not configured")
            << "untrusted" << 1
            << "vorenctl: No answer from 127.0.0.1 — check the connection, or use a file you "
               "already have.\n";
        QTest::newRow("folder") << "folder" << 0 << "";
        // Only the start of the message is given, as the path that could not be read follows it.
        QTest::newRow("folder without a catalogue")
            << "missing folder" << 1 << "vorenctl: Could not read the release list: cannot read ";
    }
    void releases_from_elsewhere() {
        QFETCH(QString, where);
        QFETCH(int, code);
        QFETCH(QString, said);
        const QString folder = tmp->filePath(QStringLiteral("stick"));
        // For "missing folder" the same path is handed to the tool but never created.
        if (where == QLatin1String("folder"))
            boardsim::write_firmware_folder(folder, server->releases());
        // The settings file still names the server, so an unchanged request count after the run
        // shows that --catalogue took its place and was not merely added to it.
        const int asked = server->requests();
        const Ran r = vorenctl({QStringLiteral("releases"), QStringLiteral("--catalogue"),
                                where == QLatin1String("untrusted") ? server->address() : folder});
        QVERIFY2(r.code == code, qPrintable(dump(r)));
        // An empty `said` demands a silent stderr, not just any text.
        QVERIFY2(said.isEmpty() ? r.err.isEmpty() : r.err.startsWith(said), qPrintable(dump(r)));
        if (where == QLatin1String("folder")) {
            // One line for each of the three releases.
            QCOMPARE(r.out.count(QLatin1Char('\n')), 3);
            QCOMPARE(server->requests(), asked);
        }
    }

    // The newest release, downloaded with the page's checks, the rig saved first.
    void update_to_the_latest() {
        start_sim();
        const Ran r = vorenctl({QStringLiteral("update"), QStringLiteral("--latest")});
        QVERIFY2(r.code == 0, qPrintable(dump(r)));
        // Only the result goes to stdout; the notices about the download and the snapshot are
        // looked for on stderr.
        QCOMPARE(r.out, QStringLiteral("Updated from 1.4.0 to 1.6.0.\n"));
        QCOMPARE(image(), QStringLiteral("1.6.0"));
        const QString package = QDir(downloads()).filePath(QStringLiteral("voren-one-1.6.0.rfu"));
        QVERIFY2(r.err.contains(QStringLiteral("vorenctl: Downloaded to %1.\n").arg(package)),
                 qPrintable(dump(r)));
        // One update leaves one snapshot, and its path has to be the one the message names.
        const QStringList rigs = backups();
        QCOMPARE(rigs.size(), 1);
        const QString backup = rigs.first();
        QVERIFY2(r.err.contains(QStringLiteral("vorenctl: Saved the board's settings and rig to %1 "
                                               "before the update.\n")
                                    .arg(backup)),
                 qPrintable(dump(r)));
        QFile kept(backup);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Matched against the raw text of the file, so the space after the colon counts.
        QVERIFY(kept.readAll().contains("\"reason\": \"before update\""));
        // A snapshot whose rig `apply` takes: it reads, and names the rig's parts.
        const presets::Preset rig = presets::load(backup);
        QVERIFY(!rig.parts.isEmpty());
        // Nothing unsaved was lost, so nothing is offered back.
        QVERIFY(!r.err.contains(QStringLiteral("puts it back")));
    }

    // --latest on a board that has it already sends nothing; naming the version installs it again.
    void latest_on_an_up_to_date_board_sends_nothing() {
        start_sim();
        // The board is put on the catalogue's newest release before the run, so --latest has
        // nothing to do.
        sim->with_state([](boardsim::State& st) { st.identity.image = QStringLiteral("1.6.0"); });
        // Empties the log of received commands, so what is looked through below comes from this
        // run alone.
        sim->clear_received();
        const Ran r = vorenctl({QStringLiteral("update"), QStringLiteral("--latest")});
        QVERIFY2(r.code == 0, qPrintable(dump(r)));
        QCOMPARE(r.out, QStringLiteral("already on 1.6.0\n"));
        // No received command may contain ";dfu"; on failure the whole log is printed.
        QVERIFY2(sim->received().filter(QStringLiteral(";dfu")).isEmpty(),
                 qPrintable(sim->received().join(QLatin1Char('|'))));
        QVERIFY(QDir(downloads()).entryList({QStringLiteral("*.rfu")}).isEmpty());
        QVERIFY(backups().isEmpty());
    }

    // An empty `err` means stderr is not compared, and `after` is the version the board must hold
    // at the end. The simulated board starts on 1.4.0, so that is what a refusal leaves.
    void update_by_version_and_what_is_refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("after");
        QTest::newRow("a version")
            << QStringList{QStringLiteral("1.5.0")} << 0 << QString() << "1.5.0";
        // The version is published, so it is the comparison with the board's 1.4.0 that stops it,
        // before any download.
        QTest::newRow("older than the board")
            << QStringList{QStringLiteral("1.3.2")} << 1
            << "vorenctl: The board is on 1.4.0 and this is 1.3.2. Firmware only moves forward: "
               "the bootloader refuses an older image, and it does so before erasing anything, "
               "so nothing is at risk either way.\n"
            << "1.4.0";
        QTest::newRow("not published")
            << QStringList{QStringLiteral("9.9.9")} << 1
            << "vorenctl: 9.9.9 is not in the catalogue at 127.0.0.1; vorenctl releases lists "
               "what is\n"
            << "1.4.0";
        // Contradictory arguments exit with 2, apart from the 1 of an update that was understood
        // and refused.
        QTest::newRow("both a version and --latest")
            << QStringList{QStringLiteral("1.5.0"), QStringLiteral("--latest")} << 2 << QString()
            << "1.4.0";
    }
    void update_by_version_and_what_is_refused() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, err);
        QFETCH(QString, after);
        start_sim();
        const Ran r = vorenctl(QStringList{QStringLiteral("update")} + args);
        QVERIFY2(r.code == code, qPrintable(dump(r)));
        if (!err.isEmpty())
            QCOMPARE(r.err, err);
        QCOMPARE(image(), after);
        // The download folder itself must be absent, so the refusal came before the tool made a
        // place for the package.
        if (code != 0) { // nothing downloaded, nothing saved
            QVERIFY(!QFileInfo::exists(downloads()));
            QVERIFY(backups().isEmpty());
        }
    }

    // A rig that cannot be read stops the update unless asked to go on; one
    // that came back other than it was saved is pointed out.
    void rig_before_and_after_data() {
        QTest::addColumn<bool>("without_backup");
        QTest::newRow("refused") << false;
        QTest::newRow("--without-backup") << true;
    }
    void rig_before_and_after() {
        QFETCH(bool, without_backup);
        start_sim();
        // With axis.list refused the rig cannot be read in full, so no snapshot can be made before
        // the update.
        sim->set_refuse(QStringLiteral("axis.list"), QStringLiteral("busy"));
        QStringList args{QStringLiteral("update"), QStringLiteral("1.5.0")};
        if (without_backup)
            args << QStringLiteral("--without-backup");
        const Ran r = vorenctl(args);
        if (without_backup) {
            QVERIFY2(r.code == 0, qPrintable(dump(r)));
            // The board's own reason, "busy", has to reach the user even though the update goes on
            // and exits 0.
            QVERIFY(r.err.contains(QStringLiteral("vorenctl: The rig could not be saved first "
                                                  "(the board refused axis.list: busy); updating "
                                                  "anyway.\n")));
            QCOMPARE(image(), QStringLiteral("1.5.0"));
        } else {
            // Without the option the same refusal is the last thing said, and the board keeps its
            // version.
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.endsWith(QStringLiteral("vorenctl: The update did not start: the rig "
                                                   "could not be saved first (the board refused "
                                                   "axis.list: busy).\n")),
                     qPrintable(dump(r)));
            QCOMPARE(image(), QStringLiteral("1.4.0"));
            // The board's port is still there after the refusal.
            QVERIFY(QFileInfo::exists(sim->device()));
        }
    }

    // The outcome --json prints, whole: a package the board takes, and one it
    // comes back from on the version it had, which is no update and exits 1.
    void json_outcome_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("updated");
        QTest::newRow("taken") << "1.5.0" << 0 << true;
        // The board already runs 1.4.0. A package given as a file is sent anyway, unlike --latest
        // on a current board, but with the version unchanged it does not count as an update.
        QTest::newRow("the same version back") << "1.4.0" << 1 << false;
    }
    void json_outcome() {
        QFETCH(QString, version);
        QFETCH(int, code);
        QFETCH(bool, updated);
        start_sim();
        const QString package = tmp->filePath(QStringLiteral("v.rfu"));
        QFile f(package);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(boardsim::make_package(version, QByteArray(90000, 'i')));
        // Closed by hand because QFile buffers its writes and `f` lives to the end of the test;
        // without this the tool could read a package cut short.
        f.close();
        const Ran r = vorenctl({QStringLiteral("--json"), QStringLiteral("update"), package});
        QVERIFY2(r.code == code, qPrintable(dump(r)));
        QCOMPARE(image(), version);
        const QStringList rigs = backups();
        // A snapshot is made in both rows, as the package is sent in both.
        QCOMPARE(rigs.size(), 1);
        // ordered_json keeps the keys as written, so the comparison covers their order as well as
        // their values.
        const nlohmann::ordered_json want = {
            {"before", "1.4.0"},
            {"after", version.toStdString()},
            {"updated", updated},
            {"backup", QDir::toNativeSeparators(rigs.first()).toStdString()},
            {"rig_differs", false},
            {"rig_uncompared", nullptr}};
        // Parsing and dumping again evens out the white space, so only the content and its order
        // are compared.
        QCOMPARE(QString::fromStdString(nlohmann::ordered_json::parse(r.out.toStdString()).dump()),
                 QString::fromStdString(want.dump()));
        // The failure is the last word on stderr, after the outcome on stdout.
        const QString unchanged =
            QStringLiteral("vorenctl: The board is back on 1.4.0: the version did not change.\n");
        // Holds both ways: the message must end stderr when nothing was updated and must not when
        // something was.
        QVERIFY2(r.err.endsWith(unchanged) == !updated, qPrintable(dump(r)));
    }

    void rig_that_came_back_otherwise() {
        start_sim();
        // The count is changed only in the board's working state and not saved, so the update
        // loses it and the rig that comes back differs from the snapshot.
        sim->with_state([](boardsim::State& st) { st.working.led_count = 12; });
        const Ran r = vorenctl(
            {QStringLiteral("--json"), QStringLiteral("update"), QStringLiteral("--latest")});
        // A rig that came back different does not make the update a failure; it is reported in
        // rig_differs and on stderr.
        QVERIFY2(r.code == 0, qPrintable(dump(r)));
        const auto doc = nlohmann::json::parse(r.out.toStdString());
        QCOMPARE(doc["rig_differs"].get<bool>(), true);
        const QString backup = QString::fromStdString(doc["backup"].get<std::string>());
        // The snapshot was taken from the working state, so it holds the 12 that the board has
        // lost, and applying it restores the count.
        QCOMPARE(presets::load(backup).leds, 12);
        // The path stands in quotes in the offered command, so it can be pasted into a shell even
        // when it contains spaces.
        QVERIFY2(r.err.contains(QStringLiteral("vorenctl apply \"%1\" puts it back").arg(backup)),
                 qPrintable(dump(r)));
    }
};

QTEST_MAIN(TestVorenctlUpdate)
#include "tst_vorenctl_update.moc"
