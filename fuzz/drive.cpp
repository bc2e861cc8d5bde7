/*
 * Turns raw bytes into whatever each reader takes, then holds the result against rules that need
 * no expected output: a padded row gives the same record, text fed in two pieces gives the same
 * screen, a preset saved twice gives the same bytes. Failed rules go through expect(), which
 * throws Broken, while a refusal the reader is allowed to make is caught and returned as text or
 * counted. reply() and records() meet in read_all_records(), so a row is held to the same rules
 * whichever way it came in. Nothing is kept between calls but the fixed verb table and the file
 * preset() writes.
 */
#include "drive.h"

#include "ctl.h"
#include "catalogue.h"
#include "presets.h"
#include "vt.h"

#include <QFile>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace fuzz {

namespace {

// The message is built by the caller before the test, so `what` must be valid to evaluate when
// `ok` is true as well.
void expect(bool ok, const QString& what) {
    if (!ok)
        throw Broken(what);
}

// The link's line assembly: LF ends a line, CRs before it go.
QStringList stream_lines(const QByteArray& bytes) {
    QStringList out;
    qsizetype from = 0;
    qsizetype nl;
    while ((nl = bytes.indexOf('\n', from)) >= 0) {
        QString line = QString::fromUtf8(bytes.constData() + from, nl - from);
        from = nl + 1;
        // A loop, since several CRs may stand before the LF: "ok\r\r\n" gives "ok". A CR inside
        // the line stays.
        while (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        out.append(line);
    }
    // Bytes after the last LF still count as a line, so input without a line end is read too.
    // Input ending in LF adds no empty line here, because `from` then equals the size.
    if (from < bytes.size())
        out.append(QString::fromUtf8(bytes.constData() + from, bytes.size() - from));
    return out;
}

ctl::Rows as_rows(const QByteArray& bytes) {
    ctl::Rows rows;
    for (const QString& line : stream_lines(bytes))
        rows.append(ctl::split_line(line));
    return rows;
}

// Every field of a record as text, so two readings can be compared whole.
QString describe(const ctl::Setting& s) {
    // Values worked out from the record, such as path() here, stand beside the stored ones, so a
    // difference in either shows. A field added to a record must be added to its describe() too,
    // or read_record() will not notice it changing.
    return QStringList{s.group,
                       s.name,
                       s.value,
                       s.choices.join(QLatin1Char('|')),
                       s.what,
                       QString::number(s.service),
                       QString::number(s.scale),
                       s.owner,
                       s.path()}
        .join(QLatin1Char(';'));
}
QString describe(const ctl::Device& d) {
    return QStringList{d.cls_,
                       QString::number(d.id),
                       d.name,
                       QString::number(d.chosen),
                       QString::number(d.bus),
                       QString::number(d.moved),
                       d.lines,
                       QString::number(d.kbit),
                       QString::number(d.reads),
                       d.system,
                       d.where(),
                       QString::number(d.on_pair())}
        .join(QLatin1Char(';'));
}
QString describe(const ctl::Conflict& c) {
    return QStringList{QString::number(c.kind), QString::number(c.a), QString::number(c.b), c.text}
        .join(QLatin1Char(';'));
}
QString describe(const ctl::Servo& s) {
    QStringList f{QString::number(s.channel), s.source};
    for (const int n :
         {s.in_min, s.in_max, s.us_min, s.us_max, s.now_us, s.group, s.us_lo, s.us_hi})
        f.append(QString::number(n));
    return f.join(QLatin1Char(';'));
}
QString describe(const ctl::Source& s) {
    return QStringList{s.name, QString::number(s.lo), QString::number(s.hi), s.unit}.join(
        QLatin1Char(';'));
}
QString describe(const ctl::Group& g) {
    QStringList f{QString::number(g.index), g.timer, g.mode};
    for (const int n : {g.period_us, g.us_lo, g.us_hi})
        f.append(QString::number(n));
    // The channels go last because their number varies; a list one longer gives a longer text.
    for (const int c : g.channels)
        f.append(QString::number(c));
    return f.join(QLatin1Char(';'));
}
QString describe(const ctl::Axis& a) {
    QStringList f{QString::number(a.channel), a.shape, QString::number(a.fitted())};
    for (const int n : {a.min_mv, a.mid_mv, a.max_mv, a.now_mv, a.dead_mv})
        f.append(QString::number(n));
    return f.join(QLatin1Char(';'));
}
QString describe(const ctl::Switch& s) {
    return QStringList{s.name, QString::number(s.on), s.what}.join(QLatin1Char(';'));
}
QString describe(const ctl::Io& io) {
    // `ma` is optional: "-" stands for no reading, which keeps it apart from a reading of 0.
    return QStringList{QString::number(io.link),
                       QString::number(io.flags),
                       QString::number(io.adc1_mv),
                       QString::number(io.adc2_mv),
                       io.ma ? QString::number(*io.ma) : QStringLiteral("-"),
                       QString::number(io.pwm1_us),
                       QString::number(io.pwm2_us),
                       QString::number(io.din),
                       io.link_name()}
        .join(QLatin1Char(';'));
}

// Rows are read however many columns the board sends: columns past the
// record's width change nothing, and a short row reads as if padded empty.
template <class T> void read_record(const ctl::Row& row, int width, const char* name) {
    // The describe() overloads must stay above this template. The records live in ctl, so lookup
    // at instantiation searches ctl and not this namespace for overloads declared later.
    const QString got = describe(T::parse(row));
    ctl::Row longer = row;
    // Pads up to the record's width first, so that the two extra columns land past it. A Switch
    // row of 1 column gets 2 empty ones and then the extras, 5 in all; a row already wider than
    // `width` only gets the extras.
    while (longer.size() < width)
        longer.append(QString());
    longer.append(QStringLiteral("extra"));
    longer.append(QStringLiteral("1"));
    expect(describe(T::parse(longer)) == got,
           QStringLiteral("%1 changed with padding or extra columns").arg(QLatin1String(name)));
}

void read_all_records(const ctl::Row& row) {
    // Each row goes to all eight readers, whichever command it answers, since none may depend on
    // getting its own kind. The widths match the stored fields that describe() writes: Device has
    // 10, besides where() and on_pair(). With a width set too small, "extra" would fall into a
    // real column of a short row and fail the check.
    read_record<ctl::Setting>(row, 8, "Setting");
    read_record<ctl::Device>(row, 10, "Device");
    read_record<ctl::Conflict>(row, 4, "Conflict");
    read_record<ctl::Servo>(row, 10, "Servo");
    read_record<ctl::Source>(row, 4, "Source");
    read_record<ctl::Group>(row, 7, "Group");
    read_record<ctl::Axis>(row, 7, "Axis");
    read_record<ctl::Switch>(row, 3, "Switch");
    const ctl::Group g = ctl::Group::parse(row);
    for (const int c : g.channels)
        expect(c >= 0, QStringLiteral("Group lists a negative channel"));
}

void check_io(const ctl::Io& io) {
    const QString name = io.link_name();
    // A link number without a name must come out as "?", not as an empty or made-up name.
    expect(ctl::LINK_NAMES.contains(name) || name == QLatin1String("?"),
           QStringLiteral("Io link name %1").arg(name));
    for (const int bit : {ctl::F_12V, ctl::F_5V, ctl::F_12V_COOL, ctl::F_12V_LATCH, ctl::F_5V_FAULT,
                          ctl::F_BUS_OFF, ctl::F_CURMON, ctl::F_SELFTEST})
        expect(io.has(bit) == ((io.flags & bit) != 0), QStringLiteral("Io flag bit"));
}

void check_pairs(const ctl::Rows& rows) {
    const QList<ctl::Pair> got = ctl::pairs(rows);
    // pairs() may leave rows out but gives at most one pair for each row.
    expect(got.size() <= rows.size(), QStringLiteral("pairs made up a pair"));
    for (const ctl::Pair& p : got)
        expect(!p.first.isEmpty(), QStringLiteral("pairs kept an empty key"));
}

void finish_reply(const ctl::Reply& r) {
    const auto err = r.error();
    // Exactly one of the two holds: an ok reply has no error, and a reply that is not ok has one.
    expect(err.has_value() != r.ok, QStringLiteral("error() disagrees with ok"));
    (void)r.count();
    (void)r.value(-1);
    (void)r.value(int(r.fields.size()));
    // Identity and knob values are read from every closed reply, error replies included, so both
    // readers must cope with fields meant for something else. The results are not checked; the
    // calls only have to return.
    const ctl::Identity id = ctl::Identity::parse(r);
    (void)id.understood();
    (void)id.text();
    (void)ctl::knob_values(r);
    for (const ctl::Row& row : r.rows)
        read_all_records(row);
    check_pairs(r.rows);
}

} // namespace

QString reply(const QByteArray& bytes) {
    int replies = 0;
    int unreadable = 0;
    ctl::Reply open;
    for (const QString& line : stream_lines(bytes)) {
        // Status lines come in between the lines of a reply. They are handled here and leave
        // `open` alone, so rows gathered before one still belong to the reply that closes later.
        if (line.startsWith(QLatin1String("V2;"))) {
            QStringList fields = ctl::split_line(line);
            fields.removeFirst();
            check_io(ctl::Io::parse(fields));
            continue;
        }
        // Taken before parsing so the two can be compared. A line that parses must look like a
        // reply, but one that looks like a reply may still fail and is counted as unreadable;
        // other text is skipped without counting.
        const bool looks = ctl::is_reply(line);
        ctl::ParsedReply p;
        try {
            p = ctl::parse_reply(line);
        } catch (const ctl::ProtocolError&) {
            if (looks)
                ++unreadable;
            continue;
        }
        expect(looks, QStringLiteral("read a reply that does not look like one"));
        expect(p.kind == QLatin1String("row") || p.kind == QLatin1String("ok") ||
                   p.kind == QLatin1String("err"),
               QStringLiteral("reply kind %1").arg(p.kind));
        // The first three fields are the head, so the reply's own fields must be the rest of the
        // line, in order and unchanged.
        expect(ctl::split_line(line).mid(3) == p.fields, QStringLiteral("reply fields moved"));
        if (p.kind == QLatin1String("row")) {
            // Rows wait here until an "ok" or "err" closes them: two rows and an "ok" make one
            // reply with two rows. Rows after the last closing line never reach finish_reply().
            open.rows.append(p.fields);
            continue;
        }
        open.seq = p.seq;
        open.ok = p.kind == QLatin1String("ok");
        open.fields = p.fields;
        finish_reply(open);
        // Starts afresh, or the next reply would carry this one's rows as well.
        open = ctl::Reply();
        ++replies;
    }
    return QStringLiteral("%1 replies, %2 unreadable").arg(replies).arg(unreadable);
}

QString records(const QByteArray& bytes) {
    const ctl::Rows rows = as_rows(bytes);
    for (const ctl::Row& row : rows)
        read_all_records(row);
    return QStringLiteral("%1 rows").arg(rows.size());
}

QString io(const QByteArray& bytes) {
    // The bytes are taken as one line and not cut at LF, so line ends inside them reach the field
    // reader.
    const QStringList fields = ctl::split_line(QString::fromUtf8(bytes));
    const ctl::Io got = ctl::Io::parse(fields);
    check_io(got);
    QStringList longer = fields;
    // Eight is the number of stored fields in Io; padding to it keeps the added "1" out of a real
    // field when the line is short.
    while (longer.size() < 8)
        longer.append(QString());
    longer.append(QStringLiteral("1"));
    expect(describe(ctl::Io::parse(longer)) == describe(got),
           QStringLiteral("Io changed with padding or extra fields"));
    return got.link_name();
}

QString pairs(const QByteArray& bytes) {
    const ctl::Rows rows = as_rows(bytes);
    check_pairs(rows);
    return QStringLiteral("%1 pairs").arg(ctl::pairs(rows).size());
}

QString encode(const QByteArray& bytes) {
    // Saved inputs pick their verb by its place among these 27, so inserting or reordering entries
    // changes what an old input tests.
    static const QStringList verbs = {
        ctl::verb::HELLO,      ctl::verb::PWR_SET,     ctl::verb::PWR_GET,
        ctl::verb::SAVE,       ctl::verb::RESET,       ctl::verb::IO,
        ctl::verb::STATUS,     ctl::verb::MAP_LIST,    ctl::verb::DEV_LIST,
        ctl::verb::DEV_CHECK,  ctl::verb::DEV_PICK,    ctl::verb::CFG_LIST,
        ctl::verb::CFG_SET,    ctl::verb::AXIS_LIST,   ctl::verb::AXIS_SET,
        ctl::verb::AXIS_TAKE,  ctl::verb::SERVO_LIST,  ctl::verb::SERVO_GROUPS,
        ctl::verb::SERVO_SRCS, ctl::verb::SERVO_GROUP, ctl::verb::SERVO_SET,
        ctl::verb::LED_GET,    ctl::verb::LED_SET,     ctl::verb::KNOB_GET,
        ctl::verb::KNOB_SET,   ctl::verb::PAD,         ctl::verb::DFU};
    const unsigned char pick = bytes.isEmpty() ? 0 : static_cast<unsigned char>(bytes[0]);
    const QString& verb = verbs[pick % verbs.size()];
    // Keeps the sequence within 1 to SEQ_MAX, never 0. The first byte fixes both choices: 30 picks
    // verb 30 % 27 = 3, SAVE, and sequence 1 + 1110 % SEQ_MAX.
    const int seq = 1 + (pick * 37) % ctl::SEQ_MAX;
    ctl::Args args;
    // A single byte means no arguments at all. Beyond that, empty pieces count: "a", NUL, NUL, "b"
    // gives three arguments, the middle one empty.
    if (bytes.size() > 1)
        for (const QByteArray& a : bytes.mid(1).split('\0'))
            args.append(ctl::Arg(QString::fromUtf8(a)));

    QByteArray out;
    try {
        out = ctl::encode(seq, verb, args);
    } catch (const std::invalid_argument& e) {
        const QString why = QString::fromUtf8(e.what());
        bool separator = false;
        for (const ctl::Arg& a : args)
            separator = separator || a.text().contains(QLatin1Char(';')) ||
                        a.text().contains(QLatin1Char('\r')) ||
                        a.text().contains(QLatin1Char('\n'));
        // The reason must fit both ways: an argument holding ";", CR or LF has to be refused for
        // its separator, and a request without one may be refused only for something else.
        expect(separator == why.contains(QLatin1String("separator")),
               QStringLiteral("refused for the wrong reason: %1").arg(why));
        return QStringLiteral("refused: ") + why;
    }
    expect(out.size() <= ctl::REQ_MAX, QStringLiteral("sent %1 bytes").arg(out.size()));
    // One CR and one LF in the whole request, both at its end, so no argument can start a second
    // line.
    expect(out.endsWith("\r\n") && out.count('\r') == 1 && out.count('\n') == 1,
           QStringLiteral("line end not where it belongs"));
    expect(std::all_of(out.cbegin(), out.cend(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; }),
           QStringLiteral("non-ASCII byte sent"));
    // Without the line end, the request must split into its three head fields and one for each
    // argument, so two arguments give 5. A ";" let through from an argument would raise the count.
    const QList<QByteArray> fields = out.chopped(2).split(';');
    expect(fields.size() == 3 + args.size(), QStringLiteral("fields shifted"));
    expect(fields[0] == "VL" && fields[1] == QByteArray::number(seq) &&
               fields[2] == verb.toLatin1(),
           QStringLiteral("request head"));
    return QStringLiteral("sent");
}

QString screen(const QByteArray& bytes) {
    const unsigned char cut_byte = bytes.size() > 0 ? static_cast<unsigned char>(bytes[0]) : 0;
    // Gives 1 to 16 lines: a byte of 20 gives 1 + 20 % 16 = 5. The small range makes short inputs
    // scroll lines off the top.
    const int scrollback = bytes.size() > 1 ? 1 + static_cast<unsigned char>(bytes[1]) % 16 : 4;
    const bool utf16 = bytes.size() > 2 && (static_cast<unsigned char>(bytes[2]) & 1);
    const QByteArray body = bytes.mid(3);
    QString text;
    if (utf16) {
        // Any UTF-16 at all, lone surrogates included, as a caller may hand over.
        text = QString(body.size() / 2, Qt::Uninitialized);
        // Copied as bytes, since `body` need not be aligned for 16-bit units. An odd last byte is
        // left out: 5 bytes make 2 units.
        std::memcpy(text.data(), body.constData(), static_cast<std::size_t>(text.size()) * 2);
    } else {
        text = QStringDecoder(QStringDecoder::Utf8)(body);
    }
    // Scales the byte over the whole text: 0 cuts before the first unit, 255 after the last, and
    // 128 in 10 units gives 1280 / 255 = 5. The cut counts UTF-16 units, so it can fall inside a
    // surrogate pair or an escape sequence.
    const qsizetype cut = text.size() * cut_byte / 255;

    vt::Screen whole(scrollback);
    whole.feed(text);
    vt::Screen pieces(scrollback);
    pieces.feed(text.left(cut));
    // An empty feed between the halves must change nothing, even in the middle of a sequence.
    pieces.feed(QString());
    pieces.feed(text.mid(cut));

    for (const vt::Screen* s : {&whole, &pieces}) {
        // The limit covers all lines kept, the cursor's own included, so with a scrollback of 1
        // only that line remains.
        expect(
            s->lines().size() >= 1 && s->lines().size() <= scrollback,
            QStringLiteral("%1 lines kept, scrollback %2").arg(s->lines().size()).arg(scrollback));
        expect(s->row() == s->lines().size() - 1, QStringLiteral("cursor row off the last line"));
        expect(s->col() >= 0, QStringLiteral("cursor column %1").arg(s->col()));
        expect(s->text() == s->lines().join(QLatin1Char('\n')), QStringLiteral("text vs lines"));
    }
    // holding() is compared besides text and column, so a difference that has not reached the text
    // yet is caught too.
    expect(whole.text() == pieces.text() && whole.col() == pieces.col() &&
               whole.holding() == pieces.holding(),
           QStringLiteral("the screen depends on where the text was cut (at %1)").arg(cut));
    return whole.text();
}

QString preset(const QByteArray& bytes, const QString& path) {
    {
        // The block closes the file before load() opens the same path, so buffered bytes are
        // written out by then. A failed write throws runtime_error and not Broken, because it says
        // nothing about the reader.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write the scratch file");
    }
    presets::Preset p;
    try {
        p = presets::load(path);
    } catch (const presets::FormatError& e) {
        return QStringLiteral("refused: ") + e.message();
    }
    // Whatever was read can be saved, and what is saved reads back and saves
    // the same again: a preset never becomes a file the program refuses.
    const QByteArray saved = presets::dump(p);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(saved) != saved.size())
        throw std::runtime_error("cannot write the scratch file");
    // Closed by hand because `f` lives to the end of the function, and load() must find all the
    // bytes in the file.
    f.close();
    presets::Preset again;
    try {
        again = presets::load(path);
    } catch (const presets::FormatError& e) {
        throw Broken(QStringLiteral("a saved preset does not read back: ") + e.message());
    }
    // Compares the two saved forms, not the first input, which may be laid out differently and
    // still be a valid preset.
    expect(presets::dump(again) == saved,
           QStringLiteral("a saved preset changes when saved again"));
    (void)p.label();
    return QStringLiteral("read");
}

QString catalogue(const QByteArray& bytes) {
    QList<firmware::Release> releases;
    try {
        releases = firmware::parse_catalogue(bytes);
    } catch (const firmware::CatalogueError& e) {
        return QStringLiteral("refused: ") + QString::fromUtf8(e.what());
    }
    // The port is written out so that losing it shows: a link to the same host without one gives
    // port() -1, not 8443.
    const QUrl base(QStringLiteral("https://fw.example.test:8443/api/firmware?product=voren-one"));
    for (const firmware::Release& r : releases) {
        expect(r.size_bytes >= 0, QStringLiteral("negative size"));
        expect(r.sha256 == r.sha256.toLower(), QStringLiteral("digest not lower case"));
        const auto why = firmware::refusal(QStringLiteral("1.2.3"), r);
        (void)firmware::release_label(r, why.has_value());
        (void)firmware::release_note(r, why);
        if (r.version)
            (void)firmware::version_tuple(*r.version);
        // The address goes through as a file name as well, since its slashes and colon are just
        // what a file name must not keep.
        for (const QString& published : {r.file_name, r.url}) {
            const QString name = firmware::safe_file_name(published);
            expect(!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
                       !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
                       !name.contains(QLatin1Char(':')),
                   QStringLiteral("unsafe download name %1").arg(name));
        }
        // Refusing an address is a fair answer, so CatalogueError is swallowed. A failed expect()
        // in here still gets out, as Broken is a different type.
        try {
            const QUrl url = firmware::download_url(base, r.url);
            expect(url.host() == base.host() && url.scheme() == base.scheme() &&
                       url.port() == base.port(),
                   QStringLiteral("download leaves the catalogue's host: %1").arg(url.toString()));
        } catch (const firmware::CatalogueError&) {
        }
    }
    return QStringLiteral("%1 releases").arg(releases.size());
}

} // namespace fuzz
