/*
 * Plays the board on a pseudo-terminal with one thread that polls the port and a wake-up
 * descriptor. Bytes go from _read_master through _feed, which cuts them into lines, to _take_line,
 * which stores telemetry at once and queues requests with a due time; _loop later passes each one
 * to _answer. One mutex guards the state, the queues and the port. Public calls either take it for
 * a short change or, when they touch the port, go through call() to run on the loop's thread.
 * Starting, restarting and the updater share come_up and go_down, which handle port, link and
 * announcement together.
 */
#include "sim.h"

#include "updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace boardsim {

namespace {

constexpr int LINE_MAX_BYTES = 4096; // a longer line without LF is discarded
constexpr int RECEIVED_MAX = 20000;  // oldest received lines are forgotten beyond this
constexpr int WRITE_WAIT_MS = 500;   // a host that does not read loses what does not fit
constexpr int AFTER_MS = 50;         // an answer leaves before the port drops behind it

// Takes the reason from errno, so it has to run before another system call overwrites it. That is
// why `fail` in come_up builds the error first and closes the port after.
std::runtime_error sys_error(const QString& what) {
    return std::runtime_error(QStringLiteral("%1: %2")
                                  .arg(what, QString::fromLocal8Bit(std::strerror(errno)))
                                  .toStdString());
}

// Rounds up: with 0.3 ms left it gives 1, where rounding down would give 0 and make the loop spin
// through poll() until the time came. A moment already past gives 0.
int ms_until(Clock::time_point now, Clock::time_point then) {
    if (then <= now)
        return 0;
    return int(std::chrono::ceil<std::chrono::milliseconds>(then - now).count());
}

// Lines a confused board might put on the wire; the host must shrug them off.
QByteArray garbage_lines() {
    // The samples differ in kind: bytes that are not valid UTF-8, lines with known-looking starts
    // but wrong or missing fields, and last one line of 4096 + 904 = 5000 letters, over the limit
    // this side keeps for itself.
    QByteArray g;
    g += "\xff\xfe noise \x01\x02 #&%\r\n";
    g += "VR;x;ok\r\n";
    g += "V2\r\n";
    g += "BTN;x;1\r\n";
    g += QByteArray(LINE_MAX_BYTES + 904, 'Z') + "\r\n";
    return g;
}

} // namespace

// The public part is what Sim reaches into, the private part belongs to the loop and the port.
// Both are guarded by `m`, which is not recursive: code that runs with it held must not call
// anything that takes it again.
class SimImpl {
public:
    // The body reads `opt`, since `o` has been moved from. Without a drive folder no updater is
    // made and `updater` stays null, which the Sim methods check for.
    explicit SimImpl(Sim::Options o)
        : opt(std::move(o)), verbs(default_verbs()), line_handlers(default_line_handlers()) {
        state.telemetry.stale_ms = opt.stale_ms;
        state.telemetry.offline_ms = opt.offline_ms;
        if (!opt.drive_base.isEmpty())
            make_updater();
    }
    void make_updater();
    ~SimImpl() { stop(); }

    void start();
    void stop();
    // Runs `fn` on the simulator's thread with the lock held and waits for it;
    // inline when the thread is not running.
    void call(const std::function<void()>& fn);

    // Everything below runs with the lock held.
    void come_up();
    void go_down();
    void restart_now(int gap_ms);
    void write_master(const QByteArray& bytes);
    // The announcement follows the port: written while it is up and
    // announcing is on, removed while it is down.
    void announce(bool on);

    Sim::Options opt;
    mutable std::mutex m;
    mutable std::condition_variable received_cv;
    State state;
    VerbTable verbs;
    std::vector<LineHandler> line_handlers;
    QStringList received;
    std::function<void(const QString&)> line_hook;
    QString link_path;
    std::unique_ptr<Updater> updater;

private:
    void _loop();
    void _poke();
    void _read_master(Clock::time_point now, QStringList& lines);
    void _feed(QByteArray chunk, Clock::time_point now, QStringList& lines);
    void _take_line(const QString& line, Clock::time_point now);
    void _answer(const Request& req, Clock::time_point now);
    void _announce();
    void _withdraw();
    void _point_link(const QString& slave);

    // -1 while the port is down; the rest of the class uses this as its test for up or down.
    int _master = -1;
    int _slave_keep = -1; // keeps the pty alive while the host has it closed
    // Set only when start() made the link folder itself, so stop() never removes a folder the
    // caller named.
    QString _temp_dir;
    QString _announce_path;
    // What is wanted, not what is there: it stays true while the port is down, so come_up knows to
    // announce again.
    bool _announcing = false;
    QByteArray _inbuf;

    std::thread _thread;
    int _wake_fd = -1;
    bool _running = false;
    bool _quit = false;
    std::deque<std::function<void()>> _commands;
    // Due times never decrease along the queue, so the loop need only look at the front.
    struct Pending {
        Clock::time_point due;
        Request req;
    };
    std::deque<Pending> _requests;
    // What follows an answer already sent, and when: a restart or just dropping the port.
    std::optional<std::pair<Clock::time_point, Answer::After>> _after_at;
    std::optional<Clock::time_point> _come_up_at;
    Clock::time_point _next_io;
};

// Starting twice does nothing. On failure it undoes its own work through stop() and throws the
// error on.
void SimImpl::start() {
    std::unique_lock lk(m);
    if (_running)
        return;
    try {
        if (link_path.isEmpty()) {
            QString dir = opt.link_dir;
            if (dir.isEmpty()) {
                // mkdtemp writes the chosen name over the X's, so it needs a buffer of its own
                // that can be changed.
                QByteArray tmpl =
                    QFile::encodeName(QDir::tempPath() + QStringLiteral("/voren-sim-XXXXXX"));
                if (!::mkdtemp(tmpl.data()))
                    throw sys_error(QStringLiteral("cannot make a folder for the device link"));
                _temp_dir = QFile::decodeName(tmpl);
                dir = _temp_dir;
            } else if (!QDir().mkpath(dir)) {
                throw std::runtime_error("cannot make the link folder " + dir.toStdString());
            }
            link_path = QDir(dir).absoluteFilePath(QStringLiteral("voren-") + opt.name);
        }
        _announcing = opt.announce;
        come_up();
        _wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (_wake_fd < 0)
            throw sys_error(QStringLiteral("eventfd"));
    } catch (...) {
        // stop() takes the same lock, so it has to be released first.
        lk.unlock();
        stop();
        throw;
    }
    _quit = false;
    // Set with the lock still held. The new thread waits for that lock at the top of _loop, so
    // `_thread` is assigned before the loop runs anything that compares thread ids.
    _running = true;
    _next_io = Clock::now();
    _thread = std::thread([this] { _loop(); });
}

// Gives the updater its three ways to act on the board. The first two go through call() and
// `install` takes the lock itself, so they must be called without it. `enter_updater` is the
// opposite: it reads the state with no lock, so its caller must hold it.
void SimImpl::make_updater() {
    Updater::Board b;
    b.drop_port = [this] { call([this] { go_down(); }); };
    b.come_back = [this] {
        call([this] {
            // Empty before the first start, and after a stop that removed its own folder: there is
            // no port to bring back.
            if (link_path.isEmpty())
                return;
            go_down();
            state.restart();
            come_up();
        });
    };
    b.install = [this](const QString& version) {
        std::lock_guard g(m);
        state.identity.image = version;
        state.identity.firmware = QStringLiteral("VOREN One firmware %1 (simulated)").arg(version);
    };
    updater = std::make_unique<Updater>(Updater::Options{opt.drive_base, opt.updater_step_ms}, b);
    state.enter_updater = [this] { return updater->enter(true, state.identity.image); };
}

// Can be called when never started and more than once; each step checks whether there is anything
// to undo. The updater goes first and without the lock, because its callbacks take it.
void SimImpl::stop() {
    if (updater)
        updater->stop();
    {
        std::lock_guard g(m);
        // Set and signalled under the lock, so the loop either sees the flag before it sleeps or
        // is woken out of poll().
        _quit = true;
        _poke();
    }
    if (_thread.joinable()) {
        // A thread cannot join itself, so a stop from the line hook lets it go instead.
        if (_thread.get_id() == std::this_thread::get_id())
            _thread.detach(); // asked from a hook: the loop ends by itself
        else
            _thread.join();
    }
    std::lock_guard g(m);
    go_down();
    // Dropped so that a later start() does not carry out a restart planned in the earlier run.
    _after_at.reset();
    _come_up_at.reset();
    if (!_temp_dir.isEmpty()) {
        // rmdir only removes an empty folder, which is why go_down has to take the link out first.
        // Clearing `link_path` makes the next start() choose a new folder; with a folder given by
        // the caller the path stays the same.
        QDir().rmdir(_temp_dir);
        _temp_dir.clear();
        link_path.clear();
    }
    if (_wake_fd >= 0) {
        ::close(_wake_fd);
        _wake_fd = -1;
    }
}

// Must be called without the lock. On the loop's own thread, as from the line hook, it runs `fn`
// at once, since waiting there would wait for itself. An exception from `fn` reaches the caller in
// both cases.
void SimImpl::call(const std::function<void()>& fn) {
    std::unique_lock lk(m);
    if (!_running || std::this_thread::get_id() == _thread.get_id()) {
        fn();
        return;
    }
    // Shared because std::function needs a copyable callable and a promise cannot be copied.
    auto done = std::make_shared<std::promise<void>>();
    auto outcome = done->get_future();
    _commands.push_back([fn, done] {
        try {
            fn();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    _poke();
    // The loop needs the lock to run the command, so waiting with it held would never end.
    lk.unlock();
    outcome.get();
}

// Needs the lock, as stop() closes the descriptor under it. Pokes add up in the eventfd, and one
// read by the loop clears them all.
void SimImpl::_poke() {
    if (_wake_fd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(_wake_fd, &one, sizeof one);
    }
}

// Does nothing when the port is already up. The pty is built in local variables, so a failure in
// one of its steps closes it and leaves the board down.
void SimImpl::come_up() {
    if (_master >= 0)
        return;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        throw sys_error(QStringLiteral("posix_openpt"));
    auto fail = [&](const QString& what) {
        auto e = sys_error(what);
        ::close(master);
        return e;
    };
    if (::grantpt(master) != 0)
        throw fail(QStringLiteral("grantpt"));
    if (::unlockpt(master) != 0)
        throw fail(QStringLiteral("unlockpt"));
    char name[128];
    if (::ptsname_r(master, name, sizeof name) != 0)
        throw fail(QStringLiteral("ptsname"));
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    // Held open for as long as the port is up: on Linux a master whose slave side nobody has open
    // reports a hang-up, and the loop's poll() would return at once again and again.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        throw fail(QStringLiteral("open %1").arg(QString::fromLocal8Bit(name)));
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        // No echo and no line editing: the host's bytes must reach us as sent
        // and ours must not bounce back as if the host had written them.
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B115200);
        ::cfsetospeed(&tio, B115200);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    // Stored before the link and the announcement are made, so if either throws during start(),
    // stop() finds both descriptors and closes them.
    _master = master;
    _slave_keep = slave;
    _inbuf.clear();
    _point_link(QString::fromLocal8Bit(name));
    if (_announcing)
        _announce();
}

// Can be called when already down. Requests not yet answered are dropped, so nothing from before
// the drop is answered on the next port.
void SimImpl::go_down() {
    _requests.clear();
    _inbuf.clear();
    // Name and announcement go before the port closes, so a host that sees
    // its read fail no longer finds the board listed; the name first, as
    // come_up makes it first, so an announcement never names a missing device.
    if (!link_path.isEmpty())
        QFile::remove(link_path);
    _withdraw();
    if (_master >= 0) {
        ::close(_master);
        _master = -1;
    }
    if (_slave_keep >= 0) {
        ::close(_slave_keep);
        _slave_keep = -1;
    }
}

// The state restarts at once but the port returns later, when the loop finds `_come_up_at` due. A
// negative gap counts as 0.
void SimImpl::restart_now(int gap_ms) {
    go_down();
    state.restart();
    _come_up_at = Clock::now() + std::chrono::milliseconds(std::max(0, gap_ms));
}

void SimImpl::_point_link(const QString& slave) {
    // Replace the link in one step so the name never points nowhere while up.
    const QByteArray next = QFile::encodeName(link_path + QStringLiteral(".new"));
    ::unlink(next.constData());
    if (::symlink(QFile::encodeName(slave).constData(), next.constData()) != 0)
        throw sys_error(QStringLiteral("symlink %1").arg(link_path));
    if (::rename(next.constData(), QFile::encodeName(link_path).constData()) != 0)
        throw sys_error(QStringLiteral("rename %1").arg(link_path));
}

// Writing again replaces the earlier announcement. `_announce_path` is set only after the commit,
// so _withdraw removes only a file that was really written.
void SimImpl::_announce() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
                        QStringLiteral("/voren-link/ports");
    if (!QDir().mkpath(dir))
        throw std::runtime_error("cannot make " + dir.toStdString());
    nlohmann::ordered_json j;
    // The link and not the pty's own name, which may differ after each restart.
    j["device"] = link_path.toStdString();
    j["description"] = "VOREN One (simulated)";
    j["usb_vid"] = 1155;
    j["usb_pid"] = 22336;
    // A real board's USB serial number is its uid.
    j["serial"] = state.identity.uid.toStdString();
    j["process"] = QCoreApplication::applicationPid();
    const QString path = dir + QLatin1Char('/') + opt.name + QStringLiteral(".json");
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    // The result is not checked here because commit() fails when an earlier write did.
    f.write(QByteArray::fromStdString(j.dump(2) + "\n"));
    if (!f.commit())
        throw std::runtime_error("cannot write " + path.toStdString());
    _announce_path = path;
}

void SimImpl::_withdraw() {
    if (_announce_path.isEmpty())
        return;
    QFile::remove(_announce_path);
    _announce_path.clear();
}

void SimImpl::announce(bool on) {
    _announcing = on;
    if (!on)
        _withdraw();
    else if (_master >= 0)
        _announce();
}

// The 500 ms cover the whole message, not each piece, and the lock is held throughout, so other
// callers can wait that long behind a host that does not read. While the port is down nothing is
// written.
void SimImpl::write_master(const QByteArray& bytes) {
    qsizetype done = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(WRITE_WAIT_MS);
    while (_master >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return;
        const int left = ms_until(Clock::now(), deadline);
        if (left <= 0)
            return; // nobody reads: the rest is lost, as on a real wire
        pollfd p{_master, POLLOUT, 0};
        ::poll(&p, 1, left);
    }
}

// Each round runs commands, planned drops and returns, due answers and the periodic line, then
// sleeps until the earliest thing due. The lock is open only during poll() and the line hook.
void SimImpl::_loop() {
    std::unique_lock lk(m);
    while (!_quit) {
        while (!_commands.empty()) {
            auto c = std::move(_commands.front());
            _commands.pop_front();
            c();
        }
        auto now = Clock::now();
        try {
            if (_after_at && _after_at->first <= now) {
                const auto what = _after_at->second;
                // Cleared before acting, as `_come_up_at` is below, so a step that throws is
                // reported once and not tried again every round.
                _after_at.reset();
                if (what == Answer::After::restart)
                    restart_now(opt.reset_gap_ms);
                else
                    go_down();
            }
            if (_come_up_at && *_come_up_at <= now) {
                _come_up_at.reset();
                come_up();
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "voren-sim: %s\n", e.what());
        }
        while (!_requests.empty() && _requests.front().due <= now) {
            // Moved out and popped before answering, because _answer may restart the board, and
            // that empties the queue.
            const Request req = std::move(_requests.front().req);
            _requests.pop_front();
            _answer(req, now);
        }
        if (_next_io <= now) {
            // Counted from now and not from the last due time, so a slow round skips beats and
            // does not send a burst to catch up. A period of 0 becomes 10 ms, at most 100 lines a
            // second.
            _next_io = now + std::chrono::milliseconds(std::max(10, opt.io_period_ms));
            if (_master >= 0 && state.telemetry.link(now) == LINK_LIVE)
                write_master("V2;" + state.io_fields(now).join(QLatin1Char(';')).toUtf8() + "\r\n");
        }

        Clock::time_point next = _next_io;
        if (_after_at)
            next = std::min(next, _after_at->first);
        if (_come_up_at)
            next = std::min(next, *_come_up_at);
        if (!_requests.empty())
            next = std::min(next, _requests.front().due);
        if (!_commands.empty())
            next = now;

        pollfd fds[2] = {{_wake_fd, POLLIN, 0}, {_master, POLLIN, 0}};
        // A deaf board leaves the port out of the poll, so the host's bytes stay unread and its
        // writes stall once the buffer is full.
        const nfds_t count = _master >= 0 && !state.faults.deaf ? 2 : 1;
        lk.unlock();
        ::poll(fds, count, ms_until(Clock::now(), next));
        lk.lock();
        if (fds[0].revents & POLLIN) {
            std::uint64_t n;
            [[maybe_unused]] auto r = ::read(_wake_fd, &n, sizeof n);
        }
        // The lock was open during poll(), so the port is used only if it is still the one polled.
        if (count == 2 && (fds[1].revents & POLLIN) && fds[1].fd == _master) {
            QStringList lines;
            _read_master(Clock::now(), lines);
            if (line_hook && !lines.isEmpty()) {
                // A copy, since set_line_hook may replace the hook while the lock is open. The
                // lines have been taken in by now, so a hook that reads the state finds their
                // telemetry there.
                auto hook = line_hook;
                lk.unlock();
                for (const QString& l : lines)
                    hook(l);
                lk.lock();
            }
        }
    }
    // Nobody may be left waiting for a command that will never run.
    while (!_commands.empty()) {
        auto c = std::move(_commands.front());
        _commands.pop_front();
        c();
    }
    // Still under the lock that covered the last commands, so call() either queues in time to be
    // run above or sees this and runs inline.
    _running = false;
}

// The port does not block, so reading goes on until it is empty or fails, and either one ends the
// loop.
void SimImpl::_read_master(Clock::time_point now, QStringList& lines) {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(_master, buf, sizeof buf);
        if (n <= 0)
            break;
        _feed(QByteArray(buf, n), now, lines);
    }
}

// Cuts bytes into lines across reads: after `hel`, the chunk `lo\r\nV1` gives the line `hello` and
// leaves `V1` waiting in `_inbuf`. While a raw mode is set the bytes go to it uncut.
void SimImpl::_feed(QByteArray chunk, Clock::time_point now, QStringList& lines) {
    while (!chunk.isEmpty()) {
        if (state.raw) {
            write_master(state.raw(chunk, state));
            if (state.raw)
                return; // the raw mode took it all
            continue;   // handed back: the rest is lines again
        }
        _inbuf += chunk;
        chunk.clear();
        qsizetype lf;
        while ((lf = _inbuf.indexOf('\n')) >= 0) {
            QByteArray raw = _inbuf.left(lf);
            _inbuf.remove(0, lf + 1);
            while (raw.endsWith('\r'))
                raw.chop(1);
            const QString line = QString::fromUtf8(raw);
            lines.append(line);
            _take_line(line, now);
            if (state.raw) {
                // The line switched to a raw mode: what followed it is raw.
                chunk.swap(_inbuf);
                // `chunk` was emptied above, so the swap leaves `_inbuf` empty and the outer loop
                // passes the rest to the raw mode.
                break;
            }
        }
    }
    // Checked after whole lines are cut off, so only an unfinished tail counts. What arrives after
    // the discard is read as the start of a new line.
    if (_inbuf.size() > LINE_MAX_BYTES)
        _inbuf.clear();
}

// Telemetry is stored at once whatever faults are set, and gets no answer. Requests are only
// queued here.
void SimImpl::_take_line(const QString& line, Clock::time_point now) {
    received.append(line);
    if (received.size() > RECEIVED_MAX)
        received.remove(0, received.size() - RECEIVED_MAX);
    received_cv.notify_all();

    if (line.startsWith(QLatin1String("V1;"))) {
        // mid(3) skips `V1;`, so `V1;a;b` gives the fields `a` and `b`.
        state.take_telemetry(line.mid(3).split(QLatin1Char(';')), now);
        return;
    }
    auto req = parse_request(line);
    if (!req) {
        QByteArray out;
        // The first handler to return true ends the search, and its bytes go out at once, ahead of
        // answers still queued.
        for (const auto& h : line_handlers)
            if (h(line, state, out)) {
                write_master(out);
                return;
            }
        return; // the bare "V1" and anything else the board has no use for
    }
    const auto& f = state.faults;
    // A verb's own delay replaces the general one; the two are not added.
    const auto vd = f.verb_delay_ms.find(req->verb);
    const int delay = vd != f.verb_delay_ms.end() ? vd->second : f.delay_ms;
    // One request at a time: a slow answer holds up the ones behind it.
    auto due = now + std::chrono::milliseconds(std::max(0, delay));
    // If a request due at 500 ms is waiting, one read at 100 ms with no delay is also due at 500.
    if (!_requests.empty())
        due = std::max(due, _requests.back().due);
    _requests.push_back({due, std::move(*req)});
}

// Dropped and refused requests never reach their handler, so they change nothing on the board. A
// refusal is checked first and also covers verbs the board does not know.
void SimImpl::_answer(const Request& req, Clock::time_point now) {
    if (state.faults.drop)
        return;
    Answer a;
    const auto refused = state.faults.refuse.find(req.verb);
    const auto verb = verbs.find(req.verb);
    if (refused != state.faults.refuse.end()) {
        a = Answer::refuse(refused->second);
    } else if (verb == verbs.end()) {
        a = Answer::refuse(QStringLiteral("unknown"));
    } else {
        try {
            a = verb->second(req.args, state);
        } catch (const std::exception& e) {
            // A failing handler costs only its own request: the host gets a refusal and the loop
            // goes on.
            std::fprintf(stderr, "voren-sim: %s failed: %s\n", qPrintable(req.verb), e.what());
            a = Answer::refuse(QStringLiteral("internal"));
        }
    }
    if (opt.drop_at_once && a.after == Answer::After::restart) {
        // Restarting the moment it reads `reset`: the port is gone before the
        // answer could leave.
        restart_now(opt.reset_gap_ms);
        return;
    }
    QByteArray out;
    if (state.faults.garbage)
        out += garbage_lines();
    out += write_answer(req.seq, a);
    write_master(out);
    // The loop carries this out in a later round, once the answer has had its 50 ms to leave.
    if (a.after != Answer::After::nothing)
        _after_at = {now + std::chrono::milliseconds(AFTER_MS), a.after};
}

// ---------------------------------------------------------------------------

Sim::Sim() : Sim(Options{}) {}
Sim::Sim(Options options) : _d(std::make_unique<SimImpl>(std::move(options))) {}
// Defined here, where SimImpl is complete, as the pointer needs that to delete it.
Sim::~Sim() = default;

void Sim::start() {
    _d->start();
}
void Sim::stop() {
    _d->stop();
}

QString Sim::device() const {
    std::lock_guard g(_d->m);
    return _d->link_path;
}

// Only the port goes; the state stays until come_back() restarts it. It runs on the loop's thread
// so the port is not closed under a poll().
void Sim::vanish() {
    _d->call([d = _d.get()] { d->go_down(); });
}

void Sim::come_back() {
    _d->call([d = _d.get()] {
        if (d->link_path.isEmpty())
            return; // never started
        d->go_down();
        d->state.restart();
        d->come_up();
    });
}

void Sim::set_announced(bool on) {
    _d->call([d = _d.get(), on] { d->announce(on); });
}

// Returns once the port is down; coming back is left to the loop.
void Sim::restart(int gap_ms) {
    _d->call([d = _d.get(), gap_ms] { d->restart_now(gap_ms); });
}

// False without a drive folder or when the updater does not take it. The lock is released before
// vanish(), which takes it again.
bool Sim::enter_updater() {
    if (!_d->updater)
        return false;
    QString image;
    {
        std::lock_guard g(_d->m);
        image = _d->state.identity.image;
    }
    if (!_d->updater->enter(false, image))
        return false;
    vanish();
    return true;
}

QString Sim::updater_drive() const {
    return _d->updater ? _d->updater->drive() : QString();
}

QString Sim::updater_trouble() const {
    return _d->updater ? _d->updater->trouble() : QString();
}

// Counts for requests read from now on, since the due time is set when a request is read. Drop,
// refuse and garbage are looked up at answer time and so also affect queued requests.
void Sim::set_delay_ms(int ms) {
    std::lock_guard g(_d->m);
    _d->state.faults.delay_ms = ms;
}

// 0 or less removes the verb's own delay, and the general one applies again.
void Sim::set_verb_delay_ms(const QString& verb, int ms) {
    std::lock_guard g(_d->m);
    if (ms > 0)
        _d->state.faults.verb_delay_ms[verb] = ms;
    else
        _d->state.faults.verb_delay_ms.erase(verb);
}

void Sim::set_drop_replies(bool on) {
    std::lock_guard g(_d->m);
    _d->state.faults.drop = on;
}

void Sim::set_refuse(const QString& verb, const QString& reason) {
    std::lock_guard g(_d->m);
    if (reason.isEmpty())
        _d->state.faults.refuse.erase(verb);
    else
        _d->state.faults.refuse[verb] = reason;
}

void Sim::set_garbage(bool on) {
    std::lock_guard g(_d->m);
    _d->state.faults.garbage = on;
}

void Sim::set_proto(const QString& proto) {
    std::lock_guard g(_d->m);
    _d->state.identity.proto = proto;
}

void Sim::set_save_fail(const QString& item) {
    std::lock_guard g(_d->m);
    _d->state.faults.save_fail = item;
}

void Sim::set_sticky(const QString& path, bool on) {
    std::lock_guard g(_d->m);
    if (on)
        _d->state.faults.sticky.insert(path);
    else
        _d->state.faults.sticky.erase(path);
}

void Sim::set_deaf(bool on) {
    // Through the loop, so a poll already waiting on the port stops reading at once.
    _d->call([d = _d.get(), on] { d->state.faults.deaf = on; });
}

void Sim::send_raw(const QByteArray& bytes) {
    _d->call([d = _d.get(), bytes] { d->write_master(bytes); });
}

QStringList Sim::received() const {
    std::lock_guard g(_d->m);
    // A list of its own, not a shared one: once the caller lets go of a
    // shared list, the simulator's next append grows it in place, and Qt's
    // check that nobody else holds it orders nothing between the threads.
    QStringList copy = _d->received;
    copy.detach();
    return copy;
}

void Sim::clear_received() {
    std::lock_guard g(_d->m);
    _d->received.clear();
}

// Lines already received count, so call clear_received() first to wait for a new one. `pred` runs
// with the lock held and must not call back into the Sim. False means the time ran out.
bool Sim::wait_received(const std::function<bool(const QString&)>& pred, int timeout_ms) const {
    std::unique_lock lk(_d->m);
    return _d->received_cv.wait_for(lk, std::chrono::milliseconds(timeout_ms), [&] {
        return std::any_of(_d->received.cbegin(), _d->received.cend(), pred);
    });
}

// Runs `f` on the caller's thread with the lock held, so the loop stands still meanwhile and `f`
// must not call other Sim methods.
void Sim::with_state(const std::function<void(State&)>& f) {
    std::lock_guard g(_d->m);
    f(_d->state);
}

// Replaces a handler already there for the verb. It will run on the simulator's thread with the
// lock held.
void Sim::add_verb(const QString& verb, Handler handler) {
    std::lock_guard g(_d->m);
    _d->verbs[verb] = std::move(handler);
}

void Sim::add_line_handler(LineHandler handler) {
    std::lock_guard g(_d->m);
    _d->line_handlers.push_back(std::move(handler));
}

// An empty function turns the hook off. A call already under way uses its own copy, so the old
// hook can still run briefly after this returns.
void Sim::set_line_hook(std::function<void(const QString&)> hook) {
    std::lock_guard g(_d->m);
    _d->line_hook = std::move(hook);
}

} // namespace boardsim
