// The connector-slot rows and the knob's parameters, each against the
// simulated board through the My setup page that holds them.
#include "rig.h"

#include "axis_row.h"
#include "fitted.h"
#include "knob_params.h"
#include "number_box.h"
#include "signal_row.h"
#include "strip_row.h"
#include "widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using pages::DevicesPage;

// Each case drives a row of the My setup page as a user would, by typing into its boxes and
// clicking its buttons, against a simulated board whose state is seeded before the page connects.
// The outcome is then read from both ends: the command the board received and the message the
// window shows. A change that makes the page load again may rebuild its rows, so cases that need a
// row after such a load look it up afresh. Texts count channels from 1 while commands count from
// 0, so channel 0 appears as "Analog in 1" or "Signal out 1".
class TestSlots : public QObject {
    Q_OBJECT

    std::unique_ptr<Rig> rig;

    DevicesPage* page() const { return rig->page(); }
    // Finds a row by its type first and its channel second. The result is null when nothing
    // matches, which the removal cases use as their proof that the row is gone.
    template <class T> T* row(int channel = -1) const {
        for (auto* r : page()->slot_rows())
            if (auto* t = qobject_cast<T*>(r)) {
                // The test is made at compile time, so StripRow needs no channel(). The first
                // strip row found is returned and the channel argument is ignored.
                if constexpr (std::is_same_v<T, slots::StripRow>)
                    return t;
                else if (t->channel() == channel)
                    return t;
            }
        return nullptr;
    }
    // The text goes in as key presses, so letters and values beyond the arrows' range can be tried
    // as well. An empty text leaves the box cleared.
    void type(slots::NumberBox* box, const QString& text) {
        box->findChild<QLineEdit*>()->clear();
        QTest::keyClicks(box, text);
    }

private Q_SLOTS:
    void init() {
        rig = std::make_unique<Rig>();
        // Seeded before open() and connect(), so the page's first load already sees these parts,
        // axes and outputs.
        rig->sim->with_state([](boardsim::State& st) {
            st.working.parts = {{"knob", 3}};
            st.working.axes[0] = {"pedal", 500, 2500, 4500, 0};
            st.working.axes[1] = {"stick", 400, 2500, 4600, 50};
            // The source rpm over 0 to 8000 is mapped to an on-time of 1000 to 2000 µs. The signal
            // cases rely on that upper 2000.
            st.working.outputs[0] = {0, "rpm", 0, 8000, 1000, 2000};
            st.working.led_count = 12;
            // Both inputs hold still, so readings repeat exactly. The pedal rests at 600 mV, which
            // take_ends_and_refusal() needs in order to take both ends at the same voltage.
            st.analog[0].moving = st.analog[1].moving = false;
            st.analog[0].fixed_mv = 600;
            st.analog[1].fixed_mv = 2500;
            st.bind_parts();
        });
        rig->open();
        QVERIFY(rig->connect());
    }
    void cleanup() { rig.reset(); }

    // ------------------------------------------------------------ analog input

    void reading_line_and_bar_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QList<int>>("mv"); // min, mid, max, now
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("fill");
        QTest::newRow("uncalibrated stick")
            << "stick" << QList<int>{0, 2500, 5000, 2500}
            << "2500 mV  ·   50%      travel 0…5000 mV   centre 2500 mV      — not calibrated yet, "
               "this is the nominal 0…5 V"
            << "accent_dim";
        // The min lies above the max here, so travel runs downwards. At 800 mV the share is (800 -
        // 4200) / (800 - 4200) = 1, hence 100% in the next row, and at 4200 mV it is 0%.
        QTest::newRow("reversed at rest") << "pedal" << QList<int>{4200, 2500, 800, 4200}
                                          << "4200 mV  ·    0%      travel 4200…800 mV"
                                          << "accent";
        QTest::newRow("reversed at the stop") << "pedal" << QList<int>{4200, 2500, 800, 800}
                                              << "800 mV  ·  100%      travel 4200…800 mV"
                                              << "accent";
        // 1 mV of a 200 mV travel is exactly 0.5%, which must print as 0%. Rounding halves upwards
        // would print 1%.
        QTest::newRow("half to even")
            << "pedal" << QList<int>{0, 0, 200, 1} << "1 mV  ·    0%      travel 0…200 mV"
            << "accent";
        // With min and max equal there is no span to divide by, so the position is expected to be
        // 0% even though the reading is far above both.
        QTest::newRow("no span") << "stick" << QList<int>{1000, 3000, 1000, 4000}
                                 << "4000 mV  ·    0%      travel 1000…1000 mV   centre 3000 mV"
                                 << "accent";
    }
    void reading_line_and_bar() {
        QFETCH(QString, shape);
        QFETCH(QList<int>, mv);
        QFETCH(QString, line);
        QFETCH(QString, fill);
        ctl::Axis a;
        a.shape = shape;
        a.min_mv = mv[0];
        a.mid_mv = mv[1];
        a.max_mv = mv[2];
        a.now_mv = mv[3];
        QCOMPARE(slots::reading(a), line);
        slots::AxisBar bar(nullptr);
        bar.show_axis(a);
        QCOMPARE(bar.fill_role(), fill);
        QCOMPARE(bar.tick_x().has_value(), shape == "stick");
        if (a.min_mv == a.max_mv && shape == "stick")
            QCOMPARE(*bar.tick_x(), (bar.width() - 2) / 2.0); // an even span: the middle
        // along() gives a percentage, so 100% puts the marker at the width less 3. The expected
        // value uses the same helper, so this checks only the placing; the percentages themselves
        // are pinned by the text line above.
        QCOMPARE(bar.marker_x(), ctl::along(a) / 100 * (bar.width() - 3));
    }

    void pedal_hides_deadband_stick_shows_it() {
        auto* pedal = row<slots::AxisRow>(0);
        auto* stick = row<slots::AxisRow>(1);
        // isVisibleTo() asks about the line relative to its own row, so the answer does not depend
        // on whether the page is on screen.
        QVERIFY(!pedal->deadband_line()->isVisibleTo(pedal));
        QVERIFY(!pedal->take_button("centre")->isEnabled());
        QVERIFY(stick->deadband_line()->isVisibleTo(stick));
        QCOMPARE(stick->deadband()->number(), 50);

        // The shape is changed by the board, and the rebuilt row follows it.
        QVERIFY(rig->loaded_after([&] { click(pedal->shape_segment()->button("stick")); }));
        QVERIFY(rig->got("axis.set;0;stick"));
        QCOMPARE(rig->message(), QStringLiteral("Analog in 1 is a stick."));
        auto* now = row<slots::AxisRow>(0);
        QVERIFY(now->deadband_line()->isVisibleTo(now));
        QVERIFY(now->take_button("centre")->isEnabled());
        QCOMPARE(now->shape_segment()->get(), std::optional<QString>("stick"));
    }

    void take_ends_and_refusal() {
        auto* pedal = row<slots::AxisRow>(0);
        // Taking min at 600 mV against a max of 4500 leaves 3900 mV of travel, so the board
        // accepts it.
        QVERIFY(rig->loaded_after([&] { click(pedal->take_button("min")); }));
        QVERIFY(rig->got("axis.take;0;min"));
        QCOMPARE(rig->message(), QStringLiteral("Analog in 1: min taken. Save to keep it."));
        QCOMPARE(rig->kind(), QStringLiteral("good"));
        // The max at the same reading leaves no travel.
        const int loads = page()->loads();
        click(row<slots::AxisRow>(0)->take_button("max"));
        QTRY_COMPARE(rig->message(),
                     QStringLiteral("That would not leave a usable travel — the ends must be at "
                                    "least 300 mV apart, either way round, and a centre must sit "
                                    "between them. Nothing changed."));
        QCOMPARE(rig->kind(), QStringLiteral("bad"));
        // The message has arrived by now, so the answer is in: a refused take must not cause
        // another load.
        QCOMPARE(page()->loads(), loads);
    }

    void deadband_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // empty: nothing sent
        QTest::addColumn<QString>("said");
        // The fraction is dropped, not rounded, so 12.9 becomes 12 and not 13. The command repeats
        // the shape and all three calibration points along with the deadband.
        QTest::newRow("fraction cut") << "12.9"
                                      << "axis.set;1;stick;400;2500;4600;12"
                                      << "Analog in 2: deadband 12 mV.";
        QTest::newRow("off") << "0"
                             << "axis.set;1;stick;400;2500;4600;0"
                             << "Analog in 2: deadband off.";
        // Each side of this stick's travel is 2100 mV (2500 - 400 and 4600 - 2500), so this
        // deadband would cover a whole side. It is still sent, and the refusal comes back from the
        // board.
        QTest::newRow("past the arrows") << "2100"
                                         << "axis.set;1;stick;400;2500;4600;2100"
                                         << "That is as wide as one side of the travel — the stick "
                                            "would never reach that stop. Try less.";
        QTest::newRow("not a number") << "ten"
                                      << ""
                                      << "A deadband is a number of millivolts.";
    }
    void deadband() {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(QString, said);
        auto* stick = row<slots::AxisRow>(1);
        // Counted before the click, so that the row with an empty "sent" can show that no command
        // went out.
        const int before = rig->count("axis.set");
        type(stick->deadband(), typed);
        click(stick->deadband_apply());
        QTRY_COMPARE(rig->message(), said);
        if (sent.isEmpty())
            QCOMPARE(rig->count("axis.set"), before);
        else
            QCOMPARE(rig->last("axis.set"), sent);
    }

    void remove_axis() {
        QVERIFY(rig->loaded_after([&] { click(row<slots::AxisRow>(0)->remove_button()); }));
        QVERIFY(rig->got("axis.set;0;off"));
        QCOMPARE(rig->message(), QStringLiteral("Analog in 1 removed."));
        QVERIFY(!row<slots::AxisRow>(0));
    }

    // ------------------------------------------------------------ signal output

    void frame_for_mode_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("sent");
        QTest::newRow("servo 20000 to pwm") << "pwm" << 20000 << 20000;
        QTest::newRow("pwm 1000 to servo") << "servo" << 1000 << 20000;
        // 30000 µs is not kept for PWM, and the frame falls back to 1000 µs. A servo frame that
        // cannot be kept falls back to 20000 µs instead.
        QTest::newRow("servo 30000 to pwm") << "pwm" << 30000 << 1000;
        QTest::newRow("pwm 5000 to servo") << "servo" << 5000 << 5000;
        // The lower limit for a servo frame is exclusive: 3500 µs is itself the longest on-time
        // allowed, so a frame of that length is replaced by 20000 µs.
        QTest::newRow("servo 3500 stays out") << "servo" << 3500 << 20000;
    }
    void frame_for_mode() {
        QFETCH(QString, mode);
        QFETCH(int, period);
        QFETCH(int, sent);
        QCOMPARE(slots::frame_for(mode, period), sent);
    }

    void picked_source_waits_for_apply() {
        auto* out = row<slots::SignalRow>(0);
        QCOMPARE(out->unit_line()->text(), QStringLiteral("in rpm"));
        // Only the end of the line is compared, because the on-time in front of it is a live
        // value.
        QVERIFY(out->live_line()->text().endsWith(
            QStringLiteral(" µs now   ·   500…3500 µs allowed in this 20000 µs frame")));
        const int sets = rig->count("servo.set");
        // Picking a source fills in a range and a unit for it, 40 to 140 °C for coolant, in the
        // row alone. The board hears of it when Apply is clicked.
        out->pick_source("coolant");
        QCOMPARE(out->from_box()->number(), 40);
        QCOMPARE(out->to_box()->number(), 140);
        QCOMPARE(out->unit_line()->text(), QStringLiteral("in °C"));
        QVERIFY(out->pending());
        // Several fast polls later the pick is still there, and nothing was sent.
        const int polls = rig->count("servo.list");
        QTRY_VERIFY(rig->count("servo.list") >= polls + 3);
        QCOMPARE(out->follows()->currentText(), QStringLiteral("coolant"));
        QCOMPARE(rig->count("servo.set"), sets);

        type(out->to_box(), "120");
        QVERIFY(rig->loaded_after([&] { click(out->map_apply()); }));
        // The typed 120 replaces the suggested 140, while the on-times keep their seeded 1000 and
        // 2000.
        QVERIFY(rig->got("servo.set;0;coolant;40;120;1000;2000"));
        QCOMPARE(rig->message(), QStringLiteral("Signal out 1 set. Save to keep it."));
        // What it follows is part of what is fitted, so the row is drawn again from the board.
        auto* now = row<slots::SignalRow>(0);
        QVERIFY(!now->pending());
        QCOMPARE(now->follows()->currentText(), QStringLiteral("coolant"));
        QCOMPARE(now->to_box()->number(), 120);
    }

    void mapping_refusal_and_bad_numbers() {
        auto* out = row<slots::SignalRow>(0);
        type(out->from_box(), "x");
        click(out->map_apply());
        // Compared without waiting, since text that is not a number is refused in the window with
        // no trip to the board.
        QCOMPARE(rig->message(), QStringLiteral("Those are numbers."));
        QCOMPARE(rig->kind(), QStringLiteral("bad"));
        type(out->from_box(), "0");
        type(out->us_high_box(), "4000"); // past the arrows, judged by the board
        out->pick_source("speed");
        click(out->map_apply());
        QTRY_COMPARE(rig->message(), QStringLiteral("servo.set: on-time outside 500..3500 us"));
        // A refused mapping ends the pending state too, just as an accepted one does.
        QVERIFY(!out->pending());
    }

    void mode_and_frame() {
        auto* out = row<slots::SignalRow>(0);
        QCOMPARE(out->mode_segment()->get(), std::optional<QString>("servo"));
        QVERIFY(rig->loaded_after([&] { click(out->mode_segment()->button("pwm")); }));
        QVERIFY(rig->got("servo.group;0;pwm;20000"));
        QCOMPARE(rig->message(), QStringLiteral("Signal out 1 is a PWM output."));
        // The same row object is used after the load: a change of mode updates the row in place,
        // unlike a change of source.
        QCOMPARE(out->mode_segment()->get(), std::optional<QString>("pwm"));

        // An on-time of 2000 µs does not fit a 1500 µs frame.
        type(out->frame_box(), "1500");
        click(out->frame_apply());
        QTRY_COMPARE(rig->message(), QStringLiteral("A channel in this group is mapped to an "
                                                    "on-time that frame cannot fit."));
        type(out->frame_box(), "soon");
        click(out->frame_apply());
        QCOMPARE(rig->message(), QStringLiteral("A frame is a number of microseconds."));
        // 5000 µs leaves room for the mapped 2000 µs, so this frame is accepted.
        type(out->frame_box(), "5000");
        QVERIFY(rig->loaded_after([&] { click(out->frame_apply()); }));
        QVERIFY(rig->got("servo.group;0;pwm;5000"));
        QCOMPARE(rig->message(), QStringLiteral("Frame 5000 µs."));

        // The mapping would fit the 5000 µs frame, so the refusal has to be forced. The text for a
        // refused mode ends with "Change it first.", which the one for a refused frame lacks.
        rig->sim->set_refuse("servo.group");
        click(out->mode_segment()->button("servo"));
        QTRY_COMPARE(rig->message(), QStringLiteral("A channel in this group is mapped to an "
                                                    "on-time that frame cannot fit. Change it "
                                                    "first."));
    }

    void remove_output() {
        QVERIFY(rig->loaded_after([&] { click(row<slots::SignalRow>(0)->remove_button()); }));
        QVERIFY(rig->got("servo.set;0;off"));
        QCOMPARE(rig->message(), QStringLiteral("Signal out 1 removed."));
        QVERIFY(!row<slots::SignalRow>(0));
    }

    // ------------------------------------------------------------ strip and knob

    void strip_length() {
        auto* strip = row<slots::StripRow>();
        type(strip->count_box(), "30");
        QVERIFY(rig->loaded_after([&] { click(strip->apply_button()); }));
        QVERIFY(rig->got("led.set;30"));
        QCOMPARE(rig->message(), QStringLiteral("Shift light: 30 LEDs. Save to keep it."));
        type(strip->count_box(), "lots");
        click(strip->apply_button());
        QCOMPARE(rig->message(), QStringLiteral("A length is a number of LEDs."));
        // 300 is a valid number, so it passes the window's check and is refused by the board,
        // whose own wording is shown as it came.
        type(strip->count_box(), "300");
        click(strip->apply_button());
        QTRY_COMPARE(rig->message(), QStringLiteral("led.set: length outside 0..255"));
        QVERIFY(rig->loaded_after([&] { click(strip->remove_button()); }));
        QCOMPARE(rig->message(), QStringLiteral("Shift light removed."));
        QVERIFY(!row<slots::StripRow>());
    }

    // A change cut off on its way may have set part of it (12 LEDs cut to 1):
    // the page reads everything again, counts it as unsaved and says so.
    void a_change_cut_off_on_its_way_is_read_again() {
        auto* strip = row<slots::StripRow>();
        // The strip already has 12 LEDs, so a length of 1 afterwards can only come from the
        // shortened command.
        type(strip->count_box(), "12");
        // Armed just before the click. "led.set;12" without its last character is still a
        // well-formed command, so the board obeys it instead of refusing.
        rig->choke->cut_after("led.set;1");
        QVERIFY(rig->loaded_after([&] { click(strip->apply_button()); }));
        QCOMPARE(rig->message(),
                 QStringLiteral("The change was cut off on its way to the board, which may hold "
                                "part of it. My setup was read again from the board."));
        QCOMPARE(rig->kind(), QStringLiteral("bad"));
        QCOMPARE(rig->page()->leds(), 1);
        QVERIFY(rig->w->changes().contains(QStringLiteral("a change cut off on its way")));
    }

    void knob_parameters() {
        auto* knob = page()->rows()[0]->knob_params();
        QVERIFY(knob);
        const int loads = page()->loads();
        type(knob->speed_box(), "40");
        type(knob->deadband_box(), "5");
        click(knob->apply_button());
        QTRY_COMPARE(rig->message(), QStringLiteral("Pointer set. Save to keep it."));
        // The first field goes out empty; only speed and deadband carry values.
        QCOMPARE(rig->last("knob.set"), QStringLiteral("knob.set;;40;5"));
        int speed = 0;
        rig->sim->with_state([&](boardsim::State& st) { speed = st.working.knob_speed; });
        QCOMPARE(speed, 40);
        // Gives an unwanted reload time to show up before the load count is compared.
        QTest::qWait(200);
        QCOMPARE(page()->loads(), loads); // nothing fitted changed: no reload

        type(knob->speed_box(), "70");
        click(knob->apply_button());
        QTRY_COMPARE(rig->message(), QStringLiteral("knob.set: speed outside 1..64"));
        // An empty box counts as not a number. It is refused in the window at once, unlike the
        // speed of 70 above, which the board had to judge.
        type(knob->deadband_box(), "");
        click(knob->apply_button());
        QCOMPARE(rig->message(), QStringLiteral("Those are numbers."));
    }
};

QTEST_MAIN(TestSlots)
#include "test_slots.moc"
