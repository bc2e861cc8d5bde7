#include "updater_drive.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace vlink {

namespace {

bool is_updater_name(const QString& name) {
    return name.toUpper() == UPDATER_LABEL;
}

// Directory entries in the order the file system gives them; none when the
// folder cannot be listed.
QFileInfoList entries(const QString& dir) {
    return QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                   QDir::NoSort);
}

#ifdef Q_OS_WIN
std::optional<QString> find_by_label() {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const QString root = QStringLiteral("%1:\\").arg(QLatin1Char(letter));
        if (!QFileInfo(root).isDir())
            continue;
        const QStorageInfo volume(root);
        if (volume.isValid() && volume.isReady() && is_updater_name(volume.name()))
            return root;
    }
    return std::nullopt;
}
#endif

} // namespace

QStringList updater_bases() {
    return {QStringLiteral("/Volumes"), QStringLiteral("/media"), QStringLiteral("/run/media"),
            QStringLiteral("/mnt")};
}

std::optional<QString> find_updater_drive() {
#ifdef Q_OS_WIN
    return find_by_label();
#else
    return find_updater_drive(updater_bases());
#endif
}

std::optional<QString> find_updater_drive(const QStringList& bases) {
    for (const QString& base : bases) {
        if (!QFileInfo(base).isDir())
            continue;
        for (const QFileInfo& entry : entries(base)) {
            if (!entry.isDir())
                continue;
            if (is_updater_name(entry.fileName()))
                return QDir(base).filePath(entry.fileName());
            for (const QFileInfo& inner : entries(entry.filePath())) {
                // Only a folder can be a mount point; a stray file of that name is not the drive.
                if (inner.isDir() && is_updater_name(inner.fileName()))
                    return inner.filePath();
            }
        }
    }
    return std::nullopt;
}

} // namespace vlink
