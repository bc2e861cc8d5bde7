// The connection doctor: the checks behind "Why can't I connect?", in the
// order a user would look: the ports, the board among them, whether this user
// may open it, who holds it, whether it answers, its protocol and firmware,
// the tool's settings file and the updater drive's folders. One module, two
// faces: `vorenctl doctor` prints the findings, the window's dialog shows
// them, and the support report carries them, all in the same words.
#pragma once

#include "ctl.h"
#include "link.h"
#include "ports.h"
#include "tool_settings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace doctor {

enum class Level { Ok, Warn, Fail };

struct Finding {
    Level level = Level::Ok;
    // A stable key, for --json and tests: "ports", "board", "access",
    // "holder", "hello", "protocol", "firmware", "settings", "drive".
    QString check;
    QString text; // what was found, in the user's words (one line)
    QString todo; // the one thing to do; every Fail has one, a Warn may
};

struct Options {
    QString port;          // the port to examine; empty: the only VOREN board in the scan
    QString settings_path; // the tool's settings file; the programs pass
                           // vsettings::ToolSettings::default_path()
    // The board this program already holds on `port` (the window while connected):
    // its identity replaces the access, holder and hello checks with one ok line.
    std::optional<ctl::Identity> connected;
    double hello_timeout = vlink::DEFAULT_TIMEOUT;
    int catalogue_ms = 3000; // the newest-release question gives up after this
    bool ask_catalogue = true;
    const vport::PortSource* ports = nullptr;     // null: the system's ports
    const std::atomic<bool>* cancelled = nullptr; // set: stop after the current check
    // The folders searched for the updater drive; nothing: the settings'
    // `drive_base`, then the system's mount folders (tests name their own).
    std::optional<QStringList> drive_bases;
    // The settings in force (the window's, which tests may give); null: read
    // them from `settings_path`. The file's keys are checked either way.
    std::shared_ptr<const vsettings::ToolSettings> settings;
};

struct Findings {
    QList<Finding> list;
    bool usable = false; // a board can be used (vorenctl doctor exits 0), else exit 1
};

// Runs the checks in order, calling `each` with each finding as it is made
// (on the calling thread). Waits on ports and the network: never on the
// window's thread. A check that cannot apply (no board to greet, no identity
// to compare) makes no finding: the one before it said why.
Findings examine(const Options& options, const std::function<void(const Finding&)>& each = {});

QString level_word(Level);              // "ok", "warn", "fail"
QString level_label(Level);             // the same in the window's language
QString line(const Finding& finding);   // one line as vorenctl prints it: the level word, the text,
                                        // and " — " + todo when there is one
QString text(const Findings& findings); // every line, for the support report

// A refusal or silence as the link words it ("{what} — {what to do}", or two
// paragraphs), cut into a finding's one-line text and its todo; `line` puts
// them back together.
std::pair<QString, QString> split_said(const QString& said);

// A port that does not exist, for a finding: the text and the todo.
std::pair<QString, QString> missing(const QString& device);

} // namespace doctor
