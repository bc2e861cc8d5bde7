// The window on a scaled Windows screen, shown through wine with the screen's
// DPI set: Qt scales it by the screen's exact factor and our own arithmetic
// adds nothing on top. scripts/windows test runs it at 100 % and at 150 %.
#include "app.h"
#include "dpi.h"
#include "fake_dialogs.h"

#include <QApplication>
#include <QWindow>
#include <QtTest>

class TestWinScale : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_window_takes_the_screen_scale_once() {
        bool ok = false;
        const int percent = qEnvironmentVariableIntValue("VOREN_TEST_SCALE", &ok);
        if (!ok)
            QFAIL("VOREN_TEST_SCALE names the screen's scale in percent: run this through "
                  "scripts/windows test");
        FakeDialogs dialogs;
        FixedPorts ports;
        app::Seams seams;
        seams.dialogs = &dialogs;
        seams.ports = &ports;
        seams.settings = std::make_shared<const vsettings::ToolSettings>();
        app::App w(seams);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowHandle()->devicePixelRatio(), percent / 100.0);
        // Qt's factor already covers the screen: design pixels stay logical pixels.
        dpi::install(&w);
        QVERIFY(!dpi::scaling());
        QCOMPARE(dpi::px(10), 10);
    }
};

int main(int argc, char** argv) {
    dpi::aware(); // as the program does, before the application exists
    QApplication app(argc, argv);
    TestWinScale t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_win_scale.moc"
