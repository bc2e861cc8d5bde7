// The General page against the simulated board: status texts and kinds, the poll's life, live
// readings and blanking.
#include "general_page.h"
#include "state.h"
#include "theme.h"
#include "widgets.h"

#include "../app/sim_window.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMutex>
#include <QTest>

#include <chrono>
#include <thread>

using pages::GeneralPage;

namespace {

// "a;b|c" -> rows {a, b} and {c}; an empty text gives no rows.
QList<QStringList> rows_of(const QString& text) {
    // Splitting an empty QString still yields one empty piece, so without the early return an
    // empty text would become one row holding one empty field.
    QList<QStringList> rows;
    if (text.isEmpty())
        return rows;
    // Empty pieces are kept: "bogus;1|;x|alerts;1" gives three rows, and the middle one has an
    // empty key followed by "x".
    for (const QString& r : text.split(QLatin1Char('|')))
        rows.append(r.split(QLatin1Char(';')));
    return rows;
}

// A metric has no dot to ask for its kind, so the kind is read back from the theme role on its
// value label. A role other than the three named here comes out as "muted".
QString kind_of_metric(const widgets::Metric* m) {
    const QString role = theme::role_of(m->value());
    if (role == QLatin1String("BigGood"))
        return QStringLiteral("good");
    if (role == QLatin1String("BigWarn"))
        return QStringLiteral("warn");
    if (role == QLatin1String("BigBad"))
        return QStringLiteral("bad");
    return QStringLiteral("muted");
}

} // namespace

// Tests prepare the simulated board through sim first, then call open() and connect_ok(), and read
// the page through the static helpers below. What is set on sim before open() is what the first
// answers carry; changes made later show up with a later poll, which is why those checks retry
// with a timeout.
class TestGeneral : public QObject, SimWindow {
    Q_OBJECT

    // Every request verb that reached the board, with when it came (ms since the test began).
    QMutex requests_lock;
    // Filled by the line hook set in init() and read by status_stamps() while the board is still
    // running, so both sides hold requests_lock.
    QList<QPair<QString, qint64>> requests;
    QElapsedTimer clock;

    // When each of this page's `status` requests reached the board. At connect, My setup loads
    // (its load asks `status` too) before Settings asks `cfg.list`, and the front page is shown
    // only after every page's connect hook: the page's requests are those after `cfg.list`.
    QList<qint64> status_stamps() {
        QMutexLocker g(&requests_lock);
        QList<qint64> out;
        // A latch that stays set once `cfg.list` has been seen. The sequence status, cfg.list,
        // status, status gives two stamps, since the first status came before the latch.
        bool listed = false;
        for (const auto& [verb, at] : requests) {
            listed = listed || verb == QLatin1String("cfg.list");
            if (listed && verb == QLatin1String("status"))
                out.append(at);
        }
        return out;
    }

    // Called after open(), with or without a board connected: one_poll_after_show_and_connect
    // takes the page before it connects.
    static GeneralPage* general(app::App& w) {
        return qobject_cast<GeneralPage*>(w.page(QStringLiteral("General")));
    }

    // Every status answer shows the self-test, so its text says an answer was applied.
    static bool answered(GeneralPage* p) {
        // The dash is the blank text. It also comes back on a disconnect, so this tells whether an
        // answer is on show now, not whether one was ever received.
        return p->running()->value("selftest")->text() != QStringLiteral("—");
    }

    // What an entry's pointer shows: the metric's, or the readout value's, tooltip.
    static QString tip(GeneralPage* p, const QString& where) {
        // The text before the first colon picks the card and the rest is the key: "supply:v12"
        // gives "supply" and "v12". An area that is none of the three compared names falls through
        // to inputs.
        const auto [area, key] = std::pair{where.section(':', 0, 0), where.section(':', 1)};
        if (area == QLatin1String("running") || area == QLatin1String("buses"))
            return (area == QLatin1String("running") ? p->running() : p->buses())
                ->value(key)
                ->toolTip();
        return (area == QLatin1String("supply") ? p->supply() : p->inputs())
            ->metric(key)
            ->toolTip();
    }
    // The colour a value is drawn in.
    static QColor ink(GeneralPage* p, const QString& where) {
        const auto [area, key] = std::pair{where.section(':', 0, 0), where.section(':', 1)};
        QLabel* l = area == QLatin1String("running")  ? p->running()->value(key)
                    : area == QLatin1String("buses")  ? p->buses()->value(key)
                    : area == QLatin1String("supply") ? p->supply()->metric(key)->value()
                                                      : p->inputs()->metric(key)->value();
        // Style colours reach a widget when it is polished, which Qt may put off until it is first
        // shown. Without this the palette could still hold the default colour.
        l->ensurePolished();
        return l->palette().color(QPalette::WindowText);
    }

    // Text and kind of an entry: "running:key", "buses:key", "supply:key" or "inputs:key".
    static QPair<QString, QString> entry(GeneralPage* p, const QString& where) {
        const auto [area, key] = std::pair{where.section(':', 0, 0), where.section(':', 1)};
        // Running and buses are readouts, where a dot beside the value carries the kind. Supply
        // and inputs are metric grids, where the kind has to come from the value's own role.
        if (area == QLatin1String("running") || area == QLatin1String("buses")) {
            widgets::Readout* r = area == QLatin1String("running") ? p->running() : p->buses();
            return {r->value(key)->text(), r->dot(key)->kind()};
        }
        widgets::MetricGrid* g = area == QLatin1String("supply") ? p->supply() : p->inputs();
        return {g->metric(key)->value()->text(), kind_of_metric(g->metric(key))};
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again for each data row, so no row sees the
    // requests or the board state of the one before it.
    void init() {
        {
            // The inner block gives the lock back before the board starts, because the board's
            // line hook takes the same lock.
            QMutexLocker g(&requests_lock);
            requests.clear();
        }
        // Started before the hook is installed, so no request can be stamped from a timer that is
        // not yet running.
        clock.start();
        start_board([this](boardsim::Sim& board) {
            board.set_line_hook([this](const QString& line) {
                // Lines with another prefix are not logged. The verb is the third field, so a line
                // of the form "VL;x;status" is stored as "status".
                if (!line.startsWith(QLatin1String("VL;")))
                    return;
                QMutexLocker g(&requests_lock);
                requests.append({line.section(';', 2, 2), clock.elapsed()});
            });
        });
    }
    void cleanup() { stop(); }

    // Each row holds a canned answer in the notation of rows_of, the entry to look at, its
    // expected text and kind, and the full text expected in the rail note. An empty note means
    // that no condition may have added a sentence.
    void status_answer_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("note");

        const QString can1_dead = "CAN1 is dead on this unit: nSWBOOT0 was never cleared, so the "
                                  "receive pin is still the boot pin. Anything placed on that pair "
                                  "is silent.";
        QTest::newRow("telemetry live") << "link;live"
                                        << "running:link"
                                        << "live"
                                        << "good"
                                        << "";
        QTest::newRow("telemetry stale") << "link;stale"
                                         << "running:link"
                                         << "stale"
                                         << "warn"
                                         << "";
        // A word the page does not know is shown as it came and given no judgement, hence muted
        // and not warn.
        QTest::newRow("telemetry word unknown") << "link;odd"
                                                << "running:link"
                                                << "odd"
                                                << "muted"
                                                << "";
        QTest::newRow("power dark") << "power;DARK"
                                    << "running:power"
                                    << "DARK"
                                    << "warn"
                                    << "";
        QTest::newRow("power without field") << "power"
                                             << "running:power"
                                             << "—"
                                             << "muted"
                                             << "";
        QTest::newRow("pump running") << "pump;running"
                                      << "running:pump"
                                      << "running"
                                      << "good"
                                      << "";
        QTest::newRow("ignition moving") << "ign;ACC;ON"
                                         << "running:ign"
                                         << "ACC → ON"
                                         << "good"
                                         << "";
        // Two different words are joined by an arrow, as in the row above; two equal ones collapse
        // into a single word.
        QTest::newRow("ignition same word twice") << "ign;ON;ON"
                                                  << "running:ign"
                                                  << "ON"
                                                  << "good"
                                                  << "";
        QTest::newRow("ignition off") << "ign;OFF"
                                      << "running:ign"
                                      << "OFF"
                                      << "muted"
                                      << "";
        QTest::newRow("ignition without fields") << "ign"
                                                 << "running:ign"
                                                 << "—"
                                                 << "muted"
                                                 << "";
        QTest::newRow("self-test running") << "selftest;1"
                                           << "running:selftest"
                                           << "running"
                                           << "warn"
                                           << "";
        QTest::newRow("alerts") << "alerts;3"
                                << "running:alerts"
                                << "3"
                                << "warn"
                                << "";
        // The answer has no alerts row at all, yet the page shows 0 and not the dash, because an
        // answer did arrive. LIN behaves alike further down: without its row it reads "off".
        QTest::newRow("alerts missing") << "link;live"
                                        << "running:alerts"
                                        << "0"
                                        << "muted"
                                        << "";
        // Rows are applied in order and a repeated key overwrites: 2 would be warn, but the 0
        // after it leaves the entry muted.
        QTest::newRow("later row wins") << "alerts;2|alerts;0"
                                        << "running:alerts"
                                        << "0"
                                        << "muted"
                                        << "";
        QTest::newRow("unknown keys ignored") << "bogus;1|;x|alerts;1"
                                              << "running:alerts"
                                              << "1"
                                              << "warn"
                                              << "";
        // The state word alone would be good. `can1.ready` at 0 overrides that: it adds the remark
        // to the text, turns the kind bad and puts the explanation in the note. When the key is
        // absent, as in the next row, the pin counts as ready.
        QTest::newRow("CAN1 pin not freed") << "can1;normal|can1.ready;0"
                                            << "buses:can1"
                                            << "normal  (pin not freed)"
                                            << "bad" << can1_dead;
        QTest::newRow("CAN1 ready by default") << "can1;normal"
                                               << "buses:can1"
                                               << "normal"
                                               << "good"
                                               << "";
        QTest::newRow("CAN2 bus-off") << "can2;bus-off"
                                      << "buses:can2"
                                      << "bus-off"
                                      << "muted"
                                      << "";
        QTest::newRow("LIN up") << "lin;1"
                                << "buses:lin"
                                << "normal"
                                << "good"
                                << "";
        QTest::newRow("LIN missing") << "link;live"
                                     << "buses:lin"
                                     << "off"
                                     << "muted"
                                     << "";
        QTest::newRow("12 V on") << "rail.12v;1|rail.12v.fault;0"
                                 << "supply:v12"
                                 << "ON"
                                 << "good"
                                 << "";
        // Text and kind come from different keys. The rail key still says 1, so the text stays ON,
        // while the non-zero fault makes the kind bad.
        QTest::newRow("12 V latched off") << "rail.12v;1|rail.12v.fault;2"
                                          << "supply:v12"
                                          << "ON"
                                          << "bad"
                                          << "The 12 V rail faulted and is latched off.";
        QTest::newRow("12 V cooling down") << "rail.12v;0|rail.12v.fault;1"
                                           << "supply:v12"
                                           << "OFF"
                                           << "bad"
                                           << "The 12 V rail is in a fault and cooling down.";
        // Faults 1 and 2 each have a sentence of their own. Another non-zero number, here 7, still
        // turns the entry bad but adds nothing to the note.
        QTest::newRow("12 V odd fault, no note") << "rail.12v;1|rail.12v.fault;7"
                                                 << "supply:v12"
                                                 << "ON"
                                                 << "bad"
                                                 << "";
        // The second field of `rail.5v` is the eFuse trip, so this rail carries its fault in its
        // own row and not under a separate key as the 12 V rail does.
        QTest::newRow("5 V eFuse tripped")
            << "rail.5v;1;1"
            << "supply:v5"
            << "ON"
            << "bad"
            << "The 5 V eFuse has tripped — check what is on pin 13.";
        QTest::newRow("5 V on") << "rail.5v;1"
                                << "supply:v5"
                                << "ON"
                                << "good"
                                << "";
        // Back-feeding goes to the note alone: the entry keeps the plain OFF and muted of a rail
        // that is switched off.
        QTest::newRow("12 V switch back-fed")
            << "rail.12v;0|rail.12v.switch;4120"
            << "supply:v12"
            << "OFF"
            << "muted"
            << "The 12 V switch reads 4120 mV with the rail off, which means something is "
               "back-feeding it.";
        // The presence of the key is enough to raise the note. With no field the number is empty,
        // which leaves the two spaces after "reads".
        QTest::newRow("12 V switch key alone")
            << "rail.12v.switch"
            << "supply:v12"
            << "OFF"
            << "muted"
            << "The 12 V switch reads  mV with the rail off, which means something is "
               "back-feeding it.";
        QTest::newRow("board supply") << "vdda;3297"
                                      << "supply:vdda"
                                      << "3297"
                                      << "muted"
                                      << "";
        // Four conditions at once, their sentences joined by two spaces. There is no `rail.12v`
        // row, so that rail counts as off, and this is what lets the 900 mV on the switch count as
        // back-feed.
        QTest::newRow("every note, in order")
            << "rail.12v.fault;1|rail.5v;0;1|rail.12v.switch;900|can1;normal|can1.ready;0"
            << "buses:can1"
            << "normal  (pin not freed)"
            << "bad"
            << "The 12 V rail is in a fault and cooling down.  The 5 V eFuse has tripped — check "
               "what is on pin 13.  The 12 V switch reads 900 mV with the rail off, which means "
               "something is back-feeding it.  " +
                   can1_dead;
    }

    void status_answer() {
        QFETCH(QString, rows);
        QFETCH(QString, where);
        QFETCH(QString, text);
        QFETCH(QString, kind);
        QFETCH(QString, note);
        const QList<QStringList> answer = rows_of(rows);
        // Replaces the simulator's own `status` before the window opens, so the first answer is
        // already the canned one. The rows are captured by value because the handler is kept by
        // the simulator and called later.
        sim->add_verb("status", [answer](const QStringList&, boardsim::State&) {
            boardsim::Answer a;
            a.rows = answer;
            return a;
        });
        open();
        connect_ok(*w);
        GeneralPage* p = general(*w);
        // Comparing earlier would look at the blank page. This also works for answers without a
        // selftest row, since applying an answer replaces the dash in any case.
        QTRY_VERIFY_WITH_TIMEOUT(answered(p), 5000);
        // The extra parentheses are needed because QCOMPARE is a macro and would otherwise split
        // its arguments at the commas inside QPair and the braces.
        QCOMPARE(entry(p, where), (QPair<QString, QString>{text, kind}));
        QCOMPARE(p->rail_note()->text(), note);
    }

    void status_follows_the_board() {
        // The simulated board's own state model, not a canned answer.
        sim->with_state([](boardsim::State& s) {
            s.buses.can1_ready = false;
            s.ignition = {"ACC", "RUN"};
            s.alerts = 2;
            s.rails.v12_switch_mv = 3300;
        });
        open();
        connect_ok(*w);
        GeneralPage* p = general(*w);
        QTRY_VERIFY_WITH_TIMEOUT(answered(p), 5000);
        QCOMPARE(entry(p, "running:ign"), (QPair<QString, QString>{"ACC → RUN", "good"}));
        QCOMPARE(entry(p, "running:alerts"), (QPair<QString, QString>{"2", "warn"}));
        QCOMPARE(entry(p, "buses:can1"),
                 (QPair<QString, QString>{"normal  (pin not freed)", "bad"}));
        // The window asked the board to hold the rails, so they are up: no back-feed to report.
        QCOMPARE(entry(p, "supply:v12"), (QPair<QString, QString>{"ON", "good"}));
        // The note begins with the CAN1 sentence, so no rail sentence stands before it, although
        // the switch was set to 3300 mV: with the rail on, that voltage is expected.
        QVERIFY(p->rail_note()->text().startsWith("CAN1 is dead on this unit"));

        // A latched fault takes the rail down; the next answer says so.
        sim->with_state([](boardsim::State& s) {
            s.rails.v12_fault = 2;
            s.set_hold(true);
            // Freeing the pin in the same step removes the CAN1 sentence, so the note compared
            // below consists of the two 12 V sentences and nothing else.
            s.buses.can1_ready = true;
        });
        QTRY_COMPARE_WITH_TIMEOUT(entry(p, "supply:v12"), (QPair<QString, QString>{"OFF", "bad"}),
                                  5000);
        QCOMPARE(p->rail_note()->text(),
                 QStringLiteral("The 12 V rail faulted and is latched off.  The 12 V switch reads "
                                "3300 mV with the rail off, which means something is back-feeding "
                                "it."));
    }

    void one_poll_after_show_and_connect() {
        open();
        GeneralPage* p = general(*w);
        // Shown while no board is there: the poll only re-arms.
        w->select("Settings");
        w->select("General");
        QCOMPARE(p->poll(), GeneralPage::Poll::waiting);
        // The connect shows the front page again, and a second show changes nothing either.
        connect_ok(*w);
        // Calls the hook directly, as a repeated show would. If that started a second poll beside
        // the first, the stamps below would fall closer together.
        p->on_shown();
        QTRY_VERIFY_WITH_TIMEOUT(status_stamps().size() >= 4, 10000);
        // One poll waits a full period between an answer and its next request; two would not.
        const auto t = status_stamps();
        // Four stamps give three gaps. The period is a second; the limit of 900 ms leaves 100 ms
        // for timer slack and for delays before the board logs a request.
        for (int i = 1; i < t.size(); ++i)
            QVERIFY2(t[i] - t[i - 1] >= 900, qPrintable(QString::number(t[i] - t[i - 1])));
        // The poll may be asking or waiting at this moment, depending on where in its period the
        // loop ended, so the check rules out nothing but stopped.
        QVERIFY(p->poll() != GeneralPage::Poll::stopped);
    }

    void hiding_stops_the_poll_and_a_late_answer_changes_nothing() {
        // The delay keeps a request in flight long enough for the page to be hidden between the
        // question and its answer.
        sim->set_verb_delay_ms("status", 600);
        open();
        connect_ok(*w);
        GeneralPage* p = general(*w);
        QTRY_VERIFY_WITH_TIMEOUT(!status_stamps().isEmpty(), 5000);
        QCOMPARE(p->poll(), GeneralPage::Poll::asking);
        w->select("Settings");
        QCOMPARE(p->poll(), GeneralPage::Poll::stopped);
        // The answer comes back after 0.6 s; a poll would ask again a second after it.
        QTest::qWait(2000);
        // An ongoing poll would have asked again after about 600 + 1000 = 1600 ms, which lies
        // inside the 2000 ms waited. A count of 1 therefore shows that the late answer did not
        // restart it.
        QCOMPARE(status_stamps().size(), 1);
        QCOMPARE(p->running()->value("selftest")->text(), QStringLiteral("—"));

        // Shown again, it asks at once.
        w->select("General");
        QCOMPARE(p->poll(), GeneralPage::Poll::asking);
        QTRY_VERIFY_WITH_TIMEOUT(answered(p), 5000);

        // Hidden while waiting on its timer: nothing more is asked.
        QTRY_COMPARE_WITH_TIMEOUT(p->poll(), GeneralPage::Poll::waiting, 5000);
        // Counted while the poll waits on its timer, so no request is under way that could raise
        // the number later. The 1500 ms below is longer than one period.
        const auto asked = status_stamps().size();
        w->select("Settings");
        QCOMPARE(p->poll(), GeneralPage::Poll::stopped);
        QTest::qWait(1500);
        QCOMPARE(status_stamps().size(), asked);
    }

    void live_readings_and_blanking() {
        sim->with_state([](boardsim::State& s) {
            s.rails.curmon = true;
            // Holding the input still makes the reading exact, so it can be compared as text.
            s.analog[0].moving = false;
            s.analog[0].fixed_mv = 1234;
            s.analog[1].moving = false;
            s.analog[1].fixed_mv = 2345;
            s.pwm_us = {1100, 1900};
            // A pedal on the first pin, its ends taken at 1000 and 3000 mV.
            s.working.axes[0].shape = QStringLiteral("pedal");
            // These ends give the percentage checked below: (1234 - 1000) / (3000 - 1000) = 0.117,
            // shown as 12 %.
            s.working.axes[0].min_mv = 1000;
            s.working.axes[0].max_mv = 3000;
        });
        open();
        connect_ok(*w);
        GeneralPage* p = general(*w);
        QTRY_COMPARE_WITH_TIMEOUT(entry(p, "inputs:adc1"),
                                  (QPair<QString, QString>{"1234", "muted"}), 5000);
        QCOMPARE(entry(p, "inputs:adc2"), (QPair<QString, QString>{"2345", "muted"}));
        // The fitted pedal also reads as travel between its ends; the bare pin does not.
        QTRY_COMPARE_WITH_TIMEOUT(p->inputs()->metric("adc1")->unit()->text(),
                                  QStringLiteral("mV  ·  12 %"), 5000);
        QCOMPARE(p->inputs()->metric("adc2")->unit()->text(), QStringLiteral("mV"));
        QCOMPARE(entry(p, "inputs:pwm1"), (QPair<QString, QString>{"1100", "muted"}));
        QCOMPARE(entry(p, "inputs:pwm2"), (QPair<QString, QString>{"1900", "muted"}));
        QTRY_COMPARE_WITH_TIMEOUT(entry(p, "supply:ma").second, QStringLiteral("good"), 5000);
        // The simulated current is not fixed by this test, so it is enough that a positive number
        // is shown.
        QVERIFY(entry(p, "supply:ma").first.toInt() > 0);

        // The sense amplifier off: no current, even with the 12 V rail on.
        sim->with_state([](boardsim::State& s) { s.rails.curmon = false; });
        QTRY_COMPARE_WITH_TIMEOUT(entry(p, "supply:ma"), (QPair<QString, QString>{"—", "muted"}),
                                  5000);

        // An unasked status line is a reading too; with the poll refused it is the only one.
        sim->set_refuse("io");
        QTest::qWait(300); // let a reading already on its way arrive first
        // Of this line's fields, 4321 lands on adc1 and 77 on the current. The current was blank
        // just before, so its return can only come from this line.
        sim->send_raw("V2;1;1;4321;2222;77;1500;1600;0\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(entry(p, "inputs:adc1").first, QStringLiteral("4321"), 5000);
        QCOMPARE(entry(p, "supply:ma"), (QPair<QString, QString>{"77", "good"}));

        // The status entries must hold values before the disconnect, or the blanking checks below
        // would pass on entries that were never filled.
        QTRY_VERIFY_WITH_TIMEOUT(answered(p), 5000);
        w->disconnect_board();
        QCOMPARE(p->poll(), GeneralPage::Poll::stopped);
        for (const char* where :
             {"supply:v12", "supply:ma", "supply:v5", "supply:vdda", "inputs:adc1", "inputs:pwm2",
              "running:link", "running:alerts", "running:selftest", "buses:can1", "buses:lin"})
            QCOMPARE(entry(p, where), (QPair<QString, QString>{"—", "muted"}));
        // Units are put back as well as values: adc1 carried the travel percentage after "mV" and
        // must lose it along with the reading.
        QCOMPARE(p->supply()->metric("ma")->unit()->text(), QStringLiteral("mA"));
        QCOMPARE(p->inputs()->metric("pwm1")->unit()->text(), QStringLiteral("µs"));
        QCOMPARE(p->inputs()->metric("adc1")->unit()->text(), QStringLiteral("mV"));
        QCOMPARE(p->rail_note()->text(), QString());
    }

    void readings_not_refreshed_go_muted() {
        QCOMPARE(pages::IO_STALE_MS, pages::STALE_PERIODS * app::IO_PERIOD_MS);
        sim->with_state([](boardsim::State& s) { s.rails.curmon = true; });
        open();
        GeneralPage* p = general(*w);
        qint64 now = 100'000;
        // The page now takes the time from this variable, so ages grow when the test adds to it
        // and not while it waits. It is set before connecting so that the first readings are
        // stamped by the same clock they are later compared with.
        p->set_clock([&now] { return now; });
        connect_ok(*w);
        QTRY_VERIFY_WITH_TIMEOUT(answered(p), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(entry(p, "supply:ma").second, QStringLiteral("good"), 5000);
        // An input's kind is muted even when its reading is fresh, so the kind cannot show
        // staleness here. The drawn colour can, and it is kept for comparison after the recovery.
        const QColor live = ink(p, "inputs:adc1");
        const QStringList io{"supply:ma", "inputs:adc1", "inputs:pwm2"};
        const QStringList status{"supply:v12", "supply:vdda", "running:power", "running:link",
                                 "buses:can1"};
        QHash<QString, QString> text;
        // The texts are remembered because a stale entry keeps its last value; what changes is the
        // colour, the kind and the tooltip.
        for (const QString& where : io + status) {
            QCOMPARE(tip(p, where), QString());
            text[where] = entry(p, where).first;
        }
        QCOMPARE(entry(p, "supply:v12").second, QStringLiteral("good"));
        QCOMPARE(entry(p, "buses:can1").second, QStringLiteral("good"));

        // The board stops answering; the link stays open.
        sim->set_drop_replies(true);
        QTest::qWait(300); // answers already on their way arrive
        const QColor muted = QColor(theme::DARK["muted"]);

        // Readings so far are stamped 100000, so their age is now one millisecond short of the
        // limit. One more reaches it exactly, and that already counts as stale.
        now += pages::IO_STALE_MS - 1;
        p->check_fresh();
        QVERIFY(!p->io_stale());
        now += 1; // three io periods without a reading
        p->check_fresh();
        QVERIFY(p->io_stale());
        QVERIFY(!p->status_stale());
        now += 2000;
        p->check_fresh();
        for (const QString& where : io) {
            QCOMPARE(entry(p, where), (QPair<QString, QString>{text[where], "muted"}));
            QCOMPARE(ink(p, where), muted);
            QCOMPARE(tip(p, where), QStringLiteral("Last read 2 s ago."));
        }
        // The supply card mixes two sources: its current comes with the io readings, its rails
        // with `status`. The two age separately, so v12 stays live beside a muted current.
        QCOMPARE(entry(p, "supply:v12").second, QStringLiteral("good"));
        QCOMPARE(tip(p, "supply:v12"), QString());

        // The clock has already moved by IO_STALE_MS + 2000, so this step brings the total age to
        // exactly STATUS_STALE_MS.
        now += pages::STATUS_STALE_MS - pages::IO_STALE_MS - 2000; // three status periods
        p->check_fresh();
        QVERIFY(p->status_stale());
        // Three periods of one second plus 7400 ms make 10400 ms, which the tooltip gives as 10 s.
        now += 7400;
        p->check_fresh();
        for (const QString& where : status) {
            QCOMPARE(entry(p, where), (QPair<QString, QString>{text[where], "muted"}));
            QCOMPARE(ink(p, where), muted);
            QCOMPARE(tip(p, where), QStringLiteral("Last read 10 s ago."));
        }

        // Answers again: live at once, tooltips gone.
        sim->set_drop_replies(false);
        QTRY_VERIFY_WITH_TIMEOUT(!p->io_stale() && !p->status_stale(), 10000);
        QCOMPARE(entry(p, "supply:ma").second, QStringLiteral("good"));
        QCOMPARE(entry(p, "supply:v12").second, QStringLiteral("good"));
        QCOMPARE(entry(p, "buses:can1").second, QStringLiteral("good"));
        for (const QString& where : io + status)
            QCOMPARE(tip(p, where), QString());
        QCOMPARE(ink(p, "inputs:adc1"), live);
        QVERIFY(ink(p, "running:power") != muted);

        // Nothing is asked while the page is hidden: back in front, readings get their
        // periods before they count as stale.
        w->select("Settings");
        // A minute is far beyond both limits, so the checks below hold only if showing the page
        // starts the ages afresh.
        now += 60'000;
        w->select("General");
        p->check_fresh();
        QVERIFY(!p->io_stale());
        QVERIFY(!p->status_stale());
    }

    void the_page_notices_by_itself() {
        open();
        connect_ok(*w);
        GeneralPage* p = general(*w);
        // Both kinds of reading must have arrived before replies are dropped, because a blank
        // entry has no age and would not go stale.
        QTRY_VERIFY_WITH_TIMEOUT(entry(p, "inputs:adc1").first != QStringLiteral("—"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(answered(p), 5000);
        sim->set_drop_replies(true);
        // Nobody calls check_fresh: the page's own timer does, on the real clock.
        QTRY_VERIFY_WITH_TIMEOUT(p->io_stale(), 3000);
        // The seconds depend on real time here, so only the fixed beginning of the tooltip is
        // compared.
        QVERIFY(tip(p, "inputs:adc1").startsWith(QLatin1String("Last read ")));
        QTRY_VERIFY_WITH_TIMEOUT(p->status_stale(), 6000);
        sim->set_drop_replies(false);
        QTRY_VERIFY_WITH_TIMEOUT(!p->io_stale() && !p->status_stale(), 10000);

        // A disconnect takes the old readings, and their age, with it.
        sim->set_drop_replies(true);
        QTRY_VERIFY_WITH_TIMEOUT(p->io_stale(), 3000);
        w->disconnect_board();
        QVERIFY(!p->io_stale());
        QCOMPARE(tip(p, "inputs:adc1"), QString());
        QCOMPARE(entry(p, "inputs:adc1"), (QPair<QString, QString>{"—", "muted"}));
    }

    void status_line_read_before_a_disconnect_is_not_shown_after_it() {
        open();
        connect_ok(*w);
        GeneralPage* p = general(*w);
        // With the poll refused, the raw line below is the one source of new readings, so a value
        // that shows up after the disconnect must have come from it.
        sim->set_refuse("io");
        QTest::qWait(300); // let a reading already on its way arrive first
        sim->send_raw("V2;1;1;4321;2222;77;1500;1600;0\r\n");
        // The reader takes the line and hands it over before the window hears of it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The sleep above blocks this thread without running its event loop, which qWait would
        // have run. The line handed over meanwhile is therefore still undelivered when the
        // disconnect happens.
        w->disconnect_board();
        // Runs the event loop, so whatever was queued before the disconnect gets its chance to
        // reach the page.
        QTest::qWait(300);
        for (const char* where :
             {"supply:ma", "inputs:adc1", "inputs:adc2", "inputs:pwm1", "inputs:pwm2"})
            QCOMPARE(entry(p, where), (QPair<QString, QString>{"—", "muted"}));
    }
};

// The class uses Q_OBJECT inside a .cpp, so the moc file has to be included here, after the class
// is defined.
QTEST_MAIN(TestGeneral)
#include "test_general.moc"
