// The language of the window's texts. English is the source: it needs no
// translation and is what the tests compare. Another language comes from a
// translation built into the program (":/i18n/voren-link_{lang}.qm") and
// Qt's own texts for it (standard buttons, dialogs), from Qt's translations
// folder or a "translations" folder beside the program.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <memory>
#include <vector>

class QCoreApplication;

namespace lang {

// The built-in translations' folder and name, as QTranslator looks them up.
inline const QString BUILT_IN_DIR = QStringLiteral(":/i18n");
inline const QString BASE_NAME = QStringLiteral("voren-link");

// The locale to look for: the setting when it names a language ("de",
// "de_AT"), else the system's. An empty setting or "system" follows the
// system; a setting that names no language Qt knows also does.
QLocale wanted(const QString& setting, const QLocale& system = QLocale::system());

// The translators in force for one language, and where they came from.
struct Installed {
    QString language; // "en" when nothing was loaded: the source texts stand
    QString ours;     // the file of the window's texts, empty for English
    QString qt;       // the file of Qt's own texts, empty when none was found
    std::vector<std::unique_ptr<QTranslator>> translators;
};

// Folders searched for Qt's own translations, first match wins: beside the
// program (the Windows installer puts them there), then Qt's own folder.
QStringList qt_folders();

// Loads the window's translation for `locale` from `dir` and Qt's own texts
// for the same language, and installs both on the application. English, or a
// language without a translation of ours, installs nothing: a window half in
// one language and half in another reads worse than English throughout.
Installed install(QCoreApplication* app, const QLocale& locale, const QString& dir = BUILT_IN_DIR,
                  const QStringList& qt_dirs = qt_folders());

} // namespace lang
