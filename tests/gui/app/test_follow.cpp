// The port box following boards as they come and go while not connected, the
// reconnect after "Save and restart", and auto-connect, against simulated
// boards that announce themselves.
#include "app.h"
#include "board_memory.h"
#include "fake_dialogs.h"
#include "port_follow.h"
#include "sim.h"
#include "update_page.h"
#include "updater.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace {

// What the machine lists: a few fixed ports plus every announced board,
// unless the boards are kept out of sight for a moment.
struct Listed : vport::PortSource {
    QList<vport::PortInfo> fixed;
    bool hide_boards = false;
    QList<vport::PortInfo> ports() const override {
        return hide_boards ? fixed : fixed + vport::announced_ports();
    }
};

// A watch the test fires by hand.
struct FakeWatch : vport::PortWatch {
    bool on = false;
    void start() override { on = true; }
    void stop() override { on = false; }
    bool watching() const override { return on; }
    void fire() { Q_EMIT changed(); }
};

const vport::PortInfo OTHER{QStringLiteral("/dev/ttyS9"), QStringLiteral("serial port"), false};

QStringList devices(const QList<vport::PortInfo>& ports) {
    QStringList out;
    for (const auto& p : ports)
        out.append(p.device);
    return out;
}

int count_starting(const QSignalSpy& said, const QString& prefix) {
    int n = 0;
    for (const auto& args : said)
        n += args.at(0).toString().startsWith(prefix) ? 1 : 0;
    return n;
}

} // namespace

class TestFollow : public QObject {
    Q_OBJECT

    Listed ports;
    FakeDialogs dialogs;
    FakeWatch fake;
    std::vector<std::unique_ptr<boardsim::Sim>> boards;
    std::unique_ptr<app::App> w;
    // Where the window keeps the board it used last; a fresh one per test.
    std::unique_ptr<QTemporaryDir> memory_dir;
    QString memory() const { return memory_dir->filePath(QStringLiteral("last-board")); }

    boardsim::Sim& board(int reset_gap_ms = 300, bool drop_at_once = false) {
        boardsim::Sim::Options o;
        o.name = QStringLiteral("b%1").arg(boards.size());
        o.reset_gap_ms = reset_gap_ms;
        o.drop_at_once = drop_at_once;
        boards.push_back(std::make_unique<boardsim::Sim>(o));
        // Each board its own serial number, as two real boards have.
        if (const auto n = boards.size(); n > 1)
            boards.back()->with_state(
                [n](boardsim::State& st) { st.identity.uid = QStringLiteral("BOARD-%1").arg(n); });
        boards.back()->start();
        return *boards.back();
    }

    // `watch` null: the system's watch, which hears the boards announce themselves.
    void open(vport::PortWatch* watch, bool auto_connect = false, int wait_ms = 0) {
        app::Seams seams;
        seams.dialogs = &dialogs;
        seams.ports = &ports;
        seams.port_watch = watch;
        seams.reconnect_wait_ms = wait_ms;
        vsettings::ToolSettings settings;
        settings.auto_connect = auto_connect;
        seams.settings = std::make_shared<const vsettings::ToolSettings>(settings);
        seams.board_memory = memory();
        w = std::make_unique<app::App>(seams);
    }

    void press(const char* name) {
        auto* b = w->findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    QString listed_text(const boardsim::Sim& sim) const {
        for (const auto& p : w->port_list())
            if (p.device == sim.device())
                return p.label();
        return {};
    }

private Q_SLOTS:
    void init() {
        QDir(vport::announce_dir()).removeRecursively();
        ports.fixed.clear();
        ports.hide_boards = false;
        dialogs = FakeDialogs{};
        fake.on = false;
        memory_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        w.reset();
        boards.clear();
    }

    void box_follows_boards_data() {
        QTest::addColumn<bool>("other_port");
        QTest::addColumn<bool>("picked");
        QTest::newRow("only the board") << false << false;
        QTest::newRow("beside a port only listed") << true << false;
        QTest::newRow("beside a port chosen by hand") << true << true;
    }
    void box_follows_boards() {
        QFETCH(bool, other_port);
        QFETCH(bool, picked);
        if (other_port)
            ports.fixed = {OTHER};
        open(nullptr);
        if (picked)
            w->set_port_var(OTHER.label());
        const QString before = w->port_var();

        auto& sim = board();
        QTRY_VERIFY_WITH_TIMEOUT(devices(w->port_list()).contains(sim.device()), 3000);
        QCOMPARE(w->port_list().first().device, sim.device()); // ours first
        QCOMPARE(w->message(), QStringLiteral("1 VOREN board found."));
        // A choice made by hand stays on its device; otherwise the board is chosen.
        QCOMPARE(w->port_var(), picked ? before : listed_text(sim));

        const QString device = sim.device();
        sim.set_announced(false);
        QTRY_VERIFY_WITH_TIMEOUT(!devices(w->port_list()).contains(device), 3000);
        QCOMPARE(w->port_var(), before);
        QVERIFY(!w->link().is_open());
    }

    void box_stands_still_while_connected() {
        open(nullptr);
        auto& first = board();
        QTRY_VERIFY_WITH_TIMEOUT(!w->port_list().isEmpty(), 3000);
        w->connect_board();
        QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 5000);

        auto& second = board();
        QTest::qWait(4 * vport::WATCH_SETTLE_MS);
        QVERIFY(!devices(w->port_list()).contains(second.device()));
        // After the disconnect the box catches up without a word over it.
        press("connect");
        QVERIFY(devices(w->port_list()).contains(second.device()));
        QCOMPARE(w->message(), QStringLiteral("Disconnected."));
        QCOMPARE(w->port_var(), listed_text(first));
    }

    // A board may drop its port the moment it has answered `reset`, before the
    // window has heard how the save went: that is still the restart asked for.
    void reconnects_after_save_and_restart_data() {
        QTest::addColumn<bool>("drop_at_once");
        QTest::newRow("port drops behind the answer") << false;
        QTest::newRow("port drops at once") << true;
    }
    void reconnects_after_save_and_restart() {
        QFETCH(bool, drop_at_once);
        auto& sim = board(300, drop_at_once);
        open(nullptr);
        QSignalSpy said(w.get(), &app::App::said);
        w->connect_board();
        QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 5000);
        sim.clear_received();

        press("save_restart");
        QTRY_VERIFY_WITH_TIMEOUT(
            w->message().startsWith(QStringLiteral("Reconnected to VOREN One 1.4.0")), 10000);
        QCOMPARE(w->message_kind(), QStringLiteral("good"));
        QVERIFY(w->identity().has_value());
        QCOMPARE(count_starting(said, QStringLiteral("Waiting for the board to come back from its "
                                                     "restart…")),
                 1);
        QVERIFY(sim.wait_received(
            [](const QString& l) { return l.endsWith(QStringLiteral(";hello")); }));
        QVERIFY(dialogs.boxes.isEmpty());
        QCOMPARE(count_starting(said, QStringLiteral("The board went away")), 0);
    }

    // Windows gives a board another COM number when it comes back on another socket: the
    // board waited for after a restart is known by its USB serial number, not its port's name.
    void a_board_back_under_another_name_is_the_same_board() {
        auto& sim = board(1500);
        open(nullptr);
        w->connect_board();
        QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 5000);
        const QString uid = w->identity()->uid;
        QCOMPARE(w->port_list().first().serial, uid);

        press("save_restart");
        QTRY_VERIFY_WITH_TIMEOUT(!w->identity().has_value(), 5000);
        // It comes back as another port, and the name it had is gone.
        sim.set_announced(false);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(sim.device()), 5000);
        QTemporaryDir tmp;
        const QString renamed = tmp.filePath(QStringLiteral("ttyACM7"));
        QVERIFY(QFile::link(sim.device(), renamed));
        nlohmann::json j;
        j["device"] = renamed.toStdString();
        j["description"] = "VOREN One";
        j["usb_vid"] = vport::USB_VID;
        j["usb_pid"] = vport::USB_PID;
        j["process"] = QCoreApplication::applicationPid();
        j["serial"] = uid.toStdString();
        QFile f(QDir(vport::announce_dir()).filePath(QStringLiteral("renamed.json")));
        QVERIFY(QDir().mkpath(vport::announce_dir()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(j.dump()));
        f.close();

        QTRY_VERIFY2_WITH_TIMEOUT(
            w->message().startsWith(QStringLiteral("Reconnected to VOREN One 1.4.0")),
            qPrintable(w->message()), 15000);
        QCOMPARE(w->connected_device(), renamed);
        QCOMPARE(w->identity()->uid, uid);
    }

    void board_that_stays_away_is_reported() {
        auto& sim = board(60000);
        open(nullptr, false, 500);
        w->connect_board();
        QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 5000);
        press("save_restart");
        QTRY_COMPARE_WITH_TIMEOUT(w->message(),
                                  QStringLiteral("The board did not come back within 20 s of its "
                                                 "restart — plug it in and press Connect."),
                                  5000);
        QCOMPARE(w->message_kind(), QStringLiteral("warn"));
        QCOMPARE(w->identity_line(), QStringLiteral("No board"));
        // Once given up, a board coming back later is listed, not taken.
        sim.come_back();
        QTRY_VERIFY_WITH_TIMEOUT(devices(w->port_list()).contains(sim.device()), 3000);
        QVERIFY(!w->link().is_open());
    }

    void busy_reconnect_is_reported_once() {
        auto& sim = board(800);
        open(&fake);
        QSignalSpy said(w.get(), &app::App::said);
        w->connect_board();
        QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 5000);
        press("save_restart");
        QTRY_VERIFY_WITH_TIMEOUT(!w->identity().has_value(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(sim.device()), 3000);
        // The telemetry host took the port as the board came back.
        vlink::Link host;
        host.open(sim.device());
        fake.fire();
        const QString busy = QStringLiteral("%1 is open in another program.").arg(sim.device());
        QTRY_COMPARE_WITH_TIMEOUT(w->message(), busy, 5000);
        QCOMPARE(w->message_kind(), QStringLiteral("bad"));
        QVERIFY(dialogs.boxes.isEmpty());
        // Reported once: the next events neither try again nor say it again.
        host.close();
        fake.fire();
        fake.fire();
        QCOMPARE(count_starting(said, QStringLiteral("Opening ")), 2);
        QVERIFY(!w->link().is_open());
        QCOMPARE(w->message(), busy);
    }

    void auto_connect_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("at_start");  // boards present when the window opens
        QTest::addColumn<int>("appearing"); // boards that appear afterwards
        QTest::addColumn<bool>("other_appears");
        // The board listed second was the one connected in an earlier run.
        QTest::addColumn<bool>("used_last");
        QTest::addColumn<bool>("connects");
        QTest::newRow("off, one board at start") << false << 1 << 0 << false << false << false;
        QTest::newRow("off, a board appears") << false << 0 << 1 << false << false << false;
        QTest::newRow("off, two boards, the second used last")
            << false << 2 << 0 << false << true << false;
        QTest::newRow("on, the only board at start") << true << 1 << 0 << false << false << true;
        QTest::newRow("on, two boards at start") << true << 2 << 0 << false << false << false;
        QTest::newRow("on, two boards, the second used last")
            << true << 2 << 0 << false << true << true;
        QTest::newRow("on, a board appears") << true << 0 << 1 << false << false << true;
        QTest::newRow("on, a board appears beside one") << true << 2 << 1 << false << false << true;
        QTest::newRow("on, a port not ours appears") << true << 0 << 0 << true << false << false;
    }
    void auto_connect() {
        QFETCH(bool, on);
        QFETCH(int, at_start);
        QFETCH(int, appearing);
        QFETCH(bool, other_appears);
        QFETCH(bool, used_last);
        QFETCH(bool, connects);
        for (int i = 0; i < at_start; ++i)
            board();
        QString last_label;
        if (used_last) {
            const auto listed = vport::scan_ports(ports);
            QVERIFY(listed.size() >= 2 && !listed.at(1).serial.isEmpty());
            QVERIFY(vsettings::remember_board(memory(), listed.at(1).serial));
            last_label = listed.at(1).label();
        }
        open(&fake, on);
        if (used_last)
            QCOMPARE(w->port_var(), last_label);
        QSignalSpy said(w.get(), &app::App::said);
        for (int i = 0; i < appearing; ++i)
            board();
        if (other_appears)
            ports.fixed = {OTHER};
        fake.fire();
        if (!connects) {
            QCOMPARE(count_starting(said, QStringLiteral("Opening ")), 0);
            QVERIFY(!w->link().is_open() && !w->identity());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 5000);
        QCOMPARE(
            w->message(),
            QStringLiteral("Connected to %1 — auto-connect is on.").arg(w->identity()->text()));
        QCOMPARE(w->port_var(), used_last ? last_label : listed_text(*boards.back()));
        QVERIFY(!fake.on); // nothing followed while connected
        // Kept for the next start, by its serial number.
        QCOMPARE(vsettings::last_board(memory()), w->identity()->uid);
    }

    // An updated board comes back while auto-connect is on. Whichever of the
    // two connects first, there is one greeting, and the message is the
    // update's, not auto-connect's.
    void update_reconnect_meets_auto_connect_data() {
        QTest::addColumn<int>("hello_ms");
        QTest::addColumn<bool>("auto_connected"); // auto-connect's own connect was done
        // Longer than the update's look for its port: that look lands in the greeting.
        QTest::newRow("auto-connect still greeting") << 2500 << false;
        QTest::newRow("auto-connect done first") << 0 << true;
    }
    void update_reconnect_meets_auto_connect() {
        QFETCH(int, hello_ms);
        QFETCH(bool, auto_connected);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        boardsim::Sim::Options o;
        o.name = QStringLiteral("updated");
        o.drive_base = tmp.filePath(QStringLiteral("media"));
        o.updater_step_ms = 150;
        boards.push_back(std::make_unique<boardsim::Sim>(o));
        auto& sim = *boards.back();
        sim.start();
        open(&fake, true);
        QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 5000); // the only board, at start

        auto* page = static_cast<pages::UpdatePage*>(w->page(QStringLiteral("Update")));
        pages::UpdateSeams us;
        us.home = tmp.filePath(QStringLiteral("home"));
        us.drive_bases = QStringList{tmp.filePath(QStringLiteral("media"))};
        page->set_seams(us);
        const QString package = tmp.filePath(QStringLiteral("voren-1.5.0.rfu"));
        QFile f(package);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(boardsim::make_package(QStringLiteral("1.5.0"), QByteArray(4096, 'i')));
        f.close();
        dialogs.file = package;
        page->choose();
        // The board comes back out of sight, so the test says when each side sees it.
        ports.hide_boards = true;
        page->run_update();
        QTRY_COMPARE_WITH_TIMEOUT(page->watch(), QStringLiteral("port"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!vport::announced_ports().isEmpty(), 10000);
        sim.set_verb_delay_ms(QStringLiteral("hello"), hello_ms);
        sim.clear_received();
        QSignalSpy said(w.get(), &app::App::said);

        ports.hide_boards = false;
        fake.fire(); // auto-connect sees it first
        QCOMPARE(count_starting(said, QStringLiteral("Opening ")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(w->message(), QStringLiteral("Updated from 1.4.0 to 1.5.0."),
                                  15000);
        QVERIFY(page->watch().isEmpty());
        QCOMPARE(w->identity()->image, QStringLiteral("1.5.0"));
        QCOMPARE(count_starting(said, QStringLiteral("Opening ")), 1);
        QCOMPARE(sim.received().filter(QRegularExpression(QStringLiteral(";hello$"))).size(), 1);
        int told = 0;
        for (const auto& args : said)
            told += args.at(0).toString().endsWith(QStringLiteral("auto-connect is on.")) ? 1 : 0;
        QCOMPARE(told, auto_connected ? 1 : 0);
        for (const auto& box : dialogs.boxes)
            QCOMPARE(box.title, QStringLiteral("Update the board"));
    }

    void auto_connect_respects_disconnect() {
        auto& sim = board();
        open(&fake, true);
        QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 5000);
        QSignalSpy said(w.get(), &app::App::said);
        press("connect"); // the user's Disconnect
        QVERIFY(fake.on);
        fake.fire();
        QCOMPARE(count_starting(said, QStringLiteral("Opening ")), 0);
        // Pulled out and plugged back in, it is a board that appeared.
        sim.set_announced(false);
        fake.fire();
        QCOMPARE(count_starting(said, QStringLiteral("Opening ")), 0);
        sim.set_announced(true);
        fake.fire();
        QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 5000);
    }

    void auto_connect_to_a_held_port_asks_nothing() {
        open(&fake, true);
        QSignalSpy said(w.get(), &app::App::said);
        auto& sim = board();
        vlink::Link host; // the telemetry host has it
        host.open(sim.device());
        fake.fire();
        const QString busy = QStringLiteral("%1 is open in another program.").arg(sim.device());
        QTRY_COMPARE_WITH_TIMEOUT(w->message(), busy, 5000);
        QVERIFY(dialogs.boxes.isEmpty());
        fake.fire();
        QCOMPARE(count_starting(said, QStringLiteral("Opening ")), 1);
        QVERIFY(!w->link().is_open());
    }
};

QTEST_MAIN(TestFollow)
#include "test_follow.moc"
