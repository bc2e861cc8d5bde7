// Where releases come from, without a window: which source a setting names, a
// catalogue folder with its checks and its confinement, the newest release
// and the hint, and the rig file kept before an update.
#include "firmware.h"
#include "firmware_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace firmware;

// Lets a table column hold a list of releases, which Qt Test can store only for types known to the
// meta-object system.
Q_DECLARE_METATYPE(firmware::Release)

namespace {

// A null pointer gives a release with no version at all, which is not the same as one whose
// version is an empty text.
Release release(const char* version) {
    Release r;
    if (version)
        r.version = QString::fromLatin1(version);
    return r;
}

} // namespace

// Follows a release from the setting that names its source, through releases(), wanted() and
// fetch(), to the file in the downloads folder, and then covers the rig snapshot kept before an
// update. The tests share one temporary folder. The catalogue folder and the home folder in it are
// made anew before each test, while files written beside them stay until the class is done.
class TestSource : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;

    QString folder() const { return tmp.filePath(QStringLiteral("stick")); }
    QString home() const { return tmp.filePath(QStringLiteral("home")); }
    // Where fetch() puts a package, below the home folder that was handed to wanted().
    QString downloads() const { return QDir(home()).filePath(QStringLiteral("VOREN firmware")); }

    void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private Q_SLOTS:
    // Qt calls this before every test function and again for every row of a table. Clearing the
    // home folder keeps a package fetched by one test from being counted by the next.
    void init() {
        QDir(folder()).removeRecursively();
        QDir(home()).removeRecursively();
        // The set written around 1.4.0 holds three releases with 1.6.0 at the head, which the
        // folder tests below rely on.
        boardsim::write_firmware_folder(folder(),
                                        boardsim::releases_around(QStringLiteral("1.4.0")));
    }

    // The host is the text that names the source to the user: the server's name for a web address,
    // the folder's path for a local one.
    void setting_names_the_source_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("host");
        QTest::newRow("https") << "https://firmware.example.com/api/firmware" << false
                               << "firmware.example.com";
        QTest::newRow("https, any case")
            << "HTTPS://firmware.example.com/x" << false << "firmware.example.com";
        QTest::newRow("folder") << "/media/stick/firmware" << true << "/media/stick/firmware";
        QTest::newRow("file address")
            << "file:///media/stick/firmware" << true << "/media/stick/firmware";
        // Pointing at list.json means the folder it lies in.
        QTest::newRow("the catalogue file itself")
            << "/media/stick/firmware/list.json" << true << "/media/stick/firmware";
    }
    void setting_names_the_source() {
        QFETCH(QString, setting);
        QFETCH(bool, local);
        QFETCH(QString, host);
        const auto source = open_source(setting);
        QCOMPARE(source->local(), local);
        // A local host is a path, so it is expected with the platform's own separators. A server
        // name has no slash and comes through unchanged.
        QCOMPARE(source->host(), QDir::toNativeSeparators(host));
    }

    // Plain http is refused as the setting is read, in words that name it, instead of failing
    // later as a silent host.
    void plain_http_is_refused_data() {
        QTest::addColumn<QString>("setting");
        QTest::newRow("http") << "http://firmware.example.com/api/firmware";
        // The scheme is recognised in capitals and behind spaces. The message shows the setting
        // trimmed but with its capitals kept.
        QTest::newRow("any case, spaces around") << "  HTTP://firmware.example.com/x ";
    }
    void plain_http_is_refused() {
        QFETCH(QString, setting);
        try {
            open_source(setting);
            QFAIL("an http:// catalogue was taken");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("The catalogue must be an https:// address or a folder: ") +
                         setting.trimmed());
        }
    }

    // The folder's releases and packages pass the same checks as downloads.
    void folder_catalogue() {
        const auto source = open_source(folder());
        const auto list = source->releases({});
        QCOMPARE(list.size(), 3);
        QCOMPARE(*list.at(0).version, QStringLiteral("1.6.0"));
        // wanted() turns a release into a request tied to the home folder, and fetch() carries it
        // out and returns the path of the finished file.
        const QString path = source->fetch(source->wanted(list.at(0), home()), {});
        // Even from a local folder the package is copied to the downloads and not used where it
        // lies.
        QCOMPARE(path, QDir(downloads()).filePath(QStringLiteral("voren-one-1.6.0.rfu")));
        QFile got(path);
        QVERIFY(got.open(QIODevice::ReadOnly));
        QFile want(QDir(folder()).filePath(QStringLiteral("voren-one-1.6.0.rfu")));
        QVERIFY(want.open(QIODevice::ReadOnly));
        QCOMPARE(got.readAll(), want.readAll());
    }

    void folder_package_not_intact() {
        const auto source = open_source(folder());
        Release r = source->releases({}).at(1);
        // The catalogue now claims one byte more than the file has. The digest is untouched, so
        // the size alone must stop it.
        r.size_bytes += 1;
        try {
            source->fetch(source->wanted(r, home()), {});
            QFAIL("a package of the wrong size was taken");
        } catch (const std::runtime_error& e) {
            // The bytes that arrived are the original size, one less than the changed figure in
            // the release.
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("That download is not intact: got %1 bytes, the site says %2.")
                         .arg(r.size_bytes - 1)
                         .arg(r.size_bytes));
        }
        // A refused package must not stay among the downloads. The list is also empty if the
        // folder was never made.
        QVERIFY(QDir(downloads()).entryList(QDir::Files).isEmpty());
    }

    void folder_catalogue_that_does_not_read() {
        // Opening a source does not look for the folder, so a missing one shows only when the
        // releases are asked for.
        const auto source = open_source(tmp.filePath(QStringLiteral("nothing-here")));
        QVERIFY_THROWS_EXCEPTION(CatalogueError, source->releases({}));
    }

    // safe_file_name would cut names like these down to their last part or replace them. A folder
    // catalogue refuses them instead, so the package read is the one named or none.
    void folder_names_that_leave_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../outside.rfu";
        QTest::newRow("sub-folder") << "deeper/outside.rfu";
        // Backslashes and drive letters are refused on Unix too, where they could be part of an
        // ordinary file name.
        QTest::newRow("backslash") << "deeper\\outside.rfu";
        QTest::newRow("drive-relative") << "C:outside.rfu";
        QTest::newRow("dot-dot") << "..";
        QTest::newRow("no name") << "";
    }
    void folder_names_that_leave() {
        QFETCH(QString, name);
        Release r = release("1.6.0");
        r.file_name = name;
        const auto source = open_source(folder());
        try {
            // The refusal comes from wanted() already, before anything is read from the folder.
            source->wanted(r, home());
            QFAIL("a name outside the folder was taken");
        } catch (const CatalogueError& e) {
            QVERIFY(QString::fromUtf8(e.what()).startsWith(
                QStringLiteral("the catalogue names a package outside its folder: ")));
        }
    }

    // A link in the folder that points out of it leaves it too.
    void folder_link_that_leaves() {
        write(tmp.filePath(QStringLiteral("outside.rfu")), "outside");
        // The link's own name is a plain one without separators, so only following it shows that
        // the file lies outside.
        QVERIFY(QFile::link(tmp.filePath(QStringLiteral("outside.rfu")),
                            QDir(folder()).filePath(QStringLiteral("linked.rfu"))));
        Release r = release("1.6.0");
        r.file_name = QStringLiteral("linked.rfu");
        const auto source = open_source(folder());
        QVERIFY_THROWS_EXCEPTION(CatalogueError, source->fetch(source->wanted(r, home()), {}));
        QVERIFY(!QFileInfo::exists(QDir(downloads()).filePath(QStringLiteral("linked.rfu"))));
    }

    void authority_file_that_does_not_read() {
        // The file exists and can be opened, but there is no certificate in it.
        write(tmp.filePath(QStringLiteral("not-pem.pem")), "hello");
        // Opening the source with it succeeds; the error has to wait for releases() and come as a
        // CatalogueError.
        const auto source = open_source(QStringLiteral("https://127.0.0.1:9/api"),
                                        tmp.filePath(QStringLiteral("not-pem.pem")));
        // Said as a release list that cannot be read, never as a network failure.
        QVERIFY_THROWS_EXCEPTION(CatalogueError, source->releases({}));
    }

    // The newest column is a position in the list, with -1 when no release has a version. The hint
    // is the newest version only if it is above the board's, while the standing line is written
    // whenever there is a newest one.
    void newest_and_the_hint_data() {
        QTest::addColumn<QList<Release>>("list");
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("newest");
        QTest::addColumn<QString>("hint"); // empty: none
        QTest::addColumn<QString>("standing");
        // The highest version is in second place and one release has none, so neither the first
        // entry nor the last can pass for the newest. 1.10 beats 1.9 because 10 is above 9.
        const QList<Release> mixed{release("1.5.0"), release("1.10.0-rc1"), release(nullptr),
                                   release("1.9")};
        QTest::newRow("not in list order, 1.10 above 1.9")
            << mixed << "1.4.0" << 1 << "1.10.0-rc1"
            << "Your board: 1.4.0 — newest: 1.10.0-rc1";
        // {1, 10} on the board against {1, 10, 0} in the list: the missing piece counts as zero
        // and the suffix is ignored, so the two are level and no hint is due.
        QTest::newRow("board already newest") << mixed << "1.10" << 1 << ""
                                              << "Your board: 1.10 — up to date";
        QTest::newRow("board newer than all") << mixed << "2.0.0" << 1 << ""
                                              << "Your board: 2.0.0 — up to date";
        // A board version without numbers cannot be ranked. There is no hint, but the line does
        // not claim "up to date" either and names the newest release.
        QTest::newRow("board version unreadable") << mixed << "dev" << 1 << ""
                                                  << "Your board: dev — newest: 1.10.0-rc1";
        QTest::newRow("nothing with a version")
            << QList<Release>{release(nullptr)} << "1.0" << -1 << ""
            << "";
        QTest::newRow("empty") << QList<Release>{} << "1.0" << -1 << ""
                               << "";
    }
    void newest_and_the_hint() {
        QFETCH(QList<Release>, list);
        QFETCH(QString, image);
        QFETCH(int, newest);
        QFETCH(QString, hint);
        QCOMPARE(firmware::newest(list), newest);
        const auto newer = newer_than(list, image);
        // No newer release is turned into the empty text that the table uses for no hint.
        QCOMPARE(newer ? *newer->version : QString(), hint);
        QFETCH(QString, standing);
        QCOMPARE(firmware::standing(image, list), standing);
    }

    void hint_text() {
        QCOMPARE(newer_hint(QStringLiteral("1.6.0")),
                 QStringLiteral("Firmware 1.6.0 is available — see Update."));
    }

    // The update keeps the board as a "before update" snapshot in the board's own folder: a
    // serial from the board never makes a folder part, a second backup of another state gets a
    // file of its own and the first stays as it was, and the same state is not kept twice.
    void a_backup_is_a_snapshot_never_written_over() {
        // The board below reads this variable at each question, so changing it later changes the
        // state that the next backup sees.
        int leds = 12;
        // A board made of a function: every command succeeds, and only the greeting and the LED
        // count have anything to say.
        const presets::Board board = [&](const QString& verb, const ctl::Args&) {
            ctl::Reply r;
            r.ok = true;
            // The last field is the serial, written like a path that climbs out of its folder.
            if (verb == ctl::verb::HELLO)
                r.fields = {"1.0", "VOREN One", "fw", "1.4.0", "B", "../x/y"};
            if (verb == ctl::verb::LED_GET)
                r.fields = {QString::number(leds)};
            return r;
        };
        const QString root = tmp.filePath(QStringLiteral("backups"));
        const snapshots::Store store(root);
        const Backup first = back_up_rig(board, store);
        QCOMPARE(QFileInfo(first.path).absolutePath(), store.folder(QStringLiteral("../x/y")));
        // The slash at the end matters: without it a neighbouring folder such as "backups-old"
        // would also pass as being inside.
        QVERIFY(QFileInfo(first.path)
                    .absolutePath()
                    .startsWith(QFileInfo(root).absoluteFilePath() + QLatin1Char('/')));
        QCOMPARE(snapshots::read(first.path).reason, QStringLiteral("before update"));
        // The rig is named after its file. completeBaseName drops only the last extension, so dots
        // earlier in the name stay.
        QCOMPARE(first.rig.name, QFileInfo(first.path).completeBaseName());
        QFile f(first.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray first_bytes = f.readAll();
        f.close();
        // Nothing has changed on the board, so the second call returns the existing file instead
        // of writing another.
        QCOMPARE(back_up_rig(board, store).path, first.path);
        leds = 30;
        const Backup second = back_up_rig(board, store);
        QVERIFY(second.path != first.path);
        // The same QFile is opened again and still stands for the first path, so this reads the
        // first backup after the second was written.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), first_bytes);
        // A snapshot can be loaded as a preset, and each file holds the LED count of its own
        // moment, 30 and 12.
        QCOMPARE(presets::load(second.path).leds, 30);
        QCOMPARE(presets::load(first.path).leds, 12);
        QCOMPARE(saved_message(second.path),
                 QStringLiteral("Saved the board's settings and rig to %1 before the update.")
                     .arg(QDir::toNativeSeparators(second.path)));
    }

    // The board's rig held against the saved one: the same, another, or not told when the board
    // does not answer; never "the same" by default.
    void rig_check_has_three_answers_data() {
        QTest::addColumn<int>("leds_now");
        QTest::addColumn<bool>("answers");
        // The result is kept as a plain int, so the enum needs no declaration to the meta-object
        // system.
        QTest::addColumn<int>("result");
        QTest::newRow("same") << 12 << true << int(RigCheck::Result::Same);
        QTest::newRow("another") << 30 << true << int(RigCheck::Result::Differs);
        QTest::newRow("no answer") << 12 << false << int(RigCheck::Result::Unknown);
    }
    void rig_check_has_three_answers() {
        QFETCH(int, leds_now);
        QFETCH(bool, answers);
        QFETCH(int, result);
        // Makes a board for a given LED count. The values are captured by copy, so the board used
        // for saving and the one used for checking do not affect each other.
        const auto board = [](int leds, bool answer) -> presets::Board {
            return [leds, answer](const QString& verb, const ctl::Args&) {
                // A silent board throws at whichever command comes first, so the check has nothing
                // to compare and must end as unknown.
                if (!answer)
                    throw std::runtime_error("the board did not answer `dev.list`");
                ctl::Reply r;
                r.ok = true;
                if (verb == ctl::verb::LED_GET)
                    r.fields = {QString::number(leds)};
                return r;
            };
        };
        // The saved rig comes from a board that answers with 12, so a row differs only through
        // what the board says now.
        const presets::Preset saved = capture_rig(board(12, true), QStringLiteral("before"));
        const RigCheck check = check_rig(board(leds_now, answers), saved);
        QCOMPARE(int(check.result), result);
        // The reason is filled in only when the check could not be made, and it carries the
        // board's error word for word.
        QCOMPARE(check.why,
                 answers ? QString() : QStringLiteral("the board did not answer `dev.list`"));
    }

    void same_rig_ignores_names_only() {
        presets::Preset a;
        a.name = QStringLiteral("rig-1");
        a.parts = {{QStringLiteral("knob"), 3, QStringLiteral("Knob"), QString()}};
        a.leds = 12;
        // A copy that differs from the first in name and note alone, which must still count as the
        // same rig.
        presets::Preset b = a;
        b.name = QStringLiteral("other");
        b.note = QStringLiteral("a note");
        QVERIFY(same_rig(a, b));
        b.leds = 0;
        QVERIFY(!same_rig(a, b));
        // Starts again from the first rig, so the changed LED count is gone and the part's bus is
        // the only difference left.
        b = a;
        b.parts[0].bus = QStringLiteral("can2");
        QVERIFY(!same_rig(a, b));
    }
};

QTEST_MAIN(TestSource)
#include "test_source.moc"
