// The link against the simulated board: whole exchanges, a board that
// restarts or is unplugged, and the port list finding it.
#include "link.h"
#include "link_watch.h"
#include "ports.h"
#include "sim.h"

#include <QtTest>

#include <atomic>
#include <future>
#include <mutex>

using vlink::Link;

// Each test builds its own Sim and starts it before a Link opens sim.device() or the ports are
// scanned, so no state passes between tests. Requests go out through the link, and the outcome is
// judged by the replies, the lines the sim received or the losses a Lost has counted. Link calls
// report failure by throwing; error_of turns that into text, and an empty string stands for
// success.
class TestLinkSim : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hello_round_trip() {
        boardsim::Sim sim;
        sim.start();
        Link link;
        link.open(sim.device());
        QVERIFY(sim.wait_received([](const QString& l) { return l == QLatin1String("V1"); }));
        ctl::Reply reply;
        QCOMPARE(error_of([&] { reply = link.demand(ctl::verb::HELLO); }), QString());
        const ctl::Identity id = ctl::Identity::parse(reply);
        QVERIFY(id.understood());
        QVERIFY(!id.product.isEmpty());
        // The reply's number must be the one its request carried: a reply with seq 7 needs
        // VL;7;hello among the received lines.
        QVERIFY(sim.received().contains(QStringLiteral("VL;%1;hello").arg(reply.seq)));

        QCOMPARE(error_of([&] {
                     link.demand(QStringLiteral("no.such.verb"));
                 }).startsWith(QStringLiteral("no.such.verb: ")),
                 true);
    }

    void many_askers_at_once_get_their_own_answers() {
        boardsim::Sim sim;
        sim.start();
        Link link;
        link.open(sim.device());
        // Tallied here and compared after the joins, because a QtTest check returns only from the
        // function it stands in, which would be the lambda.
        std::atomic<int> wrong{0}, failed{0};
        std::vector<std::thread> askers;
        for (int t = 0; t < 4; ++t) {
            askers.emplace_back([&] {
                for (int i = 0; i < 40; ++i) {
                    try {
                        // Odd rounds ask io and even ones hello, so a reply handed to an asker of
                        // the other verb shows by its field count.
                        const ctl::Reply r = link.request(i % 2 ? ctl::verb::IO : ctl::verb::HELLO);
                        // `io` closes with eight fields, `hello` with six.
                        if (!r.ok || r.fields.size() != (i % 2 ? 8 : 6))
                            ++wrong;
                    } catch (const std::exception&) {
                        // An exception leaving a std::thread's function would end the whole
                        // process.
                        ++failed;
                    }
                }
            });
        }
        // Telemetry-style writes from this thread at the same time.
        for (int i = 0; i < 40; ++i)
            link.write_raw("V1;0;0\r\n");
        for (auto& t : askers)
            t.join();
        QCOMPARE(failed.load(), 0);
        QCOMPARE(wrong.load(), 0);
    }

    void a_restarting_board_drops_the_port_and_returns() {
        boardsim::Sim sim;
        sim.start();
        Link link;
        Lost lost;
        // Watching starts before open, so a loss right after opening is counted too.
        lost.watch(link);
        link.open(sim.device());
        // The reply to `reset` may or may not leave before the port drops.
        error_of([&] { link.request(ctl::verb::RESET, {}, ctl::RESET_WAIT_S); });
        QTRY_COMPARE(lost.count(), 1);
        link.close();
        // The board may take a while to return, so open is tried again for up to five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(error_of([&] { link.open(sim.device()); }).isEmpty(), 5000);
        QCOMPARE(error_of([&] { link.demand(ctl::verb::HELLO); }), QString());
        // Closing by hand and any failed tries to reopen must not count as further losses.
        QCOMPARE(lost.count(), 1);
    }

    void an_unplugged_board_is_lost_and_cannot_be_opened() {
        boardsim::Sim sim;
        sim.start();
        Link link;
        Lost lost;
        lost.watch(link);
        link.open(sim.device());
        sim.vanish();
        QTRY_COMPARE(lost.count(), 1);
        {
            std::lock_guard g(lost.m);
            QVERIFY(!lost.reasons[0].isEmpty());
        }
        link.close();
        try {
            link.open(sim.device());
            QFAIL("opened an unplugged board");
        } catch (const vlink::Busy&) {
        }
        sim.come_back();
        QCOMPARE(error_of([&] { link.open(sim.device()); }), QString());
        QCOMPARE(error_of([&] { link.demand(ctl::verb::HELLO); }), QString());
        QCOMPARE(lost.count(), 1);
    }

    void a_garbling_board_still_answers() {
        boardsim::Sim sim;
        sim.start();
        sim.set_garbage(true);
        Link link;
        link.open(sim.device());
        for (int i = 0; i < 5; ++i)
            QCOMPARE(error_of([&] { link.demand(ctl::verb::IO); }), QString());
    }

    void the_port_list_finds_an_announced_board() {
        boardsim::Sim sim;
        sim.start();
        const auto ports = vport::scan_ports();
        QVERIFY(!ports.isEmpty());
        QCOMPARE(ports.first().device, sim.device());
        QVERIFY(ports.first().ours);
        sim.stop();
        // An empty list passes as well: only the stopped sim's port must be absent.
        for (const auto& p : vport::scan_ports())
            QVERIFY(p.device != sim.device());
    }
};

QTEST_GUILESS_MAIN(TestLinkSim)
#include "tst_link_sim.moc"
