// The firmware update on Windows, end to end under wine: the board restarts
// into its updater, whose drive (a folder wine gives a drive letter and the
// label VOREN) is found by its label, the package is copied onto it, and the
// board comes back on its COM port and is connected again.
#include "app.h"
#include "fake_dialogs.h"
#include "plug_and_play.h"
#include "sim_control.h"
#include "update_page.h"

#include <QDir>
#include <QVersionNumber>
#include <QtTest>

#include <algorithm>

class TestUpdateCom : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SIMCTL_REQUIRE(); }

    void the_board_is_updated_through_its_drive() {
        // The releases the simulator wrote as a workshop's folder; the newest.
        const QDir firmware(qEnvironmentVariable("VOREN_TEST_FIRMWARE"));
        QStringList packages = firmware.entryList({QStringLiteral("*.rfu")}, QDir::Files);
        QVERIFY2(!packages.isEmpty(), qPrintable(firmware.path()));
        std::sort(packages.begin(), packages.end(), [](const QString& a, const QString& b) {
            return QVersionNumber::fromString(a.section('-', 2).chopped(4)) <
                   QVersionNumber::fromString(b.section('-', 2).chopped(4));
        });
        const QString newest = packages.last().section('-', 2).chopped(4);

        PlugAndPlay board(simctl::port(), simctl::device());
        QTRY_VERIFY(board.present());
        FakeDialogs dialogs;
        dialogs.file = firmware.filePath(packages.last());
        app::Seams seams;
        seams.dialogs = &dialogs;
        seams.settings = std::make_shared<const vsettings::ToolSettings>();
        app::App w(seams);
        w.connect_board();
        QTRY_VERIFY_WITH_TIMEOUT(w.identity().has_value(), 10000);
        const QString before = w.identity()->image;
        QVERIFY(before != newest);

        auto* page = static_cast<pages::UpdatePage*>(w.page(QStringLiteral("Update")));
        w.select(QStringLiteral("Update"));
        page->choose();
        page->run_update();
        QTRY_COMPARE_WITH_TIMEOUT(page->watch(), QStringLiteral("port"), 20000);
        QCOMPARE(page->state_text(), QStringLiteral("copied — the board is verifying"));
        QTRY_VERIFY_WITH_TIMEOUT(w.identity() && w.identity()->image == newest, 30000);
        QCOMPARE(w.message(), QStringLiteral("Updated from %1 to %2.").arg(before, newest));
        QVERIFY(board.present());
        QVERIFY2(board.error().isEmpty(), qPrintable(board.error()));
    }
};

QTEST_MAIN(TestUpdateCom)
#include "tst_update_com.moc"
