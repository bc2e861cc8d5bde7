// The serial link to one board: an I/O thread that owns the port, sorts
// incoming lines by kind and matches replies to waiting requests.
#pragma once

#include "ctl.h"
#include "traffic.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace vport {
class SerialPort;
}

// The module's namespace cannot be called `link`: POSIX declares a function
// ::link() in <unistd.h>, which every C++20 translation unit pulls in through
// <atomic>, and a namespace may not share a name with it.
namespace vlink {

inline constexpr double DEFAULT_TIMEOUT = 3.0;
inline constexpr int WRITE_TIMEOUT_MS = 2000;
inline constexpr int CLOSE_WAIT_MS = 1000;
// How long `open` waits for an earlier session of this process to let go of
// its port before trying anyway.
inline constexpr int RELEASE_WAIT_MS = 2000;
inline constexpr int LINE_MAX_BYTES = 4096;

class LinkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit LinkError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// The port cannot be opened: another program holds it, or the user may not
// open it (the text says which).
class Busy : public LinkError {
public:
    using LinkError::LinkError;
};

// A request went unanswered within its time.
class Silent : public LinkError {
public:
    using LinkError::LinkError;
};

// A request's line ran out of time after part of it had left. The board may
// read that part as a line of its own (a value cut short is still a value),
// so it may hold part of the change: whoever sent it reads the item again.
class Torn : public LinkError {
public:
    using LinkError::LinkError;
};

// Writes "voren-link: {text}" to stderr (else stdout); never throws.
void note(const QString& text) noexcept;
// An error as the diagnostic line shows it: "{kind}: {text}", the kind being
// the exception's type name.
QString describe(const std::exception& e);

// A hook set by the owner and called on the I/O thread. Setting and calling
// are safe from any thread.
template <class... A> class Hook {
public:
    Hook& operator=(std::function<void(A...)> f) {
        std::lock_guard g(_m);
        _f = std::make_shared<std::function<void(A...)>>(std::move(f));
        return *this;
    }
    Hook& operator=(std::nullptr_t) {
        std::lock_guard g(_m);
        _f.reset();
        return *this;
    }
    explicit operator bool() const {
        std::lock_guard g(_m);
        return _f && *_f;
    }
    // Returns false when no hook is set.
    bool operator()(A... a) const {
        std::shared_ptr<std::function<void(A...)>> f;
        {
            std::lock_guard g(_m);
            f = _f;
        }
        if (!f || !*f)
            return false;
        (*f)(a...);
        return true;
    }

private:
    mutable std::mutex _m;
    std::shared_ptr<std::function<void(A...)>> _f;
};

class LinkImpl;

class Link {
public:
    // Makes the port each open uses, on the I/O thread.
    using PortMaker = std::function<std::unique_ptr<vport::SerialPort>()>;

    Link();
    // With ports of the caller's making (a port that misbehaves on purpose).
    explicit Link(PortMaker make_port);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Closes whatever was open, opens the port, starts the I/O thread and
    // writes the bare "V1" line. Throws Busy. A port an earlier session of
    // this link still holds is waited for, at most RELEASE_WAIT_MS.
    void open(const QString& device);
    // Bounded (the I/O thread gets at most CLOSE_WAIT_MS); answers waiting
    // requests "gone". Safe twice, from any thread, also from a hook.
    void close();
    bool is_open() const;
    // Carried out on the I/O thread; the caller waits for the outcome.
    void write_raw(const QByteArray& bytes);
    // The same without waiting: returns at once, and `done` hears the outcome
    // on the I/O thread (at once on the caller's when the link takes no
    // writes): an empty text once the bytes are written, else the error.
    // A write that times out is discarded, never sent later, and so is every
    // write queued behind it at that moment (each hears that it timed out).
    // Part of it may have left already: its error then says so, and the next
    // line starts with a line end of its own, so the board reads it whole.
    void write_async(const QByteArray& bytes, std::function<void(const QString& error)> done);
    // The time-out runs from the moment the request's line is written; a
    // line that cannot be written fails the request with the write's error,
    // and one that ran out of time after part of it had left throws Torn.
    ctl::Reply request(const QString& verb, const ctl::Args& args = {},
                       double timeout = DEFAULT_TIMEOUT);
    ctl::Reply demand(const QString& verb, const ctl::Args& args = {},
                      double timeout = DEFAULT_TIMEOUT);
    // Who has the board's stream. One state for every thread, changed only
    // under the link's lock: by the calls below, by close, and by the I/O
    // thread when the shell's tail is over.
    enum class Stream {
        Protocol,  // requests and replies
        Opening,   // the console waits for owed answers, or its handover line is on its way
        Console,   // the board's shell has it
        ShellTail, // taken back; what the shell still sends is read as its own
    };
    Stream stream() const;
    // Opening or Console: a new request ends at once with the console's
    // message, and outside writes are the user's keys.
    bool console_holds() const;

    // Hands the stream to the board's shell. From the call on, a new request
    // ends at once with the console's message; requests already waiting are
    // answered (or time out) before the handover line goes out, so no reply
    // reaches the shell's text. Waits for them: never on the window's thread.
    // Throws when the port closed or the open was cancelled meanwhile.
    void console_open();
    // Takes the stream back without waiting: the take-back line is queued to
    // the I/O thread and `done` hears its outcome there (at once when there
    // is nothing to take back). While the console is still opening, the open
    // is cancelled instead, and a handover line already on its way is
    // followed by the take-back. What the shell still sends afterwards is
    // kept nowhere, until the board's first protocol line or a short quiet.
    void console_close_async(std::function<void(const QString& error)> done = {});
    // The same, waiting for the take-back line to be written; throws when it
    // could not be.
    void console_close();

    // What went over the wire since the port was last opened: written on the
    // I/O thread only, read by anyone through snapshots. Never holds the
    // console's stream, nor the handover line (this link's or the default)
    // wherever a line carries it: that is withheld before the line is kept.
    const Traffic& traffic() const;
    // The user's Clear; opening a port clears it too.
    void clear_traffic();
    // On by default; off only to measure what recording costs.
    void set_recording(bool on);

    // The handover line that gives the stream to the board's shell; from then
    // on the traffic record withholds it.
    void set_handover(const QString& line);
    QString handover() const;

    Hook<const ctl::Io&> on_io;
    Hook<int, int> on_button;
    Hook<const QString&> on_console;
    Hook<const QString&> on_closed;

private:
    void _write(const QByteArray& bytes, int out);
    // Queues the take-back line, or returns why the port takes no writes;
    // the caller has moved the stream to ShellTail under the table's lock.
    std::optional<QString> _take_back(std::function<void(const QString& error)> done);
    std::unique_ptr<LinkImpl> _d;
};

} // namespace vlink
