/*
 * Feeds terminal output to a vt::Screen and checks what ends up on it: the lines, the cursor, and
 * whether an unfinished sequence is still held back. The cases in feeds_data go through run(),
 * which passes their pieces to one screen in order, so a row can cut a sequence or a surrogate
 * pair between two feeds. The later tests drive a screen of their own to look at state that lasts
 * between calls: held text that outlives clear(), the length at which a held sequence is given up,
 * and the numbering of lines as old ones are dropped.
 */
#include "vt.h"

#include <QTest>

#include <string_view>

using namespace std::literals;

namespace {

// Pieces are written as UTF-16 literals so NUL and lone surrogates survive.
QString u(std::u16string_view s) {
    return QStringView(s).toString();
}

QStringList run(vt::Screen& screen, const QStringList& pieces) {
    for (const QString& p : pieces)
        screen.feed(p);
    return screen.lines();
}

} // namespace

class TestVt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void feeds_data();
    void feeds();
    void held_sequence_completes_later();
    void endless_sequence_is_dropped();
    void long_sequence_does_not_depend_on_the_cut();
    void clear_keeps_held_text();
    void clear_moves_the_top_past_every_line();
    void scrollback_limit_data();
    void scrollback_limit();
    void fresh_screen_is_empty();
};

void TestVt::feeds_data() {
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("col");

    // Plain controls.
    QTest::newRow("CR overwrites") << QStringList{"abc\rX"} << QStringList{"Xbc"} << 1;
    QTest::newRow("BS moves without erasing") << QStringList{"abc\bX"} << QStringList{"abX"} << 3;
    QTest::newRow("BS stops at column 0") << QStringList{"\b\bx"} << QStringList{"x"} << 1;
    // LF alone moves down and leaves the column at 3, so def is written after three blanks; it
    // takes a CR to return to column 0.
    QTest::newRow("LF keeps the column")
        << QStringList{"abc\ndef"} << QStringList{"abc", "   def"} << 6;
    QTest::newRow("CR LF") << QStringList{"abc\r\ndef"} << QStringList{"abc", "def"} << 3;
    // Stops lie every eight columns: from column 1 the tab writes seven blanks up to 8, where b
    // goes. From a stop it goes on to the next one, 8 to 16.
    QTest::newRow("HT to the next stop") << QStringList{"a\tb"} << QStringList{"a       b"} << 9;
    QTest::newRow("HT at a stop writes eight")
        << QStringList{"12345678\tb"} << QStringList{"12345678        b"} << 17;
    QTest::newRow("HT blanks overwrite")
        << QStringList{"abcdefghij\rx\ty"} << QStringList{"x       yj"} << 9;
    QTest::newRow("BEL and NUL leave no trace")
        << QStringList{u(u"a\a\0b\f"sv)} << QStringList{"ab"} << 2;
    QTest::newRow("DEL is a character")
        << QStringList{u(u"a\x7f")} << QStringList{u(u"a\x7f")} << 2;
    QTest::newRow("replacement character is written")
        << QStringList{u(u"a\uFFFDb")} << QStringList{u(u"a\uFFFDb")} << 3;
    // A column is a character, not a UTF-16 unit: stepping over an emoji
    // must not land between its two halves.
    QTest::newRow("columns count code points")
        << QStringList{u(u"\U0001F600bc\r\x1b[CX")} << QStringList{u(u"\U0001F600Xc")} << 2;

    // Erasing in the line.
    QTest::newRow("ESC[K cuts at the cursor")
        << QStringList{"abcdef\x1b[3D\x1b[K"} << QStringList{"abc"} << 3;
    QTest::newRow("ESC[0K cuts at the cursor")
        << QStringList{"abcdef\x1b[3D\x1b[0K"} << QStringList{"abc"} << 3;
    // The blanks stop short of the cursor: from column 3 they cover 0 to 2, and the d under the
    // cursor stays.
    QTest::newRow("ESC[1K blanks before the cursor")
        << QStringList{"abcdef\x1b[3D\x1b[1K"} << QStringList{"   def"} << 3;
    QTest::newRow("ESC[1K past a short line")
        << QStringList{"ab\r\x1b[5C\x1b[1K"} << QStringList{"     "} << 5;
    // The line is emptied but the cursor stays at 5, so the blanks before hi come from writing
    // past the end of the line.
    QTest::newRow("ESC[2K keeps the cursor")
        << QStringList{"hello\x1b[2Khi"} << QStringList{"     hi"} << 7;

    // Cursor movement.
    QTest::newRow("ESC[5C beyond the line")
        << QStringList{"ab\x1b[5Cx"} << QStringList{"ab     x"} << 8;
    QTest::newRow("ESC[C moves one") << QStringList{"ab\x1b[Cx"} << QStringList{"ab x"} << 4;
    QTest::newRow("ESC[0C moves one") << QStringList{"ab\x1b[0Cx"} << QStringList{"ab x"} << 4;
    QTest::newRow("ESC[-3D moves one") << QStringList{"abc\x1b[-3Dx"} << QStringList{"abx"} << 3;
    QTest::newRow("signed count") << QStringList{"abcd\x1b[+2DX"} << QStringList{"abXd"} << 3;
    QTest::newRow("ESC[9D stops at column 0")
        << QStringList{"abc\x1b[9DX"} << QStringList{"Xbc"} << 1;
    // The count has 20 digits and does not fit in 64 bits, so it must be clamped, not wrapped. The
    // cursor stops at COL_MAX, and writing x there still moves it one further.
    QTest::newRow("huge right move is bounded")
        << QStringList{"\x1b[99999999999999999999Cx"}
        << QStringList{QString(vt::COL_MAX, QLatin1Char(' ')) + "x"} << vt::COL_MAX + 1;

    // Clearing the screen.
    QTest::newRow("ESC[2J clears") << QStringList{"abc\r\ndef\x1b[2Jx"} << QStringList{"x"} << 1;
    QTest::newRow("ESC[J does nothing") << QStringList{"abc\x1b[Jx"} << QStringList{"abcx"} << 4;

    // Everything else is swallowed whole.
    QTest::newRow("unknown sequences swallowed")
        << QStringList{"ab\x1b[?25l\x1b[31m\x1b[1;2H\x1b[A\x1b[B"} << QStringList{"ab"} << 2;
    // 1D moves to column 2, then K with two parameters leaves the line alone; had it acted on the
    // 1 or the 2, the text would have changed.
    QTest::newRow("count list does nothing")
        << QStringList{"abc\x1b[1D\x1b[1;2K"} << QStringList{"abc"} << 2;
    // The newline is swallowed as part of the sequence and spoils its count, so no line is added
    // and the cursor does not move. A working 3D would have given xb.
    QTest::newRow("control inside parameters")
        << QStringList{"ab\x1b[\n3Dx"} << QStringList{"abx"} << 3;
    // The literal is split because a hex escape takes every hex digit that follows it, so \x1b7
    // would be read as one character.
    QTest::newRow("two-character escape") << QStringList{"\x1b"
                                                         "7x"}
                                          << QStringList{"x"} << 1;
    QTest::newRow("ESC ] swallows only two")
        << QStringList{"\x1b]0;title"} << QStringList{"0;title"} << 7;

    // The shell redraws its prompt line in place, in whatever pieces the
    // port delivers.
    QTest::newRow("prompt redraw")
        << QStringList{"> hello world", "\r> help", "\x1b[K"} << QStringList{"> help"} << 6;
    QTest::newRow("redraw after history walk")
        << QStringList{"> status\r\nok\r\n> ", "\r> stat", "us\x1b", "[K"}
        << QStringList{"> status", "ok", "> status"} << 8;
    QTest::newRow("backspace echo")
        << QStringList{"> ab", "\b \b", "c"} << QStringList{"> ac"} << 4;

    // Sequences cut anywhere.
    QTest::newRow("ESC alone then rest")
        << QStringList{"abc", "\x1b", "[2J"} << QStringList{""} << 0;
    // The count put together is 10, which from column 6 stops at 0, and K then empties the line.
    // Acting on the 1 alone would leave abcde.
    QTest::newRow("cut in the count")
        << QStringList{"abcdef\x1b[", "1", "0", "D\x1b[", "K"} << QStringList{""} << 0;
    QTest::newRow("cut before a two-character escape")
        << QStringList{"a\x1b", "7b"} << QStringList{"ab"} << 2;
    // The first half is held until the next piece, and the pair then counts as one column. When
    // something else follows, as in the next row, the held half turns into U+FFFD.
    QTest::newRow("surrogate pair cut")
        << QStringList{u(u"\xD83D"), u(u"\xDE00x")} << QStringList{u(u"\U0001F600x")} << 2;
    QTest::newRow("lone surrogate replaced")
        << QStringList{u(u"\xD83D"), "x"} << QStringList{u(u"\uFFFDx")} << 2;
}

void TestVt::feeds() {
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, lines);
    QFETCH(int, col);
    vt::Screen screen;
    QCOMPARE(run(screen, pieces), lines);
    QCOMPARE(screen.text(), lines.join(QLatin1Char('\n')));
    QCOMPARE(screen.col(), col);
    QCOMPARE(screen.row(), lines.size() - 1);
    QVERIFY(!screen.holding());
}

void TestVt::held_sequence_completes_later() {
    vt::Screen screen;
    screen.feed("abcd\x1b[2D");
    screen.feed("\x1b");
    QVERIFY(screen.holding());
    screen.feed("[");
    QCOMPARE(screen.text(), QStringLiteral("abcd"));
    QCOMPARE(screen.col(), 2);
    screen.feed("K");
    QVERIFY(!screen.holding());
    QCOMPARE(screen.text(), QStringLiteral("ab"));

    // Text after an unfinished sequence is part of it until the final.
    screen.feed("\x1b[12");
    screen.feed("3;");
    QCOMPARE(screen.text(), QStringLiteral("ab"));
    screen.feed("4mZ");
    QCOMPARE(screen.text(), QStringLiteral("abZ"));
}

void TestVt::endless_sequence_is_dropped() {
    vt::Screen screen;
    screen.feed("ab\x1b[");
    // Parameters that never reach a final character stop being held once too long; what follows
    // is plain text, and the screen goes on reading sequences.
    for (int i = 0; i < 10; ++i)
        screen.feed(QString(50, QLatin1Char('1')));
    QVERIFY(!screen.holding());
    // The 64 characters dropped are the ESC, the [ and 62 of the 500 digits; the digits after them
    // are text.
    QVERIFY(screen.text().startsWith(QStringLiteral("ab1")));
    screen.feed("\x1b[2K\rok");
    QCOMPARE(screen.text(), QStringLiteral("ok"));
}

void TestVt::long_sequence_does_not_depend_on_the_cut() {
    // The first 64 characters from the ESC are dropped whether they come in one piece or two;
    // the rest, final character included, is text. A sequence just inside the limit still counts.
    const QString too_long =
        QStringLiteral("ab\x1b[") + QString(70, QLatin1Char('1')) + QStringLiteral("mZ");
    // ESC, [, 61 digits and m make exactly 64 characters and still count as a sequence. With 70
    // digits, 62 go with the ESC and the [, and eight are left before mZ.
    const QString just_inside =
        QStringLiteral("ab\x1b[") + QString(61, QLatin1Char('1')) + QStringLiteral("mZ");
    const struct {
        const QString& text;
        QString expected;
    } cases[] = {{too_long, QStringLiteral("ab11111111mZ")}, {just_inside, QStringLiteral("abZ")}};
    for (const auto& c : cases) {
        for (qsizetype cut = 0; cut <= c.text.size(); ++cut) {
            vt::Screen screen;
            screen.feed(c.text.left(cut));
            screen.feed(c.text.mid(cut));
            QVERIFY2(screen.text() == c.expected && !screen.holding(),
                     qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(screen.text())));
        }
    }
}

void TestVt::clear_moves_the_top_past_every_line() {
    vt::Screen screen;
    screen.feed("a\r\nb\r\nc");
    QCOMPARE(screen.top(), quint64(0));
    screen.clear();
    // None of the three is on the screen any more, not even the cursor's line.
    QCOMPARE(screen.top(), quint64(3));
    QCOMPARE(screen.line(0), QString());
}

void TestVt::clear_keeps_held_text() {
    vt::Screen screen;
    screen.feed("abc");
    screen.feed("\x1b");
    screen.feed("[");
    // The screen is emptied but the held ESC [ is not, so the 3C that follows still moves the
    // cursor instead of showing up as text.
    screen.clear();
    QCOMPARE(screen.text(), QString());
    QCOMPARE(screen.col(), 0);
    screen.feed("3Cx");
    QCOMPARE(screen.lines(), QStringList{"   x"});
}

void TestVt::scrollback_limit_data() {
    QTest::addColumn<int>("scrollback");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<int>("kept");

    // Each number fed ends in CR LF, which leaves an empty line for the cursor, and that line
    // counts towards the limit: 2001 numbers make 2002 lines, so 1 and 2 are dropped.
    QTest::newRow("default 2000") << vt::SCROLLBACK << 2001 << QStringList{"3", "4"} << 2000;
    QTest::newRow("under the limit") << 5 << 3 << QStringList{"1", "2"} << 4;
    QTest::newRow("small") << 3 << 4 << QStringList{"3", "4"} << 3;
    QTest::newRow("never empty") << 0 << 2 << QStringList{""} << 1;
}

void TestVt::scrollback_limit() {
    QFETCH(int, scrollback);
    QFETCH(int, count);
    QFETCH(QStringList, first);
    QFETCH(int, kept);
    vt::Screen screen(scrollback);
    for (int i = 1; i <= count; ++i)
        screen.feed(QString::number(i) + "\r\n");
    const QStringList lines = screen.lines();
    QCOMPARE(lines.size(), kept);
    QCOMPARE(lines.mid(0, first.size()), first);
    QCOMPARE(lines.last(), QString());
    QCOMPARE(screen.row(), kept - 1);
    // With one line kept there is none before the cursor's, and the index would be -1.
    if (kept > 1)
        QCOMPARE(lines[kept - 2], QString::number(count));
    // Lines are numbered for good: the first kept is the one fed as number top() + 1.
    QCOMPARE(screen.top(), quint64(count + 1 - kept));
    // line() counts from the first kept line, not by the lasting number, and an index one past the
    // last gives an empty string.
    QCOMPARE(screen.line(0), lines.first());
    QCOMPARE(screen.line(kept), QString());
    // The cursor still writes on the last line after the drops.
    screen.feed("x");
    QCOMPARE(screen.lines().last(), QStringLiteral("x"));
}

void TestVt::fresh_screen_is_empty() {
    vt::Screen screen;
    QCOMPARE(screen.text(), QString());
    // A new screen has one empty line, not none, so the cursor has a row to stand on.
    QCOMPARE(screen.lines(), QStringList{QString()});
    QCOMPARE(screen.scrollback(), vt::SCROLLBACK);
    screen.feed("a\r\nb");
    QCOMPARE(screen.text(), QStringLiteral("a\nb"));
}

QTEST_APPLESS_MAIN(TestVt)
#include "test_vt.moc"
