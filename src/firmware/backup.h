// The rig kept before an update: a restart into the updater loses whatever
// was not saved on the board, and a new image may treat the saved rig
// differently. The copy is an ordinary preset file, so My setup (and
// `vorenctl apply`) puts it back with the same apply as any other.
#pragma once

#include "presets.h"

#include <QDateTime>
#include <QString>

namespace firmware {

// What My setup shows, read from the board through `board` as its load reads
// it. Throws what the board throws, and std::runtime_error for a refusal.
presets::Preset capture_rig(const presets::Board& board, const QString& name);

// "rig-{serial}-{version}-{yyyyMMdd-HHmmss}.json", anything but letters,
// digits, dots and dashes in the serial and version made "_".
QString backup_name(const QString& serial, const QString& version, const QDateTime& when);

struct Backup {
    QString path;
    presets::Preset rig;
};

// Captures the rig and saves it in `folder` (made when missing), under
// backup_name, or with "-2", "-3"… before ".json" when that file exists:
// a backup is never written over.
Backup back_up_rig(const presets::Board& board, const QString& folder, const QString& serial,
                   const QString& version, const QDateTime& when);

// Whether the board holds the same rig: the same parts, inputs, outputs and
// strip; names and notes aside.
bool same_rig(const presets::Preset& a, const presets::Preset& b);

// The rig a board came back with, held against the copy saved before: the
// same, another, or not told (the board did not answer), never a guess.
struct RigCheck {
    enum class Result { Same, Differs, Unknown };
    Result result = Result::Unknown;
    QString why; // Unknown: why it could not be told
};
// Reads the rig through `board` as capture_rig does and compares; never throws.
RigCheck check_rig(const presets::Board& board, const presets::Preset& saved);

// "Saved the rig to {file} before the update."
QString saved_message(const QString& path);

} // namespace firmware
