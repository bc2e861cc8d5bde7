// The link on Windows against the simulated board through a COM port: whole
// exchanges, a board that stops reading, a board pulled out and put back.
#include "ctl.h"
#include "link.h"
#include "link_watch.h"
#include "sim_control.h"

#include <QtTest>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

using vlink::Link;

namespace {

// A board that restarts comes back on the same port a moment later.
QString open_when_back(Link& link) {
    QString error;
    for (int i = 0; i < 40; ++i) {
        error = error_of([&] { link.open(simctl::port()); });
        if (error.isEmpty())
            break;
        QTest::qWait(100);
    }
    return error;
}

} // namespace

class TestComLink : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SIMCTL_REQUIRE(); }

    void requests_get_their_own_answers() {
        Link link;
        QCOMPARE(error_of([&] { link.open(simctl::port()); }), QString());
        ctl::Reply hello;
        QCOMPARE(error_of([&] { hello = link.demand(ctl::verb::HELLO); }), QString());
        QVERIFY(ctl::Identity::parse(hello).understood());

        // Several askers at once, as the pages and the poll ask on a real window.
        std::atomic<int> wrong{0};
        std::vector<std::thread> askers;
        for (int t = 0; t < 3; ++t) {
            askers.emplace_back([&] {
                for (int i = 0; i < 30; ++i) {
                    try {
                        const ctl::Reply r = link.request(i % 2 ? ctl::verb::IO : ctl::verb::HELLO);
                        if (!r.ok || r.fields.size() != (i % 2 ? 8 : 6))
                            ++wrong;
                    } catch (const std::exception&) {
                        ++wrong;
                    }
                }
            });
        }
        for (auto& a : askers)
            a.join();
        QCOMPARE(wrong.load(), 0);
        link.close();
        QVERIFY(!link.is_open());
    }

    // The board stops reading: the write runs out of its time and says that
    // part of it may have gone (Windows cannot tell how much of a write in
    // flight left), a request queued behind it that it never left, and once
    // the board reads again the link carries on.
    void a_write_the_board_never_takes_fails_and_the_link_goes_on() {
        Link link;
        QCOMPARE(error_of([&] { link.open(simctl::port()); }), QString());
        QVERIFY(simctl::order("deaf"));
        QTest::qWait(300);
        auto big = std::async(std::launch::async, [&] {
            return error_of([&] { link.write_raw(QByteArray(1 << 20, 'x')); });
        });
        QTest::qWait(200);
        const QString behind = error_of([&] { link.request(ctl::verb::IO, {}, 30.0); });
        const QString stuck = big.get();
        QVERIFY(simctl::order("hear"));
        QCOMPARE(stuck, QStringLiteral("the line was cut off on its way — the board may have "
                                       "taken part of it"));
        QCOMPARE(behind, QStringLiteral("write timed out"));
        QVERIFY(link.is_open());
        ctl::Reply after;
        QTRY_VERIFY_WITH_TIMEOUT(
            error_of([&] { after = link.request(ctl::verb::HELLO, {}, 2.0); }).isEmpty(), 10000);
        QVERIFY(after.ok);
    }

    // Pulled out: told once, with the system's reason; the port is held until
    // closed, and opens again when the board is back.
    void a_board_pulled_out_is_reported_once_and_opens_again() {
        Link link;
        Lost lost;
        lost.watch(link);
        QCOMPARE(error_of([&] { link.open(simctl::port()); }), QString());
        QVERIFY(simctl::order("vanish"));
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
        QVERIFY(!lost.first().isEmpty());
        QVERIFY2(!lost.first().startsWith(QStringLiteral("system error")),
                 qPrintable(lost.first()));
        QVERIFY(link.is_open());
        QVERIFY(!error_of([&] { link.write_raw("V1\r\n"); }).isEmpty());
        link.close();
        QCOMPARE(lost.count(), 1);

        QVERIFY(simctl::order("come-back"));
        QCOMPARE(open_when_back(link), QString());
        QCOMPARE(error_of([&] { link.demand(ctl::verb::HELLO); }), QString());
    }

    // Whatever the system's reason, a port that does not open is reported as
    // held elsewhere (the one refusal a board's user can act on).
    void a_port_that_does_not_open() {
        Link link;
        const QString error = error_of([&] {
            try {
                link.open(QStringLiteral("COM97"));
            } catch (const vlink::Busy&) {
                throw;
            } catch (const std::exception& e) {
                throw std::runtime_error(std::string("not Busy: ") + e.what());
            }
        });
        QVERIFY2(error.startsWith(QStringLiteral("COM97 does not exist: ")), qPrintable(error));
        QVERIFY(!link.is_open());
    }
};

QTEST_GUILESS_MAIN(TestComLink)
#include "tst_com_link.moc"
