// The tool's own settings file: read once, defaults when absent, odd values ignored.
#include "tool_settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestToolSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reads_file_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("handover");
        QTest::addColumn<bool>("auto_connect");
        QTest::addColumn<bool>("check_on_connect");
        const QString def_cat = vsettings::DEFAULT_CATALOGUE;
        const QString def_hand = QStringLiteral("K7ZU_WO_TRB");
        QTest::newRow("empty file") << QByteArray() << def_cat << def_hand << false << false;
        QTest::newRow("both set")
            << QByteArray(
                   "catalogue=https://fw.test/api/firmware\n[console]\nhandover=ABCDEFGHIJ_\n")
            << QStringLiteral("https://fw.test/api/firmware") << QStringLiteral("ABCDEFGHIJ_")
            << false << false;
        // A handover line the board could not take is never sent.
        QTest::newRow("handover too short")
            << QByteArray("[console]\nhandover=ABC\n") << def_cat << def_hand << false << false;
        QTest::newRow("handover lower case") << QByteArray("[console]\nhandover=abcdefghij_\n")
                                             << def_cat << def_hand << false << false;
        QTest::newRow("blank catalogue")
            << QByteArray("catalogue=  \n") << def_cat << def_hand << false << false;
        QTest::newRow("auto_connect on") << QByteArray("[connection]\nauto_connect=true\n")
                                         << def_cat << def_hand << true << false;
        QTest::newRow("auto_connect in capitals") << QByteArray("[connection]\nauto_connect=TRUE\n")
                                                  << def_cat << def_hand << true << false;
        QTest::newRow("auto_connect off") << QByteArray("[connection]\nauto_connect=false\n")
                                          << def_cat << def_hand << false << false;
        // Anything but a plain yes leaves the port alone.
        QTest::newRow("auto_connect odd value") << QByteArray("[connection]\nauto_connect=1\n")
                                                << def_cat << def_hand << false << false;
        QTest::newRow("update hint on") << QByteArray("[update]\ncheck_on_connect=True\n")
                                        << def_cat << def_hand << false << true;
        QTest::newRow("auto_connect outside its section")
            << QByteArray("auto_connect=true\n") << def_cat << def_hand << false << false;
    }
    void reads_file() {
        QFETCH(QByteArray, ini);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("voren-link.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
        f.close();
        const auto s = vsettings::ToolSettings::load(path);
        QTEST(s.catalogue, "catalogue");
        QTEST(s.handover, "handover");
        QTEST(s.auto_connect, "auto_connect");
        QTEST(s.check_on_connect, "check_on_connect");
    }

    void missing_file_gives_defaults_and_is_not_created() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("none.ini"));
        const auto s = vsettings::ToolSettings::load(path);
        QCOMPARE(s.catalogue, vsettings::DEFAULT_CATALOGUE);
        QCOMPARE(s.handover, QStringLiteral("K7ZU_WO_TRB"));
        QVERIFY(!s.auto_connect);
        QVERIFY(!s.check_on_connect);
        QVERIFY(s.catalogue_ca.isEmpty());
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(TestToolSettings)
#include "tst_tool_settings.moc"
