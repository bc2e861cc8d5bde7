#include "tool_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace vsettings {

namespace {

bool switched_on(const QSettings& ini, const QString& key) {
    return ini.value(key).toString().trimmed().toLower() == QLatin1String("true");
}

} // namespace

ToolSettings ToolSettings::load(const QString& path) {
    ToolSettings s;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return s;
    QSettings ini(path, QSettings::IniFormat);
    const auto catalogue = ini.value(QStringLiteral("catalogue")).toString().trimmed();
    if (!catalogue.isEmpty())
        s.catalogue = catalogue;
    s.catalogue_ca = ini.value(QStringLiteral("catalogue_ca")).toString().trimmed();
    const auto handover = ini.value(QStringLiteral("console/handover")).toString().trimmed();
    static const QRegularExpression shape(QStringLiteral("^[A-Z0-9_]{11}$"));
    if (shape.match(handover).hasMatch())
        s.handover = handover;
    s.auto_connect = switched_on(ini, QStringLiteral("connection/auto_connect"));
    s.check_on_connect = switched_on(ini, QStringLiteral("update/check_on_connect"));
    s.drive_base = ini.value(QStringLiteral("update/drive_base")).toString().trimmed();
    return s;
}

QString ToolSettings::default_path() {
    // Not AppConfigLocation: that follows the asking program's name, and
    // vorenctl must read the window's file.
    const auto dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return dir.isEmpty() ? QString()
                         : QDir(dir).filePath(QStringLiteral("voren-link/voren-link.ini"));
}

} // namespace vsettings
