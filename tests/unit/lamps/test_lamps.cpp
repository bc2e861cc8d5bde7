#include "lamps.h"

#include <QSet>
#include <QTest>

using namespace lamps;

namespace {

ctl::Reply answer(const QStringList& fields, bool ok = true) {
    ctl::Reply r;
    r.verb = QStringLiteral("pad");
    r.ok = ok;
    r.fields = fields;
    return r;
}

const QString MID = QStringLiteral("   \u00b7   ");

} // namespace

class TestLamps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hold_data();
    void hold();
    void clear_ends_hold();
    void groups_follow_blocks();
    void answers_data();
    void answers();
    void dropped_answer_changes_nothing_data();
    void dropped_answer_changes_nothing();
    void panel_clear();
};

void TestLamps::hold_data() {
    QTest::addColumn<QList<bool>>("downs");
    QTest::addColumn<int>("step");
    QTest::addColumn<QList<bool>>("lit");
    QTest::addColumn<QList<int>>("holds");
    QTest::addColumn<QList<bool>>("repaint");

    QTest::newRow("quick press lasts five answers")
        << QList<bool>{true, false, false, false, false, false} << POLL_MS
        << QList<bool>{true, true, true, true, true, false}
        << QList<int>{500, 400, 300, 200, 100, 0}
        << QList<bool>{true, false, false, false, false, true};
    QTest::newRow("held down stays lit")
        << QList<bool>{true, true, true, true, true, true, true} << POLL_MS
        << QList<bool>{true, true, true, true, true, true, true}
        << QList<int>{500, 500, 500, 500, 500, 500, 500}
        << QList<bool>{true, false, false, false, false, false, false};
    QTest::newRow("pressed again restarts the hold")
        << QList<bool>{true, false, false, true, false} << POLL_MS
        << QList<bool>{true, true, true, true, true} << QList<int>{500, 400, 300, 500, 400}
        << QList<bool>{true, false, false, false, false};
    QTest::newRow("hold never below zero")
        << QList<bool>{true, false, false, false} << 300 << QList<bool>{true, true, false, false}
        << QList<int>{500, 200, 0, 0} << QList<bool>{true, false, true, false};
    QTest::newRow("never pressed never paints")
        << QList<bool>{false, false} << POLL_MS << QList<bool>{false, false} << QList<int>{0, 0}
        << QList<bool>{false, false};
}

void TestLamps::hold() {
    QFETCH(QList<bool>, downs);
    QFETCH(int, step);
    QFETCH(QList<bool>, lit);
    QFETCH(QList<int>, holds);
    QFETCH(QList<bool>, repaint);
    Lamp lamp;
    for (qsizetype i = 0; i < downs.size(); ++i) {
        const bool painted = lamp.report(downs[i], step);
        QVERIFY2(painted == repaint[i], qPrintable(QStringLiteral("answer %1").arg(i)));
        QVERIFY2(lamp.on() == lit[i], qPrintable(QStringLiteral("answer %1").arg(i)));
        QCOMPARE(lamp.hold(), holds[i]);
    }
}

void TestLamps::clear_ends_hold() {
    Lamp lamp;
    lamp.report(true);
    lamp.report(false);
    lamp.clear();
    QVERIFY(!lamp.on());
    QCOMPARE(lamp.hold(), 0);
    // Already dark: the next release has nothing to repaint.
    QVERIFY(!lamp.report(false));
    QVERIFY(lamp.report(true));
}

void TestLamps::groups_follow_blocks() {
    const QList<Group> g = groups();
    QStringList titles;
    QList<int> sizes;
    QSet<QString> keys;
    for (const Group& group : g) {
        titles.append(group.title);
        sizes.append(group.lamps.size());
        for (const Entry& e : group.lamps)
            keys.insert(e.key);
    }
    QCOMPARE(titles, (QStringList{"Gamepad", "Rotary controller", "Gear selector",
                                  "Gearbox, in emulated mode", "Steering wheel"}));
    QCOMPARE(sizes, (QList<int>{3, 7, 9, 12, 19}));
    QCOMPARE(keys.size(), 50); // every key once

    QCOMPARE(g[0].lamps[2].key, QStringLiteral("pad3"));
    QCOMPARE(g[0].lamps[2].name, QStringLiteral("Option"));
    QCOMPARE(g[2].lamps.last().key, QStringLiteral("aux15"));
    QCOMPARE(g[2].lamps.last().name, QStringLiteral("Gate out"));
    QCOMPARE(g[3].lamps[2].key, QStringLiteral("aux18"));
    QCOMPARE(g[3].lamps[2].name, QStringLiteral("P"));
    QCOMPARE(g[4].lamps.first().key, QStringLiteral("aux28"));
    QCOMPARE(g[4].lamps.last().key, QStringLiteral("aux46"));
    QCOMPARE(g[4].lamps.last().name, QStringLiteral("Rock--"));
    QCOMPARE(Panel().keys().size(), 50);
}

void TestLamps::answers_data() {
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("lit");
    QTest::addColumn<QString>("status");

    const QString parked = "hat centre" + MID + "axes parked at centre";
    QTest::newRow("gamepad press")
        << QStringList{"1", "0", "0", "0"} << QStringList{"pad0"} << parked;
    QTest::newRow("option, hat east, live")
        << QStringList{"8", "0", "3", "1"} << QStringList{"pad3"} << "hat E" + MID + "axes live";
    QTest::newRow("bit 2 has no lamp")
        << QStringList{"4", "0", "0", "0"} << QStringList{} << parked;
    QTest::newRow("emulated gearbox P")
        << QStringList{"0", "40000", "0", "0"} << QStringList{"aux18"} << parked;
    QTest::newRow("gear selector P")
        << QStringList{"0", "2000", "0", "0"} << QStringList{"aux13"} << parked;
    QTest::newRow("last steering wheel lamp")
        << QStringList{"0", "400000000000", "0", "0"} << QStringList{"aux46"} << parked;
    QTest::newRow("bits above 31")
        << QStringList{"0", "180000000", "0", "0"} << QStringList{"aux31", "aux32"} << parked;
    QTest::newRow("bit 47 has no lamp")
        << QStringList{"0", "800000000000", "0", "0"} << QStringList{} << parked;
    QTest::newRow("hat 9 by number") << QStringList{"0", "0", "9", "0"} << QStringList{}
                                     << "hat 9" + MID + "axes parked at centre";
    QTest::newRow("hat -1 by number")
        << QStringList{"0", "0", "-1", "1"} << QStringList{} << "hat -1" + MID + "axes live";
    QTest::newRow("hat north-west")
        << QStringList{"0", "0", "8", "1"} << QStringList{} << "hat NW" + MID + "axes live";
    QTest::newRow("live only for 1")
        << QStringList{"0", "0", "0", "yes"} << QStringList{} << parked;
    QTest::newRow("two fields") << QStringList{"2", "1"} << QStringList{"pad1", "aux0"} << parked;
    QTest::newRow("no fields") << QStringList{} << QStringList{} << parked;
    QTest::newRow("upper-case hex, both masks")
        << QStringList{"B", "C0", "0", "0"} << QStringList{"pad0", "pad1", "pad3", "aux6", "aux7"}
        << parked;
}

void TestLamps::answers() {
    QFETCH(QStringList, fields);
    QFETCH(QStringList, lit);
    QFETCH(QString, status);
    Panel panel;
    const std::optional<QStringList> changed = panel.show(answer(fields));
    QVERIFY(changed.has_value());
    QCOMPARE(panel.lit(), lit);
    QCOMPARE(*changed, lit); // from all dark, exactly the lit lamps repaint
    QCOMPARE(panel.status(), status);
}

void TestLamps::dropped_answer_changes_nothing_data() {
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("ok");

    QTest::newRow("mask does not read") << QStringList{"zz", "0", "0", "0"} << true;
    QTest::newRow("empty first field") << QStringList{"", "0", "0", "0"} << true;
    QTest::newRow("empty aux field") << QStringList{"0", "", "0", "0"} << true;
    QTest::newRow("hat is decimal") << QStringList{"0", "0", "a", "0"} << true;
    QTest::newRow("refusal") << QStringList{"busy"} << false;
}

// A dropped answer must not count off the hold either: a lamp lit before
// stays lit with its hold untouched.
void TestLamps::dropped_answer_changes_nothing() {
    QFETCH(QStringList, fields);
    QFETCH(bool, ok);
    Panel panel;
    QVERIFY(panel.show(answer({"1", "0", "3", "1"})));
    QVERIFY(panel.show(answer({"0", "0", "3", "1"})));
    const QString status = panel.status();
    for (int i = 0; i < 5; ++i)
        QVERIFY(!panel.show(answer(fields, ok)).has_value());
    QCOMPARE(panel.lit(), QStringList{"pad0"});
    QCOMPARE(panel.lamp("pad0").hold(), HOLD_MS - POLL_MS);
    QCOMPARE(panel.status(), status);
}

void TestLamps::panel_clear() {
    Panel panel;
    panel.show(answer({"1", "1", "2", "1"}));
    const std::optional<QStringList> released = panel.show(answer({"0", "0", "2", "1"}));
    QCOMPARE(*released, QStringList{}); // still inside the hold
    panel.clear();
    QCOMPARE(panel.lit(), QStringList{});
    QCOMPARE(panel.lamp("aux0").hold(), 0);
    QCOMPARE(panel.status(), QStringLiteral("not connected"));
    // The next answer after a reconnect starts from dark.
    QCOMPARE(*panel.show(answer({"0", "0", "0", "0"})), QStringList{});
}

QTEST_APPLESS_MAIN(TestLamps)
#include "test_lamps.moc"
