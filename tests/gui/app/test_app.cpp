// The window driven against the simulated board.
#include "console_page.h"
#include "page.h"
#include "sim_window.h"
#include "snapshots.h"
#include "state.h"
#include "why_dialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace std::chrono_literals;

class TestApp : public QObject, SimWindow {
    Q_OBJECT

    void press(QWidget& w, const char* name) {
        auto* b = w.findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // What the button beside the message line offers; empty when it is hidden.
    QString offered() const {
        auto* b = w->findChild<QAbstractButton*>(QStringLiteral("message_action"));
        return b && b->isVisibleTo(w.get()) ? b->text() : QString();
    }

private Q_SLOTS:
    void init() {
        start_board();
        ports.list.prepend({QStringLiteral("/dev/ttyS9"), QStringLiteral("serial port"), false});
    }
    void cleanup() { stop(); }

    void startup_without_ports() {
        ports.list.clear();
        open();
        QCOMPARE(w->message(),
                 QStringLiteral("No serial ports found. Plug the board in and rescan."));
        QCOMPARE(w->message_kind(), QStringLiteral("warn"));
        QCOMPARE(w->port_var(), QString());
        QVERIFY(w->gate_shown());
        QCOMPARE(w->front()->title(), QStringLiteral("General"));
        w->connect_board();
        QCOMPARE(w->message(), QStringLiteral("Choose a port first."));
        QVERIFY(!w->link().is_open());
    }

    // A board is listed by its name and chosen; with none, nothing is chosen
    // for the user, the gate says to plug it in, and Connect waits for a pick.
    void the_port_box_and_the_gate_with_and_without_a_board_data() {
        QTest::addColumn<bool>("board");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("can_connect");
        QTest::newRow("a board") << true << "VOREN One (simulated)  —  %1"
                                 << "No board connected" << true;
        QTest::newRow("only another port") << false << ""
                                           << "No VOREN board found — plug it in" << false;
    }
    void the_port_box_and_the_gate_with_and_without_a_board() {
        QFETCH(bool, board);
        QFETCH(QString, chosen);
        QFETCH(QString, title);
        QFETCH(bool, can_connect);
        const vport::PortInfo other{QStringLiteral("/dev/ttyS0"), QStringLiteral("serial port"),
                                    false};
        if (board)
            ports.list.append(other);
        else
            ports.list = {other};
        open();
        QCOMPARE(w->port_var(),
                 chosen.contains(QLatin1String("%1")) ? chosen.arg(sim->device()) : chosen);
        QVERIFY(w->gate_shown());
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("gate_title"))->text(), title);
        auto* top = w->findChild<QPushButton*>(QStringLiteral("connect"));
        auto* gate = w->findChild<QPushButton*>(QStringLiteral("gate_connect"));
        QCOMPARE(top->isEnabled(), can_connect);
        QCOMPARE(gate->isVisibleTo(w.get()), can_connect);
        if (!can_connect)
            QCOMPARE(top->toolTip(), QStringLiteral("Choose a port first"));
        // The other port stays within reach; picking it makes Connect able.
        w->set_port_var(other.label());
        QCOMPARE(w->port_var(), QStringLiteral("/dev/ttyS0  —  serial port"));
        QVERIFY(top->isEnabled());
        QVERIFY(gate->isVisibleTo(w.get()));
    }

    void startup_lists_board_first_and_rescan_keeps_choice() {
        open();
        const auto board = w->port_list().first();
        QVERIFY(board.ours);
        QCOMPARE(w->port_var(), board.label());
        QCOMPARE(w->message(), QStringLiteral("1 VOREN board found."));
        QCOMPARE(w->message_kind(), QStringLiteral("good"));
        // A choice that is still listed survives a rescan, even when not the board.
        w->set_port_var(w->port_list().at(1).label());
        w->refresh_ports();
        QCOMPARE(w->port_var(), w->port_list().at(1).label());
    }

    void connect_shows_identity_and_disconnect_restores() {
        open();
        connect_ok(*w);
        QCOMPARE(w->identity_line(), QStringLiteral("VOREN One 1.4.0"));
        QVERIFY(w->sub_line().startsWith(QStringLiteral("hw B · ")));
        QVERIFY(w->message().startsWith(QStringLiteral("Connected to VOREN One 1.4.0 (hw B).")));
        QVERIFY(!w->gate_shown());
        QVERIFY(dialogs.boxes.isEmpty());
        // Connecting asks the board to hold the rails; disconnecting lets them go.
        QVERIFY(sim->wait_received(
            [](const QString& l) { return l.endsWith(QStringLiteral("pwr.set;hold;on")); }));
        w->disconnect_board();
        QVERIFY(sim->wait_received(
            [](const QString& l) { return l.endsWith(QStringLiteral("pwr.set;hold;off")); }));
        QCOMPARE(w->message(), QStringLiteral("Disconnected."));
        QCOMPARE(w->identity_line(), QStringLiteral("No board"));
        QVERIFY(w->gate_shown());
        QVERIFY(!w->link().is_open());
    }

    void newer_board_warns_but_stays_connected() {
        sim->set_proto(QStringLiteral("2.0"));
        open();
        connect_ok(*w);
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes[0].title, QStringLiteral("Newer board"));
        QCOMPARE(
            dialogs.boxes[0].text,
            QStringLiteral("This board speaks control protocol 2.0; this copy of VOREN Link "
                           "understands 1.x.\n\nUpdate the tool before changing anything here."));
        QCOMPARE(w->message(), QStringLiteral("Protocol 2.0 is newer than this tool."));
        QVERIFY(w->link().is_open());
        QVERIFY(!w->gate_shown());
    }

    void rails_not_held_warns() {
        sim->set_refuse(QStringLiteral("pwr.set"));
        open();
        connect_ok(*w);
        QCOMPARE(
            w->message(),
            QStringLiteral("The rails are not being held up — a part on the connector may have "
                           "no 12 V until a game is driving the board."));
        QCOMPARE(w->message_kind(), QStringLiteral("warn"));
    }

    // A port that is not there is not said to be held; one that is held says what usually
    // holds it. The box says it all, the message line its first line.
    void a_port_that_cannot_open_cannot_connect_data() {
        QTest::addColumn<bool>("held"); // else: no such device
        QTest::addColumn<QString>("box");
        QTest::newRow("no such port")
            << false
            << "{dev} does not exist: no device by that name is there — plug the board in, or "
               "choose its port again (its name may have changed).";
        QTest::newRow("held") << true
                              << "{dev} is open in another program.\n\nSimHub holds the port "
                                 "while its device is connected — stop it there (or close "
                                 "SimHub) and try again.";
    }
    void a_port_that_cannot_open_cannot_connect() {
        QFETCH(bool, held);
        QFETCH(QString, box);
        vlink::Link host;
        const QString device = held ? sim->device() : QStringLiteral("/nonexistent/ttyVOREN");
        if (held)
            host.open(device); // this process: the lookup names nobody
        else
            ports.list = {{device, QString(), true}};
        open();
        w->connect_board();
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs.boxes.isEmpty(), 5000);
        box.replace(QStringLiteral("{dev}"), device);
        QCOMPARE(dialogs.boxes[0].title, QStringLiteral("Cannot connect"));
        QCOMPARE(dialogs.boxes[0].text, box);
        QCOMPARE(w->message(), pages::first_line(box));
        QCOMPARE(w->message_kind(), QStringLiteral("bad"));
        QVERIFY(!w->link().is_open());
        QCOMPARE(dialogs.error_offered,
                 (QStringList{QStringLiteral("Save a support report…"), app::WHY}));
    }

    // Help is where a user in trouble finds the support report: in the window's Help menu and
    // in the box of a connect that failed. Once saved, its folder is a click away.
    void the_support_report_is_offered_where_help_is_looked_for() {
        QTemporaryDir tmp;
        ports.list = {{QStringLiteral("/nonexistent/ttyVOREN"), QString(), true}};
        open();
        dialogs.answer = QStringLiteral("Save a support report…");
        dialogs.file = tmp.filePath(QStringLiteral("from-the-box.json"));
        w->connect_board();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dialogs.file), 5000);
        QTRY_COMPARE(w->message(), QStringLiteral("Saved the support report to %1.")
                                       .arg(QDir::toNativeSeparators(dialogs.file)));
        // It carries the connection checks, in the words "Why can't I connect?" shows.
        {
            QFile f(dialogs.file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const auto report = nlohmann::json::parse(f.readAll().toStdString());
            QVERIFY(report.contains("connection_checks"));
            const auto checks = report["connection_checks"].dump();
            QVERIFY2(checks.find("fail") != std::string::npos &&
                         checks.find("/nonexistent/ttyVOREN does not exist") != std::string::npos,
                     checks.c_str());
        }
        auto* show = w->findChild<QAbstractButton*>(QStringLiteral("message_action"));
        QVERIFY(show->isVisibleTo(w.get()));
        QCOMPARE(show->text(), QStringLiteral("Show in folder"));
        QTest::mouseClick(show, Qt::LeftButton);
        QCOMPARE(dialogs.folders_shown, QStringList{dialogs.file});

        dialogs.file = tmp.filePath(QStringLiteral("from-help.json"));
        auto* report = w->findChild<QAction*>(QStringLiteral("help_report"));
        QVERIFY(report);
        report->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(w->message(),
                                  QStringLiteral("Saved the support report to %1.")
                                      .arg(QDir::toNativeSeparators(dialogs.file)),
                                  5000);
        QVERIFY(show->isVisibleTo(w.get()));
        // The next report takes the button away: it belonged to the one before.
        w->say(QStringLiteral("something else"));
        QVERIFY(!show->isVisibleTo(w.get()));
        QVERIFY(w->findChild<QPushButton*>(QStringLiteral("connect"))->isEnabled());
    }

    // A double-click on Connect is one click: its second half neither cancels
    // the connect it started nor disconnects a board that greeted at once.
    // A deliberate click afterwards still does.
    void double_click_connects_once_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("hello_ms");
        QTest::newRow("top bar, slow greeting") << "connect" << 800;
        QTest::newRow("top bar, quick greeting") << "connect" << 0;
        QTest::newRow("gate, slow greeting") << "gate_connect" << 800;
    }
    void double_click_connects_once() {
        QFETCH(QString, button);
        QFETCH(int, hello_ms);
        sim->set_verb_delay_ms(QStringLiteral("hello"), hello_ms);
        open();
        auto* b = w->findChild<QPushButton*>(button);
        QVERIFY(b);
        // As the system delivers a double-click: a click, then the second press
        // as a double-click, and its release.
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(w->connecting());
        if (hello_ms == 0)
            QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 5000);
        QTest::mouseDClick(b, Qt::LeftButton);
        QTest::mouseRelease(b, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 5000);
        QVERIFY(w->link().is_open());
        QVERIFY(w->message().startsWith(QStringLiteral("Connected to ")));
        const auto hellos = [&] { return sim->received().filter(QStringLiteral(";hello")).size(); };
        QCOMPARE(hellos(), 1);

        press(*w, "connect"); // a click of its own: Disconnect
        QVERIFY(!w->link().is_open());
        QCOMPARE(w->message(), QStringLiteral("Disconnected."));
        if (hello_ms > 0) {
            press(*w, "connect");
            press(*w, "connect"); // a second click, not a double-click: Cancel
            QCOMPARE(w->message(), QStringLiteral("Connecting cancelled."));
            QVERIFY(!w->connecting());
        }
    }

    // Silence at connect is told by what the tool knows: a VOREN board's port that stays
    // silent, another port that sent nothing back, and one that sent lines but no answer.
    void silent_board_cannot_connect_data() {
        QTest::addColumn<bool>("ours");
        QTest::addColumn<bool>("chatter");
        QTest::addColumn<QString>("said"); // {dev}: the port
        QTest::newRow("a VOREN board") << true << false
                                       << "The VOREN board on {dev} does not answer — unplug it "
                                          "and plug it in again; if it stays silent, start its "
                                          "updater (see Update).";
        QTest::newRow("another port, nothing back")
            << false << false
            << "Nothing on {dev} answered as a VOREN board — is it the right port?";
        QTest::newRow("another port that sends lines")
            << false << true << "the board did not answer `hello`";
    }
    void silent_board_cannot_connect() {
        QFETCH(bool, ours);
        QFETCH(bool, chatter);
        QFETCH(QString, said);
        sim->set_drop_replies(true);
        ports.list = {{sim->device(), QStringLiteral("serial port"), ours}};
        open();
        w->set_port_var(ports.list.first().label());
        w->connect_board();
        if (chatter) {
            QVERIFY(sim->wait_received([](const QString& l) { return l.contains(";hello"); }));
            sim->send_raw("+++ modem ready\r\n");
        }
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs.boxes.isEmpty(), 6000);
        QCOMPARE(w->message(), said.replace(QStringLiteral("{dev}"), sim->device()));
        QVERIFY(!w->identity().has_value());
        QVERIFY(w->gate_shown());
        // Each failure says where to look next, in its box and on the message line.
        QCOMPARE(dialogs.error_offered,
                 (QStringList{QStringLiteral("Save a support report…"), app::WHY}));
        QCOMPARE(offered(), app::WHY);
    }

    // "Why can't I connect?" runs the checks off the window's thread and lists them in the
    // doctor's words; asked again once the board answers, it says the board can be used.
    void why_cant_i_connect_lists_the_checks() {
        sim->set_drop_replies(true);
        open();
        dialogs.answer = app::WHY; // the failed connect's box is answered with it
        w->connect_board();
        QTRY_VERIFY_WITH_TIMEOUT(w->why_dialog() && w->why_dialog()->isVisible(), 6000);
        auto* why = w->why_dialog();
        QTRY_VERIFY_WITH_TIMEOUT(!why->running(), 15000);
        const auto finding = [why](const QString& check) {
            for (const auto& f : why->findings().list)
                if (f.check == check)
                    return f;
            return doctor::Finding{};
        };
        QCOMPARE(finding(QStringLiteral("hello")).level, doctor::Level::Fail);
        QVERIFY2(finding(QStringLiteral("hello")).text.contains(sim->device()),
                 qPrintable(finding(QStringLiteral("hello")).text));
        QVERIFY(!why->findings().usable);
        QVERIFY(why->state().startsWith(QStringLiteral("No board can be used yet")));
        // The list shows every finding, in the words vorenctl prints.
        QCOMPARE(why->rows(), why->findings().list.size());
        for (int i = 0; i < why->rows(); ++i) {
            const auto& f = why->findings().list.at(i);
            QCOMPARE(why->row(i).at(0), doctor::level_word(f.level));
            QCOMPARE(why->row(i).at(1), f.text);
            QCOMPARE(why->row(i).at(2),
                     f.todo.isEmpty() ? QString() : QStringLiteral("→ ") + f.todo);
        }

        sim->set_drop_replies(false);
        press(*why, "why_again");
        // The checks wait on the worker: the window goes on meanwhile.
        QVERIFY(why->running());
        QCOMPARE(why->state(), QStringLiteral("Checking…"));
        QTRY_VERIFY_WITH_TIMEOUT(!why->running(), 15000);
        QCOMPARE(finding(QStringLiteral("hello")).level, doctor::Level::Ok);
        QVERIFY(why->findings().usable);
        QCOMPARE(why->state(), QStringLiteral("A board can be used."));
        // The checks let the port go: the window connects to it.
        why->close();
        connect_ok();

        // Offered on the gate as well, and after a lost board.
        sim->vanish();
        QTRY_VERIFY_WITH_TIMEOUT(w->gate_shown(), 5000);
        QCOMPARE(offered(), app::WHY);
        auto* gate = w->findChild<QPushButton*>(QStringLiteral("gate_why"));
        QVERIFY(gate && gate->isVisibleTo(w.get()));
        QTest::mouseClick(gate, Qt::LeftButton);
        QVERIFY(why->isVisible());
        QVERIFY(why->running());
    }

    void lost_board_reports_once() {
        open();
        connect_ok(*w);
        w->changed(QStringLiteral("one"));
        w->changed(QStringLiteral("two"));
        sim->vanish();
        QTRY_VERIFY_WITH_TIMEOUT(!w->identity().has_value(), 5000);
        QVERIFY(w->message().startsWith(QStringLiteral("The board went away — ")));
        // What it cost is said with it.
        QVERIFY2(
            w->message().endsWith(QStringLiteral(
                " 2 changes had not been saved on the board; if it lost power they are gone.")),
            qPrintable(w->message()));
        QCOMPARE(w->message_kind(), QStringLiteral("bad"));
        QVERIFY(w->gate_shown());
        const QString first = w->message();
        QTest::qWait(300);
        QCOMPARE(w->message(), first);
        QVERIFY(!w->link().is_open());
    }

    void save_refusal_names_failed_items() {
        sim->set_save_fail(QStringLiteral("outputs"));
        open();
        connect_ok(*w);
        w->save(false);
        QTRY_VERIFY_WITH_TIMEOUT(w->message().startsWith(QStringLiteral("Some settings")), 5000);
        QCOMPARE(w->message(),
                 QStringLiteral("Some settings did not write: outputs — do not power down yet."));
        QCOMPARE(w->message_kind(), QStringLiteral("bad"));
        QVERIFY(w->link().is_open());
    }

    // A save keeps the board as a snapshot; one that cannot be taken is said, and the save
    // stands all the same.
    void save_without_board_and_plain_save_data() {
        QTest::addColumn<bool>("readable"); // the board answers what a snapshot reads
        QTest::addColumn<QString>("said");
        QTest::newRow("snapshot kept") << true << "Saved. A device change needs a restart to bind.";
        QTest::newRow("snapshot refused")
            << false << "Saved. The snapshot could not be taken: the board refused cfg.list: busy";
    }
    void save_without_board_and_plain_save() {
        QFETCH(bool, readable);
        QFETCH(QString, said);
        open();
        w->save(false);
        QCOMPARE(w->message(), QStringLiteral("Nothing connected."));
        connect_ok(*w);
        // A data folder of this case's own: nothing kept by an earlier run stands in.
        QTemporaryDir data;
        const QByteArray was = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", was); });
        const QString uid = w->identity()->uid;
        if (!readable)
            sim->set_refuse(QStringLiteral("cfg.list"), QStringLiteral("busy"));
        w->changed(QStringLiteral("one"));
        w->save(false);
        QTRY_VERIFY_WITH_TIMEOUT(w->message().startsWith(QStringLiteral("Saved.")), 5000);
        QCOMPARE(w->message(), said);
        QVERIFY(w->changes().isEmpty());
        QVERIFY(sim->received().filter(QStringLiteral(";save")).size() == 1);
        const auto kept = snapshots::Store().list(uid);
        QCOMPARE(int(kept.size()), readable ? 1 : 0);
        if (!readable)
            return;
        QCOMPARE(kept.first().reason, snapshots::reason::SAVE);
        QVERIFY(kept.first().damaged.isEmpty());
    }

    // Save and "Save and restart" look as able as they are, and say why not.
    void save_buttons_say_when_they_cannot_act() {
        open();
        auto* save = w->findChild<QPushButton*>(QStringLiteral("save"));
        auto* restart = w->findChild<QPushButton*>(QStringLiteral("save_restart"));
        QVERIFY(save && restart);
        const auto expect = [&](const char* when, bool enabled, const QString& tip) {
            for (QPushButton* b : {save, restart}) {
                QVERIFY2(b->isEnabled() == enabled, when);
                if (!enabled)
                    QVERIFY2(b->toolTip() == tip, qPrintable(b->toolTip()));
            }
        };
        expect("no board", false, QStringLiteral("Connect a board first"));
        connect_ok(*w);
        expect("connected", true, {});
        w->select(QStringLiteral("Console"));
        auto* console = static_cast<pages::ConsolePage*>(w->page(QStringLiteral("Console")));
        console->open_session();
        expect("console opening", false, QStringLiteral("Close the console session first"));
        QTRY_VERIFY_WITH_TIMEOUT(w->link().stream() == vlink::Link::Stream::Console, 5000);
        expect("console open", false, QStringLiteral("Close the console session first"));
        w->select(QStringLiteral("Settings"));
        expect("console left", true, {});
        w->disconnect_board();
        expect("disconnected", false, QStringLiteral("Connect a board first"));
    }

    // A header too long for the window is cut with "…", whole in its tooltip,
    // and the serial number it ends with can be copied whole.
    void the_header_cuts_with_an_ellipsis_and_copies_the_serial() {
        open();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        connect_ok(*w);
        auto* sub = w->findChild<QLabel*>(QStringLiteral("ident_sub"));
        QVERIFY(sub);
        const QString full = w->sub_line();
        QVERIFY(full.endsWith(w->identity()->uid));
        QCOMPARE(sub->toolTip(), full);
        w->resize(w->minimumSize());
        QTRY_VERIFY2(sub->text().endsWith(QChar(0x2026)), qPrintable(sub->text()));
        QVERIFY(sub->text().size() < full.size());
        const QList<QAction*> actions = sub->actions();
        QCOMPARE(actions.size(), 1);
        QVERIFY(actions.first()->isEnabled());
        actions.first()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), w->identity()->uid);
        w->disconnect_board();
        QVERIFY(!actions.first()->isEnabled());
    }

    // Connecting from the keyboard moves the focus off the button, which now
    // disconnects, into the page.
    void the_focus_moves_into_the_page_after_connect_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("top bar") << "connect";
        QTest::newRow("gate") << "gate_connect";
    }
    void the_focus_moves_into_the_page_after_connect() {
        QFETCH(QString, button);
        open();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->select(QStringLiteral("Settings"));
        auto* b = w->findChild<QPushButton*>(button);
        QVERIFY(b);
        b->setFocus(Qt::TabFocusReason);
        QTest::keyClick(b, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 5000);
        QWidget* now = QApplication::focusWidget();
        QVERIFY(now);
        QVERIFY2(now != w->findChild<QPushButton*>(QStringLiteral("connect")),
                 qPrintable(now->objectName()));
        QVERIFY2(w->front()->isAncestorOf(now) || now->accessibleName() == w->front()->title(),
                 qPrintable(now->objectName()));
    }

    // What changes its words or its look keeps its size, so the next click lands where the
    // pointer is: Connect turning into Cancel and Disconnect, Save lighting up.
    void controls_keep_their_place() {
        sim->set_verb_delay_ms(QStringLiteral("hello"), 600);
        open();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto* connect = w->findChild<QPushButton*>(QStringLiteral("connect"));
        auto* save = w->findChild<QPushButton*>(QStringLiteral("save"));
        auto* history = w->findChild<QAbstractButton*>(QStringLiteral("history"));
        auto* box = w->findChild<QComboBox*>(QStringLiteral("port_box"));
        const auto where = [&] {
            return QList<QRect>{connect->geometry(), save->geometry(), history->geometry(),
                                box->geometry()};
        };
        const QList<QRect> before = where();
        w->connect_board();
        QCOMPARE(connect->text(), QStringLiteral("Cancel"));
        QTest::qWait(50);
        QCOMPARE(where(), before);
        QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 5000);
        QCOMPARE(connect->text(), QStringLiteral("Disconnect"));
        w->changed(QStringLiteral("a change"));
        QTest::qWait(50);
        QCOMPARE(where(), before);
    }

    // Too narrow for the board's line beside the port box, the header takes two lines: the
    // controls go under the name, and come back beside it when there is room again.
    void a_narrow_window_puts_the_header_on_two_lines() {
        open();
        w->resize(w->minimumSize());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto* connect = w->findChild<QPushButton*>(QStringLiteral("connect"));
        auto* sub = w->findChild<QLabel*>(QStringLiteral("ident_sub"));
        const auto below = [&] {
            return connect->mapTo(w.get(), QPoint()).y() >
                   sub->mapTo(w.get(), QPoint()).y() + sub->height() / 2;
        };
        QTRY_VERIFY(below());
        w->resize(1600, 900);
        QTRY_VERIFY(!below());
    }

    void save_and_restart_disconnects() {
        open();
        connect_ok(*w);
        // The board drops the port right after answering, so the message
        // line may have moved on before it is looked at.
        QSignalSpy said(w.get(), &app::App::said);
        w->save(true);
        QTRY_VERIFY_WITH_TIMEOUT(
            said.contains({QStringLiteral("Saved. Restarting…"), QStringLiteral("good")}), 5000);
        QVERIFY(sim->wait_received(
            [](const QString& l) { return l.endsWith(QStringLiteral(";reset")); }));
        QTRY_VERIFY_WITH_TIMEOUT(!w->identity().has_value(), 5000);
        // What follows the disconnect is the wait for the board to come back.
        QVERIFY(said.contains({QStringLiteral("Disconnected."), QStringLiteral("muted")}));
    }

    void io_poll_follows_front_page_and_console() {
        open();
        connect_ok(*w);
        QVERIFY(w->io_poll_armed()); // General wants readings
        w->select(QStringLiteral("Settings"));
        QVERIFY(!w->io_poll_armed());
        w->select(QStringLiteral("General"));
        QVERIFY(w->io_poll_armed());
        // While the console holds the port the poll stops by itself...
        w->link().console_open();
        QTRY_VERIFY_WITH_TIMEOUT(!w->io_poll_armed(), 3000);
        QTest::qWait(IO_WAIT_MS);
        QVERIFY(!w->io_poll_armed());
        // ...and a page change starts it again.
        w->link().console_close();
        w->select(QStringLiteral("Settings"));
        w->select(QStringLiteral("General"));
        QVERIFY(w->io_poll_armed());
    }

    void update_page_reachable_without_board() {
        open();
        QVERIFY(w->gate_shown());
        w->select(QStringLiteral("Update"));
        QVERIFY(!w->gate_shown());
        w->select(QStringLiteral("General"));
        QVERIFY(w->gate_shown());
        w->select(QStringLiteral("No such page"));
        QCOMPARE(w->front()->title(), QStringLiteral("General"));
    }

    void disconnect_takes_the_port_back_before_letting_the_rails_go() {
        open();
        connect_ok(*w);
        w->link().console_open();
        sim->clear_received();
        w->disconnect_board();
        // The board's shell swallows everything up to the bare "V1" that ends it, so a
        // request that reaches the board as a line came after the port was taken back.
        QVERIFY(sim->wait_received(
            [](const QString& l) { return l.endsWith(QStringLiteral("pwr.set;hold;off")); }));
        QVERIFY(w->link().stream() != vlink::Link::Stream::Console);
        QVERIFY(!w->link().is_open());
    }

    void board_lost_while_the_newer_board_box_is_open() {
        sim->set_proto(QStringLiteral("2.0"));
        open();
        dialogs.on_box = [this](const FakeDialogs::Box&) {
            sim->vanish();
            QTRY_VERIFY_WITH_TIMEOUT(!w->identity().has_value(), 5000);
        };
        w->connect_board();
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.boxes.size(), 1, 5000);
        QCOMPARE(dialogs.boxes[0].title, QStringLiteral("Newer board"));
        QVERIFY2(w->message().startsWith(QStringLiteral("The board went away — ")),
                 qPrintable(w->message()));
        QCOMPARE(w->message_kind(), QStringLiteral("bad"));
        QVERIFY(!w->link().is_open());
        QVERIFY(w->gate_shown());
    }

    void long_message_does_not_widen_the_window() {
        open();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const int before = w->minimumSizeHint().width();
        const QString text =
            QStringLiteral("The board went away — ") + QString(400, QLatin1Char('x'));
        w->say(text, QStringLiteral("bad"));
        QCOMPARE(w->minimumSizeHint().width(), before);
        QCOMPARE(w->message(), text);
    }

    void quit_keeps_rails_held() {
        open();
        connect_ok(*w);
        sim->clear_received();
        w->close();
        QVERIFY(!w->link().is_open());
        QTest::qWait(200);
        for (const auto& l : sim->received())
            QVERIFY2(!l.contains(QStringLiteral("pwr.set")), qPrintable(l));
    }

public:
    static constexpr int IO_WAIT_MS = 500;
};

QTEST_MAIN(TestApp)
#include "test_app.moc"
