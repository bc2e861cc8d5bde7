// The window on Windows, as a user meets it: the board the device installer
// lists is chosen, Connect connects through the COM port, General shows the
// board's readings; auto-connect and the reconnect after "Save and restart"
// follow the board's port coming and going.
#include "app.h"
#include "fake_dialogs.h"
#include "general_page.h"
#include "plug_and_play.h"
#include "sim_control.h"
#include "widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

std::unique_ptr<app::App> window(FakeDialogs& dialogs, bool auto_connect = false) {
    app::Seams seams;
    seams.dialogs = &dialogs;
    vsettings::ToolSettings settings;
    settings.auto_connect = auto_connect;
    seams.settings = std::make_shared<const vsettings::ToolSettings>(settings);
    return std::make_unique<app::App>(seams);
}

void press(app::App& w, const char* name) {
    auto* b = w.findChild<QPushButton*>(QString::fromLatin1(name));
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

class TestWindowCom : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SIMCTL_REQUIRE(); }

    void lists_connects_and_shows_the_readings() {
        PlugAndPlay board(simctl::port(), simctl::device());
        QTRY_VERIFY(board.present());
        QVERIFY2(board.error().isEmpty(), qPrintable(board.error()));
        FakeDialogs dialogs;
        auto w = window(dialogs);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));

        QVERIFY(!w->port_list().isEmpty());
        QCOMPARE(w->port_list().first().device, simctl::port());
        QVERIFY(w->port_list().first().ours);
        QCOMPARE(w->port_var(), w->port_list().first().label());

        press(*w, "connect");
        QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 10000);
        QVERIFY(w->identity_line().startsWith(QStringLiteral("VOREN One ")));
        QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(dialogs.boxes.value(0).text));

        auto* general = qobject_cast<pages::GeneralPage*>(w->page(QStringLiteral("General")));
        QVERIFY(general);
        QCOMPARE(w->front(), general);
        // The window asked the board to hold the rails: the supply reads it.
        QTRY_COMPARE_WITH_TIMEOUT(general->supply()->metric(QStringLiteral("v12"))->value()->text(),
                                  QStringLiteral("ON"), 10000);
        QVERIFY(general->running()->value(QStringLiteral("selftest"))->text() !=
                QStringLiteral("—"));

        w->disconnect_board();
        QCOMPARE(w->message(), QStringLiteral("Disconnected."));
        QVERIFY(!w->link().is_open());
    }

    void auto_connect_and_the_reconnect_after_a_restart() {
        PlugAndPlay board(simctl::port(), simctl::device());
        QTRY_VERIFY(board.present());
        FakeDialogs dialogs;
        auto w = window(dialogs, true);
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 10000);
        QVERIFY2(w->message().endsWith(QStringLiteral(" — auto-connect is on.")),
                 qPrintable(w->message()));

        press(*w, "save_restart");
        // The port goes with the restart and comes back; the window follows.
        QTRY_VERIFY_WITH_TIMEOUT(!board.present(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            w->message().startsWith(QStringLiteral("Reconnected to VOREN One ")), 15000);
        QVERIFY(w->identity().has_value());
        QVERIFY2(board.error().isEmpty(), qPrintable(board.error()));
    }
};

QTEST_MAIN(TestWindowCom)
#include "tst_window_com.moc"
