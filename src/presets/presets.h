// Presets: a whole rig written down as one file (records, the file format,
// reading and writing files, the built-in list), and the two operations that
// join a preset to the board: capture from what the board reports, and apply.
//
// Logic only: Qt Core and the link, no widgets. Every function keeps no state
// of its own and may run on any thread.
#pragma once

#include "ctl.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>

namespace vlink {
class Link;
}

namespace presets {

// Keeps member order as inserted and tells an integer from a number written
// with a fraction, both of which the file format depends on.
using Json = nlohmann::ordered_json;

// The only format this program writes and the newest it reads.
inline constexpr int FORMAT = 1;

// The file cannot be opened, read or written; carries the system's
// description of why.
class IoError : public std::runtime_error {
public:
    explicit IoError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// The file was read but is not a preset this program can use. `message()` is
// empty when there is nothing more to say than "not a preset" (the top level
// is not an object, a number field holds null, true, false, an array or an
// object); the caller then supplies its own words.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const QString& message = {})
        : std::runtime_error(message.toStdString()), _message(message) {}
    const QString& message() const { return _message; }

private:
    QString _message;
};

// The largest preset file read, in bytes: a few hundred is usual, so anything near this is
// the wrong file.
inline constexpr qint64 FILE_MAX = 1024 * 1024;

// The three refusals a reader of preset files shows word for word. Each is
// kept in English, as tests compare it; what is thrown is `translated(…_EN)`,
// in the window's language.
inline constexpr const char* TOO_LARGE_EN =
    QT_TRANSLATE_NOOP("presets", "the file is over 1024 KB, far too large to be a preset");
inline constexpr const char* NOT_A_PRESET_EN =
    QT_TRANSLATE_NOOP("presets", "not a VOREN preset file");
inline constexpr const char* NO_PARTS_EN = QT_TRANSLATE_NOOP("presets", "the file lists no parts");
inline const QString TOO_LARGE = QString::fromUtf8(TOO_LARGE_EN);
inline const QString NOT_A_PRESET = QString::fromUtf8(NOT_A_PRESET_EN);
inline const QString NO_PARTS = QString::fromUtf8(NO_PARTS_EN);
// A text marked with QT_TRANSLATE_NOOP("presets", …), in the window's language.
QString translated(const char* english);
// "{version}" stands for the file's format number.
QString newer_format(unsigned long long version);

// One branch of the loom: the car part on its end and where it plugs in.
struct Part {
    QString cls_;   // the board's class word ("cluster", "knob", ...)
    int device = 0; // the part's id in the board's registry
    QString name;   // the name the board gave it when the preset was made
    QString bus;    // "can1", "can2", or empty for a part not on a pair

    Json as_json() const;
    // Throws FormatError for a value that cannot be made a whole number.
    static Part from_json(const Json& j);
    bool operator==(const Part&) const = default;
};

// One analog input and the travel it was calibrated to (millivolts at the
// connector).
struct Axis {
    int channel = 0;
    QString shape = QStringLiteral("off"); // "pedal", "stick"; "off" or empty: nothing fitted
    int min_mv = 0;
    int mid_mv = 2500;
    int max_mv = 5000;
    int dead_mv = 0;

    Json as_json() const;
    static Axis from_json(const Json& j);
    bool operator==(const Axis&) const = default;
};

// A group of outputs sharing one counter: the frame and waveform belong to it.
struct SignalGroup {
    int index = 0;
    QString mode = QStringLiteral("servo"); // "servo" or "pwm"
    int period_us = 20000;

    Json as_json() const;
    static SignalGroup from_json(const Json& j);
    bool operator==(const SignalGroup&) const = default;
};

// One wired signal output.
struct Signal {
    int channel = 0;
    QString source = QStringLiteral("off"); // a `servo.srcs` name; "off": not wired
    int in_min = 0;
    int in_max = 0;
    int us_min = 0;
    int us_max = 0;

    Json as_json() const;
    static Signal from_json(const Json& j);
    bool operator==(const Signal&) const = default;
};

// One rig.
struct Preset {
    QString name;
    QString sku;  // the code on a ready-made loom's label; empty for a user's rig
    QString note; // shown under the preset list when selected
    QList<Part> parts;
    QList<Axis> axes;
    QList<SignalGroup> groups;
    QList<Signal> signals;
    int leds = -1; // strip length; 0 no strip; -1 the preset says nothing about it

    // "{sku} — {name}", or the name alone when there is no sku.
    QString label() const;

    Json as_json() const;
    // Throws FormatError: NOT_A_PRESET, newer_format(...), NO_PARTS, or a
    // value that cannot be made a whole number.
    static Preset from_json(const Json& j);
    bool operator==(const Preset&) const = default;
};

// The bytes `save` writes, with "\n" line ends (on Windows the file gets the
// platform's CR LF): two-space indent, members in table order, pure ASCII
// with lower-case \u escapes, one line end after the closing brace.
QByteArray dump(const Preset& preset);

// Reads a preset file of at most FILE_MAX bytes. Throws IoError or FormatError.
Preset load(const QString& path);

// Writes the preset to `path`, replacing any file there. The bytes go to a
// temporary file in the same folder that then takes the target's place, so a
// write that fails part-way leaves the old file as it was. Throws IoError.
void save(const Preset& preset, const QString& path);

// The `presets` folder beside the program (inside the bundle's resources on
// macOS), else an installed copy's share/voren-link/presets; worked out once.
QString builtin_dir();
// The presets in `dir` (by default builtin_dir()): every "*.json" name in
// plain character-code order, each loaded; a file that fails is skipped, a
// missing folder gives an empty list. Never throws.
QList<Preset> builtins();
QList<Preset> builtins(const QString& dir);

// "can1" for pair 1, "can2" for pair 2, empty for anything else.
QString _bus_name(const ctl::Device& device);

// What the page shows, captured as a preset: the chosen parts, the fitted
// analog inputs, the wired outputs and the groups those use, and the strip.
Preset from_devices(const QList<ctl::Device>& devices, const QString& name, const QString& sku = {},
                    const QList<ctl::Axis>& axes = {}, const QList<ctl::Group>& groups = {},
                    const QList<ctl::Servo>& servos = {}, int leds = -1);

// What a saved preset holds, in words: "1 part", "3 parts and 2 on the connector".
QString contents_said(const Preset& preset);

// The account of one apply, in the window's words.
struct Applied {
    QStringList done;    // one line per item the board accepted, in order sent
    QStringList failed;  // one line per item refused, or not sent because the firmware lacks it
    QStringList renamed; // "{old} is now {new}" per part renamed in the registry
    // "{item}: {why}" for the item a silence, a lost port or a value the encoder refused ended the
    // run at; empty when every item was attempted. That item may or may not have reached the
    // board; nothing after it was sent.
    QString stopped;
    QStringList unsent; // the items after `stopped`, in the order they would have gone
    // The line of the item at `stopped` was cut off on its way: the board may
    // hold part of it.
    bool cut = false;
    bool ok() const { return failed.isEmpty() && stopped.isEmpty(); }
    // What went wrong, for the message line: the refusals, then "stopped at
    // {item}: {why}; {n} of {m} items set" when the run ended part-way.
    QString why() const;
    // A whole run, for the message line: "{label}: {n} parts set.  Save, then
    // restart the board." ("1 part" for one).
    QString all_set(const QString& label) const;
};

// Sends one verb and returns the reply; a refusal is a reply that is not ok,
// a silence is an exception. `Link::request` is one.
using Board = std::function<ctl::Reply(const QString& verb, const ctl::Args& args)>;
// `verb` with no arguments; a refusal throws "the board refused {verb}: {reason}".
ctl::Reply demand(const Board& board, const QString& verb);

// What My setup shows, read from the board through `board` in the order its load reads it
// (parts, inputs, outputs, groups, strip) and captured as `from_devices` does. Throws what the
// board throws, and std::runtime_error for a refusal ("the board refused {verb}: {why}").
Preset capture(const Board& board, const QString& name);

// Puts the preset on the board one verb at a time: parts, groups, outputs,
// inputs, strip. Every item is attempted and refusals are collected, until an
// exception from the board (a silence, a closed port, a value the encoder
// refuses) ends the run at that item: what was done so far stays in the account,
// with `stopped` and `unsent` saying where and what is missing. Never throws for the board.
Applied apply(const Preset& preset, const Board& board, const QList<ctl::Device>& known);
// The same through the link's plain `request` with its default wait.
Applied apply(const Preset& preset, vlink::Link& link, const QList<ctl::Device>& known);

} // namespace presets
