// The window's texts in other languages: every text has its German, each
// translation keeps the source's placeholders, the file in the repository is
// what lupdate makes of the code now, and the language is chosen as the user
// asked (the setting, else the system's list in its order, English winning
// over a language met after it).
#include "lang.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Message {
    QString context, source, comment;
    QString type;             // "unfinished", "vanished", "obsolete" or empty
    QStringList translations; // one, or the numerus forms
};

QList<Message> read_ts(const QString& path) {
    QList<Message> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader r(&f);
    QString context;
    Message m;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = r.name();
        if (name == QLatin1String("name")) {
            context = r.readElementText();
        } else if (name == QLatin1String("message")) {
            m = Message{context, {}, {}, {}, {}};
        } else if (name == QLatin1String("source")) {
            m.source = r.readElementText();
        } else if (name == QLatin1String("comment")) {
            m.comment = r.readElementText();
        } else if (name == QLatin1String("translation")) {
            m.type = r.attributes().value(QLatin1String("type")).toString();
            QString text;
            while (!(r.readNext() == QXmlStreamReader::EndElement &&
                     r.name() == QLatin1String("translation")) &&
                   !r.atEnd()) {
                if (r.isStartElement() && r.name() == QLatin1String("numerusform"))
                    m.translations << r.readElementText();
                else if (r.isCharacters())
                    text += r.text();
            }
            if (m.translations.isEmpty())
                m.translations << text;
            out << m;
        }
    }
    return out;
}

QString where(const Message& m) {
    return QStringLiteral("%1: \"%2\"").arg(m.context, m.source.left(80));
}

// The placeholders a text fills in, in no particular order: %1…%99, %L1, %n.
QStringList placeholders(const QString& text) {
    static const QRegularExpression re(QStringLiteral("%L?(\\d{1,2}|n)"));
    QStringList out;
    for (auto it = re.globalMatch(text); it.hasNext();)
        out << it.next().captured(0).remove(QLatin1Char('L'));
    out.sort();
    out.removeDuplicates();
    return out;
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // lupdate over the code now, into a copy of the file: every text of the code is in it and
    // translated, and nothing in it is gone from the code.
    void every_text_has_its_german() {
        QTemporaryDir tmp;
        const QString copy = tmp.filePath(QStringLiteral("check.ts"));
        QVERIFY(QFile::copy(QStringLiteral(VOREN_TS_DE), copy));
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QProcess lupdate;
        lupdate.start(QStringLiteral(VOREN_LUPDATE),
                      {QStringLiteral("-silent"), QStringLiteral("-locations"),
                       QStringLiteral("none"), QStringLiteral("-I"), QStringLiteral(VOREN_SRC),
                       QStringLiteral("@") + QStringLiteral(VOREN_TR_SOURCES),
                       QStringLiteral("-ts"), copy});
        QVERIFY(lupdate.waitForFinished(120000));
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());
        QStringList missing, gone;
        for (const Message& m : read_ts(copy)) {
            if (m.type == QLatin1String("vanished") || m.type == QLatin1String("obsolete"))
                gone << where(m);
            else if (m.type == QLatin1String("unfinished") ||
                     m.translations.join(QString()).isEmpty())
                missing << where(m);
        }
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("%1 texts without a finished German translation "
                                           "(build update_translations, then translate):\n")
                                .arg(missing.size()) +
                            missing.join(QLatin1Char('\n'))));
        QVERIFY2(gone.isEmpty(),
                 qPrintable(QStringLiteral("texts in translations/voren-link_de.ts that the code "
                                           "no longer has (build update_translations):\n") +
                            gone.join(QLatin1Char('\n'))));
    }

    // A translation that drops or adds a placeholder shows a wrong number or a raw "%1".
    void translations_keep_their_placeholders() {
        const QList<Message> all = read_ts(QStringLiteral(VOREN_TS_DE));
        QVERIFY(!all.isEmpty());
        QStringList wrong;
        for (const Message& m : all) {
            if (m.type == QLatin1String("unfinished"))
                continue;
            QStringList want = placeholders(m.source);
            for (const QString& t : m.translations) {
                QStringList got = placeholders(t);
                // A numerus form may say "one" in words instead of %n.
                if (want.contains(QStringLiteral("%n")) && !got.contains(QStringLiteral("%n")))
                    got << QStringLiteral("%n"), got.sort();
                if (got != want)
                    wrong << where(m) + QStringLiteral(" → \"%1\"").arg(t);
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    void the_language_asked_for_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("language");
        QTest::newRow("the system's German") << ""
                                             << "de_DE"
                                             << "de";
        QTest::newRow("the system's Austrian German") << "system"
                                                      << "de_AT"
                                                      << "de";
        QTest::newRow("the system's English") << ""
                                              << "en_US"
                                              << "en";
        QTest::newRow("a language without a translation") << ""
                                                          << "fr_FR"
                                                          << "en";
        QTest::newRow("the setting over the system") << "de"
                                                     << "en_GB"
                                                     << "de";
        QTest::newRow("English asked on a German system") << "en"
                                                          << "de_DE"
                                                          << "en";
        QTest::newRow("a setting that names nothing") << "klingon-ish"
                                                      << "de_DE"
                                                      << "de";
    }
    void the_language_asked_for() {
        QFETCH(QString, setting);
        QFETCH(QString, system);
        QFETCH(QString, language);
        const lang::Installed got = lang::install(nullptr, lang::wanted(setting, QLocale(system)),
                                                  QStringLiteral(VOREN_QM_DIR), lang::qt_folders());
        QCOMPARE(got.language.left(2), language);
        QCOMPARE(got.ours.isEmpty(), language == QLatin1String("en"));
        // Qt's own German comes along with ours.
        QCOMPARE(got.qt.isEmpty(), language == QLatin1String("en"));
    }

    // A German translation installed changes what tr() gives; nothing installed leaves English.
    void installed_german_is_spoken() {
        QTranslator probe;
        QVERIFY(probe.load(QStringLiteral("voren-link_de"), QStringLiteral(VOREN_QM_DIR)));
        QVERIFY(!probe.isEmpty());
        const lang::Installed got =
            lang::install(QCoreApplication::instance(), QLocale(QStringLiteral("de")),
                          QStringLiteral(VOREN_QM_DIR), lang::qt_folders());
        QCOMPARE(got.translators.size(), size_t(2));
        // Qt's own "Cancel" from its German file.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                 QStringLiteral("Abbrechen"));
        for (const auto& t : got.translators)
            QCoreApplication::removeTranslator(t.get());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
