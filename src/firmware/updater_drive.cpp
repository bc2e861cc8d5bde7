#include "updater_drive.h"

#include <QDir>
#include <QFileInfo>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace firmware {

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
// The label as the volume itself reports it, asked of the drive's root: the
// drive letter may stand for a folder of another volume (as under wine), and
// only the root's own answer is the label the letter shows.
std::optional<QString> find_by_label() {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const QString root = QStringLiteral("%1:\\").arg(QLatin1Char(letter));
        const auto* path = reinterpret_cast<const wchar_t*>(root.utf16());
        if (GetDriveTypeW(path) == DRIVE_NO_ROOT_DIR)
            continue;
        wchar_t label[MAX_PATH + 1] = {};
        if (GetVolumeInformationW(path, label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr,
                                  0) &&
            is_updater_name(QString::fromWCharArray(label)))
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

} // namespace firmware
