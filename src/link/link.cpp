#include "link_io.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace vlink {

QString shown(const QString& text) {
    static constexpr const char* OWN[] = {source::NOT_CONNECTED,   source::CONSOLE_HOLDS,
                                          source::WENT_AWAY,       source::CONSOLE_CANCELLED,
                                          source::WRITE_TIMED_OUT, source::WRITE_TORN};
    if (text.isEmpty()) // a write that went out: the telemetry's every 20 ms
        return text;
    for (const char* own : OWN)
        if (text == QString::fromUtf8(own))
            return QCoreApplication::translate("vlink", own);
    return text;
}

void Session::refuse_writes(const QString& reason) {
    std::deque<WriteJob> left;
    {
        std::lock_guard g(m);
        if (accepting)
            refusal = reason;
        accepting = false;
        io = nullptr;
        left.swap(writes);
    }
    for (auto& w : left)
        if (w.done)
            w.done(refusal);
}

std::optional<QString> Session::queue(const QByteArray& bytes, WriteDone done, Out out, int seq) {
    if (on_own_thread()) {
        // A hook writing: queueing would wait for ourselves.
        IoPort* port;
        QString why;
        {
            std::lock_guard g(m);
            port = io;
            why = refusal;
        }
        if (!port)
            return why;
        const auto outcome = port->carry_out(WriteJob{bytes, {}, out, seq});
        if (done)
            done(outcome);
        return std::nullopt;
    }
    std::lock_guard g(m);
    if (!accepting)
        return refusal;
    writes.push_back(WriteJob{bytes, std::move(done), out, seq});
    if (writes.size() == 1) {
        IoPort* port = io;
        QMetaObject::invokeMethod(
            port, [port] { port->drain_writes(); }, Qt::QueuedConnection);
    }
    return std::nullopt;
}

std::optional<QString> Session::write(const QByteArray& bytes, Out out) {
    auto outcome = std::make_shared<std::promise<std::optional<QString>>>();
    auto f = outcome->get_future();
    if (auto refused = queue(
            bytes, [outcome](const std::optional<QString>& e) { outcome->set_value(e); }, out))
        return refused;
    // Always answered: by the I/O thread, or by refuse_writes when it ends.
    return f.get();
}

void IoThread::run() {
    std::unique_ptr<vport::SerialPort> serial =
        _s->d->make_port ? _s->d->make_port() : vport::make_serial_port();
    if (!serial->open(_s->device)) {
        _s->open_fault = serial->open_fault();
        _s->opened.set_value(false);
        return;
    }
    {
        IoPort io(_s, serial.get());
        {
            std::lock_guard g(_s->m);
            _s->accepting = true;
            _s->io = &io;
        }
        _s->held = true;
        _s->opened.set_value(true);
        exec();
        _s->refuse_writes(NOT_CONNECTED);
        if (io.in_console_session())
            _s->d->traffic.console(false);
    }
    serial->close();
}

IoPort::IoPort(Session* s, vport::SerialPort* port) : _s(s), _port(port) {
    connect(_port, &vport::SerialPort::readable, this, &IoPort::_on_ready_read);
    connect(_port, &vport::SerialPort::lost, this, &IoPort::_on_lost);
}

std::optional<QString> IoPort::write_now(const QByteArray& bytes, bool* stalled, qint64* unsent) {
    if (stalled)
        *stalled = false;
    if (!_port->is_open())
        return NOT_CONNECTED;
    if (!_port->write(bytes)) {
        const QString e = _port->error_text();
        return e.isEmpty() ? NOT_CONNECTED : e;
    }
    QDeadlineTimer deadline(WRITE_TIMEOUT_MS);
    while (_port->is_open() && _port->output_left() > 0) {
        if (_s->stopping) {
            // Closing: what has not left yet never will, and the port is let
            // go now rather than when the write gives up.
            _port->clear_output();
            return NOT_CONNECTED;
        }
        const qint64 left = deadline.remainingTime();
        if (left <= 0) {
            // A line that missed its time must not reach the board late: a
            // keystroke reported as failed would still arrive, a telemetry
            // line long after its moment.
            if (unsent)
                *unsent = _port->output_unsent();
            _port->clear_output();
            if (stalled)
                *stalled = true;
            return WRITE_TIMED_OUT;
        }
        switch (_port->wait_output(int(std::min<qint64>(left, STOP_CHECK_MS)))) {
        case vport::SerialPort::Wait::TimedOut:
            continue; // one slice ran out; the deadline decides
        case vport::SerialPort::Wait::Failed: {
            const QString text = _port->error_text();
            _port->clear_output();
            return text.isEmpty() ? NOT_CONNECTED : text;
        }
        case vport::SerialPort::Wait::Progress:
            break;
        }
    }
    if (!_port->is_open())
        return NOT_CONNECTED;
    return std::nullopt;
}

void IoPort::drain_writes() {
    for (;;) {
        WriteJob job;
        {
            std::lock_guard g(_s->m);
            if (_s->writes.empty())
                return;
            job = std::move(_s->writes.front());
            _s->writes.pop_front();
        }
        bool stalled = false;
        const std::optional<QString> outcome = carry_out(job, &stalled);
        if (job.done)
            job.done(outcome);
        if (!stalled)
            continue;
        // The board stopped reading. Whatever queued up meanwhile would go out
        // late and out of turn (a key after the one that was lost), so it
        // fails too; none of it left, whatever became of the stalled line.
        std::deque<WriteJob> behind;
        {
            std::lock_guard g(_s->m);
            behind.swap(_s->writes);
        }
        for (auto& w : behind)
            if (w.done)
                w.done(WRITE_TIMED_OUT);
    }
}

std::optional<QString> IoPort::carry_out(const WriteJob& job, bool* stalled) {
    Traffic& t = _s->d->traffic;
    if (job.out == Out::Timeout) {
        if (stalled)
            *stalled = false;
        t.timed_out(job.seq, job.bytes);
        return std::nullopt;
    }
    // Keys are the shell's, and the shell finds the take-back line wherever
    // it stands; a line end there would be Enter on a half-typed command.
    const bool mend = _torn && job.out != Out::Private && job.out != Out::ConsoleEnd;
    const QByteArray bytes = mend ? LINE_END + job.bytes : job.bytes;
    bool stall = false;
    qint64 unsent = bytes.size();
    std::optional<QString> outcome = write_now(bytes, &stall, &unsent);
    if (stalled)
        *stalled = stall;
    // The line end in front is not the job's: with only that gone, the job
    // never reached the board.
    if (stall && bytes.size() - unsent > (mend ? LINE_END.size() : 0))
        outcome = WRITE_TORN;
    if (stall)
        _torn = true;
    else if (mend && !outcome)
        _torn = false;
    if (job.out == Out::ConsoleEnd) {
        _shell_tail = true;
        _tail_last = std::chrono::steady_clock::now();
        // Whatever half line waited from before the session is long stale.
        _buffer.clear();
    }
    // The shell has the stream from the moment its line has left, and not
    // before: answers still owed before it are read as lines.
    if (job.out == Out::ConsoleStart && !outcome) {
        _console_session = true;
        t.console(true);
    }
    if (outcome) {
        // The bytes of a private write never reach the record, not even as
        // the failed line.
        const bool shown = job.out == Out::Line || job.out == Out::Telemetry;
        t.write_failed(shown ? job.bytes : QByteArray(), *outcome);
    } else if (job.out == Out::Line) {
        t.sent(job.bytes);
    } else if (job.out == Out::Telemetry) {
        t.telemetry();
    }
    if (job.out == Out::ConsoleEnd && _console_session) {
        _console_session = false;
        t.console(false);
    }
    return outcome;
}

void LinkImpl::await_release(int ms) {
    std::vector<std::shared_ptr<Session>> old;
    {
        std::lock_guard g(sm);
        for (const auto& s : retired)
            if (!s->on_own_thread())
                old.push_back(s);
    }
    const QDeadlineTimer deadline(ms);
    for (const auto& s : old)
        s->thread.wait(deadline);
    old.clear();
    reap();
}

void LinkImpl::reap() {
    std::vector<std::shared_ptr<Session>> done;
    {
        std::lock_guard g(sm);
        for (auto it = retired.begin(); it != retired.end();) {
            if ((*it)->thread.isFinished() && !(*it)->on_own_thread()) {
                done.push_back(std::move(*it));
                it = retired.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Sessions die here, outside the lock.
}

Link::Link() : _d(std::make_unique<LinkImpl>(this)) {}

Link::Link(PortMaker make_port) : Link() {
    _d->make_port = std::move(make_port);
}

Link::~Link() {
    close();
    std::vector<std::shared_ptr<Session>> left;
    {
        std::lock_guard g(_d->sm);
        left.swap(_d->retired);
    }
    for (auto& s : left) {
        if (s->on_own_thread()) {
            // Destroyed from one of our own hooks: the thread cannot be
            // joined from inside itself, so it is let go.
            new std::shared_ptr<Session>(std::move(s));
            continue;
        }
        s->thread.wait();
    }
}

void Link::open(const QString& device) {
    close();
    // A session that gave up waiting for its thread may still hold the port
    // for a moment; this process must not report itself as another program.
    _d->await_release(RELEASE_WAIT_MS);
    // A new connection starts a new record; the last one stays readable
    // until then, so a lost board can still be looked into.
    _d->traffic.clear();
    auto s = std::make_shared<Session>(_d.get(), device);
    auto opened = s->opened.get_future();
    s->thread.start();
    if (!opened.get()) {
        s->thread.wait();
        // Who holds it is looked up here, on the caller's thread, which is
        // never the window's; the lookup gives up within its budget.
        const auto fault = s->open_fault;
        throw Busy(vport::refusal_text(device, fault,
                                       fault == vport::SerialPort::OpenFault::Held
                                           ? vport::find_holder(device)
                                           : std::nullopt));
    }
    {
        std::lock_guard g(_d->sm);
        _d->session = s;
    }
    try {
        write_raw(V1_LINE);
    } catch (...) {
        close();
        throw;
    }
}

void Link::close() {
    std::shared_ptr<Session> s;
    {
        std::lock_guard g(_d->sm);
        s.swap(_d->session);
    }
    if (s) {
        s->stopping = true;
        s->thread.quit();
        if (s->on_own_thread() || !s->thread.wait(CLOSE_WAIT_MS)) {
            std::lock_guard g(_d->sm);
            _d->retired.push_back(std::move(s));
        }
        s.reset();
    }
    _d->reap();

    std::map<int, std::shared_ptr<Inbox>> waiting;
    {
        std::lock_guard g(_d->pm);
        waiting.swap(_d->pending);
    }
    _d->pending_left.notify_all();
    for (auto& [seq, box] : waiting)
        box->put(Entry{QStringLiteral("err"), {QStringLiteral("gone")}});
    {
        std::lock_guard g(_d->pm);
        _d->stream = Stream::Protocol;
        _d->open_cancelled = false;
    }
    _d->pending_left.notify_all();
}

Link::Stream Link::stream() const {
    std::lock_guard g(_d->pm);
    return _d->stream;
}

bool Link::console_holds() const {
    const Stream now = stream();
    return now == Stream::Opening || now == Stream::Console;
}

void LinkImpl::tail_over() {
    std::lock_guard g(pm);
    if (stream == Link::Stream::ShellTail)
        stream = Link::Stream::Protocol;
}

bool Link::is_open() const {
    auto s = _d->current();
    return s && s->held;
}

namespace {

// What an outside caller's bytes are: while the console holds the port they
// are the user's keys, otherwise a telemetry line or some other line.
Out outside(const Link& link, const QByteArray& bytes) {
    if (link.console_holds())
        return Out::Private;
    return bytes.startsWith("V1;") ? Out::Telemetry : Out::Line;
}

} // namespace

void Link::write_raw(const QByteArray& bytes) {
    _write(bytes, int(outside(*this, bytes)));
}

void Link::_write(const QByteArray& bytes, int out) {
    auto s = _d->current();
    if (!s)
        throw LinkError(shown(NOT_CONNECTED));
    if (auto error = s->write(bytes, Out(out)))
        throw LinkError(shown(*error));
}

void Link::write_async(const QByteArray& bytes, std::function<void(const QString& error)> done) {
    const WriteDone tell = [done = std::move(done)](const std::optional<QString>& error) {
        if (done)
            done(shown(error.value_or(QString())));
    };
    auto s = _d->current();
    if (!s) {
        tell(NOT_CONNECTED);
        return;
    }
    if (auto refused = s->queue(bytes, tell, outside(*this, bytes)))
        tell(*refused);
}

ctl::Reply Link::request(const QString& verb, const ctl::Args& args, double timeout) {
    using clock = std::chrono::steady_clock;
    auto box = std::make_shared<Inbox>();
    int seq;
    {
        std::lock_guard g(_d->pm);
        // Under the table's lock: `console_open` either sees this request
        // waiting and lets it finish, or this request sees the console.
        if (_d->stream == Stream::Opening || _d->stream == Stream::Console)
            throw LinkError(shown(CONSOLE_HOLDS));
        seq = _d->seq % ctl::SEQ_MAX + 1;
        _d->seq = seq;
        _d->pending[seq] = box;
    }
    struct Unregister {
        LinkImpl* d;
        int seq;
        const std::shared_ptr<Inbox>& box;
        ~Unregister() {
            {
                std::lock_guard g(d->pm);
                auto it = d->pending.find(seq);
                if (it != d->pending.end() && it->second == box)
                    d->pending.erase(it);
            }
            d->pending_left.notify_all();
        }
    } unregister{_d.get(), seq, box};

    // The outcome of the write reaches the inbox like an answer, so the
    // asker sleeps in one place.
    const QByteArray line = ctl::encode(seq, verb, args);
    auto s = _d->current();
    if (!s)
        throw LinkError(shown(NOT_CONNECTED));
    if (auto refused = s->queue(line, [box](const std::optional<QString>& error) {
            box->put(error ? Entry{WRITE_FAILED, {*error}} : Entry{WRITTEN, {}});
        }))
        throw LinkError(shown(*refused));

    ctl::Reply reply;
    reply.seq = seq;
    reply.verb = verb;
    // A day is as good as forever and keeps the arithmetic in range.
    const double wait_s = std::clamp(timeout, 0.0, 86400.0);
    const auto wait =
        std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(wait_s));
    // The board's time starts when the line has left, not while it waits
    // behind other writes; the write's own outcome always comes (it is
    // bounded by the write time-out, and closing answers every inbox).
    std::optional<clock::time_point> deadline;
    for (;;) {
        std::optional<Entry> e = deadline ? box->take(*deadline) : std::optional(box->take());
        if (!e) {
            // Recorded by the I/O thread, like everything in the record.
            if (auto now = _d->current())
                now->queue(verb.toUtf8(), {}, Out::Timeout, seq);
            throw Silent(
                QCoreApplication::translate("vlink", "the board did not answer `%1`").arg(verb));
        }
        // The answer may be read before the write is told it finished.
        if (!deadline)
            deadline = clock::now() + wait;
        if (e->kind == WRITTEN)
            continue;
        if (e->kind == WRITE_FAILED) {
            if (e->fields.value(0) == WRITE_TORN)
                throw Torn(shown(WRITE_TORN));
            throw LinkError(shown(e->fields.value(0)));
        }
        if (e->kind == QLatin1String("row")) {
            reply.rows.append(e->fields);
            continue;
        }
        reply.ok = e->kind == QLatin1String("ok");
        reply.fields = e->fields;
        return reply;
    }
}

ctl::Reply Link::demand(const QString& verb, const ctl::Args& args, double timeout) {
    ctl::Reply reply = request(verb, args, timeout);
    if (!reply.ok)
        throw LinkError(verb + QStringLiteral(": ") + reply.error().value_or(QString()));
    return reply;
}

void Link::console_open() {
    {
        // From here every new request ends at once with the console's
        // message; those already waiting get their answers first, or the
        // shell would be handed them as text.
        std::unique_lock l(_d->pm);
        if (_d->stream == Stream::Opening || _d->stream == Stream::Console)
            throw LinkError(shown(CONSOLE_HOLDS));
        _d->stream = Stream::Opening;
        _d->open_cancelled = false;
        _d->pending_left.wait(l, [&] {
            return _d->pending.empty() || _d->open_cancelled || _d->stream != Stream::Opening;
        });
        if (_d->stream != Stream::Opening)
            throw LinkError(shown(NOT_CONNECTED)); // closed meanwhile
        if (_d->open_cancelled) {
            _d->open_cancelled = false;
            _d->stream = Stream::Protocol;
            l.unlock();
            _d->pending_left.notify_all();
            throw LinkError(shown(CONSOLE_CANCELLED));
        }
    }
    std::optional<QString> failed;
    try {
        _write((handover() + QStringLiteral("\r\n")).toUtf8(), int(Out::ConsoleStart));
    } catch (const std::exception& e) {
        failed = QString::fromUtf8(e.what());
    }
    {
        std::unique_lock l(_d->pm);
        if (_d->stream != Stream::Opening)
            throw LinkError(failed.value_or(shown(NOT_CONNECTED))); // closed meanwhile
        const bool cancelled = std::exchange(_d->open_cancelled, false);
        if (failed) {
            // The line never left: the shell does not have the port.
            _d->stream = Stream::Protocol;
            l.unlock();
            _d->pending_left.notify_all();
            throw LinkError(*failed);
        }
        if (!cancelled) {
            _d->stream = Stream::Console;
            return;
        }
        // Closed while the line was on its way: the shell has the port now,
        // and gives it back before any request can follow. A refusal means
        // the port is gone, and the shell with it.
        _d->stream = Stream::ShellTail;
        (void)_take_back({});
    }
    _d->pending_left.notify_all();
    throw LinkError(shown(CONSOLE_CANCELLED));
}

std::optional<QString> Link::_take_back(std::function<void(const QString& error)> done) {
    // Queued while the caller still holds the table's lock, so no request
    // can put its line before it. Queuing never waits for the I/O thread.
    auto s = _d->current();
    if (!s)
        return NOT_CONNECTED;
    return s->queue(
        V1_LINE,
        [done = std::move(done)](const std::optional<QString>& error) {
            if (done)
                done(shown(error.value_or(QString())));
        },
        Out::ConsoleEnd);
}

void Link::console_close_async(std::function<void(const QString& error)> done) {
    std::optional<QString> refused;
    {
        std::lock_guard g(_d->pm);
        switch (_d->stream) {
        case Stream::Opening:
            // console_open sees it, and takes the port back itself should
            // its handover line already be on its way.
            _d->open_cancelled = true;
            break;
        case Stream::Console:
            _d->stream = Stream::ShellTail;
            refused = _take_back(done);
            if (!refused)
                return; // `done` hears the write's outcome
            break;
        case Stream::Protocol:
        case Stream::ShellTail:
            break;
        }
    }
    _d->pending_left.notify_all();
    if (done)
        done(shown(refused.value_or(QString())));
}

void Link::console_close() {
    auto outcome = std::make_shared<std::promise<QString>>();
    auto f = outcome->get_future();
    console_close_async([outcome](const QString& error) { outcome->set_value(error); });
    // Always told: by the I/O thread, by the refusal of a closed port, or at once.
    if (const QString error = f.get(); !error.isEmpty())
        throw LinkError(error);
}

const Traffic& Link::traffic() const {
    return _d->traffic;
}

void Link::clear_traffic() {
    _d->traffic.clear();
}

void Link::set_recording(bool on) {
    _d->traffic.set_enabled(on);
}

void Link::set_handover(const QString& line) {
    std::lock_guard g(_d->hm);
    _d->handover = line;
    _d->withhold(line);
}

QString Link::handover() const {
    std::lock_guard g(_d->hm);
    return _d->handover;
}

} // namespace vlink
