/*
 * Checks how a screen's dots per inch become a scale and how lengths are scaled with it. Rounding,
 * measuring and the choice of a logo size are tested through calls that take their input as
 * arguments and so can run in any order. The installed scale is shared by the whole process, and a
 * single test walks through its states in sequence.
 */
#include "dpi.h"

#include <QTest>

class TestDpi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void px_rounds_half_to_even_data();
    void px_rounds_half_to_even();
    void measure_threshold_data();
    void measure_threshold();
    void install_once();
    void logo_percent_data();
    void logo_percent();
};

// Exact halves go to the even neighbour, so they may move either way: 4.5 gives 4 and 7.5 gives 8.
// Rounding halves up would fail the first.
void TestDpi::px_rounds_half_to_even_data() {
    QTest::addColumn<double>("n");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("expected");
    QTest::newRow("unscaled") << 11.0 << 1.0 << 11;
    QTest::newRow("1.5 exact") << 16.0 << 1.5 << 24;
    QTest::newRow("1.5 half up to even") << 3.0 << 1.5 << 4;    // 4.5
    QTest::newRow("1.5 half down to even") << 5.0 << 1.5 << 8;  // 7.5
    QTest::newRow("1.25 half to even 2") << 2.0 << 1.25 << 2;   // 2.5
    QTest::newRow("1.25 half to even 4") << 14.0 << 1.25 << 18; // 17.5
    QTest::newRow("1.25 below half") << 9.0 << 1.25 << 11;      // 11.25
    QTest::newRow("1.75 above half") << 3.0 << 1.75 << 5;       // 5.25
    QTest::newRow("wrap length") << 520.0 << 1.5 << 780;
    QTest::newRow("zero") << 0.0 << 1.5 << 0;
    // With no scaling at all, 0.5 is a half as well and goes to 0, the even side.
    QTest::newRow("fraction of a pixel") << 0.5 << 1.0 << 0;
}

void TestDpi::px_rounds_half_to_even() {
    QFETCH(double, n);
    QFETCH(double, scale);
    QFETCH(int, expected);
    QCOMPARE(dpi::px_at(n, scale), expected);
}

void TestDpi::measure_threshold_data() {
    QTest::addColumn<double>("dots_per_inch");
    QTest::addColumn<double>("expected");
    QTest::newRow("96 dpi") << 96.0 << 1.0;
    QTest::newRow("100 dpi is under the threshold") << 100.0 << 1.0;
    // The cut lies near 5 percent either way: 91 / 96 is about 0.948 and scales, while 91.3 / 96
    // is about 0.951 and counts as 1.
    QTest::newRow("91 dpi scales down") << 91.0 << 91.0 / 96.0;
    QTest::newRow("91.3 dpi is within") << 91.3 << 1.0;
    QTest::newRow("100.7 dpi is within") << 100.7 << 1.0;
    QTest::newRow("100.9 dpi scales") << 100.9 << 100.9 / 96.0;
    QTest::newRow("120 dpi") << 120.0 << 1.25;
    QTest::newRow("144 dpi") << 144.0 << 1.5;
    QTest::newRow("192 dpi") << 192.0 << 2.0;
    // Zero must not become a scale of 0, which would shrink all lengths to nothing.
    QTest::newRow("unknown dpi") << 0.0 << 1.0;
}

void TestDpi::measure_threshold() {
    QFETCH(double, dots_per_inch);
    QFETCH(double, expected);
    QCOMPARE(dpi::measure(dots_per_inch), expected);
}

// The scale is process-wide and set once, so the whole sequence runs in one test.
void TestDpi::install_once() {
    // Holds only while nothing in this process has installed a scale, so no other test here may
    // call install_at.
    QCOMPARE(dpi::SCALE, 1.0);
    QVERIFY(!dpi::scaling());
    QCOMPARE(dpi::px(16), 16);

    // Under the threshold: nothing switches on, so a later measurement may still do so.
    dpi::install_at(100.0);
    QCOMPARE(dpi::SCALE, 1.0);
    QVERIFY(!dpi::scaling());

    dpi::install_at(144.0);
    QCOMPARE(dpi::SCALE, 1.5);
    QVERIFY(dpi::scaling());
    // Each side is scaled by itself: 16, 12 and 14 times 1.5 give 24, 18 and 21.
    QCOMPARE(dpi::margins(16, 12, 16, 14), QMargins(24, 18, 24, 21));
    QCOMPARE(dpi::pad(520), 780);
    QCOMPARE(dpi::px(11), 16); // 16.5 goes to the even neighbour

    // A second call changes nothing, even for another screen.
    dpi::install_at(96.0);
    QCOMPARE(dpi::SCALE, 1.5);
    // 192 would give 2.0 on a first call, so this shows that the installed scale really stays.
    dpi::install_at(192.0);
    QCOMPARE(dpi::SCALE, 1.5);
}

void TestDpi::logo_percent_data() {
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("expected");
    QTest::newRow("1.0") << 1.0 << 100;
    QTest::newRow("below the smallest") << 0.5 << 100;
    QTest::newRow("1.1 nearer 100") << 1.1 << 100;
    // 112.5 lies midway between 100 and 125.
    QTest::newRow("1.125 tie takes the smaller") << 1.125 << 100;
    QTest::newRow("1.13 nearer 125") << 1.13 << 125;
    QTest::newRow("1.5") << 1.5 << 150;
    QTest::newRow("2.75 tie takes the smaller") << 2.75 << 250;
    QTest::newRow("2.8 nearer 300") << 2.8 << 300;
    // Beyond the ends the nearest size is used, so 4.0 gets 300.
    QTest::newRow("above the largest") << 4.0 << 300;
}

void TestDpi::logo_percent() {
    QFETCH(double, ratio);
    QFETCH(int, expected);
    QCOMPARE(dpi::logo_percent(ratio), expected);
}

QTEST_APPLESS_MAIN(TestDpi)
#include "test_dpi.moc"
