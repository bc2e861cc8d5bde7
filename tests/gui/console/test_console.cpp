// The service console against the simulated board's shell: keys as bytes on
// the wire, the shell's redraws on the screen, and the port given back.
#include "../app/sim_window.h"
#include "console_page.h"
#include "devices_page.h"
#include "settings_page.h"
#include "state.h"
#include "widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

// Drives the Console page in a real window and compares both ends of the line: the bytes the
// simulated board gathers in raw_in, and the text the page's view shows. Session tests mostly
// begin with open_console(), which connects, lets the other pages finish loading, opens the port
// and leaves a clean prompt. Keys then go to the view, and sent_by() or shell_says() waits for the
// outcome. The window w and the board sim come from SimWindow, and init() and cleanup() run around
// each test and data row. Further tests cover the paste filter alone, failed loads and the port's
// return.
class TestConsole : public QObject, SimWindow {
    Q_OBJECT

    pages::ConsolePage* page() const {
        // The cast is unchecked and w must already hold a window, so this and the helpers built on
        // it work only after make_app() has run.
        return static_cast<pages::ConsolePage*>(w->page(QStringLiteral("Console")));
    }
    QPlainTextEdit* view() const { return page()->view(); }
    // The block under the view's top left corner is the first line a reader sees, so comparing its
    // text shows whether the view moved, whatever the scroll bar's value is.
    QString top_text() const { return view()->cursorForPosition(QPoint(0, 0)).block().text(); }
    QString last_line() const { return view()->toPlainText().split(QLatin1Char('\n')).last(); }

    QByteArray raw_in() const {
        QByteArray out;
        // A copy of its own: the simulator grows a buffer in place once nobody shares it.
        sim->with_state([&](boardsim::State& st) {
            out = st.raw_in;
            out.detach();
        });
        return out;
    }
    bool in_shell() const {
        bool on = false;
        sim->with_state([&](boardsim::State& st) { on = bool(st.raw); });
        return on;
    }

    // The caller gives both the key code and the text, because an event carries the two separately
    // and they can disagree: Delete comes with \x7f as its text but must send an escape sequence.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        QTest::sendKeyEvent(QTest::Press, view(), Qt::Key(k), text, mods);
        QTest::sendKeyEvent(QTest::Release, view(), Qt::Key(k), text, mods);
    }

    // Feeds the shell's side straight to the screen and waits until the view shows it ending so.
    void shell_says(const QByteArray& bytes, const QString& ends) {
        // The view has "\n" where the bytes have "\r\n", so `ends` is written with "\n" alone;
        // output that ends in a line end shows as an empty last line.
        sim->send_raw(bytes);
        if (!QTest::qWaitFor([&] { return view()->toPlainText().endsWith(ends); }, 10000)) {
            qWarning().noquote() << "view:" << view()->toPlainText().right(300);
            qWarning().noquote() << "screen:" << page()->screen().text().right(300);
            QFAIL("the view never showed it");
        }
    }
    // What the shell received after `act`, up to a marker key pressed after it.
    QByteArray sent_by(const std::function<void()>& act) {
        // Keys reach the shell in order, so once the marker z is in raw_in, what `act` sent stands
        // in front of it. The act's own bytes must not end in z, or the wait could stop early. The
        // z stays typed on the shell's prompt line afterwards.
        sim->with_state([](boardsim::State& st) { st.raw_in.clear(); });
        act();
        key(Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
        if (!QTest::qWaitFor([&] { return raw_in().endsWith('z'); }, 5000))
            return "(the marker never came)";
        QByteArray got = raw_in();
        got.chop(1);
        return got;
    }
    // Selects `length` characters of the view's line `line` from `at`.
    void select(int line, int at, int length) {
        const QTextBlock b = view()->document()->findBlockByNumber(line);
        QTextCursor c(b);
        // The anchor goes to `at` and the cursor to the end. Lines are numbered from the top of
        // what the view still holds, so a number goes stale once old lines have been dropped.
        c.setPosition(b.position() + at);
        c.setPosition(b.position() + at + length, QTextCursor::KeepAnchor);
        view()->setTextCursor(c);
    }

    // The window, connected, with the Console in front.
    void open_console(bool session = true) {
        vsettings::ToolSettings settings;
        settings.handover = ctl::DEFAULT_HANDOVER; // the struct's own default is empty
        w = make_app(settings);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        connect_ok();
        // What connect loads for My setup and Settings is read first; a session opened in the
        // middle of it would cut those loads short with their own report.
        auto* devices = static_cast<pages::DevicesPage*>(w->page(QStringLiteral("My setup")));
        auto* board_settings =
            static_cast<pages::SettingsPage*>(w->page(QStringLiteral("Settings")));
        QVERIFY(QTest::qWaitFor(
            [&] { return devices->loads() > 0 && !board_settings->rows().isEmpty(); }, 10000));
        w->select(QStringLiteral("Console"));
        // Without a session the page is only brought to the front and the port stays with the
        // link, as the tests of a closed console need it.
        if (!session)
            return;
        QTest::mouseClick(page()->open_button(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !page()->opening(); }, 10000));
        QVERIFY(w->link().stream() == vlink::Link::Stream::Console);
        QCOMPARE(page()->state_label()->text(),
                 QStringLiteral("open — the other tabs are waiting"));
        QCOMPARE(w->message(), QStringLiteral("The console has the port."));
        QVERIFY(!page()->open_button()->isEnabled());
        QVERIFY(page()->close_button()->isEnabled());
        // A request already on the wire when the session opened (the Test bench's pad poll runs
        // from connect on) is answered into the shell's stream, as it would be on a real board.
        // Such an answer can only come within its own time-out; after that, an empty command
        // gives a clean prompt line to start from.
        QTest::qWait(1200);
        // Enter goes out only when the prompt line is not clean. With leftovers such as "voren>
        // abc" it ends that line and the shell gives a new prompt.
        if (last_line() != QStringLiteral("voren> "))
            key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        if (!QTest::qWaitFor([&] { return last_line() == QStringLiteral("voren> "); }, 15000)) {
            qWarning().noquote() << "screen:" << view()->toPlainText().right(600);
            qWarning().noquote() << "board received:" << sim->received().mid(-12).join(" | ");
            QFAIL("the shell's prompt never came");
        }
    }

private Q_SLOTS:
    void init() { start_board(); }
    void cleanup() { stop(); }

    void keys_on_the_wire_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("sent");
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("a") << int(Qt::Key_A) << none << QString::fromUtf8("a") << QByteArray("a");
        QTest::newRow("Enter is CR alone")
            << int(Qt::Key_Return) << none << QString::fromUtf8("\r") << QByteArray("\r");
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << QByteArray("\r");
        QTest::newRow("Ctrl+Enter still CR")
            << int(Qt::Key_Return) << ctrl << "\r" << QByteArray("\r");
        QTest::newRow("Backspace is BS")
            << int(Qt::Key_Backspace) << none << "\b" << QByteArray("\b");
        // The event's text is the single byte 0x7f, yet ESC [ 3 ~ must go out: the key code
        // decides here, not the text.
        QTest::newRow("Delete") << int(Qt::Key_Delete) << none << QString::fromUtf8("\x7f")
                                << QByteArray("\x1b[3~");
        QTest::newRow("Up") << int(Qt::Key_Up) << none << QString::fromUtf8("")
                            << QByteArray("\x1b[A");
        // xterm would put the modifier into the sequence, as ESC [ 1 ; 2 D; here Shift changes
        // nothing and the plain arrow is sent.
        QTest::newRow("Shift+Left, no parameters") << int(Qt::Key_Left) << int(Qt::ShiftModifier)
                                                   << QString::fromUtf8("") << QByteArray("\x1b[D");
        QTest::newRow("Home") << int(Qt::Key_Home) << none << QString() << QByteArray("\x1b[H");
        QTest::newRow("End") << int(Qt::Key_End) << none << QString() << QByteArray("\x1b[F");
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << none << QString()
                                 << QByteArray("\x1b[5~");
        QTest::newRow("Page Down")
            << int(Qt::Key_PageDown) << none << QString() << QByteArray("\x1b[6~");
        QTest::newRow("Shift+Page Up scrolls, sends nothing")
            << int(Qt::Key_PageUp) << int(Qt::ShiftModifier) << QString() << QByteArray();
        QTest::newRow("Ctrl+Shift+C copies, sends nothing")
            << int(Qt::Key_C) << int(Qt::ControlModifier | Qt::ShiftModifier)
            << QString::fromUtf8("\x03") << QByteArray();
        QTest::newRow("Tab") << int(Qt::Key_Tab) << none << QString::fromUtf8("\t")
                             << QByteArray("\t");
        // Ctrl with a letter gives the letter's place in the alphabet: U is the 21st, hence 0x15,
        // and C the 3rd, hence 0x03.
        QTest::newRow("Ctrl+U") << int(Qt::Key_U) << ctrl << QString::fromUtf8("\x15")
                                << QByteArray("\x15");
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << QString::fromUtf8("\x03")
                                << QByteArray("\x03");
        // The event does carry a control character, 0x01, but not all of them are passed on:
        // Ctrl+U and Ctrl+C are, Ctrl+A is not.
        QTest::newRow("Ctrl+A sends nothing")
            << int(Qt::Key_A) << ctrl << QString::fromUtf8("\x01") << QByteArray();
        QTest::newRow("é as UTF-8") << int(Qt::Key_Eacute) << none << "é" << QByteArray("\xc3\xa9");
        QTest::newRow("F1 sends nothing")
            << int(Qt::Key_F1) << none << QString::fromUtf8("") << QByteArray();
        QTest::newRow("Shift alone")
            << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << "" << QByteArray();
    }
    void keys_on_the_wire() {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, text);
        QFETCH(QByteArray, sent);
        open_console();
        sim->with_state([](boardsim::State& st) { st.raw_in.clear(); });
        this->key(key, Qt::KeyboardModifiers(mods), text);
        // A marker key after it shows where the key's bytes end.
        this->key(Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
        QTRY_VERIFY_WITH_TIMEOUT(raw_in().endsWith('z'), 5000);
        QCOMPARE(raw_in(), sent + "z");
        QVERIFY(view()->hasFocus()); // Tab included: the key never moves the focus
    }

    // The view keeps every key for the shell but F6, which is how a keyboard alone leaves it.
    void f6_leaves_the_view_and_sends_nothing_data() {
        QTest::addColumn<int>("mods");
        QTest::newRow("F6 onwards") << int(Qt::NoModifier);
        QTest::newRow("Shift+F6 back") << int(Qt::ShiftModifier);
    }
    void f6_leaves_the_view_and_sends_nothing() {
        QFETCH(int, mods);
        open_console();
        view()->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(view()->hasFocus());
        sim->with_state([](boardsim::State& st) { st.raw_in.clear(); });
        key(Qt::Key_F6, Qt::KeyboardModifiers(mods));
        QWidget* now = QApplication::focusWidget();
        QVERIFY(now);
        QVERIFY(now != view());
        QVERIFY(now->window() == w.get());
        // The session stays open and the key never reached the shell.
        QTest::qWait(300);
        // No marker key is typed here, so the wait before this line is what gives a stray byte
        // time to reach the board.
        QCOMPARE(raw_in(), QByteArray());
        QVERIFY(w->link().stream() == vlink::Link::Stream::Console);
        // One Tab the other way leads back in.
        QTest::keyClick(now, mods ? Qt::Key_Tab : Qt::Key_Backtab,
                        mods ? Qt::NoModifier : Qt::ShiftModifier);
        QTRY_VERIFY(view()->hasFocus());
    }

    void paste_filter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("sent");
        // `full` is the filtered text's size in bytes before the cut to PASTE_MAX, so comparing it
        // with what was sent tells whether anything was left off.
        QTest::addColumn<int>("full");
        // Five letters and five CRs make 10: "\r\n" counts as one line end, so "\r\n\r\n" gives
        // two CRs and not four.
        QTest::newRow("line ends become one CR each")
            << QStringLiteral("a\r\nb\nc\rd\r\n\r\ne") << QByteArray("a\rb\rc\rd\r\re") << 10;
        // The ESC is dropped and "[2J" stays as plain characters, so what is left is no escape
        // sequence. \x7f and U+0085 are controls too; x, y, [, 2, J, the tab, z and ! make 8.
        QTest::newRow("controls dropped, tab kept")
            << QStringLiteral("x\x01y\x1b[2J\tz\x7f\u0085!") << QByteArray("xy[2J\tz!") << 8;
        // Two bytes for é and three for € make 5: sizes count UTF-8 bytes, not characters.
        QTest::newRow("non-ASCII as UTF-8")
            << QStringLiteral("é€") << QByteArray("\xc3\xa9\xe2\x82\xac") << 5;
        const QString four_kb(pages::PASTE_MAX, QLatin1Char('a'));
        QTest::newRow("exactly 4 KB whole") << four_kb << four_kb.toLatin1() << 4096;
        QTest::newRow("cut at 4 KB")
            << four_kb + QStringLiteral("bc") << four_kb.toLatin1() << 4098;
        // "é" would take bytes 4096 and 4097: it goes whole, not half.
        const QString almost(pages::PASTE_MAX - 1, QLatin1Char('a'));
        // 4095 + 2 = 4097 is one over the limit, so 4095 bytes are sent and the last place stays
        // unused.
        QTest::newRow("never half a character")
            << almost + QStringLiteral("é") << almost.toLatin1() << 4097;
    }
    void paste_filter() {
        QFETCH(QString, text);
        QFETCH(QByteArray, sent);
        QFETCH(int, full);
        // Starts at -1, a value no size can have, so the check fails if paste_bytes() leaves it
        // unset.
        qsizetype size = -1;
        QCOMPARE(pages::paste_bytes(text, &size), sent);
        QCOMPARE(int(size), full);
    }

    void paste_reaches_the_shell_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ctrl+Shift+V") << "ctrl+shift+v";
        QTest::newRow("Shift+Insert") << "shift+insert";
        QTest::newRow("middle button") << "middle";
    }
    void paste_reaches_the_shell() {
        QFETCH(QString, how);
        open_console();
        // Only the clipboard is filled, not the X11 selection, so the middle button has to paste
        // the clipboard as well. The text puts the filter to work: a BEL to drop, a tab to keep
        // and two kinds of line end.
        QGuiApplication::clipboard()->setText(
            QStringLiteral("echo one\x07\ttwo\r\necho three\nec"));
        const QByteArray got = sent_by([&] {
            if (how == QLatin1String("ctrl+shift+v"))
                key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x16"));
            else if (how == QLatin1String("shift+insert"))
                key(Qt::Key_Insert, Qt::ShiftModifier);
            else
                QTest::mouseClick(view()->viewport(), Qt::MiddleButton);
        });
        QCOMPARE(got, QByteArray("echo one\ttwo\recho three\rec"));
        // The shell ran both lines; what it has not seen an Enter for waits on the prompt line.
        QTRY_VERIFY_WITH_TIMEOUT(view()->toPlainText().contains(QLatin1String("\nthree\n")), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(last_line(), QStringLiteral("voren> ecz"), 5000);
        QCOMPARE(w->message(), QStringLiteral("The console has the port.")); // nothing to say
        QCOMPARE(w->front(), page()); // no window shortcut took the key
    }

    void long_paste_is_cut() {
        open_console();
        QString text(6000, QLatin1Char('k'));
        QGuiApplication::clipboard()->setText(text);
        const QByteArray got = sent_by([&] {
            key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x16"));
        });
        QCOMPARE(got, QByteArray(4096, 'k'));
        QCOMPARE(w->message(),
                 QStringLiteral("Pasted only the first 4 KB of the clipboard's text."));
        QCOMPARE(w->message_kind(), QStringLiteral("warn"));
    }

    void paste_while_closed_sends_nothing() {
        open_console(false);
        QGuiApplication::clipboard()->setText(QStringLiteral("reset\r"));
        sim->clear_received();
        key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x16"));
        QTest::mouseClick(view()->viewport(), Qt::MiddleButton);
        // The request is answered after anything the paste might have sent, so the log is complete
        // when it is searched. Other requests may be in it too, which is why its lines are
        // searched for "reset" and not compared with a fixed list.
        QVERIFY(w->link().request(QStringLiteral("hello")).ok);
        for (const QString& l : sim->received())
            QVERIFY2(!l.contains(QLatin1String("reset")), qPrintable(l));
    }

    void selection_survives_output() {
        open_console();
        shell_says("\r\nalpha beta gamma\r\nvoren> ", QStringLiteral("gamma\nvoren> "));
        // The last block, number blockCount() - 1, is the prompt, so the line just printed is the
        // one before it. "alpha " takes 6 characters, which puts "beta" at 6 to 9.
        const int line = view()->document()->blockCount() - 2;
        select(line, 6, 4);
        QCOMPARE(view()->textCursor().selectedText(), QStringLiteral("beta"));

        // The shell redraws only the prompt line.
        QTest::keyClicks(view(), QStringLiteral("ver"));
        key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        QTRY_COMPARE_WITH_TIMEOUT(last_line(), QStringLiteral("voren> ve"), 5000);
        QCOMPARE(view()->textCursor().selectedText(), QStringLiteral("beta"));
        QCOMPARE(view()->textCursor().block().blockNumber(), line);

        // Ctrl+Shift+C copies it and sends nothing.
        QGuiApplication::clipboard()->clear();
        const QByteArray got = sent_by([&] {
            key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x03"));
        });
        QCOMPARE(got, QByteArray());
        // The clipboard was emptied before the key, so "beta" cannot be left over from earlier.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("beta"));

        // New lines, and enough of them that old lines leave the top: the same text stays
        // selected.
        QByteArray first, second;
        // The lines come in two halves: after the first 1050 the scrollback is not yet full and a
        // line can be selected, and the second 1050 push the oldest lines out while it is
        // selected.
        for (int i = 0; i < 2100; ++i)
            (i < 1050 ? first : second) += "filler " + QByteArray::number(i) + "\r\n";
        shell_says("\r\n" + first, QStringLiteral("filler 1049\n"));
        // The output ends in a line end, so the last block is empty and "filler 1049" is
        // blockCount() - 2; 38 lines further up, blockCount() - 40 is "filler 1011", 11 characters
        // long.
        select(view()->document()->blockCount() - 40, 0, 11); // "filler 10xx"
        const QString chosen = view()->textCursor().selectedText();
        QVERIFY(chosen.startsWith(QLatin1String("filler 10")));
        shell_says(second + "voren> ", QStringLiteral("filler 2099\nvoren> "));
        // At 2000 lines the prompt and fillers 101 to 2099 are left. The chosen "filler 1011" is
        // still among them, now as block 910, so the selection has to move with its text.
        QCOMPARE(view()->document()->blockCount(), vt::SCROLLBACK);
        QCOMPARE(view()->textCursor().selectedText(), chosen);
        QCOMPARE(view()->toPlainText(), page()->screen().text());
    }

    void shift_page_keys_scroll_the_view() {
        open_console();
        QByteArray lines;
        // 300 rows are meant to overfill the view, so there is something to scroll, and stay under
        // the scrollback limit, so nothing leaves the top.
        for (int i = 0; i < 300; ++i)
            lines += "row " + QByteArray::number(i) + "\r\n";
        shell_says(lines + "voren> ", QStringLiteral("row 299\nvoren> "));
        QScrollBar* bar = view()->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());

        // sent_by() types its z after the page key, so this also shows that a key meant for the
        // shell does not pull the view back to the bottom.
        const QByteArray got = sent_by([&] { key(Qt::Key_PageUp, Qt::ShiftModifier); });
        QCOMPARE(got, QByteArray());
        const int up = bar->value();
        QVERIFY2(up < bar->maximum() - 5, qPrintable(QString::number(up)));

        // Output meanwhile leaves a person reading back where they are.
        const QString top_line = top_text();
        shell_says("\r\nmore\r\nvoren> ", QStringLiteral("more\nvoren> "));
        QCOMPARE(top_text(), top_line);

        // The output added two lines below, so the bottom is now further away than the one page
        // scrolled up; the second press covers the rest, and the bar stops at its maximum.
        key(Qt::Key_PageDown, Qt::ShiftModifier);
        key(Qt::Key_PageDown, Qt::ShiftModifier);
        QCOMPARE(bar->value(), bar->maximum());
    }

    void save_session() {
        open_console();
        QByteArray lines;
        // More lines than the scrollback holds: 2000 less the prompt leaves 1999, which are log
        // 501 to log 2499.
        for (int i = 0; i < 2500; ++i)
            lines += "log " + QByteArray::number(i) + "\r\n";
        shell_says(lines + "voren> ", QStringLiteral("log 2499\nvoren> "));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.txt"));

        dialogs.file.clear(); // cancelled: nothing written, nothing said
        QTest::mouseClick(page()->save_button(), Qt::LeftButton);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(w->message(), QStringLiteral("The console has the port."));

        dialogs.file = path;
        QTest::mouseClick(page()->save_button(), Qt::LeftButton);
        QCOMPARE(w->message(), QStringLiteral("Saved the session to bench.txt."));
        QCOMPARE(w->message_kind(), QStringLiteral("good"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        // The scrollback's oldest kept line through to the prompt, as the screen holds them.
        QCOMPARE(saved, page()->screen().text().toUtf8() + "\n");
        QVERIFY(saved.startsWith("log 501\n"));
        QVERIFY(saved.endsWith("log 2499\nvoren> \n"));

        // The folder does not exist, so the file cannot be opened for writing. Only the start of
        // the message is compared; the reason after the dash is left open.
        dialogs.file = dir.filePath(QStringLiteral("no such folder/bench.txt"));
        QTest::mouseClick(page()->save_button(), Qt::LeftButton);
        QVERIFY2(w->message().startsWith(QStringLiteral("Could not save the session — ")),
                 qPrintable(w->message()));
        QCOMPARE(w->message_kind(), QStringLiteral("bad"));
    }

    void keys_while_closed_send_nothing() {
        open_console(false);
        sim->clear_received();
        QTest::keyClicks(view(), QStringLiteral("ab"));
        key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        // The page does no echo of its own: typed text appears only when the shell sends it back,
        // and no session is open.
        QCOMPARE(view()->toPlainText(), QString());
        // A request after them goes through whole: nothing was in front of it.
        QVERIFY(w->link().request(QStringLiteral("hello")).ok);
        for (const QString& l : sim->received())
            QVERIFY2(!l.contains(QLatin1String("ab")), qPrintable(l));
    }

    void shell_redraws_in_place() {
        open_console();
        const int lines_before = int(view()->toPlainText().count(QLatin1Char('\n')));
        QTest::keyClicks(view(), QStringLiteral("helpx"));
        QTRY_COMPARE_WITH_TIMEOUT(last_line(), QStringLiteral("voren> helpx"), 5000);
        key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        QTRY_COMPARE_WITH_TIMEOUT(last_line(), QStringLiteral("voren> help"), 5000);
        // The redraw replaced the prompt line; it did not add one.
        QCOMPARE(int(view()->toPlainText().count(QLatin1Char('\n'))), lines_before);

        key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QTRY_VERIFY_WITH_TIMEOUT(view()->toPlainText().contains(QLatin1String("telem    ")), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(last_line(), QStringLiteral("voren> "), 5000);
        // Up has to bring back the last command and Ctrl+U to empty the line again; both are the
        // shell's work, seen here through its redraws.
        key(Qt::Key_Up);
        QTRY_COMPARE_WITH_TIMEOUT(last_line(), QStringLiteral("voren> help"), 5000);
        key(Qt::Key_U, Qt::ControlModifier, QStringLiteral("\x15"));
        QTRY_COMPARE_WITH_TIMEOUT(last_line(), QStringLiteral("voren> "), 5000);
        QTest::keyClicks(view(), QStringLiteral("ver"));
        key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QTRY_COMPARE_WITH_TIMEOUT(last_line(), QStringLiteral("voren> version "), 5000);
        key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QTRY_VERIFY_WITH_TIMEOUT(
            view()->toPlainText().contains(QLatin1String("VOREN One firmware 1.4.0")), 5000);
    }

    // The session asked for while connect's loads still wait for their answers: the loads
    // get them (the shell's text carries none), then the shell gets the port, and My setup and
    // Settings show what the board has.
    void opening_while_answers_are_owed() {
        // Gives the board a fitted part, so that a device with `chosen` set can later prove that
        // the load got its answer.
        sim->with_state([](boardsim::State& st) {
            st.working.parts = {{QStringLiteral("knob"), 3}};
        });
        // Slow answers keep connect's loads waiting while the button is clicked; without the delay
        // they could be over first and the case would not arise.
        sim->set_delay_ms(60);
        vsettings::ToolSettings settings;
        settings.handover = ctl::DEFAULT_HANDOVER;
        w = make_app(settings);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        connect_ok();
        auto* devices = static_cast<pages::DevicesPage*>(w->page(QStringLiteral("My setup")));
        auto* board_settings =
            static_cast<pages::SettingsPage*>(w->page(QStringLiteral("Settings")));
        w->select(QStringLiteral("Console"));
        QTest::mouseClick(page()->open_button(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !page()->opening(); }, 30000));
        QVERIFY(w->link().stream() == vlink::Link::Stream::Console);
        QCOMPARE(w->message(), QStringLiteral("The console has the port."));
        // Exactly one load by the time the console has the port: the session neither cut it short
        // nor made it run again.
        QCOMPARE(devices->loads(), 1);
        QVERIFY(std::any_of(devices->devices().begin(), devices->devices().end(),
                            [](const ctl::Device& d) { return d.chosen; }));
        QVERIFY(!board_settings->settings().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(view()->toPlainText().contains(QLatin1String("voren> ")), 10000);
        // An answer to the loads that came in after the switch would land in the shell's text,
        // where this looks for it.
        QVERIFY2(!view()->toPlainText().contains(QLatin1String("VR;")),
                 qPrintable(view()->toPlainText()));
    }

    // A load that failed says so on its page, and the page asks again when it is next shown.
    void a_failed_load_is_asked_again_data() {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("says");
        QTest::newRow("My setup") << "dev.list"
                                  << "My setup"
                                  << "What is fitted could not be read";
        QTest::newRow("Settings") << "cfg.list"
                                  << "Settings"
                                  << "The settings could not be read";
    }
    void a_failed_load_is_asked_again() {
        QFETCH(QString, verb);
        QFETCH(QString, title);
        QFETCH(QString, says);
        sim->set_refuse(verb, QStringLiteral("busy"));
        w = make_app();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        connect_ok();
        QTRY_VERIFY_WITH_TIMEOUT(w->message().contains(QLatin1String(": busy")), 10000);
        w->select(title);
        // Only a visible label counts, so the page must be in front, and the notice may be either
        // hidden or removed once a load succeeds.
        const auto told = [&] {
            for (const QLabel* l : w->page(title)->findChildren<QLabel*>())
                if (l->isVisible() && l->text().startsWith(says))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(told(), 10000);

        sim->set_refuse(verb, QString());
        w->select(QStringLiteral("General"));
        w->select(title);
        auto* devices = static_cast<pages::DevicesPage*>(w->page(QStringLiteral("My setup")));
        auto* board_settings =
            static_cast<pages::SettingsPage*>(w->page(QStringLiteral("Settings")));
        if (title == QLatin1String("My setup"))
            QTRY_VERIFY_WITH_TIMEOUT(devices->loads() > 0, 10000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(!board_settings->rows().isEmpty(), 10000);
        QVERIFY(!told());
    }

    void leaving_the_page_gives_the_port_back() {
        open_console();
        QTest::keyClicks(view(), QStringLiteral("echo still here"));
        key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QTRY_VERIFY_WITH_TIMEOUT(view()->toPlainText().contains(QLatin1String("\nstill here\n")),
                                 5000);
        const QString shown = view()->toPlainText();

        w->select(QStringLiteral("General"));
        // Checked at once, without waiting: select() must have taken the link off the console by
        // the time it returns. The board's side may follow later, so in_shell() is waited for.
        QVERIFY(w->link().stream() != vlink::Link::Stream::Console);
        QCOMPARE(w->message(), QStringLiteral("The port is back."));
        QCOMPARE(w->message_kind(), QStringLiteral("good"));
        QTRY_VERIFY_WITH_TIMEOUT(!in_shell(), 5000);
        QVERIFY(w->link().request(QStringLiteral("hello")).ok);

        w->select(QStringLiteral("Console"));
        QCOMPARE(page()->state_label()->text(), QStringLiteral("closed"));
        QVERIFY(page()->open_button()->isEnabled());
        QVERIFY(!page()->close_button()->isEnabled());
        QCOMPARE(view()->toPlainText(), shown);

        // A disconnect with the session open shows it closed, without a word of its own.
        QTest::mouseClick(page()->open_button(), Qt::LeftButton);
        QTRY_VERIFY(w->link().stream() == vlink::Link::Stream::Console && !page()->opening());
        w->disconnect_board();
        QCOMPARE(page()->state_label()->text(), QStringLiteral("closed"));
        QCOMPARE(page()->state_dot()->kind(), QStringLiteral("muted"));
        QVERIFY(page()->open_button()->isEnabled());
        // Ending the session this way must not say "The port is back.", which would stand in place
        // of the disconnect's own message.
        QCOMPARE(w->message(), QStringLiteral("Disconnected."));
    }

    void received_text_bad_bytes_and_clear() {
        open_console();
        // The literal is split because a hex escape takes in all the hex digits that follow, and B
        // is one. The bad byte becomes U+FFFD, the colour sequence ESC [31m vanishes whole, and of
        // ESC ]0;t only the first two characters go, leaving "0;t" as text.
        sim->send_raw("A\xff"
                      "B\x1b[31mC\x1b]0;t\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(view()->toPlainText().contains(QStringLiteral("A\uFFFDBC0;t")),
                                 5000);
        QTest::mouseClick(page()->clear_button(), Qt::LeftButton);
        QCOMPARE(view()->toPlainText(), QString());
        sim->send_raw("after");
        // The whole text is compared, so clearing must have emptied the screen behind the view
        // too, or the older lines could come back with the next output.
        QTRY_COMPARE_WITH_TIMEOUT(view()->toPlainText(), QStringLiteral("after"), 5000);

        // A burst in many pieces keeps the last 2000 lines.
        QByteArray burst;
        for (int i = 1; i <= 3000; ++i) {
            burst += "line " + QByteArray::number(i) + "\r\n";
            if (i % 100 == 0) {
                sim->send_raw(burst);
                burst.clear();
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(view()->toPlainText().endsWith(QLatin1String("line 3000\n")),
                                 10000);
        // The trailing line end leaves an empty last line, which counts too: 1999 numbered lines,
        // 1002 to 3000, and the empty one make 2000.
        QCOMPARE(view()->toPlainText().split(QLatin1Char('\n')).size(), 2000);
    }
};

QTEST_MAIN(TestConsole)
#include "test_console.moc"
