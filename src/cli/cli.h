// vorenctl: the board from the command line. Each command family lives in a
// file of its own and hands its commands to the table in run.cpp; the
// commands talk to the board through `Board`, on the same logic the window
// uses, and never need a display.
#pragma once

#include "ctl.h"
#include "doctor.h"
#include "link.h"
#include "ports.h"
#include "session.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace cli {

using Json = nlohmann::ordered_json;

// Exit statuses.
inline constexpr int DONE = 0;
inline constexpr int FAILED = 1;   // the board refused, or a step failed
inline constexpr int USAGE = 2;    // the command line is wrong
inline constexpr int NO_BOARD = 3; // no board, the port is busy, or the board was lost

// Ends the command with an exit status and a message for stderr.
class Failure : public std::runtime_error {
public:
    Failure(int code, const QString& message)
        : std::runtime_error(message.toStdString()), code(code) {}
    int code;
};

// A command line that does not fit the command: usage on stderr, exit 2.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// What a command is handed: the global options and its own arguments.
struct Context {
    QString port;                               // --port; empty: the only board in the scan
    bool json = false;                          // --json
    double timeout = vlink::DEFAULT_TIMEOUT;    // --timeout, for every request of the default wait
    QStringList args;                           // the command's positional arguments
    const QCommandLineParser* parser = nullptr; // the command's own options

    bool is_set(const QString& option) const { return parser->isSet(option); }
    QString value(const QString& option) const { return parser->value(option); }
};

struct Command {
    QString name;
    QString synopsis; // the arguments after the name, as the usage line shows them
    QString summary;  // one line for the tool's help
    QString details;  // the command's own help
    QList<QCommandLineOption> options;
    int min_args = 0;
    int max_args = 0; // -1: no limit
    std::function<int(Context&)> run;
};

// The command families.
QList<Command> reading_commands();  // ports, info, watch
QList<Command> setting_commands();  // get, set, save, restart
QList<Command> rig_commands();      // backup, apply
QList<Command> update_commands();   // releases, update
QList<Command> send_commands();     // send
QList<Command> report_commands();   // report
QList<Command> snapshot_commands(); // snapshots, snapshot, diff, restore
QList<Command> doctor_commands();   // doctor

// Parses the command line and runs the command; returns the exit status.
int run(const QStringList& arguments);

// One line on stdout, flushed at once (for `watch` behind a pipe).
void out(const QString& line);
// A JSON document on stdout: indented, or on one line.
void out_json(const Json& doc, bool one_line = false);
// A message on stderr: "vorenctl: {text}"; later lines of the text follow as
// they are.
void say(const QString& text);
std::string s(const QString& text);
Json strings(const QStringList& list);

// Set by Ctrl+C (or SIGTERM, or a closed stdout) while an `Interrupt` is
// alive; the loops that can run for long look at it and stop cleanly.
bool interrupted();
// The flag behind `interrupted`, for logic that takes a flag to stop on.
const std::atomic<bool>& interrupt_flag();
class Interrupt {
public:
    Interrupt();
    ~Interrupt();
    Interrupt(const Interrupt&) = delete;
    Interrupt& operator=(const Interrupt&) = delete;
};

// The one board a command talks to. Constructing it finds the port and greets
// the board as the window's connect does; destroying it leaves the board as
// the window's quit does. A board lost while a request waits ends the command
// with NO_BOARD and the lost-board reason.
class Board {
public:
    explicit Board(const Context& context);
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // With the --timeout wait unless one is given.
    ctl::Reply request(const QString& verb, const ctl::Args& args = {},
                       std::optional<double> timeout = {});
    ctl::Reply demand(const QString& verb, const ctl::Args& args = {},
                      std::optional<double> timeout = {});
    // Runs a step that talks to the board through the link itself and turns
    // its failure into the lost-board failure when the board went away.
    template <class F> auto step(F&& f) -> decltype(f()) {
        try {
            auto r = f();
            check_lost();
            return r;
        } catch (const Failure&) {
            throw;
        } catch (const std::invalid_argument&) {
            throw;
        } catch (const std::exception&) {
            check_lost();
            throw;
        }
    }
    // The one Save, as the window's buttons send it: `save`, and `reset`
    // after it when `restart` and everything was written. A board lost
    // during `save` is the lost-board failure; a refusal and an unanswered
    // `reset` are told in the outcome, for the caller to print first.
    struct Saved {
        bool saved = false;     // `save` answered ok
        QStringList unwritten;  // the items a refused `save` named
        bool restarted = false; // `reset` was sent and answered
        QString no_restart;     // why a restart asked for is not confirmed, else empty
        // The "save" snapshot taken once the save was ok (before a restart): what keeping it
        // said, or why it could not be taken. A snapshot never fails the save.
        QString snapshot_id;
        QString snapshot_said;
        QString no_snapshot;
        // The window's sentence for a refused save, or for a restart not confirmed.
        QString trouble() const;
        // "Saved. A device change needs a restart to bind." ("Saved. Restarting…" when
        // `restarting`), or "Saved. The snapshot could not be taken: {why}".
        QString line(bool restarting = false) const;
        // Ends a command that saved after its change: a refused save fails it, an ok one
        // says its line and what keeping the snapshot said.
        void finish() const;
    };
    // `finish` for a save that may not have been asked for, or may have thrown (`failed`,
    // thrown again once the command's own output is out).
    static void finish(const std::optional<Saved>& saved, std::exception_ptr failed = nullptr);
    Saved save(bool restart);
    // The board is about to drop its port on purpose (a restart asked for).
    void expect_drop();
    // Throws the lost-board failure when the board went away unexpectedly.
    void check_lost() const;
    // Why the board went away unexpectedly, or nothing.
    std::optional<QString> lost() const;

    const vlink::Greeting& greeting() const { return _greeting; }
    const QString& device() const { return _device; }
    vlink::Link& link() { return _link; }
    // `request` as the logic modules take a board.
    std::function<ctl::Reply(const QString&, const ctl::Args&)> board();
    double timeout() const { return _timeout; }

private:
    vlink::Link _link;
    vlink::Greeting _greeting;
    QString _device;
    double _timeout;
    mutable std::mutex _m;
    std::optional<QString> _lost;
    bool _expect_drop = false;
};

// The doctor's options for a command: --port, --timeout for the greeting, the
// tool's settings file, and Ctrl+C to stop it.
doctor::Options doctor_options(const Context& context);

// The device to use: --port, else the only VOREN board in the port scan.
// Throws Failure(NO_BOARD) for none or several.
QString choose_port(const QString& port);

} // namespace cli
