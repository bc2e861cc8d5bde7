#include "lang.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace lang {

QLocale wanted(const QString& setting, const QLocale& system) {
    const QString s = setting.trimmed();
    if (s.isEmpty() || s.compare(QLatin1String("system"), Qt::CaseInsensitive) == 0)
        return system;
    const QLocale named(s);
    // QLocale answers a name it does not know with the C locale.
    if (named.language() == QLocale::C && s.compare(QLatin1String("C"), Qt::CaseInsensitive) != 0)
        return system;
    return named;
}

QStringList qt_folders() {
    QStringList out;
    if (QCoreApplication::instance())
        out << QDir(QCoreApplication::applicationDirPath())
                   .filePath(QStringLiteral("translations"));
    out << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    return out;
}

Installed install(QCoreApplication* app, const QLocale& locale, const QString& dir,
                  const QStringList& qt_dirs) {
    Installed out;
    out.language = QStringLiteral("en");
    auto ours = std::make_unique<QTranslator>();
    // The user's languages in the order they put them: English (the source) met before
    // any language we have a translation for wins, so "en-GB, de" stays English.
    bool found = false;
    for (QString name : locale.uiLanguages()) {
        name.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (name == QLatin1String("C") || name.startsWith(QLatin1String("en")))
            return out;
        // "voren-link_de_AT" falls back to "voren-link_de" by itself.
        if (ours->load(BASE_NAME + QLatin1Char('_') + name, dir)) {
            found = true;
            break;
        }
    }
    if (!found)
        return out;
    out.ours = ours->filePath();
    out.language = ours->language();
    auto qt = std::make_unique<QTranslator>();
    for (const QString& d : qt_dirs) {
        if (qt->load(QLocale(out.language), QStringLiteral("qtbase"), QStringLiteral("_"), d)) {
            out.qt = qt->filePath();
            break;
        }
    }
    if (app) {
        if (!out.qt.isEmpty())
            app->installTranslator(qt.get());
        app->installTranslator(ours.get());
    }
    if (!out.qt.isEmpty())
        out.translators.push_back(std::move(qt));
    out.translators.push_back(std::move(ours));
    return out;
}

} // namespace lang
