/*
 * Keeps a snapshot of the board before an update and hands back the rig as read again from that
 * file, which check_rig later holds against a fresh capture through same_rig.
 */
#include "backup.h"

#include "ctl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace firmware {

presets::Preset capture_rig(const presets::Board& board, const QString& name) {
    return presets::capture(board, name);
}

Backup back_up_rig(const presets::Board& board, const snapshots::Store& store) {
    const snapshots::Kept kept =
        store.keep(snapshots::take(board, snapshots::reason::BEFORE_UPDATE));
    // As kept: the rig named after the file, as a preset reader shows it.
    return {kept.file, snapshots::read(kept.file).state.rig};
}

// Compares the dumps of two copies with name, sku and note blanked, so presets that differ only in
// those three fields count as the same.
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
    // A throw leaves the result at its initial Unknown and fills in why. The capture can go
    // unnamed because same_rig blanks the name anyway.
    try {
        check.result = same_rig(saved, capture_rig(board, QString())) ? RigCheck::Result::Same
                                                                      : RigCheck::Result::Differs;
    } catch (const std::exception& e) {
        check.why = QString::fromUtf8(e.what());
    }
    return check;
}

QString saved_message(const QString& path) {
    return QCoreApplication::translate(
               "firmware", "Saved the board's settings and rig to %1 before the update.")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace firmware
