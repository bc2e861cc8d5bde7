// Greeting and leaving a board, and reading a refused save.
#include "session.h"
#include "sim.h"

#include <QtTest>

// The sim records what greet and leave send and can refuse a chosen verb, which shows the refusals
// a greeting survives. A refused pwr.set still gives a Greeting, with held false, while a refused
// hello makes greet throw. The unwritten test needs no board: it passes hand-built rows through a
// data table.
class TestSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void greet_then_leave() {
        boardsim::Sim sim;
        sim.start();
        vlink::Link link;
        const vlink::Greeting g = vlink::greet(link, sim.device());
        QCOMPARE(g.identity.product, QStringLiteral("VOREN One"));
        QCOMPARE(g.held, std::optional<bool>(true));
        vlink::leave(link);
        QVERIFY(!link.is_open());
        // The bare line first, then the three requests in order; leaving
        // does not let the rails go.
        QStringList verbs;
        // The request number is cut off so that only the order of verbs counts:
        // VL;3;pwr.set;hold;on becomes pwr.set;hold;on, while the bare V1 stays whole.
        for (const QString& l : sim.received())
            verbs << (l.startsWith(QLatin1String("VL;")) ? l.section(QLatin1Char(';'), 2) : l);
        QCOMPARE(verbs, (QStringList{"V1", "hello", "pwr.set;hold;on", "pwr.get"}));
        bool hold = false;
        sim.with_state([&](boardsim::State& st) { hold = st.rails.hold; });
        QVERIFY(hold);
    }

    void rails_refused_still_greets() {
        boardsim::Sim sim;
        sim.start();
        sim.set_refuse(QStringLiteral("pwr.set"));
        vlink::Link link;
        const vlink::Greeting g = vlink::greet(link, sim.device());
        QVERIFY(g.identity.understood());
        // held is an optional, so this asks for a definite false; an empty one would fail the
        // comparison.
        QCOMPARE(g.held, std::optional<bool>(false));
    }

    void hello_refused_fails() {
        boardsim::Sim sim;
        sim.start();
        sim.set_refuse(QStringLiteral("hello"), QStringLiteral("busy"));
        vlink::Link link;
        try {
            vlink::greet(link, sim.device());
            QFAIL("greeted a board that refused hello");
        } catch (const vlink::LinkError& e) {
            // The text is the verb, a colon and the reason given to set_refuse.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("hello: busy"));
        }
    }

    void unwritten_data() {
        QTest::addColumn<ctl::Rows>("rows");
        QTest::addColumn<QStringList>("names");
        // Row b is listed for its 0; c has no second field and is left out, as is a with 1.
        QTest::newRow("only rows not written")
            << ctl::Rows{{"a", "1"}, {"b", "0"}, {"c"}} << QStringList{"b"};
        QTest::newRow("in row order")
            << ctl::Rows{{"x", "0"}, {"y", "1"}, {"z", "no", "extra"}} << QStringList{"x", "z"};
        QTest::newRow("no rows") << ctl::Rows{} << QStringList{};
    }

    void unwritten() {
        QFETCH(ctl::Rows, rows);
        QFETCH(QStringList, names);
        ctl::Reply reply;
        reply.rows = rows;
        QCOMPARE(vlink::unwritten(reply), names);
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
