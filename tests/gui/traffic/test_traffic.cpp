// The Traffic page against the simulated board: failures marked, the
// filters, Pause, and what Save as text and the support report write.
#include "../app/sim_window.h"
#include "bracketing.h"
#include "theme.h"
#include "traffic_model.h"
#include "traffic_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <nlohmann/json.hpp>

#include <future>

using pages::TrafficModel;

// Drives the Traffic page of a whole window against a simulated board and checks the table, the
// health strip, the saved text and the support report. Qt Test calls init before each test
// function and cleanup after it, so no test sees another's traffic. Most tests open with
// show_traffic, which has to come before any use of page() or model(), and some then call
// make_failures for one refusal and one time-out. Rows reach the table some time after the
// exchange itself, so the tests poll for them with the QTRY macros and look them up by what they
// show.
class TestTrafficPage : public QObject, SimWindow {
    Q_OBJECT

    pages::TrafficPage* page() const {
        // The cast is unchecked: it holds only while the page kept under this name is a
        // TrafficPage.
        return static_cast<pages::TrafficPage*>(w->page(QStringLiteral("Traffic")));
    }
    TrafficModel* model() const { return page()->model(); }

    // The window connected, the Traffic page in front through its shortcut.
    void show_traffic() {
        // A QVERIFY that fails in here returns from this helper only; the calling test is marked
        // failed but runs on to its next line.
        open();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        connect_ok();
        QTest::keyClick(w.get(), Qt::Key_6, Qt::ControlModifier);
        QVERIFY(page()->isVisible());
        QVERIFY(page()->reading());
    }

    // A refused request and one that times out, asked from a thread of
    // their own as any page's job would.
    void make_failures() {
        sim->set_refuse(QStringLiteral("knob.get"), QStringLiteral("nope"));
        // The delay has to stay longer than the 0.3 s the request below allows, so that the
        // request gives up first. The answer then turns up about 1.2 s after the time-out, as a
        // row of its own.
        sim->set_verb_delay_ms(QStringLiteral("led.get"), 1500);
        auto job = std::async(std::launch::async, [this] {
            w->link().request(QStringLiteral("knob.get"), {0});
            try {
                w->link().request(QStringLiteral("led.get"), {}, 0.3);
            } catch (const std::exception&) {
            }
        });
        // qWait keeps this thread's event loop turning while the job blocks in its requests.
        // Waiting on the future alone would freeze the window until both were over.
        while (job.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            QTest::qWait(10);
    }

    // Gives the first match from the top, or -1 for none. A row number is good only for the table
    // as it stands: switching a filter or clearing can move or remove the row.
    int find_row(const std::function<bool(int)>& pred) const {
        for (int row = 0; row < model()->rowCount(); ++row)
            if (pred(row))
                return row;
        return -1;
    }
    // Reads the display text, which is what the user sees and so follows the window's language;
    // comparisons with English kinds need a window without a translation.
    QString cell(int row, int column) const {
        return model()->index(row, column).data().toString();
    }
    int count_polls() const {
        int n = 0;
        // Goes through the rows the model shows now, so polls held back by a filter are not
        // counted.
        for (int row = 0; row < model()->rowCount(); ++row)
            n += TrafficModel::is_poll(model()->record(row));
        return n;
    }

private Q_SLOTS:
    void init() { start_board(); }

    // Times since connect read as a clock, not as a count of milliseconds.
    void times_read_as_minutes_seconds_and_milliseconds_data() {
        // Qt Test checks each value against its column's type, so the numbers below are made
        // qint64 explicitly; a plain 0 would be an int.
        QTest::addColumn<qint64>("us");
        QTest::addColumn<QString>("shown");
        QTest::newRow("at connect") << qint64(0) << "0:00.000";
        QTest::newRow("under a millisecond") << qint64(999) << "0:00.000";
        // 114,380,900 µs is 114 s, 380 ms and 900 µs: 1 minute 54 seconds, with the last 900 µs
        // cut off rather than rounded up to .381.
        QTest::newRow("a minute and more") << qint64(114'380'900) << "1:54.380";
        // Minutes are not carried into hours: 3,600 s reads as 60 minutes.
        QTest::newRow("an hour") << qint64(3'600'000'000) << "60:00.000";
    }
    void times_read_as_minutes_seconds_and_milliseconds() {
        QFETCH(qint64, us);
        QFETCH(QString, shown);
        QCOMPARE(pages::since_connect(us), shown);
    }
    void cleanup() { stop(); }

    void failures_show_marked_and_the_health_strip_counts_them() {
        show_traffic();
        make_failures();
        // Both are set inside the condition below, which is evaluated again on each try. The
        // time-out is looked for only once the refusal is found, so when the wait ends both
        // numbers come from the same pass.
        int refused = -1, timeout = -1;
        QTRY_VERIFY_WITH_TIMEOUT(
            (refused = find_row([&](int r) {
                 return cell(r, TrafficModel::KIND) == QStringLiteral("refused");
             })) >= 0 &&
                (timeout = find_row([&](int r) {
                     return cell(r, TrafficModel::KIND) == QStringLiteral("time-out");
                 })) >= 0,
            3000);
        QCOMPARE(cell(refused, TrafficModel::VERB), QStringLiteral("knob.get"));
        // A refusal is still an answer from the board, so its row has a reply and a round-trip
        // time.
        QCOMPARE(cell(refused, TrafficModel::REPLY), QStringLiteral("err"));
        QVERIFY(!cell(refused, TrafficModel::RTT).isEmpty());
        QCOMPARE(cell(timeout, TrafficModel::VERB), QStringLiteral("led.get"));
        // Taken from the theme for this page rather than written as a fixed colour, so the check
        // follows a change of palette.
        const QColor bad = theme::colour_of(page(), theme::BAD);
        for (int row : {refused, timeout})
            QCOMPARE(
                model()->index(row, TrafficModel::KIND).data(Qt::ForegroundRole).value<QColor>(),
                bad);
        // Requests show their sequence number and arguments.
        const int asked = find_row([&](int r) {
            return cell(r, TrafficModel::KIND) == QStringLiteral("request") &&
                   cell(r, TrafficModel::SEQ) == cell(refused, TrafficModel::SEQ);
        });
        QVERIFY(asked >= 0 && asked < refused);
        QCOMPARE(cell(asked, TrafficModel::VERB), QStringLiteral("knob.get"));
        QCOMPARE(cell(asked, TrafficModel::TEXT), QStringLiteral("0"));

        const QString health = page()->health_label()->text();
        QVERIFY2(health.contains(QStringLiteral("Time-outs 1")), qPrintable(health));
        QVERIFY2(health.contains(QStringLiteral("Refusals 1")), qPrintable(health));
        QVERIFY2(health.contains(QStringLiteral("median")), qPrintable(health));

        // Only failures: exactly those two rows (and the late answer, dropped).
        page()->failures_box()->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(model()->rowCount() >= 3, 3000); // the late led.get answer
        for (int row = 0; row < model()->rowCount(); ++row)
            QVERIFY(TrafficModel::is_failure(model()->record(row)));
    }

    void hiding_polls_and_pausing() {
        show_traffic();
        // The Test bench's pad poll runs from connect on.
        QTRY_VERIFY_WITH_TIMEOUT(count_polls() > 2, 3000);
        page()->hide_polls_box()->setChecked(true);
        QCOMPARE(count_polls(), 0);
        // Time for further polls to arrive: the filter has to hold for new rows as well as for
        // those already in the table.
        QTest::qWait(400);
        QCOMPARE(count_polls(), 0);
        page()->hide_polls_box()->setChecked(false);
        // Checked without a wait: the hidden rows were kept and return as soon as the box is
        // cleared.
        QVERIFY(count_polls() > 2);

        QTest::mouseClick(page()->pause_button(), Qt::LeftButton);
        QVERIFY(!page()->reading());
        // Counted after the pause has taken hold; the board is still being polled during the wait,
        // so a steady count shows that the page has stopped taking rows in.
        const int rows = model()->rowCount();
        QTest::qWait(500);
        QCOMPARE(model()->rowCount(), rows);
        QTest::mouseClick(page()->pause_button(), Qt::LeftButton);
        QTRY_VERIFY(model()->rowCount() > rows);

        // Hidden, the page reads nothing.
        w->select(QStringLiteral("General"));
        // Pause was released above, so being out of sight is the only reason left for not reading.
        QVERIFY(!page()->reading());
        QTest::mouseClick(page()->clear_button(), Qt::LeftButton);
        w->select(QStringLiteral("Traffic"));
        QVERIFY(page()->reading());
    }

    void clear_empties_the_table() {
        show_traffic();
        QTRY_VERIFY(model()->rowCount() > 0);
        // Paused first, since the running polls could otherwise put new rows in before the count
        // is compared with 0.
        page()->pause_button()->setChecked(true);
        QTest::mouseClick(page()->clear_button(), Qt::LeftButton);
        QCOMPARE(model()->rowCount(), 0);
        QVERIFY(page()->health_label()->text().startsWith(QStringLiteral("Exchanges 0 ")));
    }

    void save_as_text_writes_the_rows_shown() {
        show_traffic();
        make_failures();
        QTRY_VERIFY(find_row([&](int r) {
                        return cell(r, TrafficModel::KIND) == QStringLiteral("time-out");
                    }) >= 0);
        // Freezes the table, so the row count compared with the file and with the message is the
        // one that was written.
        page()->pause_button()->setChecked(true);
        QTemporaryDir dir;
        dialogs.file = dir.filePath(QStringLiteral("wire.txt"));
        QTest::mouseClick(page()->save_button(), Qt::LeftButton);
        QCOMPARE(dialogs.last_suffix, QStringLiteral("txt"));
        QFile f(dialogs.file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // Each line ends in a newline and two heading lines come before the rows: 40 rows make 42
        // newlines.
        QCOMPARE(int(text.count(QLatin1Char('\n'))), model()->rowCount() + 2);
        QVERIFY(text.contains(QStringLiteral("refused  #")));
        QVERIFY(text.contains(QStringLiteral("time-out  #")));
        QCOMPARE(w->message(),
                 QStringLiteral("Saved %1 lines of traffic to wire.txt.").arg(model()->rowCount()));
        QCOMPARE(w->message_kind(), QStringLiteral("good"));

        // The folder does not exist, so the file cannot be opened. Only the start of the message
        // is compared, as the reason after the dash may differ between systems.
        dialogs.file = dir.filePath(QStringLiteral("no/such/folder/wire.txt"));
        QTest::mouseClick(page()->save_button(), Qt::LeftButton);
        QVERIFY2(
            w->message().startsWith(QStringLiteral("The traffic was not saved to wire.txt — ")),
            qPrintable(w->message()));
        QCOMPARE(w->message_kind(), QStringLiteral("bad"));
    }

    // The What column speaks the window's language; the text file and the support report keep
    // the English kinds whoever reads them expects.
    void kinds_translated_in_the_table_only() {
        // Puts brackets round the translated kinds, so "refused" reads "⟦refused⟧". It lives to
        // the end of the function, so both files are written with the translation still in force.
        Bracketing translated("vlink");
        show_traffic();
        make_failures();
        QTRY_VERIFY_WITH_TIMEOUT(
            find_row([&](int r) {
                return cell(r, TrafficModel::KIND) == QStringLiteral("\u27e6refused\u27e7");
            }) >= 0 &&
                find_row([&](int r) {
                    return cell(r, TrafficModel::KIND) == QStringLiteral("\u27e6time-out\u27e7");
                }) >= 0,
            3000);
        // The test is turned round: -1 means that no row lacks the opening bracket, whatever its
        // kind.
        QCOMPARE(
            find_row([&](int r) { return !cell(r, TrafficModel::KIND).startsWith(u'\u27e6'); }),
            -1);
        page()->pause_button()->setChecked(true);

        QTemporaryDir dir;
        dialogs.file = dir.filePath(QStringLiteral("wire.txt"));
        QTest::mouseClick(page()->save_button(), Qt::LeftButton);
        QFile text(dialogs.file);
        QVERIFY(text.open(QIODevice::ReadOnly));
        // Drops the two heading lines. The empty string left after the last newline matches none
        // of the filters below.
        const QStringList rows = QString::fromUtf8(text.readAll()).split(u'\n').mid(2);
        QVERIFY(!rows.filter(QStringLiteral("  refused  #")).isEmpty());
        QVERIFY(!rows.filter(QStringLiteral("  time-out  #")).isEmpty());
        QVERIFY2(rows.filter(QStringLiteral("\u27e6")).isEmpty(),
                 qPrintable(rows.filter(QStringLiteral("\u27e6")).join(u'\n')));

        dialogs.file = dir.filePath(QStringLiteral("support.json"));
        QTest::mouseClick(page()->report_button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w->message().startsWith(QStringLiteral("Saved the support")),
                                 10000);
        QFile report(dialogs.file);
        QVERIFY(report.open(QIODevice::ReadOnly));
        const auto doc = nlohmann::ordered_json::parse(report.readAll().toStdString());
        QStringList kinds;
        for (const auto& e : doc["traffic"]["entries"])
            kinds << QString::fromStdString(e["kind"].get<std::string>());
        QVERIFY(kinds.contains(QStringLiteral("refused")));
        QVERIFY(kinds.contains(QStringLiteral("time-out")));
        QVERIFY2(kinds.filter(QStringLiteral("\u27e6")).isEmpty(), qPrintable(kinds.join(u',')));
    }

    void support_report_from_the_page_with_and_after_the_board() {
        show_traffic();
        QTemporaryDir dir;
        dialogs.file = dir.filePath(QStringLiteral("support.json"));
        QTest::mouseClick(page()->report_button(), Qt::LeftButton);
        QCOMPARE(dialogs.last_suffix, QStringLiteral("json"));
        QTRY_VERIFY_WITH_TIMEOUT(w->message().startsWith(QStringLiteral("Saved the support")),
                                 10000);
        QCOMPARE(w->message(), QStringLiteral("Saved the support report to %1.").arg(dialogs.file));
        QFile f(dialogs.file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Closed so that the same QFile can be opened again below, once the second report has
        // replaced this one.
        f.close();
        auto doc = nlohmann::ordered_json::parse(bytes.toStdString());
        QVERIFY(doc["port"]["device"] == sim->device().toStdString());
        QVERIFY(!doc["identity"]["uid"].get<std::string>().empty());
        QVERIFY(!doc["messages"].empty());
        // Searches the raw bytes rather than a field, so the default handover text is caught
        // wherever in the report it might stand.
        QVERIFY(!bytes.contains(ctl::DEFAULT_HANDOVER.toUtf8()));

        // The board gone: the page stays readable and the report still goes out.
        sim->vanish();
        QTRY_VERIFY_WITH_TIMEOUT(!w->identity().has_value(), 5000);
        QVERIFY(page()->isVisible());
        QVERIFY(model()->rowCount() > 0);
        QTest::mouseClick(page()->report_button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w->message().startsWith(QStringLiteral("Saved the support")),
                                 10000);
        QVERIFY(f.open(QIODevice::ReadOnly));
        doc = nlohmann::ordered_json::parse(f.readAll().toStdString());
        // With no board to ask, the identity section carries an error.
        QVERIFY(doc["identity"].contains("error"));
    }
};

QTEST_MAIN(TestTrafficPage)
#include "test_traffic.moc"
