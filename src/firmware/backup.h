// The board kept before an update: a restart into the updater loses whatever
// was not saved on the board, and a new image may treat the saved rig
// differently. The copy is a "before update" snapshot of the board (its
// settings and its rig); a preset reader opens its rig, so My setup (and
// `vorenctl apply`) puts it back with the same apply as any other preset, and
// `vorenctl restore` puts back the settings too.
#pragma once

#include "presets.h"
#include "snapshots.h"

#include <QString>

namespace firmware {

// What My setup shows, read from the board through `board` as its load reads
// it. Throws what the board throws, and std::runtime_error for a refusal.
presets::Preset capture_rig(const presets::Board& board, const QString& name);

struct Backup {
    QString path;        // the snapshot file
    presets::Preset rig; // the rig in it
};

// Takes a "before update" snapshot of the board through `board` and keeps it in `store`: a
// new file, or the newest one when that holds the same state already. Throws what the board
// throws, std::runtime_error for a refusal or a file that cannot be written.
Backup back_up_rig(const presets::Board& board, const snapshots::Store& store = snapshots::Store());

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

// "Saved the board's settings and rig to {file} before the update."
QString saved_message(const QString& path);

} // namespace firmware
