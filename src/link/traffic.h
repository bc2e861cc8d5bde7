// What went over the wire in this connection: a fixed ring of small records
// that the link's I/O thread fills and readers copy out now and then.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vlink {

enum class Dir : std::uint8_t { None, Out, In };

enum class Kind : std::uint8_t {
    Request,      // a request line written (seq, verb)
    Reply,        // a reply line of a waiting request (row, ok or err)
    Timeout,      // a request that got no closing line in time
    Status,       // a "V2" status line
    Button,       // a "BTN" input-event line
    Dropped,      // a received line nobody took (see Why)
    Sent,         // another line written by the link itself ("V1")
    WriteError,   // a write that failed; the line holds the error
    ConsoleStart, // the service console took the port
    ConsoleEnd,   // and gave it back
};

enum class ReplyKind : std::uint8_t { None, Row, Ok, Err, Timeout };

// Why a received line was dropped.
enum class Why : std::uint8_t { None, Garbage, Late, Foreign, Overlong };

// One recorded line. Plain bytes, so a full ring is one allocation and
// copying it out is a memcpy.
struct TrafficRecord {
    static constexpr int VERB_BYTES = 16;
    static constexpr int LINE_BYTES = 120;

    std::int64_t t_us;      // since the connection was opened (in a snapshot)
    std::int32_t rtt_us;    // request to closing line, or -1
    std::uint16_t full_len; // the line's length before it was cut to LINE_BYTES
    std::uint16_t seq;      // 0: none
    Dir dir;
    Kind kind;
    ReplyKind reply;
    Why why;
    std::uint8_t verb_len;
    std::uint8_t line_len;
    char verb[VERB_BYTES];
    char line[LINE_BYTES];

    QString verb_text() const { return QString::fromUtf8(verb, verb_len); }
    QString line_text() const { return QString::fromUtf8(line, line_len); }
    bool cut() const { return full_len > line_len; }
    // Arguments of a request line: what follows "VL;{seq};{verb};".
    QString args_text() const;
};

inline constexpr int TRAFFIC_CAPACITY = 10000;
// What a record holds in place of a withheld text.
inline constexpr char WITHHELD[] = "(withheld)";
static_assert(sizeof(TrafficRecord) <= 160, "a traffic record stays small");
static_assert(sizeof(TrafficRecord) * TRAFFIC_CAPACITY < 2 * 1024 * 1024,
              "a full traffic ring stays under 2 MB");

struct TrafficCounters {
    std::int64_t exchanges = 0; // requests written
    std::int64_t timeouts = 0;
    std::int64_t refusals = 0;  // err replies
    std::int64_t dropped = 0;   // received lines nobody took
    std::int64_t telemetry = 0; // telemetry lines written (counted, not recorded)
    std::int64_t write_errors = 0;
};

struct TrafficSnapshot {
    // Bumped by every clear (a new connection, the user's Clear): a reader
    // that saw another epoch starts over.
    std::uint64_t epoch = 0;
    // Serial of entries[0]; serials number every record this link ever made.
    std::uint64_t first = 0;
    // Records between the asked serial and `first` that the ring no longer has.
    std::uint64_t lost = 0;
    std::vector<TrafficRecord> entries;
    TrafficCounters counters;
    std::int64_t now_us = 0; // since the connection was opened
};

// Round-trip times of the exchanges closed in the last `window_us` before
// `now_us`: median and 99th percentile, absent without any.
struct RttStats {
    int count = 0;
    std::int64_t median_us = 0;
    std::int64_t p99_us = 0;
};
RttStats rtt_stats(const std::vector<TrafficRecord>& records, std::int64_t now_us,
                   std::int64_t window_us = 60'000'000);
// The same over the Traffic page's rows, which it keeps in a deque, without a copy.
RttStats rtt_stats(const std::deque<TrafficRecord>& records, std::int64_t now_us,
                   std::int64_t window_us = 60'000'000);

// The kinds of what a record is, as the support report and the record's text
// file write them ("request", "reply", "time-out" …): always English.
QString kind_text(const TrafficRecord& r);
// The same in the window's language, for the Traffic page's table.
QString kind_label(const TrafficRecord& r);
// One line of text for a record, the way "Save as text" writes it.
QString record_text(const TrafficRecord& r);

class Traffic {
public:
    Traffic();
    ~Traffic();
    Traffic(const Traffic&) = delete;
    Traffic& operator=(const Traffic&) = delete;

    // Readers, any thread. Records from serial `since` on (0: all kept).
    TrafficSnapshot snapshot(std::uint64_t since = 0) const;
    // Forgets what was recorded and counted; times count from now.
    void clear();
    void set_enabled(bool on) { _enabled.store(on, std::memory_order_relaxed); }
    bool enabled() const { return _enabled.load(std::memory_order_relaxed); }
    // Texts no record may hold (the console's access codes), any thread. Each
    // occurrence in a line becomes WITHHELD before the line is cut to fit, so
    // no reader ever sees the text or a piece of it.
    void set_withheld(const QList<QByteArray>& texts);

    // Writers: only the link's I/O thread. None allocates.
    void sent(const QByteArray& line); // a request or another line
    void received(const char* line, int len, Kind kind, ReplyKind reply, Why why);
    void timed_out(int seq, const QByteArray& verb);
    void write_failed(const QByteArray& line, const QString& error);
    void telemetry();
    void console(bool start);

private:
    struct Ring;
    void _push(const TrafficRecord& r);
    void _put_line(TrafficRecord& r, const char* p, int n) const;
    std::unique_ptr<Ring> _r;
    std::atomic<bool> _enabled{true};
};

} // namespace vlink
