// Snapshots: the whole state of one board (its identity, every setting and the
// fitted rig) written down at a moment, kept per board in the user's data
// folder, compared in words, and put back with a check of what the board then
// holds.
//
// Logic only: Qt Core and our logic modules, no widgets. Nothing here keeps
// state between calls; the functions that talk to the board wait for it and
// run on a worker, never on the window's thread. For the window:
//
//     // After an ok Save, on the worker:
//     const snapshots::Snapshot shot = snapshots::take(link, snapshots::reason::SAVE);
//     const snapshots::Kept kept = snapshots::Store().keep(shot);   // kept.said() for the user
//     // The card: snapshots::Store().list(uid), newest first; load(entry.file);
//     // snapshots::diff(loaded.state, snapshots::read_state(board)).summary();
//     // Restore, on the worker: snapshots::restore(link, loaded, store).said()
#pragma once

#include "ctl.h"
#include "presets.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QSaveFile;

namespace vlink {
class Link;
}

namespace snapshots {

using Json = presets::Json;

// The only format this program writes and the newest it reads.
inline constexpr int FORMAT = 1;

// Why a snapshot was taken, as the file says it.
namespace reason {
inline const QString SAVE = QStringLiteral("save");
inline const QString BEFORE_APPLY = QStringLiteral("before apply");
inline const QString BEFORE_UPDATE = QStringLiteral("before update");
inline const QString BEFORE_RESTORE = QStringLiteral("before restore");
inline const QString BY_HAND = QStringLiteral("by hand");
} // namespace reason

// One of the board's settings as `cfg.list` gives it.
struct Setting {
    QString group, name, value;
    QString path() const { return group + QLatin1Char(' ') + name; }
    bool operator==(const Setting&) const = default;
};

// What a board holds that a snapshot keeps and a restore puts back.
struct State {
    QList<Setting> settings; // in the board's order
    presets::Preset rig;     // as the preset capture reads it
};

struct Snapshot {
    ctl::Identity board; // uid, product, hardware, firmware, image as `hello` gave them
    QDateTime time;      // UTC, kept to the millisecond
    QString reason;      // one of `reason::`
    QString note;        // the user's own words; may be empty
    State state;

    Json as_json() const;
    // Throws presets::FormatError with the reason a file is not a snapshot.
    static Snapshot from_json(const Json& j);
};

// The file's bytes: two-space indent, "\n" line ends, one after the closing brace.
QByteArray dump(const Snapshot& snapshot);
// Reads one snapshot file. Throws presets::IoError or presets::FormatError.
Snapshot read(const QString& path);

// ---------------------------------------------------------------- from the board

// Reads every setting (`cfg.list`) and the rig (`presets::capture`) through `board`. Throws what
// the board throws, and std::runtime_error for a refusal.
State read_state(const presets::Board& board);
// A snapshot of the board now: `hello` for its identity, then read_state. Blocking: run it on a
// worker. Throws as read_state does.
Snapshot take(const presets::Board& board, const QString& why, const QString& note = {});
Snapshot take(vlink::Link& link, const QString& why, const QString& note = {});

// ---------------------------------------------------------------- the store

// One file in a board's folder, as `list` gives it.
struct Entry {
    QString id;   // the file's base name: short, stable, unique within the board's folder
    QString file; // the whole path
    QDateTime time;
    QString reason, note;
    QString damaged; // why the file cannot be read; empty when it reads
};

// One line of a board's history, as My setup lists it.
struct Step {
    Entry entry;
    // What changed from the readable snapshot before it, as Diff::summary() says it ("Status
    // light medium → high"); empty for a damaged file and for the oldest one that reads, which
    // have nothing to compare with.
    QString changed;
};

// What keeping a snapshot did.
struct Kept {
    bool stored = false; // false: the newest snapshot already holds the same state
    QString id, file;    // the file written, or the one that already holds it
    // "Snapshot {id} taken." or "The board is as in snapshot {id}; nothing new to keep."
    QString said() const;
};

class Store {
public:
    // `root` holds a folder per board; empty: default_root().
    explicit Store(QString root = {});
    // The user's data folder + "voren-link/snapshots".
    static QString default_root();
    const QString& root() const { return _root; }

    // The board's folder. A uid is a folder name only as far as it is safe in one: anything but
    // letters, digits, '-', '_' and inner dots is written %XX, so "..", "a/b" or a device name
    // stay inside the root. Throws std::invalid_argument for an empty uid.
    QString folder(const QString& uid) const;
    static QString folder_name(const QString& uid);

    // Writes the snapshot into its board's folder, whole or not at all, under a name no file has
    // (a second one in the same second gets "-2"…), unless it holds the same state as the newest
    // one there. Never overwrites or deletes a file. Throws std::runtime_error with the reason.
    Kept keep(const Snapshot& snapshot) const;
    // The board's snapshots, newest first; a file that does not read is listed as damaged.
    QList<Entry> list(const QString& uid) const;
    // The same list, each with what changed from the one before; every file is read once.
    QList<Step> history(const QString& uid) const;
    // A snapshot named by a file path or by an `id` of the board's folder. Throws
    // std::runtime_error ("no snapshot {id} for board {uid}"), presets::IoError or FormatError.
    Snapshot load(const QString& id_or_file, const QString& uid = {}) const;
    QString resolve(const QString& id_or_file, const QString& uid) const;

    // A seam for tests: runs inside the write, after half the bytes, before the file is put in
    // place. An exception from it leaves no file behind.
    std::function<void(QSaveFile& file)> mid_write;

private:
    QString _root;
};

// Whether two snapshots hold the same board in the same state (time, reason and note aside).
bool same(const Snapshot& a, const Snapshot& b);

// ---------------------------------------------------------------- the diff

// One difference, in the words a user reads.
struct Difference {
    QString what;          // "Status light", "pedal 1 max", "Kestrel gear selector"
    QString before, after; // the values; for an item one side lacks "fitted" / "not fitted"
    QString unit;          // "mV", "µs", "s"; empty when the value counts nothing
    QString text() const;  // "pedal 1 max 4200 → 4450 mV", "Kestrel gear selector fitted"
    // After a restore: "pedal 1 max: asked 4450 mV, the board holds 4200 mV" (`after` asked).
    QString held() const;
};

struct Diff {
    QList<Difference> items; // settings first, then the rig
    QStringList only_before; // settings the first state has and the second lacks: "{title} = v"
    QStringList only_after;  // and the other way round
    bool same() const { return items.isEmpty(); }
    // Every difference on one line: "Status light medium → high; pedal 1 max 4200 → 4450 mV";
    // "no differences" when there are none.
    QString summary() const;
    QStringList lines() const; // items' texts, then "only in …" lines
};

// How the state `after` differs from `before`: each setting both have, the parts (by class),
// the analog inputs, the outputs and their groups, and the strip. Settings one side lacks are
// listed apart, never as differences.
Diff diff(const State& before, const State& after);

// What applying `preset` changes on a board whose rig is `board` (board → preset): the parts it
// fits or swaps, the inputs, outputs, groups and strip it sets. An apply leaves alone what the
// preset does not name, so what only the board has is no difference here.
Diff applying(const presets::Preset& board, const presets::Preset& preset);

// A comparison that may not have been possible: same, differs, or could not tell (and why).
struct Compared {
    enum class Result { Same, Differs, Unknown };
    Result result = Result::Unknown;
    Diff diff;   // Differs: what differs
    QString why; // Unknown: why it could not be told
};
// Reads the board through `board` and compares it with `state` (state → board); never throws.
Compared compare(const presets::Board& board, const State& state);

// ---------------------------------------------------------------- restore

struct Restored {
    std::optional<Kept> before;  // the "before restore" snapshot
    QStringList set;             // "{title} = {value}" per setting sent
    QStringList refused;         // "{title}: {why}" per setting the board refused
    presets::Applied rig;        // presets::apply's account, also when cut short
    QStringList unknown;         // settings in the snapshot the board does not have
    QStringList not_in_snapshot; // the board's settings the snapshot lacks, left alone
    int items = 0;               // settings and rig items compared on read-back
    Compared check;              // the read-back, snapshot → board
    QStringList differs() const; // Difference::held() per item the board holds differently
    bool held() const { return check.result == Compared::Result::Same; }
    // "Restored: {n} items, the board holds all of them." or the lines that say otherwise.
    QStringList said() const;
};

// Puts a snapshot back on the connected board: a "before restore" snapshot first (kept in
// `store`; one that cannot be taken stops the restore), each setting that differs by `cfg.set`,
// the rig by presets::apply, then reads the board back and compares. Saves nothing on the board.
// Blocking: run it on a worker. Throws only when the first snapshot cannot be taken.
Restored restore(vlink::Link& link, const Snapshot& snapshot, const Store& store);
Restored restore(const presets::Board& board, const Snapshot& snapshot, const Store& store);

// After a plain preset apply: reads the rig back and lists each item the board holds
// differently from the preset (Difference::held()); Unknown when it could not be read.
Compared check_applied(const presets::Board& board, const presets::Preset& preset);

} // namespace snapshots
