// The tool's own settings file: read once, defaults when absent, odd values ignored.
#include "tool_settings.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

// Lets Qt's meta-type system carry the enum, so `reads_theme_data` can use it as a column type and
// QTEST can compare it.
Q_DECLARE_METATYPE(vsettings::ThemeChoice)

// A settings file holding `ini`, in `dir`; its path, empty when it could not be written.
QString written(const QTemporaryDir& dir, const QByteArray& ini) {
    const QString path = dir.filePath(QStringLiteral("voren-link.ini"));
    QFile f(path);
    // A failed open is told by the empty path, which the callers test with QVERIFY. QVERIFY itself
    // cannot stand here, as it leaves with a bare `return` and this function has to return a
    // string.
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // The bytes may still sit in the buffer of `f` after this. Its destructor closes and so
    // flushes the file on return, before the caller loads it by path.
    f.write(ini);
    return path;
}

class TestToolSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row holds the text of a file and the four fields `load` must give for it. Columns are
    // found again by name in `reads_file`, so a name changed here has to change there too.
    void reads_file_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("handover");
        QTest::addColumn<bool>("auto_connect");
        QTest::addColumn<bool>("check_on_connect");
        const QString def_cat = vsettings::DEFAULT_CATALOGUE;
        // Spelled out and not taken from the header, so a change of the tool's default line fails
        // these rows. The default catalogue above follows the header's constant instead.
        const QString def_hand = QStringLiteral("K7ZU_WO_TRB");
        QTest::newRow("empty file") << QByteArray() << def_cat << def_hand << false << false;
        // `catalogue` stands before any section header and `handover` under `[console]`. The line
        // has eleven characters, as many as the default one.
        QTest::newRow("both set")
            << QByteArray(
                   "catalogue=https://fw.test/api/firmware\n[console]\nhandover=ABCDEFGHIJ_\n")
            << QStringLiteral("https://fw.test/api/firmware") << QStringLiteral("ABCDEFGHIJ_")
            << false << false;
        // A handover line the board could not take is never sent.
        QTest::newRow("handover too short")
            << QByteArray("[console]\nhandover=ABC\n") << def_cat << def_hand << false << false;
        // The same eleven characters as in the accepted row, only in lower case, so it is the case
        // that gets the value refused. It is not raised to capitals; the default is used.
        QTest::newRow("handover lower case") << QByteArray("[console]\nhandover=abcdefghij_\n")
                                             << def_cat << def_hand << false << false;
        // A value of blanks alone counts as not set: the default stays, and no empty catalogue
        // comes through.
        QTest::newRow("blank catalogue")
            << QByteArray("catalogue=  \n") << def_cat << def_hand << false << false;
        QTest::newRow("auto_connect on") << QByteArray("[connection]\nauto_connect=true\n")
                                         << def_cat << def_hand << true << false;
        QTest::newRow("auto_connect in capitals") << QByteArray("[connection]\nauto_connect=TRUE\n")
                                                  << def_cat << def_hand << true << false;
        // This gives the same result as a missing key; the row shows only that the word is not
        // taken for a yes.
        QTest::newRow("auto_connect off") << QByteArray("[connection]\nauto_connect=false\n")
                                          << def_cat << def_hand << false << false;
        // Anything but a plain yes leaves the port alone.
        QTest::newRow("auto_connect odd value") << QByteArray("[connection]\nauto_connect=1\n")
                                                << def_cat << def_hand << false << false;
        // The two switches are read apart from each other: this one turns on and `auto_connect`
        // stays off.
        QTest::newRow("update hint on") << QByteArray("[update]\ncheck_on_connect=True\n")
                                        << def_cat << def_hand << false << true;
        // Without the header the key is plain `auto_connect`, not `connection/auto_connect`, and
        // has no effect.
        QTest::newRow("auto_connect outside its section")
            << QByteArray("auto_connect=true\n") << def_cat << def_hand << false << false;
    }
    void reads_file() {
        QFETCH(QByteArray, ini);
        // A fresh folder for each row, removed at the end of the call, so no row can read a file
        // left by another.
        QTemporaryDir dir;
        const QString path = written(dir, ini);
        QVERIFY(!path.isEmpty());
        const auto s = vsettings::ToolSettings::load(path);
        // QTEST takes the expected value from the named column of the current row, which is why
        // only `ini` is fetched above.
        QTEST(s.catalogue, "catalogue");
        QTEST(s.handover, "handover");
        QTEST(s.auto_connect, "auto_connect");
        QTEST(s.check_on_connect, "check_on_connect");
    }

    // The palette the file asks for: three words in any case; anything else, or the key
    // outside its section, leaves the desktop's choice in force.
    void reads_theme_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<vsettings::ThemeChoice>("theme");
        QTest::addColumn<QString>("language");
        using C = vsettings::ThemeChoice;
        // The section is there but the key is not: the theme falls back to `system` and the
        // language stays empty.
        QTest::newRow("absent") << QByteArray("[appearance]\n") << C::system << QString();
        QTest::newRow("dark") << QByteArray("[appearance]\ntheme=dark\n") << C::dark << QString();
        // Blanks on both sides are dropped and case is ignored, so "  Light " is read as "light".
        QTest::newRow("light, capitals and blanks")
            << QByteArray("[appearance]\ntheme=  Light \n") << C::light << QString();
        QTest::newRow("system") << QByteArray("[appearance]\ntheme=SYSTEM\n") << C::system
                                << QString();
        QTest::newRow("unknown word")
            << QByteArray("[appearance]\ntheme=blue\n") << C::system << QString();
        // The whole value has to be one known word; a known first word does not win.
        QTest::newRow("two words")
            << QByteArray("[appearance]\ntheme=light dark\n") << C::system << QString();
        QTest::newRow("outside its section")
            << QByteArray("theme=light\n") << C::system << QString();
        // The language loses its blanks as well: " de " comes back as "de".
        QTest::newRow("with a language") << QByteArray("[appearance]\ntheme=dark\nlanguage= de \n")
                                         << C::dark << QStringLiteral("de");
    }
    void reads_theme() {
        QFETCH(QByteArray, ini);
        QTemporaryDir dir;
        const QString path = written(dir, ini);
        QVERIFY(!path.isEmpty());
        const auto s = vsettings::ToolSettings::load(path);
        QTEST(s.theme, "theme");
        // Checked for the theme rows too, where an empty text shows that a theme does not spill
        // over into the language.
        QTEST(s.language, "language");
    }

    // What a mistyped key may have meant: a slip of the keyboard, a key outside its
    // section or under another, letters' case; nothing for a key far from every known one.
    void suggests_known_keys_data() {
        // Keys are written as section, slash and name; a key from the top of the file has no
        // slash.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("meant");
        using L = QStringList;
        QTest::newRow("one letter missing")
            << "connection/auto_conect" << L{"connection/auto_connect"};
        // Two neighbouring letters changed places, which is two changes when counted letter by
        // letter, and it still has to be found.
        QTest::newRow("letters swapped")
            << "update/check_on_conenct" << L{"update/check_on_connect"};
        QTest::newRow("outside its section") << "auto_connect" << L{"connection/auto_connect"};
        // The name is right and the section wrong: the suggestion moves the key to the section
        // that knows it.
        QTest::newRow("under another section") << "update/handover" << L{"console/handover"};
        QTest::newRow("theme outside its section") << "theme" << L{"appearance/theme"};
        QTest::newRow("capitals") << "Connection/Auto_Connect" << L{"connection/auto_connect"};
        // Two letters short of `catalogue` and five short of `catalogue_ca`, so only the first may
        // be suggested.
        QTest::newRow("short name, short slip") << "catalog" << L{"catalogue"};
        // One letter away from `catalogue_ca` and three from `catalogue`: the nearer key is given
        // alone, not both.
        QTest::newRow("the other of two near names") << "catalogue_cb" << L{"catalogue_ca"};
        QTest::newRow("section of its own") << "update/drive_bass" << L{"update/drive_base"};
        // A known section is not enough to get a suggestion when the name resembles none of its
        // keys.
        QTest::newRow("too far from any") << "connection/baud_rate" << L{};
        QTest::newRow("short and far") << "zz" << L{};
        QTest::newRow("blank") << "" << L{};
    }
    void suggests_known_keys() {
        QFETCH(QString, key);
        // Whole lists are compared, so one suggestion too many fails the row just as a missing one
        // does.
        QTEST(vsettings::suggest_keys(key), "meant");
    }

    // The keys of a file the reader does not take, with the ones it does; the reader reads
    // every key `known_keys` names and no other.
    void tells_unknown_keys_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QStringList>("unknown");
        using L = QStringList;
        // List comparison minds the order, so the known keys must come back in the order of
        // `known_keys()`.
        QTest::newRow("every key known")
            << QByteArray(
                   "catalogue=/srv/fw\ncatalogue_ca=/a.pem\n[console]\nhandover=ABCDEFGHIJ_\n"
                   "[connection]\nauto_connect=true\n[update]\ncheck_on_connect=true\n"
                   "drive_base=/srv/d\n[appearance]\ntheme=light\nlanguage=de\n")
            << vsettings::ToolSettings::known_keys() << L{};
        // One good and one bad key in the same file: each lands in its own list, the bad one with
        // its section in front.
        QTest::newRow("mistyped under its section")
            << QByteArray("catalogue=/srv/fw\n[connection]\nauto_conect=true\n") << L{"catalogue"}
            << L{"connection/auto_conect"};
        QTest::newRow("known name, wrong section")
            << QByteArray("[update]\nauto_connect=true\n") << L{} << L{"update/auto_connect"};
        QTest::newRow("empty file") << QByteArray() << L{} << L{};
    }
    void tells_unknown_keys() {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, unknown);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("voren-link.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
        // Closed by hand because `f` is still in scope when `check_keys` opens the path, and bytes
        // left in its buffer would not be seen.
        f.close();
        const vsettings::KeyCheck c = vsettings::check_keys(path);
        QVERIFY(c.exists);
        QVERIFY(c.readable);
        QTEST(c.known, "known");
        QCOMPARE(c.unknown, unknown);
        // The short form has to agree with the full check on the same file.
        QCOMPARE(vsettings::unknown_keys(path), unknown);
    }

    void a_missing_file_has_no_keys() {
        QTemporaryDir dir;
        const vsettings::KeyCheck c = vsettings::check_keys(dir.filePath(QStringLiteral("x.ini")));
        // `exists` is what tells this case from an empty file, which has two empty lists as well.
        QVERIFY(!c.exists);
        QVERIFY(c.known.isEmpty() && c.unknown.isEmpty());
    }

    // Each known key, set to a value other than its default, changes what `load` gives:
    // a key in the list that the reader did not read would leave the default in place.
    void every_known_key_is_read() {
        // The map's keys are the tool's constants, while the lines spell the names out, so a
        // constant that drifts from the name in the file is noticed.
        const QMap<QString, QByteArray> lines = {
            {vsettings::key::CATALOGUE, "catalogue=/srv/fw\n"},
            {vsettings::key::CATALOGUE_CA, "catalogue_ca=/a.pem\n"},
            {vsettings::key::HANDOVER, "[console]\nhandover=ABCDEFGHIJ_\n"},
            {vsettings::key::AUTO_CONNECT, "[connection]\nauto_connect=true\n"},
            {vsettings::key::CHECK_ON_CONNECT, "[update]\ncheck_on_connect=true\n"},
            {vsettings::key::DRIVE_BASE, "[update]\ndrive_base=/srv/d\n"},
            {vsettings::key::THEME, "[appearance]\ntheme=light\n"},
            {vsettings::key::LANGUAGE, "[appearance]\nlanguage=de\n"}};
        // Equal sizes, together with the `contains` check in the loop, tie this map to the list: a
        // key added to `known_keys()` fails here until it gets a line above.
        QCOMPARE(QStringList(lines.keys()).size(), vsettings::ToolSettings::known_keys().size());
        const vsettings::ToolSettings defaults;
        for (const QString& k : vsettings::ToolSettings::known_keys()) {
            QVERIFY2(lines.contains(k), qPrintable(k));
            // One folder and one key at a time, so a change can come only from the key under test.
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("voren-link.ini"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(lines.value(k));
            f.close();
            const auto s = vsettings::ToolSettings::load(path);
            // A new setting needs its own term here, or its key is reported as changing nothing.
            const bool changed =
                s.catalogue != defaults.catalogue || s.catalogue_ca != defaults.catalogue_ca ||
                s.handover != defaults.handover || s.auto_connect != defaults.auto_connect ||
                s.check_on_connect != defaults.check_on_connect ||
                s.drive_base != defaults.drive_base || s.theme != defaults.theme ||
                s.language != defaults.language;
            QVERIFY2(changed, qPrintable(k));
            QVERIFY2(vsettings::unknown_keys(path).isEmpty(), qPrintable(k));
        }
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
        QCOMPARE(s.theme, vsettings::ThemeChoice::system);
        // Looked at after `load`, to show that reading leaves no file behind.
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(TestToolSettings)
#include "tst_tool_settings.moc"
