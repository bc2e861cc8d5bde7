// The Test bench driven against the simulated board: what reaches the board's
// end of the wire while driving, and what the lamps make of its `pad` answers.
#include "../app/sim_window.h"
#include "live_page.h"
#include "state.h"
#include "theme.h"
#include "widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>

#include <QElapsedTimer>
#include <QScopeGuard>

#include <atomic>
#include <cmath>
#include <mutex>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

const QString FIRST_LINE = QStringLiteral("V1;R;P;A;60;800;0;90;105;32;0;D;0;0;0;0;0;0;0;0;0;");

// Field by its position on the line (1 ignition ... 20 backlight).
QString field(const QString& line, int position) {
    return line.split(QLatin1Char(';')).value(position);
}

} // namespace

class TestLive : public QObject, SimWindow {
    Q_OBJECT

    pages::LivePage* page() const {
        return static_cast<pages::LivePage*>(w->page(QStringLiteral("Test bench")));
    }

    // The window, connected, with the Test bench in front.
    void open_bench() {
        open();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        connect_ok();
        if (QTest::currentTestFailed())
            return;
        w->select(QStringLiteral("Test bench"));
    }

    QStringList lines() const {
        return sim->received().filter(QRegularExpression(QStringLiteral("^V1;")));
    }
    int pad_requests() const {
        return int(sim->received().filter(QRegularExpression(QStringLiteral(";pad$"))).size());
    }

    // Lit lamps, by key, in the panel's order.
    QStringList lit() const {
        QStringList out;
        for (const QString& k : page()->panel().keys())
            if (page()->lamp(k)->lit())
                out.append(k);
        return out;
    }

private Q_SLOTS:
    void init() { start_board(); }
    void cleanup() { stop(); }

    // Driving shows on the rail, and leaving the page, which ends it, says so.
    void driving_is_marked_and_leaving_says_it_stopped() {
        open_bench();
        auto* rail = w->findChild<QWidget*>(QStringLiteral("rail"));
        const auto item = [rail]() -> QWidget* {
            for (auto* c : rail->findChildren<QWidget*>())
                if (c->accessibleName().startsWith(QLatin1String("Test bench")))
                    return c;
            return nullptr;
        };
        QVERIFY(item());
        QCOMPARE(item()->accessibleName(), QStringLiteral("Test bench"));
        page()->toggle();
        QVERIFY(page()->driving());
        QCOMPARE(item()->accessibleName(), QStringLiteral("Test bench (driving)"));
        w->select(QStringLiteral("Console"));
        QVERIFY(!page()->driving());
        QCOMPARE(item()->accessibleName(), QStringLiteral("Test bench"));
        QVERIFY(w->message_history().last().endsWith(
            QStringLiteral("Driving stopped: the Test bench was left. The board shows the last "
                           "values sent until your game sends its own.")));
        // Leaving while not driving says nothing of it.
        w->select(QStringLiteral("Test bench"));
        const qsizetype said = w->message_history().size();
        w->select(QStringLiteral("Settings"));
        QCOMPARE(w->message_history().size(), said);
    }

    void drives_and_sweeps() {
        open_bench();
        auto* p = page();
        QCOMPARE(p->wire()->text(), FIRST_LINE);
        p->sweep(QStringLiteral("rpm"))->setChecked(true);
        p->sweep(QStringLiteral("boost"))->setChecked(true);
        sim->clear_received();
        QTest::mouseClick(p->drive_button(), Qt::LeftButton);
        QVERIFY(p->driving());
        QCOMPARE(p->drive_button()->text(), QStringLiteral("Stop"));
        QCOMPARE(p->drive_dot()->kind(), QStringLiteral("good"));
        QCOMPARE(w->message(),
                 QStringLiteral("Driving the board. Your game is being overwritten."));
        // No event has run since the click, so this line was written at once.
        QVERIFY(sim->wait_received([](const QString& l) { return l.startsWith("V1;"); }));

        QTRY_VERIFY_WITH_TIMEOUT(lines().size() >= 200, 30000);
        QTest::mouseClick(p->drive_button(), Qt::LeftButton);
        QVERIFY(!p->driving());
        QCOMPARE(p->drive_state()->text(), QStringLiteral("not driving"));
        QTest::qWait(100);
        const QStringList sent = lines();
        // The phase counts ticks: one step per line sent.
        QCOMPARE(qRound(p->phase() / 0.02), sent.size());
        QCOMPARE(field(sent[0], 5), QStringLiteral("45"));
        QCOMPARE(field(sent[99], 5), QStringLiteral("4500"));
        QCOMPARE(field(sent[199], 5), QStringLiteral("8999"));
        QCOMPARE(field(sent[49], 10), QStringLiteral("-33")); // truncated toward zero
        QCOMPARE(field(sent[199], 4), QStringLiteral("60"));  // fuel is not swept
        QCOMPARE(p->value_label(QStringLiteral("rpm"))->text(), field(sent.last(), 5));
        QCOMPARE(p->wire()->text(), sent.last());
        // Stopping sends nothing further, not even a neutral line.
        QTest::qWait(150);
        QCOMPARE(lines().size(), sent.size());
    }

    // Where the next line goes, in slots of 20 ms from the start of driving.
    void next_send_keeps_to_its_slots_data() {
        QTest::addColumn<qint64>("slot");
        QTest::addColumn<double>("now_ms");
        QTest::addColumn<qint64>("next_slot");
        QTest::addColumn<int>("wait_ms");
        QTest::newRow("early in its slot") << qint64(0) << 3.0 << qint64(1) << 17;
        QTest::newRow("a hair before the next") << qint64(0) << 19.9 << qint64(1) << 1;
        QTest::newRow("exactly on it") << qint64(0) << 20.0 << qint64(1) << 0;
        QTest::newRow("late by part of a slot") << qint64(0) << 25.0 << qint64(1) << 0;
        QTest::newRow("late by several: they are skipped") << qint64(3) << 131.0 << qint64(6) << 0;
        QTest::newRow("after the skip, on time again") << qint64(6) << 132.0 << qint64(7) << 8;
        QTest::newRow("a minute in, no drift") << qint64(2999) << 59990.5 << qint64(3000) << 10;
    }
    void next_send_keeps_to_its_slots() {
        QFETCH(qint64, slot);
        QFETCH(double, now_ms);
        QFETCH(qint64, next_slot);
        QFETCH(int, wait_ms);
        const auto now_ns = qint64(std::llround(now_ms * 1e6));
        QCOMPARE(pages::next_send(slot, now_ns), (pages::NextSend{next_slot, wait_ms}));
    }

    // A board that stops reading for a moment (shorter than the write
    // time-out) slows the beat: when it reads again the lines go on at their
    // pace, not as a burst of everything that would have been sent meanwhile.
    void a_board_pausing_slows_the_beat() {
        open_bench();
        const int fd =
            ::open(QFile::encodeName(sim->device()).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const auto release = qScopeGuard([fd] {
            ::tcflow(fd, TCOON);
            ::close(fd);
        });
        // Shared with the simulator's thread, which may still be in the hook
        // when this test ends.
        struct Arrivals {
            std::mutex m;
            QList<qint64> at;
            QElapsedTimer clock;
        };
        auto seen = std::make_shared<Arrivals>();
        seen->clock.start();
        sim->set_line_hook([seen](const QString& line) {
            if (!line.startsWith(QLatin1String("V1;")))
                return;
            std::lock_guard g(seen->m);
            seen->at.append(seen->clock.elapsed());
        });
        const auto count = [seen] {
            std::lock_guard g(seen->m);
            return seen->at.size();
        };
        page()->toggle();
        QTRY_VERIFY_WITH_TIMEOUT(count() >= 10, 5000);
        QCOMPARE(::tcflow(fd, TCOOFF), 0);
        QTest::qWait(800);
        const auto before = count();
        QCOMPARE(::tcflow(fd, TCOON), 0);
        QTRY_VERIFY_WITH_TIMEOUT(count() >= before + 10, 5000);
        QVERIFY(page()->driving());
        page()->toggle();
        sim->set_line_hook(nullptr);
        std::lock_guard g(seen->m);
        // 40 slots went by while it did not read; within 100 ms of reading
        // again about five lines are due.
        const qint64 first = seen->at.value(before);
        const auto burst = std::count_if(seen->at.begin() + before, seen->at.end(),
                                         [&](qint64 t) { return t < first + 100; });
        QVERIFY2(burst <= 10, qPrintable(QStringLiteral("%1 lines within 100 ms").arg(burst)));
    }

    void edits_reach_the_board() {
        open_bench();
        auto* p = page();
        // A slider's number follows at once; the wire label waits for the next edit.
        p->scale(QStringLiteral("boost"))->setValue(-100);
        QCOMPARE(p->value_label(QStringLiteral("boost"))->text(), QStringLiteral("-100"));
        QCOMPARE(p->wire()->text(), FIRST_LINE);

        p->bit(QStringLiteral("lights"), 0x20)->click();
        p->bit(QStringLiteral("lights"), 0x40)->click();
        QTest::mouseClick(p->all_on(), Qt::LeftButton);
        for (const auto& b : telem::WARNINGS)
            QVERIFY(p->bit(QStringLiteral("status"), b.mask)->isChecked());
        QTest::mouseClick(p->segment(QStringLiteral("ign"))->button(QStringLiteral("O")),
                          Qt::LeftButton);
        QCOMPARE(theme::role_of(p->segment(QStringLiteral("ign"))->button(QStringLiteral("O"))),
                 QStringLiteral("SegOn"));
        QCOMPARE(field(p->wire()->text(), 10), QStringLiteral("-100"));

        p->toggle();
        QVERIFY(sim->wait_received([](const QString& l) { return l.startsWith("V1;"); }));
        p->toggle();
        const QString line = lines().first();
        QCOMPARE(field(line, 1), QStringLiteral("O"));
        QCOMPARE(field(line, 10), QStringLiteral("-100"));
        QCOMPARE(field(line, 14), QStringLiteral("60"));
        QCOMPARE(field(line, 15), QStringLiteral("1FFFF"));
        // The board keeps what it was told, and its `status` reports it.
        sim->with_state([](boardsim::State& st) {
            QCOMPARE(st.telemetry.field(15), QStringLiteral("1FFFF"));
            QCOMPARE(st.ignition.now, QStringLiteral("OFF"));
            QCOMPARE(st.alerts, 17);
        });

        QTest::mouseClick(p->all_off(), Qt::LeftButton);
        QCOMPARE(field(p->wire()->text(), 15), QStringLiteral("0"));
        QVERIFY(!p->bit(QStringLiteral("status"), 0x1)->isChecked());
        QCOMPARE(field(p->wire()->text(), 14), QStringLiteral("60")); // lights untouched
    }

    void cluster_button_is_held_while_down() {
        open_bench();
        auto* p = page();
        QPushButton* menu = p->cluster_button(1);
        QCOMPARE(menu->text(), QStringLiteral("menu / BC"));
        p->toggle();
        QTest::mousePress(menu, Qt::LeftButton);
        QCOMPARE(theme::role_of(menu), QStringLiteral("SegOn"));
        QCOMPARE(theme::role_of(p->cluster_button(7)), QStringLiteral("Seg"));
        const auto held = [this] {
            return lines().filter(QRegularExpression(QStringLiteral("^(?:[^;]*;){16}1;"))).size();
        };
        QTRY_VERIFY_WITH_TIMEOUT(held() >= 5, 5000);
        QTest::mouseRelease(menu, Qt::LeftButton);
        QCOMPARE(theme::role_of(menu), QStringLiteral("Seg"));
        QTRY_VERIFY_WITH_TIMEOUT(field(lines().last(), 16) == QStringLiteral("0"), 5000);
        p->toggle();
        const QStringList sent = lines();
        // Pressed, held, let go: one run of 1s and nothing after the release.
        qsizetype after = 0;
        while (after < sent.size() && field(sent[after], 16) != QStringLiteral("1"))
            ++after;
        QVERIFY(after < sent.size());
        while (after < sent.size() && field(sent[after], 16) == QStringLiteral("1"))
            ++after;
        for (qsizetype i = after; i < sent.size(); ++i)
            QCOMPARE(field(sent[i], 16), QStringLiteral("0"));
        sim->with_state([](boardsim::State& st) { QCOMPARE(st.telemetry.field(16), "0"); });
    }

    void leaving_stops_driving() {
        open_bench();
        auto* p = page();
        p->toggle();
        QTRY_VERIFY_WITH_TIMEOUT(lines().size() >= 3, 5000);
        w->select(QStringLiteral("General"));
        QVERIFY(!p->driving());
        QTest::qWait(100);
        const auto n = lines().size();
        QTest::qWait(100);
        QCOMPARE(lines().size(), n);
        w->select(QStringLiteral("Test bench"));
        QCOMPARE(p->drive_state()->text(), QStringLiteral("not driving"));

        p->toggle();
        QVERIFY(p->driving());
        w->disconnect_board();
        QVERIFY(!p->driving());
        p->toggle();
        QVERIFY(!p->driving());
        QCOMPARE(w->message(), QStringLiteral("Connect to a board first."));
        QCOMPARE(w->message_kind(), QStringLiteral("warn"));
    }

    void lamps_show_the_board_data() {
        QTest::addColumn<quint32>("pad");
        QTest::addColumn<quint64>("aux");
        QTest::addColumn<int>("hat");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QStringList>("lit");
        QTest::addColumn<QString>("status");
        const QString parked = QStringLiteral("hat centre   ·   axes parked at centre");
        QTest::newRow("press") << 1U << quint64(0) << 0 << false << QStringList{"pad0"} << parked;
        QTest::newRow("option, hat E, live") << 8U << quint64(0) << 3 << true << QStringList{"pad3"}
                                             << QStringLiteral("hat E   ·   axes live");
        QTest::newRow("bit 2 has no lamp")
            << 4U << quint64(0) << 0 << false << QStringList{} << parked;
        QTest::newRow("emulated P, not selector P")
            << 0U << quint64(0x40000) << 0 << false << QStringList{"aux18"} << parked;
        QTest::newRow("last wheel lamp")
            << 0U << quint64(0x400000000000) << 0 << false << QStringList{"aux46"} << parked;
        QTest::newRow("hat outside the names")
            << 0U << quint64(0) << 9 << false << QStringList{}
            << QStringLiteral("hat 9   ·   axes parked at centre");
    }
    void lamps_show_the_board() {
        QFETCH(quint32, pad);
        QFETCH(quint64, aux);
        QFETCH(int, hat);
        QFETCH(bool, live);
        QFETCH(QStringList, lit);
        QFETCH(QString, status);
        sim->with_state([&](boardsim::State& st) {
            st.buttons.pad = pad;
            st.buttons.aux = aux;
            st.buttons.hat = hat;
            st.buttons.axes_live = live;
        });
        open_bench();
        QTRY_COMPARE_WITH_TIMEOUT(page()->pad_state()->text(), status, 5000);
        QCOMPARE(this->lit(), lit);
    }

    // Answers the `pad` verb cannot give: a number that does not read, a short row.
    void odd_answers_hold_and_disconnect() {
        // Shared with the simulator's thread, which may answer after this returns.
        struct Script {
            std::mutex m;
            QStringList answer{"1", "0", "3", "1"};
            std::atomic<int> answers{0};
        };
        auto script = std::make_shared<Script>();
        std::atomic<int>& answers = script->answers;
        sim->add_verb(QStringLiteral("pad"), [script](const QStringList&, boardsim::State&) {
            std::lock_guard g(script->m);
            ++script->answers;
            return boardsim::Answer::okay(script->answer);
        });
        const auto say = [script](QStringList fields) {
            std::lock_guard g(script->m);
            script->answer = std::move(fields);
            return script->answers.load();
        };
        open_bench();
        auto* p = page();
        const QString east = QStringLiteral("hat E   ·   axes live");
        QTRY_COMPARE_WITH_TIMEOUT(p->pad_state()->text(), east, 5000);
        QCOMPARE(lit(), QStringList{"pad0"});

        // Dropped whole: the lamp keeps its hold, the label its text.
        int from = say({"zz", "0", "0", "0"});
        QTRY_VERIFY_WITH_TIMEOUT(answers >= from + 8, 5000);
        QCOMPARE(lit(), QStringList{"pad0"});
        QCOMPARE(p->pad_state()->text(), east);
        from = say({"", "0", "0", "0"});
        QTRY_VERIFY_WITH_TIMEOUT(answers >= from + 3, 5000);
        QCOMPARE(p->pad_state()->text(), east);

        // Two fields: hat and axes read as 0. The released "Press" stays lit
        // through four more answers and goes dark at the fifth.
        from = say({"0", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(p->pad_state()->text(),
                                  QStringLiteral("hat centre   ·   axes parked at centre"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!p->lamp(QStringLiteral("pad0"))->lit(), 5000);
        QVERIFY(answers >= from + 5);
        QCOMPARE(lit(), QStringList{"aux0"});

        // A disconnect darkens everything at once, whatever the hold.
        w->disconnect_board();
        QCOMPARE(lit(), QStringList{});
        QCOMPARE(p->pad_state()->text(), QStringLiteral("not connected"));
    }

    void console_stops_the_poll_and_a_show_restarts_it() {
        open_bench();
        auto* p = page();
        QTRY_VERIFY_WITH_TIMEOUT(pad_requests() >= 2, 5000);
        QVERIFY(p->pad_polling());
        w->link().console_open();
        QTRY_VERIFY_WITH_TIMEOUT(!p->pad_polling(), 5000);
        w->link().console_close();
        w->select(QStringLiteral("General"));
        QVERIFY(!p->pad_polling());
        w->select(QStringLiteral("Test bench"));
        QVERIFY(p->pad_polling());
        const int before = pad_requests();
        QTRY_VERIFY_WITH_TIMEOUT(pad_requests() > before, 5000);
    }
};

QTEST_MAIN(TestLive)
#include "test_live.moc"
