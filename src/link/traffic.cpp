/*
 * Keeps the latest traffic in a ring of fixed-size records with running counters, and turns
 * records into text and round-trip figures. The recording methods fill a blank record, mask
 * withheld texts in its line and `_push` it. They must all run on one thread, since `at_seq` and
 * the lookup in `Ring::request` rely on a single writer. A sent request leaves its serial under
 * its sequence number, where the reply finds the verb and the send time. Other threads read
 * through `snapshot`, which copies under the ring's lock.
 */
#include "traffic.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace vlink {

namespace {

// The steady clock, so a change of the system's time cannot bend a round trip.
std::int64_t steady_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The line without its line ending, every withheld text in it replaced,
// then cut to what a record holds. Replacing before the cut is what keeps a
// text that straddles the cut from leaving its first bytes behind.
void put_line(TrafficRecord& r, const char* p, int n, const std::vector<QByteArray>& withheld) {
    while (n > 0 && (p[n - 1] == '\n' || p[n - 1] == '\r'))
        --n;
    int full = 0; // the length after replacing; bytes past LINE_BYTES are only counted
    // Stores what still fits but counts everything: with 3 bytes of room, an 8-byte piece stores 3
    // and adds 8 to `full`.
    const auto put = [&](const char* s, int k) {
        const int room = TrafficRecord::LINE_BYTES - full;
        if (room > 0)
            std::memcpy(r.line + full, s, size_t(std::min(k, room)));
        full += k;
    };
    int from = 0; // start of the bytes not copied yet
    // With "abc" withheld, "xabcy" hits at i = 1: "x" and the mark are put, i and `from` go to 4,
    // and the last `put` adds "y".
    for (int i = 0; i < n;) {
        int hit = 0;
        for (const QByteArray& w : withheld) {
            const int k = int(w.size());
            // The size checks come first: they keep an empty text from matching and memcmp from
            // reading past the line. The first match wins, which is the longest because
            // `set_withheld` sorts them so.
            if (k > 0 && k <= n - i && p[i] == w[0] &&
                std::memcmp(p + i, w.constData(), size_t(k)) == 0) {
                hit = k;
                break;
            }
        }
        if (!hit) {
            ++i;
            continue;
        }
        put(p + from, i - from);
        // sizeof counts the closing zero byte, which is not part of the mark.
        put(WITHHELD, int(sizeof WITHHELD) - 1);
        i += hit;
        from = i;
    }
    put(p + from, n - from);
    // The length stops at 65535 instead of wrapping. `line_len` has one byte, so LINE_BYTES must
    // stay at 255 or below.
    r.full_len = std::uint16_t(std::min(full, 0xFFFF));
    r.line_len = std::uint8_t(std::min(full, TrafficRecord::LINE_BYTES));
}

void put_verb(TrafficRecord& r, const char* p, int n) {
    // A verb that is too long is cut without a mark.
    r.verb_len = std::uint8_t(std::clamp(n, 0, TrafficRecord::VERB_BYTES));
    std::memcpy(r.verb, p, r.verb_len);
}

TrafficRecord blank(Kind kind, Dir dir) {
    TrafficRecord r;
    // Clears the unused ends of the text arrays too, so a record never carries stray memory. The
    // fields must be set after this; `rtt_us` becomes -1 because 0 would read as a measured time.
    std::memset(&r, 0, sizeof r);
    r.t_us = steady_us();
    r.rtt_us = -1;
    r.kind = kind;
    r.dir = dir;
    return r;
}

// Field `index` of a ";"-separated line: where it starts and how long it is.
bool field(const char* p, int n, int index, int* from, int* len) {
    // For index 2 of "VL;17;save;x", `at` moves to 3 and then 6, and the field is 4 long. An empty
    // field is found with length 0; when there are too few separators the outputs stay unset.
    int at = 0;
    for (int i = 0; i < index; ++i) {
        const void* semi = std::memchr(p + at, ';', size_t(n - at));
        if (!semi)
            return false;
        at = int(static_cast<const char*>(semi) - p) + 1;
    }
    int end = at;
    while (end < n && p[end] != ';' && p[end] != '\r' && p[end] != '\n')
        ++end;
    *from = at;
    *len = end - at;
    return true;
}

// Gives 1 to 9999, or 0 for no usable number: "00042" is 42, while "10000", "-5" and an empty
// field are 0. At most five digits are read, so `v` cannot overflow. `at_seq` is indexed with this
// result and relies on the range.
int read_seq(const char* p, int n) {
    int from, len;
    if (!field(p, n, 1, &from, &len) || len == 0 || len > 5)
        return 0;
    int v = 0;
    for (int i = 0; i < len; ++i) {
        const char c = p[from + i];
        if (c < '0' || c > '9')
            return 0;
        v = v * 10 + (c - '0');
    }
    return v <= 9999 ? v : 0;
}

QString ms_text(std::int64_t us) {
    return QString::number(double(us) / 1000.0, 'f', 1);
}

} // namespace

struct Traffic::Ring {
    // Guards everything below but `at_seq`, which only the writer touches.
    mutable std::mutex m;
    // The slots start without defined contents, so only serials below `total` may be read.
    std::unique_ptr<TrafficRecord[]> slots =
        std::make_unique_for_overwrite<TrafficRecord[]>(TRAFFIC_CAPACITY);
    // Never goes back, not even on `clear`, so a serial names one record for good. Its slot is the
    // serial modulo TRAFFIC_CAPACITY.
    std::uint64_t total = 0; // records ever made: the next serial
    std::uint64_t base = 0;  // the first serial since the last clear
    // Goes up with each `clear`, which lets a reader notice that what it collected earlier is from
    // before it.
    std::uint64_t epoch = 0;
    // Records hold raw clock times; `snapshot` subtracts this from them.
    std::int64_t origin_us = steady_us();
    TrafficCounters counters;

    // Guards `withheld` only: set from any thread, read by the writer.
    mutable std::mutex wm;
    // Sorted longest first, without empty texts.
    std::vector<QByteArray> withheld;

    // The serial (plus one) of the request line sent under each sequence
    // number, for the reply's verb and round trip. Writer only.
    std::array<std::uint64_t, 10000> at_seq{};

    // A request's record when it is still in the ring. Writer only: the
    // writer is the only one who changes slots.
    const TrafficRecord* request(int seq) const {
        // Zero in the table means that no request was recorded under this number.
        if (seq <= 0 || seq >= int(at_seq.size()) || at_seq[size_t(seq)] == 0)
            return nullptr;
        const std::uint64_t serial = at_seq[size_t(seq)] - 1;
        std::uint64_t newest;
        {
            std::lock_guard g(m);
            newest = total;
        }
        // With room for 100 and 250 records made, serials up to 150 count as gone; 150 sits in the
        // slot the next push overwrites. `base` is not looked at, so a request sent before a
        // `clear` still serves its reply.
        if (serial + TRAFFIC_CAPACITY <= newest)
            return nullptr;
        // Valid only until the next `_push`, which may reuse the slot.
        return &slots[serial % TRAFFIC_CAPACITY];
    }
};

Traffic::Traffic() : _r(std::make_unique<Ring>()) {}
Traffic::~Traffic() = default;

void Traffic::set_withheld(const QList<QByteArray>& texts) {
    std::vector<QByteArray> v;
    for (const QByteArray& t : texts)
        if (!t.isEmpty())
            v.push_back(t);
    // The longest first, so a text that holds another is withheld whole.
    std::sort(v.begin(), v.end(),
              [](const QByteArray& a, const QByteArray& b) { return a.size() > b.size(); });
    // The list is built and sorted before the lock is taken, so the writer waits only for the
    // swap. The old list is freed after the lock is released.
    std::lock_guard g(_r->wm);
    _r->withheld.swap(v);
}

void Traffic::_put_line(TrafficRecord& r, const char* p, int n) const {
    std::lock_guard g(_r->wm);
    put_line(r, p, n, _r->withheld);
}

void Traffic::_push(const TrafficRecord& r) {
    std::lock_guard g(_r->m);
    // Once the ring is full this overwrites the oldest record.
    _r->slots[_r->total % TRAFFIC_CAPACITY] = r;
    // Plus one, because 0 stands for none. A request without a usable number lands in entry 0,
    // which `request` never looks up.
    if (r.kind == Kind::Request)
        _r->at_seq[r.seq] = _r->total + 1;
    ++_r->total;
    // The counters run on when records are overwritten; only `clear` resets them.
    TrafficCounters& c = _r->counters;
    switch (r.kind) {
    case Kind::Request:
        ++c.exchanges;
        break;
    case Kind::Timeout:
        ++c.timeouts;
        break;
    case Kind::Reply:
        if (r.reply == ReplyKind::Err)
            ++c.refusals;
        break;
    case Kind::Dropped:
        ++c.dropped;
        break;
    case Kind::WriteError:
        ++c.write_errors;
        break;
    default:
        break;
    }
}

void Traffic::sent(const QByteArray& line) {
    if (!enabled())
        return;
    const char* p = line.constData();
    const int n = int(line.size());
    // Only lines that begin with "VL;" count as exchanges and can be matched to a reply; others
    // are kept as plain sent lines.
    const bool request = line.startsWith("VL;");
    TrafficRecord r = blank(request ? Kind::Request : Kind::Sent, Dir::Out);
    _put_line(r, p, n);
    if (request) {
        r.seq = std::uint16_t(read_seq(p, n));
        int from, len;
        if (field(p, n, 2, &from, &len))
            put_verb(r, p + from, len);
    }
    _push(r);
}

void Traffic::received(const char* line, int len, Kind kind, ReplyKind reply, Why why) {
    if (!enabled())
        return;
    TrafficRecord r = blank(kind, Dir::In);
    r.reply = reply;
    r.why = why;
    _put_line(r, line, len);
    // A late line keeps its number but is not looked up, because the number may belong to another
    // request by now and would give a wrong verb and time.
    if (kind == Kind::Reply || why == Why::Late) {
        r.seq = std::uint16_t(read_seq(line, len));
        if (const TrafficRecord* q = kind == Kind::Reply ? _r->request(r.seq) : nullptr) {
            put_verb(r, q->verb, q->verb_len);
            // Rows keep -1, so an answer of three rows and an ok gives one round trip, not four.
            // The cap is reached after about 35 minutes.
            if (reply == ReplyKind::Ok || reply == ReplyKind::Err)
                r.rtt_us = std::int32_t(std::min<std::int64_t>(r.t_us - q->t_us, INT32_MAX));
        }
    }
    _push(r);
}

void Traffic::timed_out(int seq, const QByteArray& verb) {
    if (!enabled())
        return;
    TrafficRecord r = blank(Kind::Timeout, Dir::None);
    r.reply = ReplyKind::Timeout;
    r.seq = std::uint16_t(seq);
    put_verb(r, verb.constData(), int(verb.size()));
    // For a time-out this is how long the request waited. `rtt_stats` counts replies only, so it
    // does not distort the figures.
    if (const TrafficRecord* q = _r->request(seq))
        r.rtt_us = std::int32_t(std::min<std::int64_t>(r.t_us - q->t_us, INT32_MAX));
    _push(r);
}

void Traffic::write_failed(const QByteArray& line, const QString& error) {
    if (!enabled())
        return;
    TrafficRecord r = blank(Kind::WriteError, Dir::Out);
    if (line.startsWith("VL;")) {
        r.seq = std::uint16_t(read_seq(line.constData(), int(line.size())));
        int from, len;
        if (field(line.constData(), int(line.size()), 2, &from, &len))
            put_verb(r, line.constData() + from, len);
    }
    // Rare enough that the error's own bytes may be made here.
    const QByteArray text = error.toUtf8();
    // The record's line holds the error text, not the line that failed; that one is known by its
    // number and verb. The text goes through the same masking.
    _put_line(r, text.constData(), int(text.size()));
    _push(r);
}

void Traffic::telemetry() {
    if (!enabled())
        return;
    // Counted without a record, so telemetry cannot push other lines out of the ring.
    std::lock_guard g(_r->m);
    ++_r->counters.telemetry;
}

void Traffic::console(bool start) {
    if (!enabled())
        return;
    // A marker without line, number or verb.
    _push(blank(start ? Kind::ConsoleStart : Kind::ConsoleEnd, Dir::None));
}

TrafficSnapshot Traffic::snapshot(std::uint64_t since) const {
    TrafficSnapshot s;
    std::lock_guard g(_r->m);
    // The comparison keeps the unsigned subtraction from wrapping while the ring is not yet full.
    const std::uint64_t oldest =
        std::max(_r->base, _r->total > TRAFFIC_CAPACITY ? _r->total - TRAFFIC_CAPACITY : 0);
    const std::uint64_t from = std::max(since, oldest);
    s.epoch = _r->epoch;
    s.first = from;
    // With room for 100, no clear, 250 records made and `since` 120, `oldest` is 150: 30 are lost
    // and 150 to 249 are returned. When `since` lies before the last clear, 0 is reported, as
    // those records were removed on purpose.
    s.lost = since >= _r->base && from > since ? from - since : 0;
    s.counters = _r->counters;
    s.now_us = steady_us() - _r->origin_us;
    // A `since` at or past the end gives no entries; the check also keeps the size below from
    // wrapping.
    if (from < _r->total) {
        s.entries.resize(size_t(_r->total - from));
        for (std::uint64_t i = from; i < _r->total; ++i) {
            TrafficRecord& e = s.entries[size_t(i - from)];
            e = _r->slots[i % TRAFFIC_CAPACITY];
            // Changes the copy only: the slot keeps its raw time, which round trips are computed
            // from. `now_us` is on the same scale.
            e.t_us -= _r->origin_us;
        }
    }
    return s;
}

void Traffic::clear() {
    std::lock_guard g(_r->m);
    // The slots are not erased; moving `base` up to `total` hides them from `snapshot`.
    _r->base = _r->total;
    ++_r->epoch;
    _r->origin_us = steady_us();
    _r->counters = TrafficCounters{};
}

QString TrafficRecord::args_text() const {
    int from, len;
    // Everything from the fourth field on, separators included: "VL;17;set;a;b" gives "a;b". It
    // reads the stored line, so the arguments of a cut line are cut as well.
    if (kind != Kind::Request || !field(line, line_len, 3, &from, &len))
        return QString();
    return QString::fromUtf8(line + from, line_len - from);
}

namespace {

template <class Records>
RttStats rtt_stats_of(const Records& records, std::int64_t now_us, std::int64_t window_us) {
    std::vector<std::int64_t> v;
    // Goes from the newest record back and stops at the first one outside the window, so the
    // records must be in time order.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (it->t_us < now_us - window_us)
            break;
        if (it->kind == Kind::Reply && it->rtt_us >= 0)
            v.push_back(it->rtt_us);
    }
    RttStats s;
    s.count = int(v.size());
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    // With an even count this is the upper of the two middle values: the third of four.
    s.median_us = v[v.size() / 2];
    // The nearest rank: for 150 values 148.5 rounds up to 149, which is index 148. With few values
    // it is simply the largest.
    const auto rank = size_t(std::ceil(0.99 * double(v.size())));
    s.p99_us = v[std::clamp<size_t>(rank, 1, v.size()) - 1];
    return s;
}

} // namespace

RttStats rtt_stats(const std::vector<TrafficRecord>& records, std::int64_t now_us,
                   std::int64_t window_us) {
    return rtt_stats_of(records, now_us, window_us);
}

RttStats rtt_stats(const std::deque<TrafficRecord>& records, std::int64_t now_us,
                   std::int64_t window_us) {
    return rtt_stats_of(records, now_us, window_us);
}

namespace {

// The kind's words, marked for translation: English in the record's text
// file and the support report, the window's language on the Traffic page.
const char* kind_source(const TrafficRecord& r) {
    // There is no default here, so a value outside the listed kinds falls through to the empty
    // text at the end.
    switch (r.kind) {
    case Kind::Request:
        return QT_TRANSLATE_NOOP("vlink", "request");
    case Kind::Reply:
        return r.reply == ReplyKind::Row   ? QT_TRANSLATE_NOOP("vlink", "row")
               : r.reply == ReplyKind::Err ? QT_TRANSLATE_NOOP("vlink", "refused")
                                           : QT_TRANSLATE_NOOP("vlink", "reply");
    case Kind::Timeout:
        return QT_TRANSLATE_NOOP("vlink", "time-out");
    case Kind::Status:
        return QT_TRANSLATE_NOOP("vlink", "status");
    case Kind::Button:
        return QT_TRANSLATE_NOOP("vlink", "button");
    case Kind::Dropped:
        switch (r.why) {
        case Why::Garbage:
            return QT_TRANSLATE_NOOP("vlink", "dropped (unreadable)");
        case Why::Late:
            return QT_TRANSLATE_NOOP("vlink", "dropped (late reply)");
        case Why::Overlong:
            return QT_TRANSLATE_NOOP("vlink", "dropped (overlong)");
        default:
            return QT_TRANSLATE_NOOP("vlink", "dropped (unknown line)");
        }
    case Kind::Sent:
        return QT_TRANSLATE_NOOP("vlink", "sent");
    case Kind::WriteError:
        return QT_TRANSLATE_NOOP("vlink", "write error");
    case Kind::ConsoleStart:
        return QT_TRANSLATE_NOOP("vlink", "console session started");
    case Kind::ConsoleEnd:
        return QT_TRANSLATE_NOOP("vlink", "console session ended");
    }
    return "";
}

} // namespace

QString kind_text(const TrafficRecord& r) {
    return QString::fromUtf8(kind_source(r));
}

QString kind_label(const TrafficRecord& r) {
    const char* source = kind_source(r);
    // An empty source gives an empty label without asking the translator.
    return *source ? QCoreApplication::translate("vlink", source) : QString();
}

QString record_text(const TrafficRecord& r) {
    const QString arrow = r.dir == Dir::Out  ? QStringLiteral("->")
                          : r.dir == Dir::In ? QStringLiteral("<-")
                                             : QStringLiteral("  ");
    // The time is padded to ten characters so that the columns line up. The arrow and the kind are
    // filled in by one call, so neither is searched for place marks.
    QString out = QStringLiteral("%1 ms  %2  %3").arg(ms_text(r.t_us), 10).arg(arrow, kind_text(r));
    if (r.seq)
        out += QStringLiteral("  #%1").arg(r.seq);
    if (r.verb_len)
        out += QStringLiteral(" ") + r.verb_text();
    // Zero is a real time and is shown; -1 means none was measured.
    if (r.rtt_us >= 0)
        out += QStringLiteral("  (%1 ms)").arg(ms_text(r.rtt_us));
    // Added with + and not through arg(), so a "%1" in the line's own text stays as it is.
    if (r.line_len)
        out += QStringLiteral("  ") + r.line_text();
    // The length counted after masking, which can differ from the number of bytes on the wire.
    if (r.cut())
        out += QStringLiteral(" … (%1 bytes)").arg(r.full_len);
    return out;
}

} // namespace vlink
