// The window on Windows, as a user meets it: the board the device installer
// lists is chosen, Connect connects through the COM port, and General shows
// the board's readings.
#include "app.h"
#include "fake_dialogs.h"
#include "general_page.h"
#include "registered_port.h"
#include "sim_control.h"
#include "widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestWindowCom : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SIMCTL_REQUIRE(); }

    void lists_connects_and_shows_the_readings() {
        const QString com = simctl::port();
        RegisteredPort board(com, QStringLiteral("USB\\VID_0483&PID_5740&REV_0200"),
                             QStringLiteral("USB Serial Device (%1)").arg(com));
        QVERIFY2(board.error().isEmpty(), qPrintable(board.error()));

        FakeDialogs dialogs;
        app::Seams seams;
        seams.dialogs = &dialogs;
        seams.settings = vlink::ToolSettings{};
        app::App w(seams);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        QVERIFY(!w.port_list().isEmpty());
        QCOMPARE(w.port_list().first().device, com);
        QVERIFY(w.port_list().first().ours);
        QCOMPARE(w.port_var(), w.port_list().first().text());

        auto* connect = w.findChild<QPushButton*>(QStringLiteral("connect"));
        QVERIFY(connect);
        QTest::mouseClick(connect, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.identity().has_value(), 10000);
        QCOMPARE(w.identity_line(), QStringLiteral("VOREN One 1.4.0"));
        QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(dialogs.boxes.value(0).text));

        auto* general = qobject_cast<pages::GeneralPage*>(w.page(QStringLiteral("General")));
        QVERIFY(general);
        QCOMPARE(w.front(), general);
        // The window asked the board to hold the rails: the supply reads it.
        QTRY_COMPARE_WITH_TIMEOUT(general->supply()->metric(QStringLiteral("v12"))->value()->text(),
                                  QStringLiteral("ON"), 10000);
        QVERIFY(general->running()->value(QStringLiteral("selftest"))->text() !=
                QStringLiteral("—"));

        w.disconnect_board();
        QCOMPARE(w.message(), QStringLiteral("Disconnected."));
        QVERIFY(!w.link().is_open());
    }
};

QTEST_MAIN(TestWindowCom)
#include "tst_window_com.moc"
