// The simulated bootloader drive: a drive that cannot appear still gives the board back.
#include "updater.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

// Both rows go through one test body, which Qt Test calls once for each row of the matching _data
// function.
class TestUpdater : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unmountable_drive_gives_the_board_back_data();
    void unmountable_drive_gives_the_board_back();
};

void TestUpdater::unmountable_drive_gives_the_board_back_data() {
    QTest::addColumn<QString>("in_the_way"); // what stands where the drive would go
    QTest::addColumn<QString>("why");
    QTest::newRow("a folder of somebody else's") << "folder"
                                                 << "something is already there";
    QTest::newRow("base is a file") << "base file"
                                    << "the folder cannot be made";
}

void TestUpdater::unmountable_drive_gives_the_board_back() {
    QFETCH(QString, in_the_way);
    QFETCH(QString, why);
    QTemporaryDir tmp;
    QString base = tmp.path();
    // Built from the temporary folder before base is pointed elsewhere below; the "base file" row
    // neither creates nor checks this path.
    const QString theirs = QDir(base).filePath(boardsim::UPDATER_FOLDER + "/theirs.txt");
    if (in_the_way == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(QFileInfo(theirs).path()));
        QFile f(theirs);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep");
    } else {
        // An ordinary file stands where the base folder should be, so no folder can be made under
        // it.
        base = tmp.filePath("plain");
        QFile f(base);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    // Declared before the updater, the counters are destroyed after it, so the references held by
    // the callbacks outlast it. Being atomic, they may be raised on another thread while the test
    // polls.
    std::atomic<int> dropped = 0, back = 0, installed = 0;
    boardsim::Updater::Board board;
    board.drop_port = [&] { ++dropped; };
    board.come_back = [&] { ++back; };
    board.install = [&](const QString&) { ++installed; };
    boardsim::Updater updater({base, 50, 3000}, board);
    QVERIFY(updater.enter(true, "1.2.0"));

    // enter() has already returned true: the failure shows only later, through come_back, so the
    // test waits up to five seconds before it reads the rest.
    QTRY_COMPARE_WITH_TIMEOUT(back.load(), 1, 5000);
    QCOMPARE(dropped.load(), 1);
    QCOMPARE(installed.load(), 0);
    QVERIFY(updater.drive().isEmpty());
    QVERIFY2(updater.trouble().contains(QDir(base).filePath(boardsim::UPDATER_FOLDER)) &&
                 updater.trouble().endsWith(why),
             qPrintable(updater.trouble()));
    if (in_the_way == QLatin1String("folder"))
        QVERIFY(QFile::exists(theirs));
    // Back on its image, the board can go into its updater again.
    QVERIFY(updater.enter(false, "1.2.0"));
}

QTEST_GUILESS_MAIN(TestUpdater)
#include "test_updater.moc"
