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

} // namespace

class TestWinSystem : public QObject {
    Q_OBJECT

private Q_SLOTS:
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

    // scripts/windows test gives wine two drives: one labelled BACKUP, and
    // the updater's, labelled VOREN, whose folder exists only while the
    // board's bootloader has it mounted. The label finds it, whatever the letter.
    void the_updater_drive_is_found_by_its_label() {
        const QString letter = qEnvironmentVariable("VOREN_TEST_DRIVE");
        const QString folder = qEnvironmentVariable("VOREN_TEST_DRIVE_FOLDER");
        if (letter.isEmpty() || folder.isEmpty())
            QFAIL("VOREN_TEST_DRIVE and VOREN_TEST_DRIVE_FOLDER name the updater's drive: run "
                  "this through scripts/windows test");
        QCOMPARE(firmware::find_updater_drive(), std::optional<QString>());
        QVERIFY(QDir().mkpath(folder));
        const std::optional<QString> found = firmware::find_updater_drive();
        QVERIFY(QDir(folder).removeRecursively());
        QCOMPARE(found, std::optional<QString>(letter + QStringLiteral("\\")));
        QCOMPARE(firmware::find_updater_drive(), std::optional<QString>());
    }
};

QTEST_GUILESS_MAIN(TestWinSystem)
#include "tst_win_system.moc"
