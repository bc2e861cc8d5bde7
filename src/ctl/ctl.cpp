/*
 * Turns requests into lines for the board and the board's semicolon-separated lines back into
 * typed records. An outgoing line is built by encode; an incoming one has its frame checked by
 * parse_reply, and the record parsers then bring a row to a fixed width with fit and read its
 * columns through num, flag and words. A broken frame throws, while a number column that does not
 * read falls back to a default, so one odd field does not lose the record. Number reading ends in
 * read_int, and no call leaves state behind for the next.
 */
#include "ctl.h"

#include <QCoreApplication>
#include <QStringView>

#include <algorithm>
#include <climits>
#include <utility>

namespace ctl {

namespace {

// A record's row, padded with empty fields or cut to the record's width, so a
// board that sends more or fewer columns than we know never shifts a column.
Row fit(const Row& row, int width) {
    // With width 4, a row of 2 fields gains two empty ones and a row of 6 loses its last two.
    // Callers may therefore index f[0] to f[width - 1] without a check.
    Row out = row.mid(0, width);
    while (out.size() < width)
        out.append(QString());
    return out;
}

// A whole-number column: the default when the text does not read or does not
// fit the column's type.
int num(const QString& s, int def, int base = 10) {
    const auto n = read_int(s, base);
    // The range is tested on the long long before narrowing, so 3000000000 gives the default, not
    // a wrapped number.
    if (!n || *n < INT_MIN || *n > INT_MAX)
        return def;
    return static_cast<int>(*n);
}

bool flag(const QString& s) {
    // Exactly "1" is true; "01", "true" and the empty text of a padded column are all false.
    return s == QLatin1String("1");
}

// Any run of white space separates, as the board writes lists in one field.
QStringList words(const QString& s) {
    QStringList out;
    QString cur;
    for (const QChar c : s) {
        if (c.isSpace()) {
            // An empty cur means there is no word to close, so " a  b " gives "a" and "b" with no
            // empty entries.
            if (!cur.isEmpty())
                out.append(std::exchange(cur, QString()));
        } else {
            cur.append(c);
        }
    }
    // The last word has no white space after it to close it.
    if (!cur.isEmpty())
        out.append(cur);
    return out;
}

// Stricter than read_int: a sign or a blank fails here, which is how Group::parse drops "-1".
bool all_digits(const QString& s) {
    // Without this, empty text would pass, as the loop would find nothing wrong.
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

QString quote(const QString& s) {
    // Double quotes are used only for text with a single quote and no double one, so it's becomes
    // "it's" and needs no escape.
    const QChar q = (s.contains(QLatin1Char('\'')) && !s.contains(QLatin1Char('"')))
                        ? QLatin1Char('"')
                        : QLatin1Char('\'');
    QString out(q);
    for (const QChar c : s) {
        switch (c.unicode()) {
        // Doubled so that a backslash in the text cannot be mistaken for the start of one of the
        // escapes below.
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            // Only reachable when the text holds both kinds of quote.
            if (c == q)
                out += QLatin1Char('\\');
            out += c;
        }
    }
    out += q;
    return out;
}

QByteArray encode(int seq, const QString& verb, const Args& args) {
    QStringList fields{MAGIC_REQ, QString::number(seq), verb};
    for (const Arg& a : args) {
        const QString& s = a.text();
        // A semicolon would shift the later fields and a line break would end the request early.
        // quote makes the break visible in the message.
        if (s.contains(QLatin1Char(';')) || s.contains(QLatin1Char('\r')) ||
            s.contains(QLatin1Char('\n')))
            throw std::invalid_argument(
                QCoreApplication::translate("ctl", "argument %1 carries a separator")
                    .arg(quote(s))
                    .toStdString());
        fields.append(s);
    }
    // Count characters, not UTF-16 units: each one goes out as exactly one
    // byte, so this is the length the board receives.
    const QList<uint> chars = fields.join(QLatin1Char(';')).toUcs4();
    // The 2 is for CR LF, so at most 158 characters of fields and semicolons pass.
    if (chars.size() + 2 > REQ_MAX)
        throw std::invalid_argument(
            QCoreApplication::translate("ctl", "request is %1 characters, over the %2 limit")
                .arg(chars.size())
                .arg(REQ_MAX)
                .toStdString());
    QByteArray out;
    out.reserve(chars.size() + 2);
    // A character outside ASCII goes out as one '?', which keeps the byte count equal to the
    // length checked above.
    for (const uint c : chars)
        out.append(c < 0x80 ? static_cast<char>(c) : '?');
    out.append("\r\n");
    return out;
}

QStringList split_line(const QString& line) {
    // Empty parts are kept, so "a;;b" gives three fields and the columns stay in place.
    return line.split(QLatin1Char(';'));
}

bool is_reply(const QString& line) {
    // Tests the prefix only: "VR;x" passes here and still makes parse_reply throw.
    return line.startsWith(QLatin1String("VR;"));
}

ParsedReply parse_reply(const QString& line) {
    const QStringList f = split_line(line);
    // The size test guards the reads of f[1] and f[2] below.
    if (f.size() < 3 || f[0] != MAGIC_REP)
        throw ProtocolError(QStringLiteral("not a reply: %1").arg(quote(line)).toStdString());
    const auto seq = read_int(f[1]);
    // A number too large for a sequence cannot belong to any request.
    if (!seq || *seq < INT_MIN || *seq > INT_MAX)
        throw ProtocolError(
            QStringLiteral("reply with no sequence: %1").arg(quote(line)).toStdString());
    const QString& kind = f[2];
    if (kind != QLatin1String("row") && kind != QLatin1String("ok") && kind != QLatin1String("err"))
        throw ProtocolError(
            QStringLiteral("reply of unknown kind %1").arg(quote(kind)).toStdString());
    // "VR;12;row;a;b" gives sequence 12, kind "row" and the fields "a" and "b".
    return ParsedReply{static_cast<int>(*seq), kind, f.mid(3)};
}

// An empty optional means the board accepted. Test the optional and not its text, since the reason
// sent may itself be empty.
std::optional<QString> Reply::error() const {
    if (ok)
        return std::nullopt;
    // The board's own reason is shown as it sent it; only its absence is in our words.
    return fields.isEmpty() ? QCoreApplication::translate("ctl", "no answer") : fields.first();
}

QString Reply::value(int index, const QString& def) const {
    // The default stands in for a missing field only; a field that is there but empty comes back
    // empty.
    return (index >= 0 && index < fields.size()) ? fields[index] : def;
}

int Reply::count() const {
    if (fields.isEmpty())
        return static_cast<int>(rows.size());
    // The board's own count wins over the rows collected, which serve when the field is not a
    // number.
    return num(fields.first(), static_cast<int>(rows.size()));
}

Identity Identity::parse(const Reply& reply) {
    const Row f = fit(reply.fields, 6);
    // The values go in by member order, so reordering the struct would remap the columns. The same
    // holds for Setting, Conflict, Source and Switch.
    return Identity{f[0], f[1], f[2], f[3], f[4], f[5]};
}

int Identity::proto_major() const {
    const qsizetype dot = proto.indexOf(QLatin1Char('.'));
    // "1.4" and "1" both give 1; empty or unreadable text gives -1, which understood() rejects.
    return num(dot < 0 ? proto : proto.left(dot), -1);
}

bool Identity::understood() const {
    return proto_major() == PROTO_MAJOR;
}

QString Identity::text() const {
    return QStringLiteral("%1 %2 (hw %3)").arg(product, image, hardware);
}

Io Io::parse(const QStringList& fields) {
    const Row f = fit(fields, 8);
    Io io;
    io.link = num(f[0], 0);
    // Read as hexadecimal: "20" is 32, the F_BUS_OFF bit.
    io.flags = num(f[1], 0, 16);
    io.adc1_mv = num(f[2], 0);
    io.adc2_mv = num(f[3], 0);
    // Empty means the current sense is off: unknown, which is not zero.
    if (!f[4].isEmpty())
        io.ma = num(f[4], 0);
    io.pwm1_us = num(f[5], 0);
    io.pwm2_us = num(f[6], 0);
    io.din = num(f[7], 0, 16);
    return io;
}

QString Io::link_name() const {
    // The number comes from the board, so it is checked before it indexes the names.
    return (link >= 0 && link < LINK_NAMES.size()) ? LINK_NAMES[link] : QStringLiteral("?");
}

std::optional<long long> read_int(const QString& s, int base) {
    if (base < 2 || base > 36)
        return std::nullopt;
    QStringView t = QStringView(s).trimmed();
    bool neg = false;
    if (!t.isEmpty() && (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-'))) {
        neg = t[0] == QLatin1Char('-');
        t = t.mid(1);
    }
    // The prefix is dropped only when a digit can follow. A bare "0x" stays whole and fails in the
    // loop, as x counts as 33 there.
    if (base == 16 && t.size() > 2 && t[0] == QLatin1Char('0') &&
        (t[1] == QLatin1Char('x') || t[1] == QLatin1Char('X')))
        t = t.mid(2);
    if (t.isEmpty())
        return std::nullopt;
    long long v = 0;
    for (const QChar qc : t) {
        const char16_t c = qc.unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'z')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'Z')
            d = c - u'A' + 10;
        else
            return std::nullopt;
        // Tests before multiplying, so v never overflows. In base 10, 922337203685477580 may still
        // take a 7 but not an 8.
        if (d >= base || v > (LLONG_MAX - d) / base)
            return std::nullopt;
        v = v * base + d;
    }
    // v lies between 0 and LLONG_MAX, so negating it cannot overflow.
    return neg ? -v : v;
}

Setting Setting::parse(const Row& row) {
    const Row f = fit(row, 8);
    return Setting{f[0], f[1], f[2], words(f[3]), f[4], flag(f[5]), flag(f[6]), f[7]};
}

Device Device::parse(const Row& row) {
    const Row f = fit(row, 10);
    Device d;
    d.cls_ = f[0];
    d.id = num(f[1], 0);
    d.name = f[2];
    d.chosen = flag(f[3]);
    d.bus = num(f[4], 0);
    d.moved = flag(f[5]);
    d.lines = f[6];
    d.kbit = num(f[7], 0);
    d.reads = flag(f[8]);
    d.system = f[9];
    return d;
}

QString Device::where() const {
    return lines.isEmpty() ? QStringLiteral("-") : lines;
}

bool Device::on_pair() const {
    return lines.contains(QLatin1String("can"), Qt::CaseInsensitive);
}

Conflict Conflict::parse(const Row& row) {
    const Row f = fit(row, 4);
    return Conflict{num(f[0], 0), num(f[1], 0), num(f[2], 0), f[3]};
}

Servo Servo::parse(const Row& row) {
    const Row f = fit(row, 10);
    Servo s;
    s.channel = num(f[0], 0);
    s.source = f[1];
    s.in_min = num(f[2], 0);
    s.in_max = num(f[3], 0);
    s.us_min = num(f[4], 0);
    s.us_max = num(f[5], 0);
    s.now_us = num(f[6], 0);
    s.group = num(f[7], 0);
    // These defaults match the struct's, so a row without the last two columns gets the limits of
    // a fresh Servo.
    s.us_lo = num(f[8], 500);
    s.us_hi = num(f[9], 3500);
    return s;
}

Source Source::parse(const Row& row) {
    const Row f = fit(row, 4);
    return Source{f[0], num(f[1], 0), num(f[2], 0), f[3]};
}

Group Group::parse(const Row& row) {
    const Row f = fit(row, 7);
    Group g;
    g.index = num(f[0], 0);
    g.timer = f[1];
    if (!f[2].isEmpty())
        g.mode = f[2];
    g.period_us = num(f[3], 20000);
    g.us_lo = num(f[4], 500);
    g.us_hi = num(f[5], 3500);
    for (const QString& w : words(f[6])) {
        // Entries that are not plain digits are skipped one by one: "1 x -2 3" gives channels 1
        // and 3.
        if (!all_digits(w))
            continue;
        // Digits alone set no bound on the size, so a long run can still fail to read or to fit an
        // int.
        const auto n = read_int(w);
        if (n && *n <= INT_MAX)
            g.channels.append(static_cast<int>(*n));
    }
    return g;
}

Axis Axis::parse(const Row& row) {
    const Row f = fit(row, 7);
    Axis a;
    a.channel = num(f[0], 0);
    if (!f[1].isEmpty())
        a.shape = f[1];
    a.min_mv = num(f[2], 0);
    a.mid_mv = num(f[3], 2500);
    a.max_mv = num(f[4], 5000);
    a.now_mv = num(f[5], 0);
    a.dead_mv = num(f[6], 0);
    return a;
}

bool Axis::fitted() const {
    return !shape.isEmpty() && shape != QLatin1String("off");
}

double along(const Axis& a) {
    const double span = double(a.max_mv) - a.min_mv;
    // Equal ends leave no travel to divide by.
    if (span == 0)
        return 0;
    // For a reversed control with min 4500, max 500 and now 1500, this is -3000 / -4000, so 75
    // percent. Readings beyond the ends are held at 0 or 100.
    return std::clamp((a.now_mv - a.min_mv) / span, 0.0, 1.0) * 100.0;
}

Switch Switch::parse(const Row& row) {
    const Row f = fit(row, 3);
    return Switch{f[0], flag(f[1]), f[2]};
}

QList<Pair> pairs(const Rows& rows) {
    QList<Pair> out;
    for (const Row& r : rows) {
        // A row without a key is dropped; repeated keys are kept in the order received.
        if (r.isEmpty() || r.first().isEmpty())
            continue;
        out.append(Pair(r.first(), r.mid(1)));
    }
    return out;
}

std::optional<KnobValues> knob_values(const Reply& reply) {
    KnobValues k;
    // A refusal carries a reason, not parameters: the knob keeps its defaults.
    if (!reply.ok)
        return k;
    for (const auto& [index, target] : {std::pair{1, &k.speed}, std::pair{2, &k.deadband}}) {
        const QString f = reply.value(index);
        // value() gives empty text for a missing field too, so both cases keep the default: fields
        // "7", "", "4" give speed 28 and deadband 4.
        if (f.isEmpty())
            continue;
        const auto n = read_int(f);
        // One unreadable field rejects the whole reply, even when the other was already stored.
        if (!n || *n < INT_MIN || *n > INT_MAX)
            return std::nullopt;
        *target = static_cast<int>(*n);
    }
    return k;
}

} // namespace ctl
