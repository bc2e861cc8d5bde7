/*
 * Turns the bytes that arrive on the port into protocol lines, console text or the news that the
 * board is lost. `_on_ready_read` drains the port into `_chunk`, which decodes a console session's
 * bytes for `on_console` and gives all others to `_assemble`; that one cuts lines and hands them
 * to `LinkImpl::route`. `route` puts a reply into the inbox waiting under its sequence number and
 * passes status and button lines to the link's hooks. While the shell's tail lasts, lines are
 * swallowed until one holds a well-formed protocol line. What a hook throws is caught and noted,
 * so reading goes on.
 */
#include "link_io.h"

#include <cstring>
#include <limits>
#include <string_view>

namespace vlink {

namespace {

// Decides whether a line may end the shell's tail. A reply must parse and a button line needs two
// numbers, but "V2;" passes on its prefix alone.
bool well_formed(const QString& line) {
    if (ctl::is_reply(line)) {
        try {
            ctl::parse_reply(line);
            return true;
        } catch (const ctl::ProtocolError&) {
            return false;
        }
    }
    if (line.startsWith(QLatin1String("V2;")))
        return true;
    if (line.startsWith(QLatin1String("BTN;"))) {
        const QStringList f = ctl::split_line(line);
        return f.size() >= 3 && ctl::read_int(f[1]) && ctl::read_int(f[2]);
    }
    return false;
}

// Where a well-formed protocol line starts in `p`, or -1. The shell's last
// echo, left without a line end, may sit in front of the board's first line.
int protocol_start(const char* p, int n) {
    static constexpr std::string_view TAGS[] = {"VR;", "V2;", "BTN;"};
    // "$ BTN;1;0" gives 2: the echo "$ " is skipped and the rest is routed. A tag whose rest is
    // not well formed does not end the search, as a later one may be.
    for (int i = 0; i < n; ++i) {
        for (const std::string_view tag : TAGS) {
            // The length is compared first, so memcmp never reads past the line's end.
            if (int(tag.size()) > n - i || std::memcmp(p + i, tag.data(), tag.size()) != 0)
                continue;
            if (well_formed(QString::fromUtf8(p + i, n - i)))
                return i;
        }
    }
    return -1;
}

} // namespace

void IoPort::_on_lost(const QString& reason) {
    if (_ended)
        return;
    // Set before `_end` runs the hook, so a loss reported again, even from inside the hook,
    // returns at once.
    _ended = true;
    _end(reason);
}

void IoPort::_end(const QString& reason) {
    const QString why = reason.isEmpty() ? WENT_AWAY : reason;
    // The port stays held for its owner's close(); only the fd is let go so a
    // hung-up device does not keep waking this thread.
    _port->close();
    // Comes before the hook, so nobody is left waiting on a queued write while it runs. The writes
    // get the link's own English text; only the hook gets the translated one.
    _s->refuse_writes(why);
    // A link that is being closed on purpose does not report a lost board.
    if (!_s->stopping) {
        try {
            _s->d->q->on_closed(shown(why));
        } catch (const std::exception& e) {
            note(QStringLiteral("lost board not reported — ") + describe(e));
        } catch (...) {
            note(QStringLiteral("lost board not reported — unknown error"));
        }
    }
    _s->thread.quit();
}

void IoPort::_on_ready_read() {
    // Re-entered when a hook writes (a write also reads); the outer call
    // picks those bytes up.
    if (_reading)
        return;
    _reading = true;
    // Both are checked again before each read, because handling a chunk runs hooks, and the link
    // may begin to close meanwhile.
    while (!_s->stopping && _port->is_open()) {
        const QByteArray chunk = _port->read_all();
        if (chunk.isEmpty())
            break;
        _chunk(chunk);
    }
    _reading = false;
}

void IoPort::_chunk(const QByteArray& chunk) {
    Link* q = _s->d->q;
    if (_console_session) {
        _in_console = true;
        // A stateful decoder: a character split between two chunks stays whole.
        const QString text = _console_text.decode(chunk);
        // Nothing comes out when the chunk held only the start of a character: 0xC3 alone gives no
        // text, and 0xA9 in the next chunk completes the "é".
        if (text.isEmpty())
            return;
        try {
            q->on_console(text);
        } catch (const std::exception& e) {
            note(QStringLiteral("dropped console text — ") + describe(e));
        } catch (...) {
            note(QStringLiteral("dropped console text — unknown error"));
        }
        return;
    }
    // First chunk after a console session: half a character left in the decoder must not turn up
    // in the next session's text.
    if (_in_console) {
        _console_text.resetState();
        _in_console = false;
    }
    if (_shell_tail) {
        const auto now = std::chrono::steady_clock::now();
        // The pause is measured only when bytes arrive: a chunk 350 ms after the last one ends the
        // tail and is read as protocol, one after 120 ms extends it. The buffer is emptied before
        // this chunk is added, or its first line would be glued to the shell's leftovers.
        if (now - _tail_last >= SHELL_QUIET) {
            // The shell went quiet: what it left without a line end is no line.
            _shell_tail = false;
            _s->d->tail_over();
            _buffer.clear();
        } else {
            _tail_last = now;
        }
    }
    _assemble(chunk);
}

void IoPort::_assemble(const QByteArray& chunk) {
    _buffer += chunk;
    qsizetype from = 0;
    qsizetype nl;
    // Only '\n' ends a line; bytes after the last one stay in the buffer for the next chunk.
    while ((nl = _buffer.indexOf('\n', from)) >= 0) {
        qsizetype end = nl;
        while (end > from && _buffer.at(end - 1) == '\r')
            --end;
        // Points into `_buffer` without a copy, so the buffer must not change while `route` and
        // its hooks run. The `_reading` guard turns away nested reads that would append to it.
        const char* line = _buffer.constData() + from;
        const int len = int(end - from);
        if (!_shell_tail) {
            _s->d->route(line, len);
        } else if (const int at = protocol_start(line, len); at >= 0) {
            // The stream is handed back to the protocol before the line is routed, so whoever
            // receives the line already finds it so.
            _shell_tail = false;
            _s->d->tail_over();
            _s->d->route(line + at, len - at);
        }
        from = nl + 1;
        if (_s->stopping)
            break;
    }
    _buffer.remove(0, from);
    // This limits only the unfinished rest; a complete line that is too long is judged in `route`.
    // The shell's output is discarded without a record.
    if (_buffer.size() > LINE_MAX_BYTES) {
        if (!_shell_tail)
            _s->d->traffic.received(_buffer.constData(), int(_buffer.size()), Kind::Dropped,
                                    ReplyKind::None, Why::Overlong);
        _buffer.clear();
    }
}

void LinkImpl::route(const char* raw, int len) {
    const auto drop = [&](Why why) {
        traffic.received(raw, len, Kind::Dropped, ReplyKind::None, why);
    };
    try {
        if (len <= 0)
            return;
        const QString line = QString::fromUtf8(raw, len);
        if (ctl::is_reply(line)) {
            ctl::ParsedReply p;
            try {
                p = ctl::parse_reply(line);
            } catch (const ctl::ProtocolError&) {
                drop(Why::Garbage);
                return;
            }
            // The shared pointer is copied under the lock and keeps the inbox alive if the request
            // gives up before `put`. The table entry stays, since several rows may come before the
            // final reply.
            std::shared_ptr<Inbox> box;
            {
                std::lock_guard g(pm);
                auto it = pending.find(p.seq);
                if (it != pending.end())
                    box = it->second;
            }
            if (!box) {
                drop(Why::Late);
                return;
            }
            // Recorded before `put` wakes the request, so the record is already there when the
            // caller goes on.
            traffic.received(raw, len, Kind::Reply,
                             p.kind == QLatin1String("row")  ? ReplyKind::Row
                             : p.kind == QLatin1String("ok") ? ReplyKind::Ok
                                                             : ReplyKind::Err,
                             Why::None);
            box->put(Entry{p.kind, p.fields});
            return;
        }
        if (line.startsWith(QLatin1String("V2;"))) {
            traffic.received(raw, len, Kind::Status, ReplyKind::None, Why::None);
            if (q->on_io) {
                QStringList fields = ctl::split_line(line);
                // Takes off the "V2" tag; the parser gets the values only.
                fields.removeFirst();
                q->on_io(ctl::Io::parse(fields));
            }
            return;
        }
        if (line.startsWith(QLatin1String("BTN;"))) {
            traffic.received(raw, len, Kind::Button, ReplyKind::None, Why::None);
            const QStringList f = ctl::split_line(line);
            if (f.size() < 3 || !q->on_button)
                return;
            const auto a = ctl::read_int(f[1]);
            const auto b = ctl::read_int(f[2]);
            // A number outside int, such as 3000000000, makes the press go unreported instead of
            // wrapping to another value. The line has been recorded by then.
            auto fits = [](long long v) {
                return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
            };
            if (a && b && fits(*a) && fits(*b))
                q->on_button(int(*a), int(*b));
            return;
        }
        drop(len > LINE_MAX_BYTES ? Why::Overlong : Why::Foreign);
    } catch (const std::exception& e) {
        note(QStringLiteral("dropped a line — ") + describe(e));
    } catch (...) {
        note(QStringLiteral("dropped a line — unknown error"));
    }
}

} // namespace vlink
