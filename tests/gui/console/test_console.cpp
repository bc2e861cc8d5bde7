// The service console against the simulated board's shell: keys as bytes on
// the wire, the shell's redraws on the screen, and the port given back.
#include "../app/sim_window.h"
#include "console_page.h"
#include "state.h"
#include "widgets.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

class TestConsole : public QObject, SimWindow {
    Q_OBJECT

    pages::ConsolePage* page() const {
        return static_cast<pages::ConsolePage*>(w->page(QStringLiteral("Console")));
    }
    QPlainTextEdit* view() const { return page()->view(); }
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

    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        QTest::sendKeyEvent(QTest::Press, view(), Qt::Key(k), text, mods);
        QTest::sendKeyEvent(QTest::Release, view(), Qt::Key(k), text, mods);
    }

    // The window, connected, with the Console in front.
    void open_console(bool session = true) {
        app::ToolSettings settings;
        settings.handover = vlink::DEFAULT_HANDOVER; // the struct's own default is empty
        w = make_app(settings);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        connect_ok();
        w->select(QStringLiteral("Console"));
        if (!session)
            return;
        QTest::mouseClick(page()->open_button(), Qt::LeftButton);
        QVERIFY(w->link().console);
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
        QTest::newRow("Delete") << int(Qt::Key_Delete) << none << QString::fromUtf8("\x7f")
                                << QByteArray("\x1b[3~");
        QTest::newRow("Up") << int(Qt::Key_Up) << none << QString::fromUtf8("")
                            << QByteArray("\x1b[A");
        QTest::newRow("Shift+Left, no parameters") << int(Qt::Key_Left) << int(Qt::ShiftModifier)
                                                   << QString::fromUtf8("") << QByteArray("\x1b[D");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << none << QString::fromUtf8("\t")
                             << QByteArray("\t");
        QTest::newRow("Ctrl+U") << int(Qt::Key_U) << ctrl << QString::fromUtf8("\x15")
                                << QByteArray("\x15");
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << QString::fromUtf8("\x03")
                                << QByteArray("\x03");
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

    void keys_while_closed_send_nothing() {
        open_console(false);
        sim->clear_received();
        QTest::keyClicks(view(), QStringLiteral("ab"));
        key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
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

    void leaving_the_page_gives_the_port_back() {
        open_console();
        QTest::keyClicks(view(), QStringLiteral("echo still here"));
        key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QTRY_VERIFY_WITH_TIMEOUT(view()->toPlainText().contains(QLatin1String("\nstill here\n")),
                                 5000);
        const QString shown = view()->toPlainText();

        w->select(QStringLiteral("General"));
        QVERIFY(!w->link().console);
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
        QVERIFY(w->link().console);
        w->disconnect_board();
        QCOMPARE(page()->state_label()->text(), QStringLiteral("closed"));
        QCOMPARE(page()->state_dot()->kind(), QStringLiteral("muted"));
        QVERIFY(page()->open_button()->isEnabled());
        QCOMPARE(w->message(), QStringLiteral("Disconnected."));
    }

    void received_text_bad_bytes_and_clear() {
        open_console();
        sim->send_raw("A\xff"
                      "B\x1b[31mC\x1b]0;t\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(view()->toPlainText().contains(QStringLiteral("A\uFFFDBC0;t")),
                                 5000);
        QTest::mouseClick(page()->clear_button(), Qt::LeftButton);
        QCOMPARE(view()->toPlainText(), QString());
        sim->send_raw("after");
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
        QCOMPARE(view()->toPlainText().split(QLatin1Char('\n')).size(), 2000);
    }
};

QTEST_MAIN(TestConsole)
#include "test_console.moc"
