// What Windows does differently, shown under wine: the preset file's line
// ends, and the updater drive found by its volume label.
#include "presets.h"
#include "updater_drive.h"

#include <QtTest>

namespace {

QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Wine takes a drive's label from this file at its root.
bool label_drive(const QString& label) {
    QFile f(qEnvironmentVariable("VOREN_TEST_DRIVE_LABEL"));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(label.toUtf8() + '\n') > 0;
}

} // namespace

class TestWinSystem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The drive keeps no label that could pass for the updater's in later tests.
    void cleanupTestCase() { QFile::remove(qEnvironmentVariable("VOREN_TEST_DRIVE_LABEL")); }

    void presets_are_written_with_windows_line_ends() {
        presets::Preset p;
        p.name = QStringLiteral("Rig");
        p.parts = {{"cluster", 1, "A4", "can1"}};
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rig.json"));
        presets::save(p, path);
        const QByteArray bytes = read_all(path);
        const QByteArray lf = presets::dump(p);
        QByteArray crlf = lf;
        crlf.replace("\n", "\r\n");
        QCOMPARE(bytes, crlf);
        QVERIFY(presets::load(path) == p);
    }

    // scripts/windows test maps a drive letter onto a folder whose label file
    // it names; the label is what finds it, whatever the letter.
    void the_updater_drive_is_found_by_its_label_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("found");
        QTest::newRow("the bootloader's label") << "VOREN" << true;
        QTest::newRow("in lower case") << "voren" << true;
        QTest::newRow("another drive") << "BACKUP" << false;
        QTest::newRow("a longer name") << "VOREN2" << false;
    }
    void the_updater_drive_is_found_by_its_label() {
        QFETCH(QString, label);
        QFETCH(bool, found);
        const QString letter = qEnvironmentVariable("VOREN_TEST_DRIVE");
        if (letter.isEmpty() || qEnvironmentVariableIsEmpty("VOREN_TEST_DRIVE_LABEL"))
            QFAIL("VOREN_TEST_DRIVE and VOREN_TEST_DRIVE_LABEL name a mapped drive: run this "
                  "through scripts/windows test");
        QVERIFY(label_drive(label));
        const std::optional<QString> drive = vlink::find_updater_drive();
        if (found) {
            QVERIFY(drive);
            QCOMPARE(*drive, letter + QStringLiteral("\\"));
        } else {
            QCOMPARE(drive, std::optional<QString>());
        }
    }
};

QTEST_GUILESS_MAIN(TestWinSystem)
#include "tst_win_system.moc"
