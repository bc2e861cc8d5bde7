#include "backup.h"

#include "ctl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

namespace firmware {

namespace {

QString name_safe(const QString& text) {
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9.-]"));
    QString out = text;
    out.replace(other, QStringLiteral("_"));
    return out.isEmpty() ? QStringLiteral("_") : out;
}

} // namespace

presets::Preset capture_rig(const presets::Board& board, const QString& name) {
    return presets::capture(board, name);
}

QString backup_name(const QString& serial, const QString& version, const QDateTime& when) {
    return QStringLiteral("rig-%1-%2-%3.json")
        .arg(name_safe(serial), name_safe(version),
             when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

Backup back_up_rig(const presets::Board& board, const QString& folder, const QString& serial,
                   const QString& version, const QDateTime& when) {
    const QString base = QFileInfo(backup_name(serial, version, when)).completeBaseName();
    Backup out;
    out.rig = capture_rig(board, base);
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("cannot make the folder %1")
                                     .arg(QDir::toNativeSeparators(folder))
                                     .toStdString());
    // A backup is never written over: two updates within one second (or two
    // programs at the same moment) get "-2", "-3"… The name is taken by
    // making the file, which fails when it exists.
    const QDir dir(folder);
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? base : QStringLiteral("%1-%2").arg(base).arg(n);
        QFile claim(dir.filePath(name + QStringLiteral(".json")));
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            out.path = claim.fileName();
            // Named as My setup names a rig it saves: after the file.
            out.rig.name = name;
            break;
        }
        if (!claim.exists() || n >= 999)
            throw std::runtime_error(
                QStringLiteral("cannot write %1: %2")
                    .arg(QDir::toNativeSeparators(claim.fileName()), claim.errorString())
                    .toStdString());
    }
    try {
        presets::save(out.rig, out.path);
    } catch (...) {
        QFile::remove(out.path);
        throw;
    }
    return out;
}

bool same_rig(const presets::Preset& a, const presets::Preset& b) {
    presets::Preset x = a;
    presets::Preset y = b;
    x.name = y.name = QString();
    x.sku = y.sku = QString();
    x.note = y.note = QString();
    return presets::dump(x) == presets::dump(y);
}

RigCheck check_rig(const presets::Board& board, const presets::Preset& saved) {
    RigCheck check;
    try {
        check.result = same_rig(saved, capture_rig(board, QString())) ? RigCheck::Result::Same
                                                                      : RigCheck::Result::Differs;
    } catch (const std::exception& e) {
        check.why = QString::fromUtf8(e.what());
    }
    return check;
}

QString saved_message(const QString& path) {
    return QStringLiteral("Saved the rig to %1 before the update.")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace firmware
