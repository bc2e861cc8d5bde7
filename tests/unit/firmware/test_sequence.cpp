// The update sequence with no window at all: a worker, a closed link, a
// drive in a scratch folder, a port scan and a clock the test answers.
#include "firmware.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

// Runs the update sequence from choosing a package to the board's return, with a folder standing
// in for the drive and a list for the serial ports. Rig builds the sequence with hooks that record
// what it reports and seams that replace its home folder, drive locations and clock. A test
// changes the rig's folder, ports or clock, then lets the event loop run until the sequence
// notices, and compares the records. The version given to connected() before the copy is the one
// that the closing message compares with.
class TestSequence : public QObject {
    Q_OBJECT

    struct Rig {
        QTemporaryDir tmp;
        QObject owner;
        // The worker is given the owner's address, so the owner has to be declared before it.
        vlink::Worker worker{&owner};
        vlink::Link link;
        QStringList said;
        QStringList states;
        QStringList packages;
        QList<int> progress;
        QList<int> stages;
        // What the next port scan will return; it is empty until a test plugs something in.
        QList<vport::PortInfo> ports;
        QList<vport::PortInfo> back;
        // This is the whole clock, not an offset to a real one: time stands still for the sequence
        // until a test changes it.
        qint64 skew_ms = 0;
        // Declared last so that it is destroyed first, while the link, the worker and the lists
        // its hooks write to still exist.
        std::unique_ptr<firmware::Sequence> seq;

        // The constructor makes only the media folder. The drive appears when a test creates this
        // path.
        QString drive() const { return tmp.filePath(QStringLiteral("media/VOREN")); }

        Rig() {
            firmware::Hooks hooks;
            hooks.say = [this](const QString& text, const QString& kind) {
                // The kind goes in front of the text, so one comparison covers both, as in "good
                // Copied. ...".
                said.append(kind + QLatin1Char(' ') + text);
            };
            hooks.state = [this](const std::optional<QString>&, const QString& s) {
                states.append(s);
            };
            hooks.package = [this](const QString& text) { packages.append(text); };
            hooks.copy_progress = [this](int percent) { progress.append(percent); };
            hooks.stage = [this](int stage) { stages.append(stage); };
            hooks.scan_ports = [this] { return ports; };
            hooks.board_back = [this](const vport::PortInfo& p) { back.append(p); };
            // The hooks capture this rig by address, so it has to stay where it was built.
            seq = std::make_unique<firmware::Sequence>(link, worker, std::move(hooks));
            firmware::Seams seams;
            seams.home = tmp.filePath(QStringLiteral("home"));
            seams.drive_bases = QStringList{tmp.filePath(QStringLiteral("media"))};
            seams.clock_ms = [this] { return skew_ms; };
            seq->set_seams(seams);
            QDir().mkpath(tmp.filePath(QStringLiteral("media")));
        }

        QString package(const QByteArray& bytes) {
            const QString path = tmp.filePath(QStringLiteral("voren-2.0.0.rfu"));
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(bytes);
            return path;
        }
    };

private Q_SLOTS:
    // The kind follows from the two versions: an unchanged one is a warning, while a change or an
    // unknown earlier version is good news.
    void back_messages_data() {
        QTest::addColumn<QString>("before"); // "-": unknown
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("kind");
        QTest::newRow("updated") << "1.4.0"
                                 << "1.6.0"
                                 << "Updated from 1.4.0 to 1.6.0."
                                 << "good";
        QTest::newRow("unchanged") << "1.4.0"
                                   << "1.4.0"
                                   << "The board is back on 1.4.0: the version did not change."
                                   << "warn";
        QTest::newRow("not known before") << "-"
                                          << "1.6.0"
                                          << "The board is back on 1.6.0."
                                          << "good";
    }
    void back_messages() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, message);
        QFETCH(QString, kind);
        const auto b = before == QLatin1String("-") ? std::nullopt : std::optional(before);
        QCOMPARE(firmware::back_message(b, after), message);
        QCOMPARE(firmware::back_kind(b, after), kind);
    }

    void copy_wait_and_back_without_a_window() {
        Rig rig;
        QVERIFY(rig.tmp.isValid());
        // This version has to outlive the disconnection below, since the last message says "from
        // 1.4.0".
        rig.seq->connected(QStringLiteral("1.4.0"));
        rig.seq->disconnected(); // the button held while plugging in: the board is a drive now
        const QByteArray bytes(300000, 'f'); // several pieces, so the copy moves visibly
        const QString path = rig.package(bytes);
        rig.seq->use(path);
        QVERIFY(!rig.seq->can_copy());
        QVERIFY(QDir().mkpath(rig.drive()));
        // No event loop runs between making the folder and this line, so the answer has to come
        // from a fresh look at the drive.
        QVERIFY(rig.seq->can_copy());

        rig.seq->copy_now();
        QVERIFY(rig.seq->busy());
        QVERIFY(!rig.seq->can_update());
        // The copy is finished by the worker in the background. QTRY_COMPARE keeps the event loop
        // turning until the sequence has moved on to waiting for the port.
        QTRY_COMPARE(rig.seq->watch(), firmware::WATCH_PORT);
        QFile copied(QDir(rig.drive()).filePath(QStringLiteral("voren-2.0.0.rfu")));
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), bytes);
        QCOMPARE(rig.progress.first(), 0);
        QVERIFY(rig.progress.contains(100));
        // After 0 to 100 percent, -1 says that no copy is running any more.
        QCOMPARE(rig.progress.last(), -1);
        QCOMPARE(rig.said.last(),
                 QStringLiteral("good Copied. Waiting for the board to come back."));

        // The port comes back at a later look; the owner is handed it.
        rig.ports = {{QStringLiteral("/dev/ttyS0"), QStringLiteral("serial port"), false},
                     {QStringLiteral("/dev/ttyACM0"), QStringLiteral("VOREN One"), true}};
        QTRY_COMPARE_WITH_TIMEOUT(rig.back.size(), 1, 3000);
        QCOMPARE(rig.back.first().device, QStringLiteral("/dev/ttyACM0"));
        // The sequence is free as soon as the port is handed over, before anyone has connected to
        // it.
        QVERIFY(!rig.seq->busy());
        QCOMPARE(rig.states.last(), QStringLiteral("board is back"));
        rig.seq->connected(QStringLiteral("2.0.0"));
        QCOMPARE(rig.said.last(), QStringLiteral("good Updated from 1.4.0 to 2.0.0."));
        // Copy, the board writing, connecting again, and over: in that order, once each.
        QCOMPARE(rig.stages, (QList<int>{2, 3, 4, -1}));
        QCOMPARE(firmware::stage_names().value(2), QStringLiteral("Copy the package"));
        // Only the connection that ends an update says so.
        rig.seq->connected(QStringLiteral("2.0.0"));
        QCOMPARE(rig.said.last(), QStringLiteral("good Updated from 1.4.0 to 2.0.0."));
        // A repeated message would look the same through last(), so the count is what shows that
        // it was said once.
        QCOMPARE(rig.said.count(QStringLiteral("good Updated from 1.4.0 to 2.0.0.")), 1);

        // The package shows its digest once the worker has read it.
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        // 300000 / 1024 is 292.97, shown as 292. The first text comes before the digest is known.
        QCOMPARE(rig.packages.first(), QStringLiteral("voren-2.0.0.rfu   292 KB"));
        QTRY_COMPARE(rig.packages.last(),
                     QStringLiteral("voren-2.0.0.rfu   292 KB   SHA-256 %1").arg(digest));
    }

    void watch_gives_up_on_its_clock() {
        Rig rig;
        rig.seq->use(rig.package("p"));
        QVERIFY(QDir().mkpath(rig.drive()));
        rig.seq->copy_now();
        QTRY_COMPARE(rig.seq->watch(), firmware::WATCH_PORT);
        // Two polling periods pass in real time while the sequence's own clock stays at 0, so the
        // number of looks alone must not end the wait.
        QTest::qWait(2 * firmware::POLL_MS);
        QCOMPARE(rig.seq->watch(), firmware::WATCH_PORT); // looks again, waits on
        // Jumps to the exact limit, in milliseconds, so reaching it is enough to give up.
        rig.skew_ms = qint64(firmware::PORT_WAIT_S) * 1000;
        QTRY_VERIFY_WITH_TIMEOUT(rig.seq->watch().isEmpty(), 3000);
        QCOMPARE(rig.states.last(), QStringLiteral("board has not come back"));
        QCOMPARE(rig.said.last(), QStringLiteral("warn The board has not come back yet."));
        QCOMPARE(rig.stages.last(), -1); // a wait given up on ends the steps too
        QVERIFY(rig.back.isEmpty());
        // The package and the drive are both still there, so the user can try again at once.
        QVERIFY(rig.seq->can_copy());
    }

    void no_board_no_drive_asks_nothing() {
        Rig rig;
        // The missing package is named first. With one chosen, the second try gets as far as the
        // missing board, and neither try starts anything.
        rig.seq->run_update();
        QCOMPARE(rig.said.last(), QStringLiteral("warn Choose or download a package first."));
        rig.seq->use(rig.package("p"));
        rig.seq->run_update();
        QVERIFY(rig.said.last().startsWith(QStringLiteral("warn Connect to the board first")));
        QVERIFY(!rig.seq->busy());
    }
};

QTEST_GUILESS_MAIN(TestSequence)
#include "test_sequence.moc"
