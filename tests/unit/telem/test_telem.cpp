/*
 * Checks the text record a Telemetry object produces and the tables that give its fields their
 * captions, masks and limits. Rows in line_data name lamps, warnings and the held button by
 * caption; line() turns those names into numbers through the same tables, fills a Telemetry and
 * compares its text with the expected record. The other tests look at the tables themselves, so a
 * wrong mask or default shows up there by name as well as in a record that uses it.
 */
#include "telem.h"

#include <QSet>
#include <QTest>
#include <QVariantMap>

#include <algorithm>

// A test data column stores QList<Bit> by its meta-type, so Bit has to be known to the meta-type
// system; the macro must stand at global scope, hence the qualified name.
Q_DECLARE_METATYPE(telem::Bit)

using namespace telem;

namespace {

// The OR of the masks whose captions are named; a caption missing from the
// table fails the test rather than counting as zero.
int masks(const QList<Bit>& table, const QStringList& captions) {
    int out = 0;
    for (const QString& c : captions) {
        const auto it =
            std::find_if(table.begin(), table.end(), [&](const Bit& b) { return b.caption == c; });
        if (it == table.end())
            qFatal("no bit captioned %s", qPrintable(c));
        out |= it->mask;
    }
    return out;
}

QStringList captions(const QList<Bit>& table) {
    QStringList out;
    for (const Bit& b : table)
        out.append(b.caption);
    return out;
}

} // namespace

class TestTelem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void line_data();
    void line();
    void bit_tables_data();
    void bit_tables();
    void gauges();
    void captions_with_units();
};

void TestTelem::line_data() {
    QTest::addColumn<QStringList>("letters"); // ign, gear, gearmode, theme
    QTest::addColumn<int>("units");
    QTest::addColumn<QStringList>("lights");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("line");

    // With no overrides the gauge fields show their defaults, such as 60 for fuel and 800 for rpm,
    // so a row needs to list just the values it changes.
    const QStringList plain{"R", "P", "A", "D"};
    QTest::newRow("new record") << plain << 0 << QStringList{} << QStringList{} << "none"
                                << QVariantMap{}
                                << "V1;R;P;A;60;800;0;90;105;32;0;D;0;0;0;0;0;0;0;0;0;\r\n";
    // Distinct values in every field catch two fields written in each other's place.
    QTest::newRow("every field in its place")
        << QStringList{"I", "3", "S", "C"} << 1 << QStringList{"Fog"} << QStringList{"Brake"}
        << "select" << QVariantMap{{"fuel", 1},     {"rpm", 2},     {"speed", 3},  {"coolant", 4},
                                   {"oil", 5},      {"oilp", 6},    {"boost", 7},  {"preprpm", 8},
                                   {"shiftrpm", 9}, {"cruise", 10}, {"limit", 11}, {"bright", 12}}
        << "V1;I;3;S;1;2;3;4;5;6;7;C;8;9;4;100;2;10;11;1;12;\r\n";
    // The two mask fields are upper-case hexadecimal without a prefix, unlike the decimal gauges:
    // the indicator bits 0x20 and 0x40 OR to 0x60 and are written 60.
    QTest::newRow("both indicators")
        << plain << 0 << QStringList{"Indicator left", "Indicator right"} << QStringList{} << "none"
        << QVariantMap{} << "V1;R;P;A;60;800;0;90;105;32;0;D;0;0;60;0;0;0;0;0;0;\r\n";
    QTest::newRow("every light") << plain << 0 << captions(LIGHTS) << QStringList{} << "none"
                                 << QVariantMap{}
                                 << "V1;R;P;A;60;800;0;90;105;32;0;D;0;0;7F;0;0;0;0;0;0;\r\n";
    QTest::newRow("handbrake and ABS")
        << plain << 0 << QStringList{} << QStringList{"Handbrake", "ABS"} << "none" << QVariantMap{}
        << "V1;R;P;A;60;800;0;90;105;32;0;D;0;0;0;201;0;0;0;0;0;\r\n";
    QTest::newRow("every warning")
        << plain << 0 << QStringList{} << captions(WARNINGS) << "none" << QVariantMap{}
        << "V1;R;P;A;60;800;0;90;105;32;0;D;0;0;0;1FFFF;0;0;0;0;0;\r\n";
    QTest::newRow("lowest boost") << plain << 0 << QStringList{} << QStringList{} << "none"
                                  << QVariantMap{{"boost", -100}}
                                  << "V1;R;P;A;60;800;0;90;105;32;-100;D;0;0;0;0;0;0;0;0;0;\r\n";
    QTest::newRow("units and backlight")
        << plain << 1 << QStringList{} << QStringList{} << "none" << QVariantMap{{"bright", 255}}
        << "V1;R;P;A;60;800;0;90;105;32;0;D;0;0;0;0;0;0;0;1;255;\r\n";
    QTest::newRow("neutral, manual, off")
        << QStringList{"O", "N", "M", "D"} << 0 << QStringList{} << QStringList{} << "none"
        << QVariantMap{} << "V1;O;N;M;60;800;0;90;105;32;0;D;0;0;0;0;0;0;0;0;0;\r\n";
    QTest::newRow("held back button")
        << plain << 0 << QStringList{} << QStringList{} << "back" << QVariantMap{}
        << "V1;R;P;A;60;800;0;90;105;32;0;D;0;0;0;0;7;0;0;0;0;\r\n";
}

void TestTelem::line() {
    QFETCH(QStringList, letters);
    QFETCH(int, units);
    QFETCH(QStringList, lights);
    QFETCH(QStringList, warnings);
    QFETCH(QString, button);
    QFETCH(QVariantMap, values);
    QFETCH(QString, line);

    Telemetry t;
    t.ign = letters[0];
    t.gear = letters[1];
    t.gearmode = letters[2];
    t.theme = letters[3];
    t.units = units;
    t.lights = masks(LIGHTS, lights);
    t.status = masks(WARNINGS, warnings);
    const auto held = std::find_if(CLUSTER_BUTTONS.begin(), CLUSTER_BUTTONS.end(),
                                   [&](const NumberChoice& b) { return b.caption == button; });
    QVERIFY(held != CLUSTER_BUTTONS.end());
    t.clbtn = held->sent;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Assigning through operator[] would quietly add an unknown key, and a misspelt gauge name
        // would then show up only as a default left in the record; this check names the key
        // instead.
        QVERIFY2(t.values.contains(it.key()), qPrintable(it.key()));
        t.values[it.key()] = it.value().toInt();
    }

    const QString out = t.line();
    QCOMPARE(out, line);
    // Every field, the last included, is closed by a semicolon, so 21 of them means 21 fields,
    // whatever text the row expects.
    QCOMPARE(out.count(QLatin1Char(';')), 21);
}

void TestTelem::bit_tables_data() {
    QTest::addColumn<QList<Bit>>("table");
    QTest::addColumn<int>("all");
    QTest::newRow("lights") << LIGHTS << 0x7F;
    QTest::newRow("warnings") << WARNINGS << 0x1FFFF;
}

// Each entry must own one bit of its own: two captions sharing a mask would
// light the wrong lamp.
void TestTelem::bit_tables() {
    QFETCH(QList<Bit>, table);
    QFETCH(int, all);
    int seen = 0;
    for (const Bit& b : table) {
        // A power of two shares no bit with the number just below it: 0x40 & 0x3F is 0, while 0x60
        // & 0x5F leaves 0x40 and fails. Zero would pass that test too, so it is ruled out first.
        QVERIFY2(b.mask > 0 && (b.mask & (b.mask - 1)) == 0, qPrintable(b.caption));
        QVERIFY2((seen & b.mask) == 0, qPrintable(b.caption));
        seen |= b.mask;
    }
    // Single, distinct bits that add up to the full mask leave no gap, so the lights must have
    // exactly 7 entries and the warnings 17.
    QCOMPARE(seen, all);
}

void TestTelem::gauges() {
    QCOMPARE(GAUGES.size(), 12);
    QSet<QString> keys;
    const Telemetry fresh;
    for (const Gauge& g : GAUGES) {
        QVERIFY2(!keys.contains(g.key), qPrintable(g.key));
        keys.insert(g.key);
        QVERIFY2(g.lowest <= g.def && g.def <= g.highest, qPrintable(g.key));
        QVERIFY2(g.sweep_s > 0, qPrintable(g.key));
        // The fallback -12345 marks a missing key, so a gauge that Telemetry does not hold fails
        // here instead of matching a default of 0.
        QCOMPARE(fresh.values.value(g.key, -12345), g.def);
    }
    // By now each gauge key has been found and none repeats, so equal sizes mean that Telemetry
    // holds no value without a gauge.
    QCOMPARE(fresh.values.size(), GAUGES.size());
}

// Degree signs must survive the source encoding; the captions keep two
// blanks before the unit.
void TestTelem::captions_with_units() {
    const auto caption = [](const QString& key) {
        for (const Gauge& g : GAUGES)
            if (g.key == key)
                return g.caption;
        return QString();
    };
    // The escape names the degree sign by its code point, so the expected text does not depend on
    // how this source is saved.
    QCOMPARE(caption("coolant"), QString::fromUtf16(u"Coolant  \u00B0C"));
    QCOMPARE(caption("oil"), QString::fromUtf16(u"Oil  \u00B0C"));
    QCOMPARE(caption("oilp"), QStringLiteral("Oil pressure  bar/10"));
    QCOMPARE(UNITS.size(), 2);
    QCOMPARE(UNITS[0].caption, QString::fromUtf16(u"km/h  \u00B0C"));
    QCOMPARE(UNITS[0].sent, 0);
    QCOMPARE(UNITS[1].caption, QString::fromUtf16(u"mph  \u00B0F"));
    QCOMPARE(UNITS[1].sent, 1);
}

QTEST_APPLESS_MAIN(TestTelem)
#include "test_telem.moc"
