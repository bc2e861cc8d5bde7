/*
 * Feeds made-up answers to a single Lamp and to a whole Panel, then checks what lights, how long
 * it stays lit and which lamps ask to be repainted. The lamp tests call `report()` with a down
 * state and a time step. The panel tests build a reply with `answer()`, pass it to `show()` and
 * read the lit keys, holds and status line back. A lamp's hold and a panel's status carry over
 * from one answer to the next, so the order of calls inside a test matters and each test starts
 * with a fresh object.
 */
#include "lamps.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QTest>
#include <QTranslator>

using namespace lamps;

namespace {

// The fields in order are the pad mask in hex, the aux mask in hex, the hat in decimal and the
// axes flag, where "1" means live. With `ok` false the fields stand for a refusal and its reason
// instead.
ctl::Reply answer(const QStringList& fields, bool ok = true) {
    ctl::Reply r;
    r.verb = QStringLiteral("pad");
    r.ok = ok;
    r.fields = fields;
    return r;
}

// Three spaces, a middle dot and three spaces. The English templates that German looks up carry
// the same run, so a change of spacing breaks the status checks and the lookups together.
const QString MID = QStringLiteral("   \u00b7   ");

// A few of the panel's texts in German, one template with the hat's name moved to its end, for
// as long as it lives.
class German : public QTranslator {
public:
    // Installing here and removing in the destructor ties the translation to a scope, so a check
    // that fails and returns early can't leave German in force for later tests.
    German() { QCoreApplication::installTranslator(this); }
    ~German() override { QCoreApplication::removeTranslator(this); }
    // A QTranslator without a loaded catalogue calls itself empty. The words here come from a
    // table in the code, so it has to say otherwise.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        static const QHash<QByteArray, QString> words = {
            {"hat %1   ·   axes live", QStringLiteral("Achsen live   ·   Hat %1")},
            {"hat %1   ·   axes parked at centre", QStringLiteral("Hat %1   ·   Achsen geparkt")},
            {"NE", QStringLiteral("NO")},
            {"centre", QStringLiteral("Mitte")},
            {"not connected", QStringLiteral("nicht verbunden")},
        };
        // A text missing from the table gives a null string, which Qt takes as "no translation"
        // and answers with the source text. Other contexts get the same.
        return qstrcmp(context, "lamps") == 0 ? words.value(QByteArray(source)) : QString();
    }
};

} // namespace

class TestLamps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs `hold_data()` with `hold()` by name alone and runs the second once for each
    // row of the first, so the two must be renamed together.
    void hold_data();
    void hold();
    void clear_ends_hold();
    void groups_follow_blocks();
    void answers_data();
    void answers();
    void dropped_answer_changes_nothing_data();
    void dropped_answer_changes_nothing();
    void panel_clear();
    void status_in_the_window_language_data();
    void status_in_the_window_language();
};

// A row is one lamp's life, answer by answer. The four lists run in parallel and must be equally
// long, because `hold()` indexes them all by the position in `downs`.
void TestLamps::hold_data() {
    QTest::addColumn<QList<bool>>("downs");
    QTest::addColumn<int>("step");
    QTest::addColumn<QList<bool>>("lit");
    QTest::addColumn<QList<int>>("holds");
    QTest::addColumn<QList<bool>>("repaint");

    // The press sets the hold to 500 and each release takes 100 off: 400, 300, 200, 100, then 0,
    // where the lamp goes dark. Only the first and last answers change what is seen, so only they
    // repaint.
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
    // The second press lifts the hold from 300 back to 500. The lamp was still lit, so nothing
    // repaints.
    QTest::newRow("pressed again restarts the hold")
        << QList<bool>{true, false, false, true, false} << POLL_MS
        << QList<bool>{true, true, true, true, true} << QList<int>{500, 400, 300, 500, 400}
        << QList<bool>{true, false, false, false, false};
    // With steps of 300 the hold goes 500, 200 and then stops at 0 instead of -100. The lamp goes
    // dark on that third answer, and the fourth changes nothing.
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
        // `report()` returns whether the lamp changed between lit and dark, not whether it is lit;
        // `on()` tells that.
        const bool painted = lamp.report(downs[i], step);
        QVERIFY2(painted == repaint[i], qPrintable(QStringLiteral("answer %1").arg(i)));
        QVERIFY2(lamp.on() == lit[i], qPrintable(QStringLiteral("answer %1").arg(i)));
        QCOMPARE(lamp.hold(), holds[i]);
    }
}

// The lamp is cleared after a press and a release, so `clear()` has to darken it and zero the hold
// at once, without waiting for more answers to count it down.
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
    // Titles and sizes are pinned in page order: 3 pad lamps, then 7 + 9 + 12 + 19 = 47 aux lamps,
    // which run from aux0 to aux46 across the blocks. Putting a lamp into one block shifts the
    // first key of those after it.
    QCOMPARE(titles, (QStringList{"Gamepad", "Rotary controller", "Gear selector",
                                  "Gearbox, in emulated mode", "Steering wheel"}));
    QCOMPARE(sizes, (QList<int>{3, 7, 9, 12, 19}));
    QCOMPARE(keys.size(), 50); // every key once

    // The third pad lamp is pad3, not pad2, as bit 2 of the pad mask has no lamp.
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
    // Hex 8 is bit 3, hence pad3. The hat counts clockwise from 1 for north, so 3 is east and 8
    // north-west, with 0 for centre.
    QTest::newRow("option, hat east, live")
        << QStringList{"8", "0", "3", "1"} << QStringList{"pad3"} << "hat E" + MID + "axes live";
    QTest::newRow("bit 2 has no lamp")
        << QStringList{"4", "0", "0", "0"} << QStringList{} << parked;
    // Hex 40000 is bit 18 and so aux18, the emulated gearbox's P. The gear selector has a P of its
    // own at bit 13, hex 2000, and the two must not be mixed up.
    QTest::newRow("emulated gearbox P")
        << QStringList{"0", "40000", "0", "0"} << QStringList{"aux18"} << parked;
    QTest::newRow("gear selector P")
        << QStringList{"0", "2000", "0", "0"} << QStringList{"aux13"} << parked;
    QTest::newRow("last steering wheel lamp")
        << QStringList{"0", "400000000000", "0", "0"} << QStringList{"aux46"} << parked;
    // Hex 180000000 is bits 31 and 32 together, so a mask cut to 32 bits would lose aux32 and a
    // signed one could spoil aux31.
    QTest::newRow("bits above 31")
        << QStringList{"0", "180000000", "0", "0"} << QStringList{"aux31", "aux32"} << parked;
    // A bit past the last lamp is passed over; the rest of the answer still counts.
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
    // Missing fields read as zero: no hat field means centre and no flag means parked. A field
    // that is there but empty is another matter and drops the whole answer.
    QTest::newRow("two fields") << QStringList{"2", "1"} << QStringList{"pad1", "aux0"} << parked;
    QTest::newRow("no fields") << QStringList{} << QStringList{} << parked;
    // Hex B is 1011, bits 0, 1 and 3; hex C0 is bits 6 and 7. Lit keys come pads first, then aux,
    // in rising order.
    QTest::newRow("upper-case hex, both masks")
        << QStringList{"B", "C0", "0", "0"} << QStringList{"pad0", "pad1", "pad3", "aux6", "aux7"}
        << parked;
}

void TestLamps::answers() {
    QFETCH(QStringList, fields);
    QFETCH(QStringList, lit);
    QFETCH(QString, status);
    Panel panel;
    // `show()` gives the keys to repaint, or no value at all when it drops the answer. An empty
    // list therefore means "taken, nothing changed".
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
    // "a" would read as hex, but the hat is decimal, so the answer is dropped.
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
    // The release leaves pad0 lit with 400 of its 500 still to run.
    QVERIFY(panel.show(answer({"0", "0", "3", "1"})));
    const QString status = panel.status();
    // Five rounds, because at 100 each four would already use up the 400 left. If dropped answers
    // counted, pad0 would be dark by the end.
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

void TestLamps::status_in_the_window_language_data() {
    QTest::addColumn<QList<QStringList>>("answers"); // shown in turn; an empty one is a clear()
    QTest::addColumn<QString>("status");

    QTest::newRow("before any answer") << QList<QStringList>{} << "nicht verbunden";
    QTest::newRow("hat named, axes live")
        << QList<QStringList>{{"0", "0", "2", "1"}} << "Achsen live   ·   Hat NO";
    QTest::newRow("hat centred, axes parked")
        << QList<QStringList>{{"0", "0", "0", "0"}} << "Hat Mitte   ·   Achsen geparkt";
    QTest::newRow("hat by number")
        << QList<QStringList>{{"0", "0", "12", "1"}} << "Achsen live   ·   Hat 12";
    // German has no entry for "N", so the name falls back to the source text while the sentence
    // around it is still translated.
    QTest::newRow("a name German writes alike")
        << QList<QStringList>{{"0", "0", "1", "1"}} << "Achsen live   ·   Hat N";
    QTest::newRow("link gone after an answer")
        << QList<QStringList>{{"0", "0", "2", "1"}, {}} << "nicht verbunden";
}

// The status line is the page's only text the panel words itself: asked while a translation is
// in force it is said whole in that language, and English again once it is gone.
void TestLamps::status_in_the_window_language() {
    QFETCH(QList<QStringList>, answers);
    QFETCH(QString, status);
    Panel panel;
    for (const QStringList& fields : answers) {
        if (fields.isEmpty())
            panel.clear();
        else
            QVERIFY(panel.show(answer(fields)));
    }
    // Taken before the translator exists. No answer comes in between, so the German text below can
    // only match if `status()` words the line when asked rather than when the answer arrived.
    const QString english = panel.status();
    {
        German german;
        QCOMPARE(panel.status(), status);
    }
    QCOMPARE(panel.status(), english);
    QVERIFY(english.startsWith(QStringLiteral("hat ")) ||
            english == QStringLiteral("not connected"));
}

QTEST_GUILESS_MAIN(TestLamps)
#include "test_lamps.moc"
