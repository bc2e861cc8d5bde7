// The Update page in the real window against the simulated board's own
// catalogue, set up only through the tool's settings as scripts/run sets it
// up: the catalogue's address, its authority and the drive folder. Also a
// catalogue folder, the rig kept before an update, and the newer-release hint.
#include "app.h"

#include "../app/fake_dialogs.h"
#include "devices_page.h"
#include "firmware_server.h"
#include "preset_card.h"
#include "presets.h"
#include "sim.h"
#include "snapshots.h"
#include "state.h"
#include "update_page.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

const QString NO_ANSWER = QStringLiteral(
    "No answer from 127.0.0.1 — check the connection, or use a file you already have.");
const QString HINT = QStringLiteral("Firmware 1.6.0 is available — see Update.");

struct LivePorts : vport::PortSource {
    boardsim::Sim* sim = nullptr;
    bool hidden = false;            // the board's port is left out of the scan
    boardsim::Sim* other = nullptr; // a second board of ours, listed first
    QList<vport::PortInfo> ports() const override {
        QList<vport::PortInfo> out;
        if (other && QFileInfo::exists(other->device()))
            out.append({other->device(), QStringLiteral("VOREN One (simulated)"), true});
        if (sim && !hidden && QFileInfo::exists(sim->device()))
            out.append({sim->device(), QStringLiteral("VOREN One (simulated)"), true});
        return out;
    }
};

int said(const app::App& w, const QString& text) {
    int n = 0;
    for (const auto& line : w.message_history())
        n += line.endsWith(QStringLiteral("  ") + text) ? 1 : 0;
    return n;
}

// What an apply of `p` sends when the board takes all of it.
qsizetype items(const presets::Preset& p) {
    return p.parts.size() + p.groups.size() + p.signals.size() + p.axes.size() +
           (p.leds >= 0 ? 1 : 0);
}

} // namespace

class TestUpdateCatalogue : public QObject {
    Q_OBJECT

    std::unique_ptr<boardsim::FirmwareServer> server;
    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<boardsim::Sim> sim;
    LivePorts ports;
    FakeDialogs dialogs;

    QString home() const { return tmp->filePath(QStringLiteral("home")); }
    QString drive_base() const { return tmp->filePath(QStringLiteral("media")); }
    QString downloads() const { return QDir(home()).filePath(QStringLiteral("VOREN firmware")); }

    void start_sim() {
        boardsim::Sim::Options o;
        o.announce = false;
        o.link_dir = tmp->filePath(QStringLiteral("dev"));
        o.drive_base = drive_base();
        o.updater_step_ms = 150;
        sim = std::make_unique<boardsim::Sim>(o);
        sim->start();
        ports.sim = sim.get();
    }

    // The settings scripts/run writes, with the catalogue (and authority) given.
    std::unique_ptr<app::App> make_app(const QString& catalogue, const QString& authority,
                                       bool hint = false) {
        app::Seams seams;
        seams.dialogs = &dialogs;
        seams.ports = &ports;
        vsettings::ToolSettings settings;
        settings.catalogue = catalogue;
        settings.catalogue_ca = authority;
        settings.drive_base = drive_base();
        settings.check_on_connect = hint;
        seams.settings = std::make_shared<const vsettings::ToolSettings>(settings);
        auto w = std::make_unique<app::App>(seams);
        pages::UpdateSeams s;
        s.home = home();
        page(*w)->set_seams(s);
        return w;
    }
    std::unique_ptr<app::App> make_app() {
        return make_app(server->address(), server->authority_file());
    }

    static pages::UpdatePage* page(app::App& w) {
        return static_cast<pages::UpdatePage*>(w.page(QStringLiteral("Update")));
    }

    // The newest release's package, written to a file and chosen on the page as "A file I have".
    void choose_newest(app::App& w) {
        const QString package = tmp->filePath(QStringLiteral("v.rfu"));
        {
            QFile f(package);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(server->releases().first().package),
                     qint64(server->releases().first().package.size()));
        }
        dialogs.file = package;
        page(w)->choose();
    }

    // Updates the connected board to the newest release with its port left out of the scan,
    // and returns once the board is back on its port and the page waits to see it.
    void update_with_the_port_hidden(app::App& w) {
        choose_newest(w);
        if (QTest::currentTestFailed())
            return;
        ports.hidden = true;
        page(w)->run_update();
        QTRY_VERIFY_WITH_TIMEOUT(page(w)->watch() == QStringLiteral("port") &&
                                     !w.identity().has_value() && QFileInfo::exists(sim->device()),
                                 20000);
    }

    void connect_ok(app::App& w) {
        w.connect_board();
        QTRY_VERIFY_WITH_TIMEOUT(w.identity().has_value(), 5000);
    }

    bool fetched(app::App& w) {
        page(w)->fetch_releases();
        return QTest::qWaitFor([&w] { return !w.message().startsWith(QStringLiteral("Asking")); },
                               10000);
    }

    // Changes the rig on the board without saving it: a restart loses them.
    void change_rig_unsaved() {
        sim->with_state([](boardsim::State& st) {
            st.working.parts = {{QStringLiteral("cluster"), 2}, {QStringLiteral("knob"), 3}};
            st.working.led_count = 12;
        });
    }
    int unsaved_leds() {
        int leds = -1;
        sim->with_state([&leds](boardsim::State& st) { leds = st.working.led_count; });
        return leds;
    }

    // A catalogue folder as a workshop copies it, with the packages beside it.
    QString workshop_folder() {
        const QString dir = tmp->filePath(QStringLiteral("stick/firmware"));
        boardsim::write_firmware_folder(dir, server->releases());
        return dir;
    }

private Q_SLOTS:
    void initTestCase() {
        try {
            server =
                std::make_unique<boardsim::FirmwareServer>(boardsim::FirmwareServer::Options{});
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

    void init() {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        QVERIFY(QDir().mkpath(home()));
        QVERIFY(QDir().mkpath(drive_base()));
        dialogs = FakeDialogs{};
        ports.sim = nullptr;
        ports.hidden = false;
    }
    void cleanup() {
        sim.reset();
        tmp.reset();
    }

    // From "Download" to "Updated from 1.4.0 to 1.6.0.", the rig saved first
    // and offered back when the board comes back without it.
    void whole_update_from_the_simulated_catalogue() {
        start_sim();
        auto w = make_app();
        connect_ok(*w);
        auto* p = page(*w);
        w->select(QStringLiteral("Update"));
        QTRY_COMPARE_WITH_TIMEOUT(w->message(),
                                  QStringLiteral("3 published, 1 older than this board."), 10000);
        auto* list = w->findChild<QComboBox*>(QStringLiteral("releases"));
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->currentIndex(), 0);
        QCOMPARE(list->itemText(2),
                 QStringLiteral("1.3.2   voren-one-1.3.2.rfu   — older than this board"));
        QCOMPARE(p->standing_text(), QStringLiteral("Your board: 1.4.0 — newest: 1.6.0"));
        auto* update = w->findChild<QPushButton*>(QStringLiteral("update_board"));
        QVERIFY(!update->isEnabled());
        QCOMPARE(update->toolTip(), QStringLiteral("Download a release or choose a package first"));

        p->download();
        QTRY_VERIFY_WITH_TIMEOUT(w->message().startsWith(QStringLiteral("Downloaded to")), 10000);
        const QString package = QDir(downloads()).filePath(QStringLiteral("voren-one-1.6.0.rfu"));
        QCOMPARE(p->package(), std::optional<QString>(package));

        change_rig_unsaved();
        p->run_update();
        QTRY_VERIFY_WITH_TIMEOUT(p->backup().has_value(), 5000);
        const QString backup = *p->backup();
        // A "before update" snapshot of this board, in its folder of the data folder.
        QCOMPARE(QFileInfo(backup).absolutePath(),
                 QFileInfo(snapshots::Store().folder(w->identity()->uid)).absoluteFilePath());
        const snapshots::Snapshot kept = snapshots::read(backup);
        QCOMPARE(kept.reason, snapshots::reason::BEFORE_UPDATE);
        QCOMPARE(kept.board.image, QStringLiteral("1.4.0"));
        QCOMPARE(
            said(*w, QStringLiteral("Saved the board's settings and rig to %1 before the update.")
                         .arg(QDir::toNativeSeparators(backup))),
            1);
        QVERIFY(std::any_of(dialogs.boxes.cbegin(), dialogs.boxes.cend(), [](const auto& box) {
            return box.text.startsWith(
                QStringLiteral("Update from 1.4.0 to 1.6.0? The board's settings and rig are kept "
                               "as a snapshot first."));
        }));
        QTRY_COMPARE_WITH_TIMEOUT(said(*w, QStringLiteral("Updated from 1.4.0 to 1.6.0.")), 1,
                                  20000);
        QCOMPARE(w->identity()->image, QStringLiteral("1.6.0"));
        // The same package is not offered again to the board that now runs it.
        QCOMPARE(p->standing_text(), QStringLiteral("Your board: 1.6.0 — up to date"));
        QVERIFY(!update->isEnabled());
        QCOMPARE(update->toolTip(), QStringLiteral("The board already runs 1.6.0"));

        // The restart lost the strip; the copy is offered back and applied as My setup does.
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs.boxes.isEmpty() && dialogs.boxes.last().title ==
                                                                 QStringLiteral("Put the rig back"),
                                 5000);
        QVERIFY(dialogs.boxes.last().text.contains(QDir::toNativeSeparators(backup)));
        const QString label = QFileInfo(backup).completeBaseName();
        QTRY_COMPARE_WITH_TIMEOUT(w->message(),
                                  QStringLiteral("%1: %2 parts set.  Save, then restart the board.")
                                      .arg(label)
                                      .arg(items(presets::load(backup))),
                                  5000);
        QCOMPARE(unsaved_leds(), 12);
        QVERIFY(w->changes().contains(QStringLiteral("%1 applied").arg(label)));
    }

    // Connected again before the page saw the port (by hand, or auto-connect):
    // that connection is the board coming back all the same.
    void board_back_while_already_connected() {
        start_sim();
        auto w = make_app();
        connect_ok(*w);
        update_with_the_port_hidden(*w);
        if (QTest::currentTestFailed())
            return;
        // Within one turn of the event loop, so the page's next look (up to
        // 1.5 s away) finds the link already open.
        ports.hidden = false;
        w->refresh_ports();
        w->connect_board();
        QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(said(*w, QStringLiteral("Updated from 1.4.0 to 1.6.0.")), 1,
                                  5000);
        QCOMPARE(page(*w)->state_text(), QStringLiteral("ready"));
    }

    // A second board plugged in during the update is not the board back: it is let go, never
    // compared or offered the rig, and the update waits on for its own board.
    void another_board_is_not_the_board_back() {
        start_sim();
        auto w = make_app();
        connect_ok(*w);
        const QString uid = w->identity()->uid;
        update_with_the_port_hidden(*w);
        if (QTest::currentTestFailed())
            return;
        boardsim::Sim::Options o;
        o.announce = false;
        o.link_dir = tmp->filePath(QStringLiteral("dev2"));
        boardsim::Sim other(o);
        other.with_state([](boardsim::State& st) { st.identity.uid = QStringLiteral("OTHER-1"); });
        other.start();
        ports.other = &other;
        const QString answered = QStringLiteral("Another VOREN board answered on %1 (OTHER-1); "
                                                "still waiting for the one being updated.")
                                     .arg(other.device());
        QTRY_COMPARE_WITH_TIMEOUT(said(*w, answered), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->identity().has_value(), 5000);
        QCOMPARE(page(*w)->watch(), QStringLiteral("port"));
        ports.hidden = false;
        QTRY_COMPARE_WITH_TIMEOUT(said(*w, QStringLiteral("Updated from 1.4.0 to 1.6.0.")), 1,
                                  10000);
        QCOMPARE(w->identity()->uid, uid);
        QCOMPARE(said(*w, answered), 1);
        for (const auto& box : dialogs.boxes)
            QVERIFY(box.title != QStringLiteral("Put the rig back"));
        ports.other = nullptr;
    }

    // A board back that cannot show its rig is not taken to hold the same one:
    // the window says the rig was not compared, as vorenctl reports it.
    void a_rig_that_cannot_be_read_back_is_said_uncompared() {
        start_sim();
        auto w = make_app();
        connect_ok(*w);
        auto* p = page(*w);
        choose_newest(*w);
        if (QTest::currentTestFailed())
            return;
        p->run_update();
        QTRY_VERIFY_WITH_TIMEOUT(p->backup().has_value(), 5000);
        sim->set_refuse(QStringLiteral("servo.groups"), QStringLiteral("busy"));
        QTRY_COMPARE_WITH_TIMEOUT(said(*w, QStringLiteral("Updated from 1.4.0 to 1.6.0.")), 1,
                                  20000);
        const QString start = QStringLiteral("Could not compare the rig with the copy saved "
                                             "before (%1): ")
                                  .arg(QDir::toNativeSeparators(*p->backup()));
        QTRY_VERIFY2_WITH_TIMEOUT(w->message().startsWith(start), qPrintable(w->message()), 5000);
        QVERIFY2(w->message().contains(QStringLiteral("busy")), qPrintable(w->message()));
        QCOMPARE(w->message_kind(), QStringLiteral("warn"));
        for (const auto& box : dialogs.boxes)
            QVERIFY(box.title != QStringLiteral("Put the rig back"));
    }

    // The copy is an ordinary preset: My setup loads it and puts it on the board.
    void backup_is_a_preset_my_setup_applies() {
        start_sim();
        auto w = make_app();
        connect_ok(*w);
        change_rig_unsaved();
        auto* p = page(*w);
        choose_newest(*w);
        if (QTest::currentTestFailed())
            return;
        dialogs.answer_ok = false; // nothing put back by the page itself
        dialogs.on_box = [this](const FakeDialogs::Box& box) {
            dialogs.answer_ok = box.title == QStringLiteral("Update the board");
        };
        p->run_update();
        QTRY_COMPARE_WITH_TIMEOUT(said(*w, QStringLiteral("Updated from 1.4.0 to 1.6.0.")), 1,
                                  20000);
        QCOMPARE(unsaved_leds(), 0);
        const QString backup = p->backup().value_or(QString());
        const presets::Preset saved = presets::load(backup);
        QCOMPARE(saved.leds, 12);

        w->select(QStringLiteral("My setup"));
        auto* setup = static_cast<pages::DevicesPage*>(w->page(QStringLiteral("My setup")));
        QTRY_VERIFY(setup->preset_card() != nullptr);
        dialogs.file = backup;
        dialogs.on_box = {};
        setup->preset_card()->load_file();
        dialogs.answer = QStringLiteral("Use this preset");
        setup->preset_card()->use();
        QTRY_COMPARE_WITH_TIMEOUT(w->message(),
                                  QStringLiteral("%1: %2 parts set.  Save, then restart the board.")
                                      .arg(saved.label())
                                      .arg(items(saved)),
                                  5000);
        QCOMPARE(unsaved_leds(), 12);
    }

    // The rig cannot be read: the update starts only when the user agrees.
    void capture_that_fails_asks_first_data() {
        QTest::addColumn<bool>("agree");
        QTest::newRow("declined") << false;
        QTest::newRow("agreed") << true;
    }
    void capture_that_fails_asks_first() {
        QFETCH(bool, agree);
        start_sim();
        auto w = make_app();
        connect_ok(*w);
        sim->set_refuse(QStringLiteral("servo.list"), QStringLiteral("busy"));
        choose_newest(*w);
        if (QTest::currentTestFailed())
            return;
        dialogs.on_box = [&](const FakeDialogs::Box& box) {
            dialogs.answer_ok = box.title != QStringLiteral("Update the board") ||
                                !box.text.startsWith(QStringLiteral("The rig could not")) || agree;
        };
        const QString folder = snapshots::Store().folder(w->identity()->uid);
        const QStringList kept = QDir(folder).entryList(QDir::Files);
        sim->clear_received();
        page(*w)->run_update();
        const QString why = QStringLiteral("the board refused servo.list: busy");
        QTRY_VERIFY_WITH_TIMEOUT(dialogs.boxes.size() == 2, 5000);
        QCOMPARE(dialogs.boxes[1].text,
                 QStringLiteral("The rig could not be saved before the update: %1\n\nUpdate "
                                "anyway? Whatever the board holds and has not saved may be lost.")
                     .arg(why));
        QVERIFY(!page(*w)->backup());
        if (agree) {
            QTRY_COMPARE_WITH_TIMEOUT(said(*w, QStringLiteral("Updated from 1.4.0 to 1.6.0.")), 1,
                                      20000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(
                w->message(),
                QStringLiteral("The update did not start: the rig could not be saved first (%1).")
                    .arg(why),
                5000);
            QTest::qWait(300);
            QVERIFY(!sim->received().join(QLatin1Char('\n')).contains(QStringLiteral(";dfu")));
            QVERIFY(w->identity().has_value());
            QCOMPARE(page(*w)->watch(), QString());
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files), kept);
    }

    // Certificate checks stay on: the simulator's authority, not configured, is not trusted.
    void authority_not_configured_is_refused() {
        auto w = make_app(server->address(), QString());
        QVERIFY(fetched(*w));
        QCOMPARE(w->message(), NO_ANSWER);
        QVERIFY(page(*w)->releases().isEmpty());
    }

    // A folder: the same list and checks, and no network.
    void workshop_folder_catalogue() {
        start_sim();
        const QString folder = workshop_folder();
        auto w = make_app(folder, QString());
        connect_ok(*w);
        const int asked = server->requests();
        QVERIFY(fetched(*w));
        QCOMPARE(w->message(), QStringLiteral("3 published, 1 older than this board."));
        page(*w)->download();
        QTRY_VERIFY_WITH_TIMEOUT(w->message().startsWith(QStringLiteral("Downloaded to")), 10000);
        QFile got(QDir(downloads()).filePath(QStringLiteral("voren-one-1.6.0.rfu")));
        QVERIFY(got.open(QIODevice::ReadOnly));
        QCOMPARE(got.readAll(), server->releases().first().package);
        QCOMPARE(server->requests(), asked);
    }

    void folder_name_that_leaves_is_refused_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../outside.rfu";
        QTest::newRow("sub-folder") << "deeper/outside.rfu";
        QTest::newRow("backslash") << "..\\outside.rfu";
        QTest::newRow("absolute") << "/tmp/outside.rfu";
    }
    void folder_name_that_leaves_is_refused() {
        QFETCH(QString, name);
        const QString folder = workshop_folder();
        {
            QFile outside(tmp->filePath(QStringLiteral("stick/outside.rfu")));
            QVERIFY(outside.open(QIODevice::WriteOnly));
            outside.write(server->releases().first().package);
        }
        QFile cat(QDir(folder).filePath(QStringLiteral("catalogue.json")));
        QVERIFY(cat.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cat.write(QStringLiteral(R"({"releases": [{"version": "1.6.0", "fileName": "%1"}]})")
                      .arg(QString(name).replace(QLatin1String("\\"), QLatin1String("\\\\")))
                      .toUtf8());
        cat.close();
        auto w = make_app(folder, QString());
        QVERIFY(fetched(*w));
        page(*w)->download();
        QCOMPARE(w->message(),
                 QStringLiteral("Could not download it: the catalogue names a package outside "
                                "its folder: %1")
                     .arg(name));
        QVERIFY(!QFileInfo::exists(downloads()) || QDir(downloads()).isEmpty());
    }

    // Said once when a newer release exists; never for a connect that fails.
    void newer_release_hint() {
        start_sim();
        auto w = make_app(server->address(), server->authority_file(), true);
        connect_ok(*w);
        QTRY_COMPARE_WITH_TIMEOUT(w->message(), HINT, 10000);
        const int asked = server->requests();
        w->disconnect_board();
        QTRY_VERIFY(!w->identity().has_value());
        connect_ok(*w);
        // The second connect asks again, and says nothing new.
        QTRY_VERIFY_WITH_TIMEOUT(server->requests() > asked, 10000);
        QTest::qWait(200);
        QCOMPARE(said(*w, HINT), 1);
    }

    // The check's few seconds start when its job does, not when it was queued: a worker busy
    // with the connect's own loads for longer than that still brings the hint.
    void the_hint_counts_from_when_its_job_starts() {
        start_sim();
        sim->set_verb_delay_ms(QStringLiteral("cfg.list"), 3500);
        auto w = make_app(server->address(), server->authority_file(), true);
        connect_ok(*w);
        QTRY_COMPARE_WITH_TIMEOUT(said(*w, HINT), 1, 15000);
    }

    // A catalogue host that takes the connection and never answers: the
    // check gives up long before the catalogue's own time-out, so the live
    // readings queued behind it come back while it would still be waiting.
    void a_silent_catalogue_holds_the_readings_back_briefly() {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket*> held;
        connect(&silent, &QTcpServer::newConnection, &silent, [&] {
            while (auto* c = silent.nextPendingConnection())
                held << c;
        });
        start_sim();
        auto w = make_app(QStringLiteral("https://127.0.0.1:%1/api/firmware?product=voren-one")
                              .arg(silent.serverPort()),
                          QString(), true);
        connect_ok(*w);
        QTRY_VERIFY_WITH_TIMEOUT(!held.isEmpty(), 5000);
        sim->clear_received();
        // Well inside the catalogue's 15 s, well past the check's 3 s.
        QTRY_VERIFY_WITH_TIMEOUT(!sim->received().filter(QStringLiteral(";io")).isEmpty(), 10000);
        QCOMPARE(said(*w, HINT), 0);
    }

    void no_hint_without_the_switch_or_the_board() {
        start_sim();
        const int asked = server->requests();
        {
            auto w = make_app(server->address(), server->authority_file(), false);
            connect_ok(*w);
            QTest::qWait(500);
            QCOMPARE(said(*w, HINT), 0);
        }
        // The board's port is gone before the connect: it fails and asks nothing.
        auto w = make_app(server->address(), server->authority_file(), true);
        w->refresh_ports();
        sim->vanish();
        w->connect_board();
        QTRY_COMPARE_WITH_TIMEOUT(w->message_kind(), QStringLiteral("bad"), 8000);
        QTest::qWait(300);
        QCOMPARE(said(*w, HINT), 0);
        QCOMPARE(server->requests(), asked);
    }
};

QTEST_MAIN(TestUpdateCatalogue)
#include "test_update_catalogue.moc"
