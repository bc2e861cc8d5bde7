// The simulated board's rig verbs, called straight from its verb table on a
// state of their own: what one verb changes, the next one reports.
#include "state.h"
#include "verbs.h"

#include <QTest>

using boardsim::Answer;
using boardsim::State;

// Each slot resets the shared state, sends verbs through ask(), and checks the effect in the rows
// of a later listing verb or directly in the state's fields. Choices, analog travel, servo outputs
// and the controls map are covered this way, while refusals() runs once per row that
// refusals_data() adds. Steps inside a slot depend on their order, because each verb works on what
// the earlier ones left behind.
class TestRig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parts_bind_at_restart();
    void pairs_and_clashes();
    void refusals_data();
    void refusals();
    void axis_readings_move_and_ends_are_taken();
    void outputs_follow_their_source_and_group();
    void controls_map_follows_fitted_parts();

private:
    Answer ask(const QString& verb, const QStringList& args = {}) {
        return _verbs.at(verb)(args, _st);
    }
    // The row of `rows` whose field `col` is `key`.
    static QStringList row(const QList<QStringList>& rows, const QString& key, int col = 0) {
        // The first match wins. value() gives an empty string for a row too short to have the
        // column, so such a row is passed over instead of failing on its index.
        for (const auto& r : rows)
            if (r.value(col) == key)
                return r;
        return {};
    }
    static QStringList row(const Answer& a, const QString& key, int col = 0) {
        for (const auto& r : a.rows)
            if (r.value(col) == key)
                return r;
        // An empty list means no such row. Callers test it with isEmpty(), or read it with
        // value(), which tolerates the missing fields.
        return {};
    }
    boardsim::VerbTable _verbs = boardsim::default_verbs();
    // Qt Test runs all slots on one TestRig object, so this state would carry over between them.
    // That is why each test begins by assigning a fresh State.
    State _st;
};

void TestRig::parts_bind_at_restart() {
    _st = State();
    const Answer list = ask("dev.list");
    QCOMPARE(list.rows.size(), 8);
    QCOMPARE(row(list, "1", 1), (QStringList{"cluster", "1", "Aldera A4 cluster", "1", "1", "0",
                                             "CAN1 H/L", "500", "0", "Aldera"}));
    QCOMPARE(row(list, "6", 1).value(6), QStringLiteral("LIN"));
    QCOMPARE(row(list, "6", 1).value(4), QStringLiteral("0"));
    QVERIFY(row(boardsim::status_rows(_st, boardsim::Clock::now()), "knob").isEmpty());

    // Chosen now, driven only after a restart.
    QVERIFY(ask("dev.pick", {"knob", "3"}).ok);
    QCOMPARE(row(ask("dev.list"), "3", 1).value(3), QStringLiteral("1"));
    // Reads the status anew on each call, so the same lambda shows the knob row before and after a
    // restart.
    auto knob = [&] { return row(boardsim::status_rows(_st, boardsim::Clock::now()), "knob"); };
    // The second field says a part is chosen, the last that it is bound: 1 and 0 here, 1 and 1
    // once the choice is saved and the state restarted.
    QCOMPARE(knob(), (QStringList{"knob", "1", "0"}));

    // Unsaved, a restart forgets the choice; saved, the restart binds it.
    _st.restart();
    QVERIFY(knob().isEmpty());
    QCOMPARE(row(ask("dev.list"), "3", 1).value(3), QStringLiteral("0"));
    QVERIFY(ask("dev.pick", {"knob", "3"}).ok);
    QVERIFY(ask("save").ok);
    _st.restart();
    QCOMPARE(knob(), (QStringList{"knob", "1", "1"}));

    QVERIFY(ask("dev.pick", {"knob", "off", "def"}).ok);
    QVERIFY(knob().isEmpty());
    QCOMPARE(row(ask("dev.list"), "3", 1).value(3), QStringLiteral("0"));
}

void TestRig::pairs_and_clashes() {
    _st = State();
    QVERIFY(ask("dev.pick", {"knob", "3"}).ok);
    const Answer second = ask("dev.pick", {"wheel", "7", "def"});
    QVERIFY(second.ok);
    // A clash does not refuse the pick: ok stays true and the warning comes in the second field.
    QCOMPARE(second.fields.value(1), QStringLiteral("clashes with Aldera rotary controller"));
    const Answer clash = ask("dev.check");
    QCOMPARE(clash.rows.size(), 1);
    // Fields 1 and 2 are the ids of the two parts picked above, 3 and 7.
    QCOMPARE(clash.rows[0].mid(0, 3), (QStringList{"1", "3", "7"}));
    QVERIFY(clash.rows[0].value(3).startsWith("Aldera rotary controller and Aldera multifunction"));

    // Moving one to the other pair ends the clash, and is itself a change
    // the drivers take at the next start.
    QVERIFY(ask("save").ok);
    // Saving and restarting first gets both parts bound, so the move below has a bound knob to
    // unbind.
    _st.restart();
    QVERIFY(ask("dev.pick", {"knob", "3", "can2"}).ok);
    const QStringList moved = row(ask("dev.list"), "3", 1);
    QCOMPARE(moved.value(4), QStringLiteral("2"));
    QCOMPARE(moved.value(5), QStringLiteral("1"));
    QCOMPARE(moved.value(6), QStringLiteral("CAN2 H/L"));
    QVERIFY(ask("dev.check").rows.isEmpty());
    // The knob no longer sits on the pair it was bound to at the restart, while the untouched
    // wheel stays bound.
    QCOMPARE(_st.health.at("knob").bound, false);
    QCOMPARE(_st.health.at("wheel").bound, true);
    QVERIFY(ask("dev.pick", {"knob", "3", "def"}).ok);
    // Going back to the pair in force at the restart binds the knob again without another one.
    // Health is read straight after the pick, so the pick itself has to refresh it.
    QCOMPARE(_st.health.at("knob").bound, true);
}

void TestRig::refusals_data() {
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    // Values are streamed in the order of the addColumn() calls above, and refusals() fetches them
    // by those names.
    auto row = [](const char* name, const char* verb, QStringList args, bool ok) {
        QTest::newRow(name) << QString::fromLatin1(verb) << args << ok;
    };
    row("pick a LIN part onto a pair", "dev.pick", {"shifter", "6", "can1"}, false);
    row("pick a LIN part with def", "dev.pick", {"shifter", "6", "def"}, true);
    row("pick a part of another class", "dev.pick", {"knob", "5"}, false);
    row("pick an unknown class", "dev.pick", {"radio", "1"}, false);
    row("pick an unknown pair word", "dev.pick", {"knob", "3", "can3"}, false);
    // Analog input 0 is a stick on 1000..4000, centre 2500, input 1 a pedal
    // (see below).
    row("travel under the minimum", "axis.set", {"0", "pedal", "1000", "1100", "1200", "0"}, false);
    // The span is 4200 - 800 = 3400 mV, so only its direction differs from an ordinary travel.
    row("reversed travel is a travel", "axis.set", {"0", "pedal", "4200", "2500", "800", "0"},
        true);
    row("centre outside a stick's travel", "axis.set", {"0", "stick", "1000", "900", "4000", "0"},
        false);
    // Each side of the centre is 1500 mV wide (2500 - 1000 and 4000 - 2500), so a deadband of 1500
    // would leave no travel. The next row's 1490 leaves 10 mV a side.
    row("deadband as wide as one side", "axis.set", {"0", "stick", "1000", "2500", "4000", "1500"},
        false);
    row("deadband just under one side", "axis.set", {"0", "stick", "1000", "2500", "4000", "1490"},
        true);
    // The verb takes either input and shape alone or the full six arguments; a partial travel is
    // neither.
    row("three arguments", "axis.set", {"0", "stick", "1000"}, false);
    row("no such input", "axis.set", {"2", "pedal"}, false);
    row("centre of a pedal", "axis.take", {"1", "centre"}, false);
    row("travel that is not a number", "axis.set", {"0", "stick", "1000", "mid", "4000", "0"},
        false);
    // Output 0 is wired at 1000..2000 us in group 0 (servo, 20000 us).
    row("frame that cannot fit the on-time", "servo.group", {"0", "pwm", "1000"}, false);
    row("frame the on-times fit", "servo.group", {"0", "servo", "5000"}, true);
    row("frame below the counter's reach", "servo.group", {"1", "pwm", "100"}, false);
    // The low end is at fault: 400 us is under the 500 that servo.groups reports for a servo
    // group.
    row("on-time beyond a servo's", "servo.set", {"1", "rpm", "0", "8000", "400", "2000"}, false);
    row("unknown source", "servo.set", {"1", "lap", "0", "1", "1000", "2000"}, false);
    row("mapping that fits", "servo.set", {"1", "speed", "0", "300", "900", "2100"}, true);
    row("mapping that is not a number", "servo.set", {"1", "speed", "0", "300", "9x", "2100"},
        false);
    row("removing an output", "servo.set", {"0", "off"}, true);
    row("strip too long", "led.set", {"256"}, false);
    row("strip removed", "led.set", {"0"}, true);
    row("pointer speed out of range", "knob.set", {"", "65", "2"}, false);
    row("pointer set", "knob.set", {"", "40", "5"}, true);
}

void TestRig::refusals() {
    QFETCH(QString, verb);
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    _st = State();
    // The data rows count on this setup: a stick with room on both sides, a pedal with no centre
    // to take, and one wired output whose 2000 us limits its group's frame.
    _st.working.axes[0] = {"stick", 1000, 2500, 4000, 0};
    _st.working.axes[1].shape = "pedal";
    _st.working.outputs[0] = {0, "rpm", 0, 8000, 1000, 2000};
    // This is a copy, so it keeps the old values whatever the verb does to the state.
    const auto before = _st.working;
    const Answer a = ask(verb, args);
    QCOMPARE(a.ok, ok);
    if (!ok) {
        QVERIFY(!a.fields.value(0).isEmpty()); // a reason to show
        // A refusal changes nothing.
        QCOMPARE(_st.working.axes[0].min_mv, before.axes[0].min_mv);
        // Catches a verb that stores before it validates: the refused 1500 mV deadband would show
        // here against the 0 set above.
        QCOMPARE(_st.working.axes[0].dead_mv, before.axes[0].dead_mv);
        QCOMPARE(_st.working.groups[0].mode, before.groups[0].mode);
        QCOMPARE(_st.working.outputs[1].source, before.outputs[1].source);
        QCOMPARE(_st.working.parts, before.parts);
    }
}

void TestRig::axis_readings_move_and_ends_are_taken() {
    _st = State();
    auto now_mv = [&](int ch) { return ask("axis.list").rows.value(ch).value(5).toInt(); };
    const Answer list = ask("axis.list");
    QCOMPARE(list.rows.size(), 2);
    QCOMPARE(list.rows[0].value(1), QStringLiteral("off"));
    QCOMPARE(list.fields.value(1), QStringLiteral("300"));
    for (int ch = 0; ch < 2; ++ch) {
        const int first = now_mv(ch);
        // The simulated readings drift by themselves. The macro asks again until one is over 20 mV
        // from the first, and fails after 3 s.
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(now_mv(ch) - first) > 20, 3000);
    }

    QVERIFY(!ask("axis.take", {"0", "min"}).ok); // nothing fitted
    QVERIFY(ask("axis.set", {"0", "stick"}).ok);
    // Holds the input still, so that each axis.take below captures exactly the value put in
    // fixed_mv.
    _st.analog[0].moving = false;
    _st.analog[0].fixed_mv = 900;
    QVERIFY(ask("axis.take", {"0", "min"}).ok);
    _st.analog[0].fixed_mv = 1100;
    // 1100 - 900 = 200 mV, short of the 300 mV minimum that axis.list reported. The refusal leaves
    // the 900 in place for the next try.
    QVERIFY(!ask("axis.take", {"0", "max"}).ok); // 200 mV of travel
    _st.analog[0].fixed_mv = 3100;
    QVERIFY(ask("axis.take", {"0", "max"}).ok);
    _st.analog[0].fixed_mv = 3200;
    QVERIFY(!ask("axis.take", {"0", "centre"}).ok); // beyond the max
    _st.analog[0].fixed_mv = 2000;
    QVERIFY(ask("axis.take", {"0", "centre"}).ok);
    // The fields are input, shape, min, centre, max and the present reading, which is still the
    // 2000 just taken as centre.
    QCOMPARE(ask("axis.list").rows[0].mid(0, 6),
             (QStringList{"0", "stick", "900", "2000", "3100", "2000"}));

    // Switched off, the input keeps its travel; unsaved, a restart loses it all.
    QVERIFY(ask("axis.set", {"0", "off"}).ok);
    QCOMPARE(ask("axis.list").rows[0].value(2), QStringLiteral("900"));
    _st.restart();
    QCOMPARE(ask("axis.list").rows[0].value(2), QStringLiteral("0"));
}

void TestRig::outputs_follow_their_source_and_group() {
    _st = State();
    const Answer groups = ask("servo.groups");
    QCOMPARE(groups.rows.size(), 2);
    QCOMPARE(groups.rows[1], (QStringList{"1", "TIM4", "servo", "20000", "500", "3500", "2 3"}));
    QVERIFY(ask("servo.srcs").rows.size() >= 2);

    QVERIFY(ask("servo.group", {"1", "pwm", "1000"}).ok);
    QCOMPARE(ask("servo.list").rows[2].mid(7), (QStringList{"1", "0", "1000"}));
    // On-times of 0 and of the whole 1000 us frame are both accepted, since the group was switched
    // to pwm first.
    QVERIFY(ask("servo.set", {"2", "rpm", "0", "8000", "0", "1000"}).ok);
    // No telemetry has arrived yet, so the output rests at its low end, 0 us.
    QCOMPARE(ask("servo.list").rows[2].value(6), QStringLiteral("0"));
    QStringList line(20);
    line[4] = "4000"; // revs
    _st.take_telemetry(line, boardsim::Clock::now());
    // 4000 is half of the 0..8000 source range, so the on-time is half of 0..1000 us, that is 500.
    QCOMPARE(ask("servo.list").rows[2].mid(0, 7),
             (QStringList{"2", "rpm", "0", "8000", "0", "1000", "500"}));
    // Output 3 shares the counter, so it shares the waveform.
    QCOMPARE(ask("servo.list").rows[3].value(9), QStringLiteral("1000"));
    QVERIFY(!ask("servo.group", {"1", "servo", "20000"}).ok); // 0 us is no servo pulse
}

void TestRig::controls_map_follows_fitted_parts() {
    _st = State();
    // The map follows the picks at once: nothing below is saved or restarted before it is read.
    QVERIFY(ask("map.list").rows.isEmpty());
    QVERIFY(ask("dev.pick", {"knob", "4"}).ok);
    QVERIFY(ask("dev.pick", {"shifter", "6"}).ok);
    const Answer map = ask("map.list");
    QCOMPARE(row(map, "volume"), (QStringList{"volume", "knob"}));
    QCOMPARE(row(map, "track"), (QStringList{"track", "lever"}));
    QVERIFY(row(map, "mute").isEmpty());
    QVERIFY(ask("dev.pick", {"wheel", "8"}).ok);
    // A control offered by two chosen parts keeps one row, with both sources joined by a plus
    // sign.
    QCOMPARE(row(ask("map.list"), "volume"), (QStringList{"volume", "knob+wheel"}));
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include has to follow
// the class, because Q_OBJECT is used in a source file here.
QTEST_GUILESS_MAIN(TestRig)
#include "test_rig.moc"
