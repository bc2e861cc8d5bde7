// The Update page's logic without the window: versions, labels and notes, the
// integrity test, safe names and addresses, the catalogue reader and the
// search for the updater drive.
#include "firmware.h"
#include "transfer.h"
#include "updater_drive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace firmware;

// Qt Test stores a column's type through the meta-object system, so the optional list used by the
// version table is declared to it here. In this class a slot ending in _data builds a table, and
// Qt runs the slot of the same name without that ending once for each row, where QFETCH picks the
// columns up by name. Slots with no table run once.
Q_DECLARE_METATYPE(std::optional<QList<int>>)

class TestFirmware : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An absent result means the text does not start with a number, which is not the same as a
    // short list. Reading goes piece by piece between the dots and stops at the first piece with
    // no leading digits, so "1..2" still gives {1} while "x1.2" gives nothing.
    void version_tuple_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QList<int>>>("want");
        using L = QList<int>;
        // The last piece is "7-rc2": its leading digits count and the rest is dropped.
        QTest::newRow("suffix") << "0.0.7-rc2" << std::optional<L>(L{0, 0, 7});
        QTest::newRow("letters stop") << "1.2.x" << std::optional<L>(L{1, 2});
        // The piece is read as the number ten, which is what later ranks 1.10 above 1.9.
        QTest::newRow("two digits") << "1.10" << std::optional<L>(L{1, 10});
        QTest::newRow("empty piece") << "1..2" << std::optional<L>(L{1});
        QTest::newRow("leading letter") << "x1.2" << std::optional<L>();
        QTest::newRow("empty") << "" << std::optional<L>();
    }
    void version_tuple() {
        QFETCH(QString, text);
        QFETCH(std::optional<QList<int>>, want);
        QCOMPARE(firmware::version_tuple(text), want);
    }

    // The first column is what the board runs and the second is the release on offer. A release is
    // refused only when both sides give numbers and the release is the lower one.
    void refusal_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("refused");
        QTest::newRow("newer") << "1.3.0"
                               << "1.4.0" << false;
        QTest::newRow("older") << "1.3.0"
                               << "1.2.0" << true;
        // {1, 3} against {1, 3, 0}: the extra piece is a zero, so the release is not older and
        // passes.
        QTest::newRow("short equals padded") << "1.3"
                                             << "1.3.0" << false;
        // Both sides come down to {1, 3, 0}. Equal versions are not refused, so the version
        // already on the board can be put on it again.
        QTest::newRow("suffixes ignored") << "1.3.0-dirty"
                                          << "1.3.0-rc1" << false;
        // Compared as text, "1.9.5" would sort after "1.10.0" and slip through; as numbers 9 is
        // below 10 and the release is older.
        QTest::newRow("numeric, not text") << "1.10.0"
                                           << "1.9.5" << true;
        // Having more pieces does not make a version newer. The third piece decides, 0 against 1,
        // before the fourth is of interest.
        QTest::newRow("longer release older") << "1.3.1"
                                              << "1.3.0.9" << true;
        // Without numbers on one side nothing shows that the release is older, so this row and the
        // next let it pass.
        QTest::newRow("no board numbers") << "dev"
                                          << "0.1" << false;
        QTest::newRow("no release numbers") << "1.3.0"
                                            << "beta" << false;
    }
    void refusal() {
        QFETCH(QString, image);
        QFETCH(QString, version);
        QFETCH(bool, refused);
        Release r;
        r.version = version;
        // Only the presence of a reason is checked here; its wording is pinned by the next test.
        QCOMPARE(firmware::refusal(image, r).has_value(), refused);
    }

    void refusal_reason_and_missing_version() {
        Release r;
        r.version = QStringLiteral("1.2.0");
        QCOMPARE(firmware::refusal(QStringLiteral("1.3.0"), r),
                 QStringLiteral("The board is on 1.3.0 and this is 1.2.0. Firmware only moves "
                                "forward: the bootloader refuses an older image, and it does so "
                                "before erasing anything, so nothing is at risk either way."));
        // The same release with just its version taken away: what cannot be ranked is not refused.
        r.version.reset();
        QVERIFY(!firmware::refusal(QStringLiteral("1.3.0"), r));
    }

    void labels() {
        Release r;
        r.version = QStringLiteral("1.5.0");
        r.channel = QStringLiteral("beta");
        r.file_name = QStringLiteral("f.rfu");
        // The channel stands in brackets after two spaces and the file name follows after three.
        // The stable channel below is not shown at all.
        QCOMPARE(release_label(r, false), QStringLiteral("1.5.0  (beta)   f.rfu"));
        r.channel = QStringLiteral("stable");
        QCOMPARE(release_label(r, true), QStringLiteral("1.5.0   f.rfu   — older than this board"));
        // A release with nothing in it still gives a label: "?" for the missing version, then the
        // three spaces before an empty file name.
        QCOMPARE(release_label(Release{}, false), QStringLiteral("?   "));
    }

    void notes() {
        Release r;
        r.summary = QStringLiteral("Faster start");
        // Line breaks inside a list become "; ", so each kind of change takes one line of the
        // note.
        r.added = QStringLiteral("A\nB");
        // The trailing line break, carriage return included, must not leave an empty item behind
        // the K.
        r.known = QStringLiteral("K\r\n");
        // One byte short of 1024 KB: 1048575 / 1024 is 1023.99, and the note shows 1023 because
        // the size is rounded down.
        r.size_bytes = 1048575;
        r.released_at = QStringLiteral("2024-05-06T10:00:00Z");
        QCOMPARE(release_note(r, std::nullopt),
                 QStringLiteral("Faster start\nAdded: A; B\nKnown issues: K\n"
                                "1023 KB · released 2024-05-06"));
        // The size line stays even when everything in it is empty, and the reason for a refusal
        // goes on a line of its own at the end.
        QCOMPARE(release_note(Release{}, QStringLiteral("Too old.")),
                 QStringLiteral("0 KB · released \nToo old."));
    }

    // The first two columns are what arrived, the next two what the catalogue says about it. An
    // empty last column means that nothing is wrong.
    void not_intact_data() {
        QTest::addColumn<qint64>("got");
        QTest::addColumn<QString>("digest");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("published");
        QTest::addColumn<QString>("why");
        const QString d = QStringLiteral("ab12");
        QTest::newRow("intact") << qint64(5) << d << qint64(5) << d << QString();
        // Hex digits mean the same in either case, so the published digest may come in capitals.
        QTest::newRow("upper-case digest") << qint64(5) << d << qint64(5) << "AB12" << QString();
        // A size of 0 and an empty digest stand for values that were not published. There is
        // nothing to compare with, so the file passes.
        QTest::newRow("nothing published") << qint64(5) << d << qint64(0) << "" << QString();
        QTest::newRow("short") << qint64(1000) << d << qint64(2048) << d
                               << "got 1000 bytes, the site says 2048";
        // Size and digest are both wrong here, and the size is the one reported.
        QTest::newRow("size first") << qint64(1) << d << qint64(2) << "ff"
                                    << "got 1 bytes, the site says 2";
        // The size agrees, so only the digest can tell the files apart.
        QTest::newRow("digest") << qint64(5) << d << qint64(5) << "ab13"
                                << "the file does not match the checksum the site publishes";
    }
    void not_intact() {
        QFETCH(qint64, got);
        QFETCH(QString, digest);
        QFETCH(qint64, size);
        QFETCH(QString, published);
        QFETCH(QString, why);
        QCOMPARE(firmware::not_intact(got, digest, size, published).value_or(QString()), why);
    }

    // The name kept is the last part of the published one, whatever stands before it. When no
    // usable file name is left, a fixed one takes its place.
    void safe_names_data() {
        QTest::addColumn<QString>("published");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "voren-1.5.0.rfu"
                               << "voren-1.5.0.rfu";
        QTest::newRow("folders") << "fw/one/v.rfu"
                                 << "v.rfu";
        QTest::newRow("climbing out") << "../../../etc/v.rfu"
                                      << "v.rfu";
        // On Unix a backslash is an ordinary character in a file name, so these have to be cut as
        // separators explicitly.
        QTest::newRow("backslashes") << "..\\..\\v.rfu"
                                     << "v.rfu";
        // There is no slash to cut at, yet on Windows this would mean a file in the current folder
        // of drive C, so the prefix goes as well.
        QTest::newRow("drive-relative") << "C:v.rfu"
                                        << "v.rfu";
        QTest::newRow("absolute") << "/tmp/v.rfu"
                                  << "v.rfu";
        QTest::newRow("dot dot") << ".."
                                 << "voren.rfu";
        // Nothing follows the last slash, so the result is the fixed name and not the ".." before
        // it.
        QTest::newRow("trailing slash") << "fw/../"
                                        << "voren.rfu";
        QTest::newRow("dot") << "a/."
                             << "voren.rfu";
        QTest::newRow("empty") << ""
                               << "voren.rfu";
    }
    void safe_names() {
        QFETCH(QString, published);
        QFETCH(QString, name);
        QCOMPARE(safe_file_name(published), name);
    }

    // A download stays on the catalogue's own scheme, host and port; the published path supplies
    // only what comes after them.
    void addresses_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url"); // empty: refused
        QTest::newRow("path") << "/files/v.rfu"
                              << "https://cat.example:8443/files/v.rfu";
        QTest::newRow("query kept") << "/get?id=7"
                                    << "https://cat.example:8443/get?id=7";
        // Joined as text behind a host, a leading dot would make the host name longer and so name
        // another host.
        QTest::newRow("dot host") << ".evil.example/x"
                                  << "";
        // In an address, whatever stands before an @ is user information, so joining this as text
        // would turn the catalogue's host into a user name.
        QTest::newRow("user info") << "@evil.example/x"
                                   << "";
        QTest::newRow("other scheme") << "https://evil.example/x"
                                      << "";
        // Starting with a slash is not enough: two slashes begin a new host under the same scheme.
        QTest::newRow("protocol-relative") << "//evil.example/x"
                                           << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void addresses() {
        QFETCH(QString, path);
        QFETCH(QString, url);
        // The base carries a user, a port, a path and a query so that the rows show what survives:
        // the port does, the other three do not.
        const QUrl cat(QStringLiteral("https://user@cat.example:8443/api/firmware?product=x"));
        if (url.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(CatalogueError, download_url(cat, path));
            return;
        }
        QCOMPARE(download_url(cat, path).toString(), url);
    }

    void catalogue_address_names_the_product() {
        QCOMPARE(catalogue_url(QStringLiteral("https://h.example/api/firmware")).toString(),
                 QStringLiteral("https://h.example/api/firmware?product=voren-one"));
        // A product already in the address is kept, and the default one is not added next to it.
        QCOMPARE(catalogue_url(QStringLiteral("https://h.example/api/firmware?product=b")).query(),
                 QStringLiteral("product=b"));
    }

    void catalogue_reading() {
        const auto list = parse_catalogue(R"({"releases": [
            {"version": "1.5.0", "channel": "beta", "fileName": "a.rfu", "sizeBytes": 2048,
             "sha256": "ABCDEF", "url": "/f/a.rfu", "releasedAt": "2024-01-02T03:04:05Z"},
            {"version": 15, "sizeBytes": "big", "fileName": null},
            {}]})");
        // The empty entry and the one with wrong types keep their places, so one poor release does
        // not hide the others.
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].version, QStringLiteral("1.5.0"));
        QCOMPARE(list[0].size_bytes, 2048);
        // The digest is turned to lower case on reading; the catalogue text has it in capitals.
        QCOMPARE(list[0].sha256, QStringLiteral("abcdef"));
        QCOMPARE(list[0].url, QStringLiteral("/f/a.rfu"));
        // Wrong types read as missing rather than failing the whole list.
        QVERIFY(!list[1].version);
        // An unreadable size becomes 0, the same value that not_intact takes as nothing published.
        QCOMPARE(list[1].size_bytes, 0);
        QCOMPARE(list[1].file_name, QString());
        // A missing list and a null one both read as no releases; a list of another type is
        // refused in the next test.
        QVERIFY(parse_catalogue("{}").isEmpty());
        QVERIFY(parse_catalogue(R"({"releases": null})").isEmpty());
    }

    void catalogue_refusals_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("why");
        QTest::newRow("not json") << QByteArray("<html>") << "the answer is not JSON";
        // The byte 0xFF never occurs in UTF-8. The message has to name the encoding, although the
        // rest of the text is well-formed JSON.
        QTest::newRow("not utf-8")
            << QByteArray("{\"releases\": [\"\xff\"]}") << "the answer is not UTF-8 text";
        QTest::newRow("array") << QByteArray("[]") << "the answer is not a JSON object";
        QTest::newRow("releases object")
            << QByteArray(R"({"releases": {}})") << "\"releases\" is not a list";
        // An empty object passes as a release but a number does not, and this one entry refuses
        // the whole catalogue.
        QTest::newRow("release number")
            << QByteArray(R"({"releases": [1]})") << "a release is not a JSON object";
    }
    void catalogue_refusals() {
        QFETCH(QByteArray, body);
        QFETCH(QString, why);
        try {
            parse_catalogue(body);
            QFAIL("accepted");
        } catch (const CatalogueError& e) {
            // Only the beginning is compared, which leaves room for details after it.
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(why), e.what());
        }
    }

    // The steps share one folder tree and each adds to what the earlier ones left, so their order
    // matters.
    void drive_search() {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QDir root(tmp.path());
        const QString a = root.filePath(QStringLiteral("a"));
        const QString b = root.filePath(QStringLiteral("b"));
        const QString missing = root.filePath(QStringLiteral("missing"));
        QVERIFY(root.mkpath(QStringLiteral("a/user/other")));
        QVERIFY(root.mkpath(QStringLiteral("b")));
        // The missing base comes first, so a base that does not exist must be passed over without
        // ending the search.
        const QStringList bases{missing, a, b};
        QVERIFY(!firmware::find_updater_drive(bases));

        // A file of that name is no drive.
        QFile stray(root.filePath(QStringLiteral("b/VOREN")));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.close();
        QVERIFY(!firmware::find_updater_drive(bases));

        // Two levels down, any case.
        QVERIFY(root.mkpath(QStringLiteral("b/user/voren")));
        // The path comes back with the name spelled as it is on the disk, not as the search spells
        // it.
        QCOMPARE(firmware::find_updater_drive(bases),
                 root.filePath(QStringLiteral("b/user/voren")));
        // An earlier base wins.
        QVERIFY(root.mkpath(QStringLiteral("a/user/VOREN")));
        // The match under b is still there, so only the order of the bases can decide for a.
        QCOMPARE(firmware::find_updater_drive(bases),
                 root.filePath(QStringLiteral("a/user/VOREN")));
    }

    void drive_search_skips_unlistable() {
#ifndef Q_OS_UNIX
        QSKIP("a folder is made unreadable through Unix permissions");
#else
        // The superuser can list any folder whatever its permissions, so the locked folder would
        // be found and the test would prove nothing.
        if (::geteuid() == 0)
            QSKIP("permissions do not stop the superuser");
        QTemporaryDir tmp;
        const QDir root(tmp.path());
        QVERIFY(root.mkpath(QStringLiteral("base/locked/VOREN")));
        QVERIFY(root.mkpath(QStringLiteral("base/user/VOREN")));
        // Without the read and execute bits the folder can be neither listed nor entered, so the
        // VOREN inside it is out of reach.
        QFile::setPermissions(root.filePath(QStringLiteral("base/locked")),
                              QFileDevice::WriteOwner);
        const auto found = firmware::find_updater_drive({root.filePath(QStringLiteral("base"))});
        // The permissions come back before the comparison, because a failing QCOMPARE leaves the
        // function at once and the temporary folder could not then be cleared away.
        QFile::setPermissions(root.filePath(QStringLiteral("base/locked")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        QCOMPARE(found, root.filePath(QStringLiteral("base/user/VOREN")));
#endif
    }

    // ------------------------------------------------------------ the copy

    void copy_data() {
        QTest::addColumn<QString>("from"); // relative to a scratch folder, or absolute
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("error"); // empty: copied
        // The target exists before the copy starts, so a plain copy also has to replace a file of
        // the same name.
        QTest::newRow("plain") << "pkg.rfu"
                               << "drive/pkg.rfu"
                               << "";
        // Opening the target for writing would empty the source first.
        QTest::newRow("onto itself") << "drive/pkg.rfu"
                                     << "drive/pkg.rfu"
                                     << "is already there";
#ifdef Q_OS_LINUX
        // Folder links and files that lie about their size are made here the
        // Linux way.
        QTest::newRow("onto itself through a link") << "drive/pkg.rfu"
                                                    << "link/pkg.rfu"
                                                    << "is already there";
        // Its size says 0, its reads give more: not a whole package.
        QTest::newRow("source not its size") << "/proc/self/status"
                                             << "drive/status"
                                             << "only ";
#endif
    }
    // Each row starts with the same package in the scratch folder and in drive, plus a link to
    // drive. The copy either succeeds with equal bytes or throws an error containing the expected
    // words.
    void copy() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, error);
        QTemporaryDir tmp;
        const QDir root(tmp.path());
        QVERIFY(root.mkpath(QStringLiteral("drive")));
        QVERIFY(QFile::link(root.filePath(QStringLiteral("drive")),
                            root.filePath(QStringLiteral("link"))));
        const QByteArray bytes(200000, 'p');
        for (const char* name : {"pkg.rfu", "drive/pkg.rfu"}) {
            QFile f(root.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        // QDir::filePath returns an absolute path unchanged, which lets the /proc row through
        // here.
        const QString source = root.filePath(from);
        const QString target = root.filePath(to);
        try {
            copy_to_drive(source, target, {});
            // Coming back without an exception is itself a failure for a row that expects an
            // error.
            QVERIFY2(error.isEmpty(), "copied");
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), bytes);
        } catch (const std::runtime_error& e) {
            QVERIFY2(!error.isEmpty() && QString::fromUtf8(e.what()).contains(error), e.what());
        }
        // Whatever happened, the package on the drive is whole.
        QCOMPARE(QFileInfo(root.filePath(QStringLiteral("drive/pkg.rfu"))).size(), bytes.size());
        // When source and target are one file, it has to be there still, so the check for
        // leftovers applies only to two different files.
        if (!error.isEmpty() && !same_file(source, target))
            QVERIFY(!QFileInfo::exists(target)); // no half file left behind
    }
};

QTEST_GUILESS_MAIN(TestFirmware)
#include "test_firmware.moc"
