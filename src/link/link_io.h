// The link's inside, shared by its two halves: link.cpp (opening, writes and
// requests) and link_read.cpp (line assembly and routing on the I/O thread).
// Private to the module.
#pragma once

#include "link.h"
#include "serial_port.h"
#include "traffic.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <vector>

namespace vlink {

// The link's own failures. Inside the link they stay in English, the words
// the traffic record keeps and the link compares; `shown` puts one into the
// window's language where it leaves the link (an exception, a write's outcome,
// a lost board's reason).
namespace source {
inline constexpr char NOT_CONNECTED[] = QT_TRANSLATE_NOOP("vlink", "not connected");
inline constexpr char CONSOLE_HOLDS[] =
    QT_TRANSLATE_NOOP("vlink", "the service console has the port — close it before configuring");
inline constexpr char WENT_AWAY[] = QT_TRANSLATE_NOOP("vlink", "the board went away");
inline constexpr char CONSOLE_CANCELLED[] =
    QT_TRANSLATE_NOOP("vlink", "the console was closed before it opened");
inline constexpr char WRITE_TIMED_OUT[] = QT_TRANSLATE_NOOP("vlink", "write timed out");
inline constexpr char WRITE_TORN[] = QT_TRANSLATE_NOOP(
    "vlink", "the line was cut off on its way — the board may have taken part of it");
} // namespace source
inline const QString NOT_CONNECTED = QString::fromUtf8(source::NOT_CONNECTED);
inline const QString CONSOLE_HOLDS = QString::fromUtf8(source::CONSOLE_HOLDS);
inline const QString WENT_AWAY = QString::fromUtf8(source::WENT_AWAY);
inline const QString CONSOLE_CANCELLED = QString::fromUtf8(source::CONSOLE_CANCELLED);
inline const QString WRITE_TIMED_OUT = QString::fromUtf8(source::WRITE_TIMED_OUT);
inline const QString WRITE_TORN = QString::fromUtf8(source::WRITE_TORN);
// `text` in the window's language when it is one of the link's own; any
// other text (the system's, the board's) as it is.
QString shown(const QString& text);
inline const QByteArray V1_LINE = QByteArrayLiteral("V1\r\n");
inline const QByteArray LINE_END = QByteArrayLiteral("\r\n");
// After the console gives the port back, the shell's last output (the tail
// of a long command, the echo of the last keys) may still be on its way;
// it is over at the board's first protocol line or after this long without
// a byte.
inline constexpr auto SHELL_QUIET = std::chrono::milliseconds(300);
// A stalled write looks this often whether the link is being closed.
inline constexpr int STOP_CHECK_MS = 50;

struct Entry {
    QString kind;
    QStringList fields;
};

// Where the I/O thread hands one request its reply lines.
class Inbox {
public:
    void put(Entry e) {
        {
            std::lock_guard g(_m);
            _q.push_back(std::move(e));
        }
        _cv.notify_one();
    }
    // Waits as long as it takes.
    Entry take() {
        std::unique_lock l(_m);
        _cv.wait(l, [&] { return !_q.empty(); });
        Entry e = std::move(_q.front());
        _q.pop_front();
        return e;
    }
    std::optional<Entry> take(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock l(_m);
        if (!_cv.wait_until(l, deadline, [&] { return !_q.empty(); }))
            return std::nullopt;
        Entry e = std::move(_q.front());
        _q.pop_front();
        return e;
    }

private:
    std::mutex _m;
    std::condition_variable _cv;
    std::deque<Entry> _q;
};

// Told the outcome of one write: the error text, or nothing when written.
using WriteDone = std::function<void(const std::optional<QString>&)>;

// What a write is, for the traffic record.
enum class Out : std::uint8_t {
    Line,         // recorded as it is
    Telemetry,    // counted only
    Private,      // console keys and the handover line: never recorded
    ConsoleStart, // the handover line: recorded as the console taking the port
    ConsoleEnd,   // the V1 line that takes the port back
    Timeout,      // nothing to write: a request ran out of time (bytes: verb)
};

struct WriteJob {
    QByteArray bytes;
    WriteDone done;
    Out out = Out::Line;
    int seq = 0;
};

// Inbox entries that no reply line can produce: the request's own line was
// written, or could not be.
inline const QString WRITTEN = QStringLiteral("written");
inline const QString WRITE_FAILED = QStringLiteral("write failed");

class Session;

class LinkImpl {
public:
    explicit LinkImpl(Link* q) : q(q) { withhold(ctl::DEFAULT_HANDOVER); }

    // The factory line stays withheld beside a configured one: boards that
    // still take it are out there.
    void withhold(const QString& handover) {
        traffic.set_withheld({handover.toUtf8(), ctl::DEFAULT_HANDOVER.toUtf8()});
    }

    std::shared_ptr<Session> current() {
        std::lock_guard g(sm);
        return session;
    }
    void route(const char* raw, int len);
    void reap();
    // Waits, at most `ms`, for closed sessions to let go of their ports.
    void await_release(int ms);

    Link* const q;
    Link::PortMaker make_port;

    // The sequence counter and the table of waiting requests. Never held
    // while waiting for the I/O thread, which takes it to deliver replies.
    std::mutex pm;
    int seq = 0;
    std::map<int, std::shared_ptr<Inbox>> pending;
    // Told each time the table loses an entry or the stream changes; the
    // console waits on it.
    std::condition_variable pending_left;
    // Guarded by `pm` too, so a request either sees the console or is waited for.
    Link::Stream stream = Link::Stream::Protocol;
    // The console was closed while still opening (the state stays Opening,
    // keeping requests out, until console_open has seen it).
    bool open_cancelled = false;
    // The I/O thread read the shell's last output: the stream is the protocol's again.
    void tail_over();

    // The open session, and closed ones whose thread has not ended yet.
    std::mutex sm;
    std::shared_ptr<Session> session;
    std::vector<std::shared_ptr<Session>> retired;

    mutable std::mutex hm;
    QString handover = ctl::DEFAULT_HANDOVER;

    // Written only on the I/O thread.
    Traffic traffic;
};

class IoThread;

// Lives on the I/O thread and owns nothing but the read state; the port
// itself is created by the thread's run().
class IoPort : public QObject {
public:
    IoPort(Session* s, vport::SerialPort* port);
    // Writes and waits for the bytes to leave, at most WRITE_TIMEOUT_MS;
    // `stalled` says the time ran out (the bytes are then discarded), and
    // `unsent` how many of them had certainly not left by then.
    std::optional<QString> write_now(const QByteArray& bytes, bool* stalled = nullptr,
                                     qint64* unsent = nullptr);
    void drain_writes();
    // Writes one job (or notes it, for a time-out) and records it; returns
    // the outcome (WRITE_TORN when part of the job's own bytes may have
    // left before it stalled), `stalled` as for write_now.
    std::optional<QString> carry_out(const WriteJob& job, bool* stalled = nullptr);
    // The console held the port when its session ended.
    bool in_console_session() const { return _console_session; }

private:
    void _on_ready_read();
    void _on_lost(const QString& reason);
    void _end(const QString& reason);
    void _chunk(const QByteArray& chunk);
    void _assemble(const QByteArray& chunk);

    Session* _s;
    vport::SerialPort* _port;
    QByteArray _buffer;
    QStringDecoder _console_text{QStringDecoder::Utf8};
    // A write ran out of time after part of it may have gone: the board may
    // hold half a line, and the next line must not be glued to it.
    bool _torn = false;
    // The console gave the port back and the shell may still be talking:
    // what arrives is its output, kept nowhere, until the first protocol line
    // or SHELL_QUIET without a byte (from `_tail_last`).
    bool _shell_tail = false;
    std::chrono::steady_clock::time_point _tail_last{};
    bool _in_console = false;
    bool _console_session = false;
    bool _reading = false;
    bool _ended = false;
};

class IoThread : public QThread {
public:
    explicit IoThread(Session* s) : _s(s) { setObjectName(QStringLiteral("voren-link io")); }

protected:
    void run() override;

private:
    Session* _s;
};

// One open port: the I/O thread, its write queue and its flags.
class Session {
public:
    Session(LinkImpl* d, const QString& device) : d(d), device(device), thread(this) {}
    ~Session() {
        thread.wait();
        // QThread::wait() synchronises through Qt's own lock, which the
        // thread sanitizer cannot see; the session lock, last released by
        // the I/O thread in refuse_writes, shows that its writes are done.
        std::lock_guard g(m);
    }

    // Hands the bytes to the I/O thread and returns at once; `done` hears the
    // outcome. Returns the refusal (and calls nothing) when the port takes no
    // writes.
    std::optional<QString> queue(const QByteArray& bytes, WriteDone done, Out out = Out::Line,
                                 int seq = 0);
    // The same, waiting for the outcome.
    std::optional<QString> write(const QByteArray& bytes, Out out = Out::Line);
    bool on_own_thread() const { return QThread::currentThread() == &thread; }
    // Ends the write queue; what is still queued fails with `reason`.
    void refuse_writes(const QString& reason);

    LinkImpl* const d;
    const QString device;
    IoThread thread;
    std::promise<bool> opened;
    // Why it did not open (set before `opened`): the user may not open it.
    vport::SerialPort::OpenFault open_fault = vport::SerialPort::OpenFault::None;
    std::atomic<bool> stopping{false};
    std::atomic<bool> held{false};

    std::mutex m; // guards the members below
    bool accepting = false;
    QString refusal = NOT_CONNECTED;
    IoPort* io = nullptr;
    std::deque<WriteJob> writes;
};

} // namespace vlink
