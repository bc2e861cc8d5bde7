/*
 * Keeps one board's serial number in a small text file, and skips the write when the file already
 * holds the same serial.
 */
#include "board_memory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace vsettings {

namespace {
// A serial number is short; anything longer is not a file we wrote.
constexpr qint64 MOST = 256;
} // namespace

QString board_memory_path() {
    const auto dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("voren-link/last-board"));
}

QString last_board(const QString& path) {
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(MOST)).trimmed();
}

bool remember_board(const QString& path, const QString& serial) {
    if (path.isEmpty() || serial.trimmed().isEmpty())
        return false;
    // An unchanged serial counts as remembered, so connecting to the same board again does not
    // rewrite the file.
    if (last_board(path) == serial.trimmed())
        return true;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(serial.trimmed().toUtf8() + '\n');
    // QSaveFile remembers a failed write and makes commit return false, so this result covers the
    // write above too.
    return f.commit();
}

} // namespace vsettings
