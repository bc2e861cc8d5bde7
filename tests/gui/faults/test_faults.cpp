// The whole window against a simulated board whose faults are switched on
// while a user works: slow answers just inside and just past their time-outs,
// garbage and overlong lines, refusals everywhere, and the board vanishing in
// the middle of things. Whatever happens the window must keep running, say
// each failure once in its own words, leave preset files whole, and never hold
// its event loop longer than its own bounded waits (letting the rails go at a
// disconnect, closing the link).
#include "app.h"

#include "../app/fake_dialogs.h"
#include "console_page.h"
#include "devices_page.h"
#include "faults_kit.h"
#include "live_page.h"
#include "page.h"
#include "preset_card.h"
#include "presets.h"
#include "settings_page.h"
#include "sim.h"
#include "state.h"
#include "update_page.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

class TestFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<boardsim::Sim> sim;
    std::unique_ptr<QTemporaryDir> tmp;
    FixedPorts ports;
    HookDialogs dialogs;
    Watchdog watchdog;
    QList<Said> said;

    std::unique_ptr<app::App> make_app() {
        app::Seams seams;
        seams.dialogs = &dialogs;
        seams.ports = &ports;
        seams.settings = std::make_shared<const vsettings::ToolSettings>();
        auto w = std::make_unique<app::App>(seams);
        connect(w.get(), &app::App::said, this, [this](const QString& text, const QString& kind) {
            said.append({text, kind});
        });
        pages::UpdateSeams us;
        us.home = tmp->path();
        us.drive_bases = QStringList{tmp->filePath(QStringLiteral("media"))};
        update_page(*w)->set_seams(us);
        said.clear();
        watchdog.start();
        return w;
    }

    static pages::DevicesPage* devices(app::App& w) {
        return static_cast<pages::DevicesPage*>(w.page(QStringLiteral("My setup")));
    }
    static pages::LivePage* bench(app::App& w) {
        return static_cast<pages::LivePage*>(w.page(QStringLiteral("Test bench")));
    }
    static pages::ConsolePage* console(app::App& w) {
        return static_cast<pages::ConsolePage*>(w.page(QStringLiteral("Console")));
    }
    static pages::UpdatePage* update_page(app::App& w) {
        return static_cast<pages::UpdatePage*>(w.page(QStringLiteral("Update")));
    }

    void connect_ok(app::App& w) {
        w.connect_board();
        QTRY_VERIFY_WITH_TIMEOUT(w.identity().has_value(), 8000);
    }

    // My setup in front with its first load shown.
    void setup_loaded(app::App& w) {
        w.select(QStringLiteral("My setup"));
        QTRY_VERIFY_WITH_TIMEOUT(!devices(w)->devices().isEmpty(), 8000);
    }

    bool asked(const QString& verb) const {
        const QStringList lines = sim->received();
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
            return l.startsWith(QLatin1String("VL;")) && l.section(QLatin1Char(';'), 2, 2) == verb;
        });
    }

    QStringList bad() const {
        QStringList out;
        for (const auto& s : said)
            if (s.kind == QLatin1String("bad"))
                out.append(s.text);
        return out;
    }
    int count(const QString& prefix) const {
        return int(std::count_if(said.begin(), said.end(),
                                 [&](const Said& s) { return s.text.startsWith(prefix); }));
    }
    QString log() const {
        QStringList lines;
        for (const auto& s : said)
            lines.append(QStringLiteral("[%1] %2").arg(s.kind, s.text));
        return lines.join(QLatin1Char('\n'));
    }

    // Every "bad" report is one of `must` (each exactly once, in this order)
    // or `may` (each at most once); nothing else goes wrong out loud.
    void reports_are(const QStringList& must, const QStringList& may = {}) {
        const QStringList got = bad();
        int at = -1;
        for (const QString& m : must) {
            const auto n = std::count_if(got.begin(), got.end(),
                                         [&](const QString& t) { return t.startsWith(m); });
            QVERIFY2(n == 1,
                     qPrintable(
                         QStringLiteral("\"%1\" reported %2 times:\n%3").arg(m).arg(n).arg(log())));
            const int where = int(std::find_if(got.begin(), got.end(),
                                               [&](const QString& t) { return t.startsWith(m); }) -
                                  got.begin());
            QVERIFY2(where > at, qPrintable(QStringLiteral("out of order:\n") + log()));
            at = where;
        }
        for (const QString& m : may) {
            const auto n = std::count_if(got.begin(), got.end(),
                                         [&](const QString& t) { return t.startsWith(m); });
            QVERIFY2(n <= 1,
                     qPrintable(
                         QStringLiteral("\"%1\" reported %2 times:\n%3").arg(m).arg(n).arg(log())));
        }
        for (const QString& t : got) {
            const auto known = [&](const QStringList& list) {
                return std::any_of(list.begin(), list.end(),
                                   [&](const QString& m) { return t.startsWith(m); });
            };
            QVERIFY2(known(must) || known(may),
                     qPrintable(QStringLiteral("unexpected report \"%1\":\n%2").arg(t, log())));
        }
    }

    // Ends the run as the user would (the close button) and checks the
    // longest stall of the event loop over the whole test.
    void close_and_check_stall(app::App& w) {
        w.quit();
        const qint64 longest = watchdog.stop();
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        qInfo("longest stall in %s%s: %lld ms", QTest::currentTestFunction(),
              tag.isEmpty() ? "" : qPrintable(QStringLiteral(" (%1)").arg(tag)), longest);
        QVERIFY2(longest <= STALL_BOUND_MS,
                 qPrintable(QStringLiteral("event loop stalled for %1 ms").arg(longest)));
    }

    // The user's walk through every page, staying `dwell_ms` on each.
    void tour(app::App& w, int dwell_ms) {
        for (const char* title :
             {"My setup", "Settings", "Test bench", "Console", "Update", "General"}) {
            w.select(QString::fromLatin1(title));
            QTest::qWait(dwell_ms);
        }
    }

private Q_SLOTS:
    void init() {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        boardsim::Sim::Options o;
        o.announce = false;
        sim = std::make_unique<boardsim::Sim>(o);
        sim->start();
        dialogs.boxes.clear();
        dialogs.answer_ok = true;
        dialogs.answer = QStringLiteral("Cancel");
        dialogs.file.clear();
        dialogs.while_saving = nullptr;
        ports.list = {{sim->device(), QStringLiteral("VOREN One (simulated)"), true}};
    }
    void cleanup() {
        dialogs.while_saving = nullptr;
        sim.reset();
        tmp.reset();
    }

    // A board that answers one verb just inside or just past its 3.0 s time-out,
    // while the user walks through the pages.
    void slow_answer_data() {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<int>("delay_ms");
        QTest::addColumn<bool>("in_time");
        QTest::newRow("hello inside") << "hello" << 2600 << true;
        QTest::newRow("hello past") << "hello" << 3400 << false;
        QTest::newRow("save inside") << "save" << 2600 << true;
        QTest::newRow("save past") << "save" << 3400 << false;
    }
    void slow_answer() {
        QFETCH(QString, verb);
        QFETCH(int, delay_ms);
        QFETCH(bool, in_time);
        // A VOREN board's port that stays silent at the greeting is said as such.
        const QString silent =
            verb == QLatin1String("hello")
                ? QStringLiteral("The VOREN board on %1 does not answer — unplug it and plug it in "
                                 "again; if it stays silent, start its updater (see Update).")
                      .arg(sim->device())
                : QStringLiteral("the board did not answer `%1`").arg(verb);
        sim->set_verb_delay_ms(verb, delay_ms);
        auto w = make_app();
        if (verb == QLatin1String("hello"))
            w->connect_board();
        else {
            connect_ok(*w);
            w->save(false);
        }
        tour(*w, 400);
        if (in_time) {
            if (verb == QLatin1String("hello"))
                QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 8000);
            else
                QTRY_COMPARE_WITH_TIMEOUT(
                    count(QStringLiteral("Saved. A device change needs a restart to bind.")), 1,
                    8000);
            reports_are({});
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(count(silent), 1, 8000);
            if (verb == QLatin1String("hello")) {
                QCOMPARE(dialogs.boxes.size(), 1);
                QCOMPARE(dialogs.boxes[0].title, QStringLiteral("Cannot connect"));
                QCOMPARE(dialogs.boxes[0].text, silent);
                QVERIFY(!w->link().is_open());
            } else {
                QVERIFY(w->identity().has_value()); // a slow board is not a lost one
            }
            // The late answer comes in after its request gave up; it must not be
            // taken for the answer to anything asked after it.
            sim->set_verb_delay_ms(verb, 0);
            QTest::qWait(delay_ms - 3000 + 300);
            if (verb == QLatin1String("hello")) {
                connect_ok(*w);
                QCOMPARE(w->identity_line(), QStringLiteral("VOREN One 1.4.0"));
            } else {
                w->save(false);
                QTRY_COMPARE_WITH_TIMEOUT(
                    count(QStringLiteral("Saved. A device change needs a restart to bind.")), 1,
                    8000);
            }
            reports_are({silent});
        }
        QVERIFY(w->link().is_open());
        close_and_check_stall(*w);
    }

    // The live readings' poll waits 1.0 s: a late `io` is skipped without a
    // word and the poll keeps going, just slower.
    void slow_io_poll_data() {
        QTest::addColumn<int>("delay_ms");
        QTest::newRow("inside") << 800;
        QTest::newRow("past") << 1200;
    }
    void slow_io_poll() {
        QFETCH(int, delay_ms);
        sim->set_verb_delay_ms(QStringLiteral("io"), delay_ms);
        auto w = make_app();
        connect_ok(*w);
        QCOMPARE(w->front()->title(), QStringLiteral("General"));
        const auto polls = [&] {
            const QStringList lines = sim->received();
            return std::count_if(lines.begin(), lines.end(),
                                 [](const QString& l) { return l.endsWith(QLatin1String(";io")); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(polls() >= 3, 8000);
        sim->set_verb_delay_ms(QStringLiteral("io"), 0);
        const auto before = polls();
        QTRY_VERIFY_WITH_TIMEOUT(polls() >= before + 3, 5000);
        reports_are({});
        QVERIFY(w->identity().has_value());
        close_and_check_stall(*w);
    }

    // The board stays plugged in but stops answering while the user walks
    // through the pages, saves and then disconnects. The beats stay quiet,
    // the save says once that it got no answer, and the disconnect, with the
    // worker stuck behind silent requests, still does not hold the window.
    void silent_board() {
        auto w = make_app();
        connect_ok(*w);
        setup_loaded(*w);
        sim->set_drop_replies(true);
        tour(*w, 300);
        w->save(false);
        const QString silent = QStringLiteral("the board did not answer `save`");
        QTRY_COMPARE_WITH_TIMEOUT(count(silent), 1, 30000);
        QVERIFY(w->identity().has_value());
        w->select(QStringLiteral("My setup"));
        QTest::qWait(300);
        w->disconnect_board();
        QCOMPARE(w->message(), QStringLiteral("Disconnected."));
        QTest::qWait(1500);
        QCOMPARE(w->message(), QStringLiteral("Disconnected."));
        const QStringList got = bad();
        QCOMPARE(QSet<QString>(got.begin(), got.end()).size(), got.size());
        for (const QString& t : got)
            QVERIFY2(t.startsWith(QStringLiteral("the board did not answer `")),
                     qPrintable(QStringLiteral("unexpected report \"%1\":\n%2").arg(t, log())));
        close_and_check_stall(*w);
    }

    // Garbage and overlong lines before every answer: the window shrugs them
    // off on every page, driving, in the console and saving.
    void garbage_lines() {
        sim->set_garbage(true);
        auto w = make_app();
        connect_ok(*w);
        setup_loaded(*w);
        tour(*w, 500);

        w->select(QStringLiteral("Test bench"));
        bench(*w)->toggle();
        QTest::qWait(500);
        QVERIFY(bench(*w)->driving());
        bench(*w)->toggle();

        w->select(QStringLiteral("Console"));
        console(*w)->open_session();
        // Keys wait for the port: the session opens once no answer is owed.
        QTRY_VERIFY_WITH_TIMEOUT(
            w->link().stream() == vlink::Link::Stream::Console && !console(*w)->opening(), 5000);
        QTest::keyClicks(console(*w)->view(), QStringLiteral("help"));
        QTest::keyClick(console(*w)->view(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(console(*w)->view()->toPlainText().contains(
                                     QStringLiteral("this list, or what one command does")),
                                 5000);
        console(*w)->close_session();
        QTRY_VERIFY_WITH_TIMEOUT(w->link().stream() != vlink::Link::Stream::Console, 3000);

        w->select(QStringLiteral("General"));
        w->save(false);
        QTRY_COMPARE_WITH_TIMEOUT(
            w->message(), QStringLiteral("Saved. A device change needs a restart to bind."), 5000);
        QVERIFY(w->identity().has_value());
        reports_are({});
        close_and_check_stall(*w);
    }

    // The board vanishes while the window waits for it in the middle of
    // something; its answer is held back so the vanishing lands in the wait.
    void vanishing_board_data() {
        QTest::addColumn<QString>("during");
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QStringList>("must");
        QTest::addColumn<QStringList>("may");
        QTest::newRow("connect") << "connect"
                                 << "hello" << QStringList{WENT_AWAY} << QStringList{};
        QTest::newRow("My setup reload") << "reload"
                                         << "servo.list" << QStringList{WENT_AWAY} << QStringList{};
        QTest::newRow("preset apply") << "apply"
                                      << "dev.pick" << QStringList{WENT_AWAY} << QStringList{};
        QTest::newRow("save") << "save"
                              << "save" << QStringList{WENT_AWAY} << QStringList{};
        // The update's own report follows the window's: the waiting `dfu` ends with "gone".
        QTest::newRow("dfu") << "dfu"
                             << "dfu"
                             << QStringList{WENT_AWAY, QStringLiteral("The board refused: gone")}
                             << QStringList{};
        // A telemetry write may fail before the window hears of the loss.
        QTest::newRow("driving") << "driving" << QString() << QStringList{WENT_AWAY}
                                 << QStringList{QStringLiteral("The board stopped listening: ")};
        QTest::newRow("console session")
            << "console" << QString() << QStringList{WENT_AWAY} << QStringList{};
    }
    void vanishing_board() {
        QFETCH(QString, during);
        QFETCH(QString, verb);
        QFETCH(QStringList, must);
        QFETCH(QStringList, may);
        const QString file = tmp->filePath(QStringLiteral("rig.json"));
        QByteArray saved;

        auto w = make_app();
        if (during != QLatin1String("connect"))
            connect_ok(*w);
        if (!verb.isEmpty())
            sim->set_verb_delay_ms(verb, HOLD_MS);

        if (during == QLatin1String("connect")) {
            w->connect_board();
        } else if (during == QLatin1String("reload")) {
            setup_loaded(*w);
            sim->clear_received();
            devices(*w)->reload();
        } else if (during == QLatin1String("apply")) {
            setup_loaded(*w);
            auto* card = devices(*w)->preset_card();
            dialogs.file = file;
            card->save_rig();
            saved = bytes_of(file);
            QVERIFY(!saved.isEmpty());
            card->box()->setCurrentIndex(card->box()->count() - 1);
            // A preset the board already holds sends nothing: the board loses its parts first.
            sim->with_state([](boardsim::State& st) { st.working.parts.clear(); });
            dialogs.answer = QStringLiteral("Use this preset");
            card->use();
        } else if (during == QLatin1String("save")) {
            w->save(false);
        } else if (during == QLatin1String("dfu")) {
            w->select(QStringLiteral("Update"));
            const QString package = tmp->filePath(QStringLiteral("voren-1.5.0.rfu"));
            QFile f(package);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'p'));
            f.close();
            dialogs.file = package;
            update_page(*w)->choose();
            update_page(*w)->run_update();
        } else if (during == QLatin1String("driving")) {
            w->select(QStringLiteral("Test bench"));
            bench(*w)->toggle();
            QTest::qWait(300);
        } else if (during == QLatin1String("console")) {
            w->select(QStringLiteral("Console"));
            console(*w)->open_session();
            QTRY_VERIFY_WITH_TIMEOUT(
                console(*w)->view()->toPlainText().contains(QStringLiteral("service shell")), 5000);
        }
        if (!verb.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(asked(verb), 5000);
        sim->vanish();

        QTRY_VERIFY_WITH_TIMEOUT(bad().size() >= must.size(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->link().is_open(), 3000);
        // Long enough for a second report of the same loss to turn up.
        QTest::qWait(HOLD_MS + 400);
        reports_are(must, may);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!w->identity().has_value());
        QCOMPARE(w->gate_shown(), w->front()->needs_board());
        if (!saved.isEmpty())
            QCOMPARE(bytes_of(file), saved);

        // Plugged back in, the board connects again as if nothing happened.
        if (!verb.isEmpty())
            sim->set_verb_delay_ms(verb, 0);
        sim->come_back();
        said.clear();
        connect_ok(*w);
        QVERIFY(w->message().startsWith(QStringLiteral("Connected to ")));
        if (during == QLatin1String("reload") || during == QLatin1String("apply"))
            QTRY_VERIFY_WITH_TIMEOUT(!devices(*w)->devices().isEmpty(), 8000);
        reports_are({});
        close_and_check_stall(*w);
    }

    // A preset file survives the board vanishing while it is being written
    // over: the save-as dialog is open (the event loop runs underneath it)
    // when the board goes, and the file afterwards is the old one or a whole
    // new preset, never a broken one.
    void preset_file_survives_save_as() {
        auto w = make_app();
        connect_ok(*w);
        setup_loaded(*w);
        auto* card = devices(*w)->preset_card();
        const QString file = tmp->filePath(QStringLiteral("rig.json"));
        dialogs.file = file;
        card->save_rig();
        const QByteArray before = bytes_of(file);
        QVERIFY(!before.isEmpty());
        const presets::Preset shown = presets::load(file);
        QVERIFY(!shown.parts.isEmpty());

        dialogs.while_saving = [&] {
            sim->vanish();
            QElapsedTimer t;
            t.start();
            while (w->identity().has_value() && t.elapsed() < 5000)
                QTest::qWait(20);
        };
        card->save_rig();
        dialogs.while_saving = nullptr;
        QVERIFY(!w->identity().has_value());

        const QByteArray after = bytes_of(file);
        if (after != before) {
            presets::Preset now;
            try {
                now = presets::load(file);
            } catch (const std::exception& e) {
                QFAIL(qPrintable(QStringLiteral("the preset file is broken: %1")
                                     .arg(QString::fromUtf8(e.what()))));
            }
            QVERIFY2(now == shown, presets::dump(now).constData());
        }
        // No stray temporary file is left beside it.
        QCOMPARE(QDir(tmp->path()).entryList(QDir::Files), QStringList{QStringLiteral("rig.json")});
        reports_are({WENT_AWAY});
        close_and_check_stall(*w);
    }

    // The board stays plugged in but stops reading (its USB endpoint is not
    // drained), while the Test bench drives it or the user types into the
    // console. The window keeps turning, says once that the writes failed,
    // and nothing written meanwhile reaches the board once it reads again.
    void board_stops_reading_data() {
        QTest::addColumn<QString>("during");
        QTest::newRow("driving") << "driving";
        QTest::newRow("typing") << "typing";
    }
    void board_stops_reading() {
        QFETCH(QString, during);
        const bool driving = during == QLatin1String("driving");
        // Opened before the window takes the port, which it then holds exclusively.
        const int fd =
            ::open(QFile::encodeName(sim->device()).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const auto release = qScopeGuard([fd] {
            ::tcflow(fd, TCOON);
            ::close(fd);
        });
        const auto telemetry = [&] {
            return sim->received().filter(QRegularExpression(QStringLiteral("^V1;"))).size();
        };
        auto w = make_app();
        connect_ok(*w);
        if (driving) {
            w->select(QStringLiteral("Test bench"));
            bench(*w)->toggle();
            QTRY_VERIFY_WITH_TIMEOUT(telemetry() >= 10, 5000);
        } else {
            // Connect's loads for My setup and Settings are read first: a session opened in the
            // middle of them would cut them short with a report of their own, which is not this
            // case.
            auto* settings = static_cast<pages::SettingsPage*>(w->page(QStringLiteral("Settings")));
            QTRY_VERIFY_WITH_TIMEOUT(devices(*w)->loads() > 0 && !settings->rows().isEmpty(),
                                     10000);
            w->select(QStringLiteral("Console"));
            console(*w)->open_session();
            QTRY_VERIFY_WITH_TIMEOUT(
                console(*w)->view()->toPlainText().contains(QStringLiteral("service shell")), 5000);
        }
        const QString shown = console(*w)->view()->toPlainText();

        Watchdog stalled;
        stalled.start();
        QCOMPARE(::tcflow(fd, TCOOFF), 0);
        if (!driving) {
            QTest::keyClicks(console(*w)->view(), QStringLiteral("help"));
            QTest::keyClick(console(*w)->view(), Qt::Key_Return);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!bad().isEmpty(), 8000);
        if (driving)
            QTRY_VERIFY_WITH_TIMEOUT(!bench(*w)->driving(), 3000);
        // Long enough for a second report of the same failure to turn up.
        QTest::qWait(500);
        const qint64 longest = stalled.stop();
        qInfo("longest stall while the board does not read (%s): %lld ms", qPrintable(during),
              longest);
        QVERIFY2(longest <= WRITE_STALL_BOUND_MS,
                 qPrintable(QStringLiteral("event loop stalled for %1 ms").arg(longest)));
        const QString error = bad().value(0);
        if (driving)
            QVERIFY2(error.startsWith(QStringLiteral("The board stopped listening: ")),
                     qPrintable(log()));
        reports_are({error});

        // The board reads again: nothing held back arrives late.
        const auto sent = telemetry();
        QCOMPARE(::tcflow(fd, TCOON), 0);
        QTest::qWait(400);
        QCOMPARE(telemetry(), sent);
        QCOMPARE(console(*w)->view()->toPlainText(), shown);
        // And the window goes on as before.
        if (driving) {
            bench(*w)->toggle();
            QTRY_VERIFY_WITH_TIMEOUT(telemetry() >= sent + 10, 5000);
            bench(*w)->toggle();
        } else {
            QTest::keyClicks(console(*w)->view(), QStringLiteral("help"));
            QTest::keyClick(console(*w)->view(), Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(console(*w)->view()->toPlainText().contains(
                                         QStringLiteral("this list, or what one command does")),
                                     5000);
        }
        reports_are({error});
        QVERIFY(w->identity().has_value());
        close_and_check_stall(*w);
    }

    // The user disconnects while the board has stopped reading. Taking the
    // port back from the shell and letting the rails go are writes that would
    // each wait out the write time-out: the window waits no longer than the
    // rail release, and the board is let go of all the same.
    void disconnect_while_board_stops_reading_data() {
        QTest::addColumn<bool>("in_console");
        QTest::newRow("connected") << false;
        QTest::newRow("console session") << true;
    }
    void disconnect_while_board_stops_reading() {
        QFETCH(bool, in_console);
        const int fd =
            ::open(QFile::encodeName(sim->device()).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const auto release = qScopeGuard([fd] {
            ::tcflow(fd, TCOON);
            ::close(fd);
        });
        auto w = make_app();
        connect_ok(*w);
        if (in_console) {
            auto* settings = static_cast<pages::SettingsPage*>(w->page(QStringLiteral("Settings")));
            QTRY_VERIFY_WITH_TIMEOUT(devices(*w)->loads() > 0 && !settings->rows().isEmpty(),
                                     10000);
            w->select(QStringLiteral("Console"));
            console(*w)->open_session();
            QTRY_VERIFY_WITH_TIMEOUT(
                console(*w)->view()->toPlainText().contains(QStringLiteral("service shell")), 5000);
        }

        Watchdog stalled;
        stalled.start();
        QCOMPARE(::tcflow(fd, TCOOFF), 0);
        w->disconnect_board();
        QCOMPARE(w->message(), QStringLiteral("Disconnected."));
        QVERIFY(!w->link().is_open());
        QVERIFY(w->link().stream() != vlink::Link::Stream::Console);
        QTest::qWait(300);
        const qint64 longest = stalled.stop();
        qInfo("longest stall at a disconnect while the board does not read (%s): %lld ms",
              in_console ? "console session" : "connected", longest);
        QVERIFY2(longest <= RELEASE_STALL_BOUND_MS,
                 qPrintable(QStringLiteral("event loop stalled for %1 ms").arg(longest)));
        QCOMPARE(w->message(), QStringLiteral("Disconnected."));
        reports_are({});

        // The board reads again and is connected as if nothing happened.
        QCOMPARE(::tcflow(fd, TCOON), 0);
        said.clear();
        connect_ok(*w);
        QVERIFY(w->message().startsWith(QStringLiteral("Connected to ")));
        reports_are({});
        close_and_check_stall(*w);
    }

    // One verb refused, or every verb but `hello`: each page that needs the
    // refused verb says so once, and the window stays connected and working.
    void refused_verbs_data() {
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("hello") << QStringList{QStringLiteral("hello")};
        using namespace ctl::verb;
        QTest::newRow("every verb but hello") << QStringList{
            PWR_SET,   PWR_GET,    SAVE,         RESET,      IO,          STATUS,    MAP_LIST,
            DEV_LIST,  DEV_CHECK,  DEV_PICK,     CFG_LIST,   CFG_SET,     AXIS_LIST, AXIS_SET,
            AXIS_TAKE, SERVO_LIST, SERVO_GROUPS, SERVO_SRCS, SERVO_GROUP, SERVO_SET, LED_GET,
            LED_SET,   KNOB_GET,   KNOB_SET,     PAD,        DFU};
    }
    void refused_verbs() {
        QFETCH(QStringList, refused);
        for (const QString& v : refused)
            sim->set_refuse(v);
        auto w = make_app();
        w->connect_board();
        if (refused.contains(QStringLiteral("hello"))) {
            QTRY_COMPARE_WITH_TIMEOUT(dialogs.boxes.size(), 1, 8000);
            QCOMPARE(dialogs.boxes[0].title, QStringLiteral("Cannot connect"));
            QCOMPARE(dialogs.boxes[0].text, QStringLiteral("hello: refused"));
            QTest::qWait(300);
            reports_are({QStringLiteral("hello: refused")});
            QVERIFY(!w->link().is_open());
            close_and_check_stall(*w);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 8000);
        // Long enough on each page for its beats to come round again.
        tour(*w, 1200);
        w->select(QStringLiteral("Test bench"));
        bench(*w)->toggle();
        QTest::qWait(300);
        bench(*w)->toggle();
        w->select(QStringLiteral("Console"));
        console(*w)->open_session();
        QTest::qWait(300);
        console(*w)->close_session();
        w->select(QStringLiteral("General"));
        w->save(false);
        const QString unwritten =
            QStringLiteral("Some settings did not write:  — do not power down yet.");
        QTRY_COMPARE_WITH_TIMEOUT(count(unwritten), 1, 8000);
        QTest::qWait(1200);

        // Every refusal shown names its verb and the board's reason, once per
        // attempt: the lists that connect could not load are asked again (and
        // refused again) when their page is shown in the tour.
        const QStringList got = bad();
        for (const QString& t : QSet<QString>(got.begin(), got.end())) {
            const bool asked_again = t == QStringLiteral("dev.list: refused") ||
                                     t == QStringLiteral("cfg.list: refused");
            QVERIFY2(got.count(t) <= (asked_again ? 2 : 1),
                     qPrintable(QStringLiteral("\"%1\" said %2 times:\n%3")
                                    .arg(t)
                                    .arg(got.count(t))
                                    .arg(log())));
        }
        for (const QString& t : got)
            QVERIFY2(t == unwritten || (t.endsWith(QStringLiteral(": refused")) &&
                                        refused.contains(t.section(QLatin1Char(':'), 0, 0))),
                     qPrintable(QStringLiteral("unexpected report \"%1\":\n%2").arg(t, log())));
        // The pages that load lists at connect could not, and said so.
        QVERIFY2(got.contains(QStringLiteral("dev.list: refused")), qPrintable(log()));
        QVERIFY2(got.contains(QStringLiteral("cfg.list: refused")), qPrintable(log()));
        QVERIFY(w->identity().has_value());
        QVERIFY(w->link().is_open());
        close_and_check_stall(*w);
    }
};

QTEST_MAIN(TestFaults)
#include "test_faults.moc"
