// The host's half of the board's control protocol: request encoding, reply
// reading, and the records carried in replies. Pure: no input or output.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <variant>

namespace ctl {

inline const QString MAGIC_REQ = QStringLiteral("VL");
inline const QString MAGIC_REP = QStringLiteral("VR");
inline constexpr int REQ_MAX = 160;
inline constexpr int SEQ_MAX = 9999;
inline constexpr int PROTO_MAJOR = 1;
inline constexpr int PROTO_MINOR = 0;
// The line that hands the stream to the board's shell, unless the tool's
// settings name another.
inline const QString DEFAULT_HANDOVER = QStringLiteral("K7ZU_WO_TRB");

// Io flag bits.
inline constexpr int F_12V = 1;
inline constexpr int F_5V = 2;
inline constexpr int F_12V_COOL = 4;
inline constexpr int F_12V_LATCH = 8;
inline constexpr int F_5V_FAULT = 16;
inline constexpr int F_BUS_OFF = 32;
inline constexpr int F_CURMON = 64;
inline constexpr int F_SELFTEST = 128;

inline const QStringList LINK_NAMES = {QStringLiteral("offline"), QStringLiteral("live"),
                                       QStringLiteral("stale")};

// A reply line that cannot be read at all (never leaves the link).
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Row = QStringList;
using Rows = QList<QStringList>;

// One request argument: text, a whole number (sent as plain decimal), or
// absent (sent as an empty field).
class Arg {
public:
    Arg(const QString& s) : _text(s) {}
    Arg(const char* s) : _text(QString::fromUtf8(s)) {}
    Arg(int n) : _text(QString::number(n)) {}
    Arg(long long n) : _text(QString::number(n)) {}
    Arg(std::nullopt_t) {}
    const QString& text() const { return _text; }

private:
    QString _text;
};
using Args = QList<Arg>;

// Quotes text for a message the way the protocol's errors show it.
QString quote(const QString& s);

// Bytes of one request line, CR LF included. Throws std::invalid_argument
// with the protocol's message for a separator in an argument or an
// over-long line; nothing is sent in that case.
QByteArray encode(int seq, const QString& verb, const Args& args = {});

QStringList split_line(const QString& line);
bool is_reply(const QString& line);

struct ParsedReply {
    int seq = 0;
    QString kind; // "row", "ok" or "err"
    QStringList fields;
};
// Throws ProtocolError for a line it cannot read.
ParsedReply parse_reply(const QString& line);

struct Reply {
    int seq = 0;
    QString verb;
    Rows rows;
    bool ok = false;
    QStringList fields;

    std::optional<QString> error() const;
    QString value(int index, const QString& def = QString()) const;
    int count() const;
};

struct Identity {
    QString proto, product, firmware, image, hardware, uid;

    static Identity parse(const Reply& reply);
    int proto_major() const;
    bool understood() const;
    QString text() const; // "{product} {image} (hw {hardware})"
};

struct Io {
    int link = 0;
    int flags = 0;
    int adc1_mv = 0;
    int adc2_mv = 0;
    std::optional<int> ma;
    int pwm1_us = 0;
    int pwm2_us = 0;
    int din = 0;

    static Io parse(const QStringList& fields);
    bool has(int mask) const { return (flags & mask) != 0; }
    QString link_name() const;
};

// Whole-number readers shared by every record: decimal (or base 16) with an
// optional sign and blanks around; nullopt when the text does not read.
std::optional<long long> read_int(const QString& s, int base = 10);

struct Setting {
    QString group, name, value;
    QStringList choices;
    QString what;
    bool service = false;
    bool scale = false;
    QString owner;

    static Setting parse(const Row& row);
    QString path() const { return group + QLatin1Char(' ') + name; }
};

struct Device {
    QString cls_;
    int id = 0;
    QString name;
    bool chosen = false;
    int bus = 0;
    bool moved = false;
    QString lines;
    int kbit = 0;
    bool reads = false;
    QString system;

    static Device parse(const Row& row);
    QString where() const;
    bool on_pair() const; // `lines` mentions "can" in any case
};

struct Conflict {
    int kind = 0;
    int a = 0;
    int b = 0;
    QString text;
    static Conflict parse(const Row& row);
};

struct Servo {
    int channel = 0;
    QString source;
    int in_min = 0, in_max = 0, us_min = 0, us_max = 0, now_us = 0, group = 0;
    int us_lo = 500, us_hi = 3500;
    static Servo parse(const Row& row);
};

struct Source {
    QString name;
    int lo = 0, hi = 0;
    QString unit;
    static Source parse(const Row& row);
};

struct Group {
    int index = 0;
    QString timer;
    QString mode = QStringLiteral("servo");
    int period_us = 20000, us_lo = 500, us_hi = 3500;
    QList<int> channels;
    static Group parse(const Row& row);
};

struct Axis {
    int channel = 0;
    QString shape = QStringLiteral("off");
    int min_mv = 0, mid_mv = 2500, max_mv = 5000, now_mv = 0, dead_mv = 0;
    static Axis parse(const Row& row);
    bool fitted() const;
};

// Where a control sits on its travel between its taken ends, in percent (0
// to 100). The span is signed, so a potentiometer wired in reverse reads like
// any other.
double along(const Axis& axis);

struct Switch {
    QString name;
    bool on = false;
    QString what;
    static Switch parse(const Row& row);
};

template <class T> QList<T> rows_as(const Rows& rows) {
    QList<T> out;
    out.reserve(rows.size());
    for (const auto& r : rows)
        out.append(T::parse(r));
    return out;
}

using Pair = QPair<QString, QStringList>;
QList<Pair> pairs(const Rows& rows);

// The knob's two parameters from a `knob.get` reply: (28, 2) for missing or
// empty fields (also on a refusal); nullopt when a field does not read.
struct KnobValues {
    int speed = 28;
    int deadband = 2;
};
std::optional<KnobValues> knob_values(const Reply& reply);

// The verb catalogue.
namespace verb {
inline const QString HELLO = QStringLiteral("hello");
inline const QString PWR_SET = QStringLiteral("pwr.set");
inline const QString PWR_GET = QStringLiteral("pwr.get");
inline const QString SAVE = QStringLiteral("save");
inline const QString RESET = QStringLiteral("reset");
inline const QString IO = QStringLiteral("io");
inline const QString STATUS = QStringLiteral("status");
inline const QString MAP_LIST = QStringLiteral("map.list");
inline const QString DEV_LIST = QStringLiteral("dev.list");
inline const QString DEV_CHECK = QStringLiteral("dev.check");
inline const QString DEV_PICK = QStringLiteral("dev.pick");
inline const QString CFG_LIST = QStringLiteral("cfg.list");
inline const QString CFG_SET = QStringLiteral("cfg.set");
inline const QString AXIS_LIST = QStringLiteral("axis.list");
inline const QString AXIS_SET = QStringLiteral("axis.set");
inline const QString AXIS_TAKE = QStringLiteral("axis.take");
inline const QString SERVO_LIST = QStringLiteral("servo.list");
inline const QString SERVO_GROUPS = QStringLiteral("servo.groups");
inline const QString SERVO_SRCS = QStringLiteral("servo.srcs");
inline const QString SERVO_GROUP = QStringLiteral("servo.group");
inline const QString SERVO_SET = QStringLiteral("servo.set");
inline const QString LED_GET = QStringLiteral("led.get");
inline const QString LED_SET = QStringLiteral("led.set");
inline const QString KNOB_GET = QStringLiteral("knob.get");
inline const QString KNOB_SET = QStringLiteral("knob.set");
inline const QString PAD = QStringLiteral("pad");
inline const QString DFU = QStringLiteral("dfu");
} // namespace verb

// Waits that differ from the link's default, in seconds.
inline constexpr double PWR_OFF_WAIT_S = 0.25;
inline constexpr double RESET_WAIT_S = 1.0;
inline constexpr double IO_WAIT_S = 1.0;
inline constexpr double PAD_WAIT_S = 1.0;
inline constexpr double DFU_WAIT_S = 2.0;

} // namespace ctl
