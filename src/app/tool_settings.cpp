/*
 * Starts from the defaults and replaces a field only when the INI file holds a usable value for
 * it.
 */
#include "tool_settings.h"

#include "link.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace app {

ToolSettings ToolSettings::load(const QString& path) {
    ToolSettings s;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return s;
    QSettings ini(path, QSettings::IniFormat);
    const auto catalogue = ini.value(QStringLiteral("catalogue")).toString().trimmed();
    if (!catalogue.isEmpty())
        s.catalogue = catalogue;
    const auto handover = ini.value(QStringLiteral("console/handover")).toString().trimmed();
    // Matched after trimming, so blanks around the value do not matter; ten characters or one
    // lower-case letter keep the default.
    static const QRegularExpression shape(QStringLiteral("^[A-Z0-9_]{11}$"));
    if (shape.match(handover).hasMatch())
        s.handover = handover;
    const auto auto_connect =
        ini.value(QStringLiteral("connection/auto_connect")).toString().trimmed().toLower();
    if (auto_connect == QLatin1String("true"))
        s.auto_connect = true;
    return s;
}

QString ToolSettings::default_path() {
    const auto dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // Empty when the platform names no folder; load() takes an empty path like a missing file and
    // returns the defaults.
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("voren-link.ini"));
}

} // namespace app
