/*
 * Checks a semicolon-separated text protocol: requests are built from a verb and arguments, reply
 * lines are split and parsed, and the rows of a reply become typed records. The tables work in
 * pairs, a _data function filling rows that the function of the same name fetches and compares.
 * Two helpers build argument lists and replies directly, so no test needs a connection. Bad
 * request arguments and bad reply lines throw, whereas the record rows are forgiving: short ones
 * are filled with defaults, long ones are cut, and unreadable numbers are replaced instead of
 * refused.
 */
#include "ctl.h"

#include <QTest>

using namespace ctl;

namespace {

// Test tables hold arguments as variants: an invalid variant is an absent
// argument, an int a whole number, anything else text.
Args to_args(const QVariantList& list) {
    Args out;
    for (const QVariant& v : list) {
        // The invalid case has to come first: toString() on an invalid variant gives an empty
        // string, so an absent argument would reach the encoder as a present but empty one.
        if (!v.isValid())
            out.append(Arg(std::nullopt));
        else if (v.typeId() == QMetaType::Int)
            out.append(Arg(v.toInt()));
        else
            out.append(Arg(v.toString()));
    }
    return out;
}

// Builds a Reply by hand, without going through parse_reply. The rows carry only their own index
// as text, because the count test looks at how many there are and not at what they hold.
Reply reply(bool ok, const QStringList& fields, int rows = 0) {
    Reply r;
    r.ok = ok;
    r.fields = fields;
    for (int i = 0; i < rows; ++i)
        r.rows.append(QStringList{QString::number(i)});
    return r;
}

} // namespace

// Qt Test runs the private slots as tests and takes a slot ending in _data as the table for its
// namesake. A renamed test must therefore take its table along, or its QFETCH calls find no data.
class TestCtl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encode_data();
    void encode();
    void encode_refused_data();
    void encode_refused();

    void read_int_data();
    void read_int();
    void split_and_recognise();

    void parse_reply_data();
    void parse_reply();
    void parse_reply_bad_data();
    void parse_reply_bad();

    void reply_error_data();
    void reply_error();
    void reply_count_data();
    void reply_count();
    void reply_value();

    void identity_data();
    void identity();
    void identity_text();

    void io_data();
    void io();

    void setting_data();
    void setting();
    void device_data();
    void device();
    void servo_data();
    void servo();
    void group_data();
    void group();
    void axis_data();
    void axis();
    void small_records();
    void rows_and_pairs();

    void knob_values_data();
    void knob_values();
};

void TestCtl::encode_data() {
    QTest::addColumn<int>("seq");
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QByteArray>("bytes");

    // Empty text still takes up a field, hence the two separators in a row. The next row shows
    // that an absent argument gives the same bytes, so the two cannot be told apart on the wire.
    QTest::newRow("empty first argument")
        << 7 << "knob.set" << QVariantList{"", "4", "2"} << QByteArray("VL;7;knob.set;;4;2\r\n");
    QTest::newRow("absent argument and numbers")
        << 7 << "knob.set" << QVariantList{QVariant(), 4, 2}
        << QByteArray("VL;7;knob.set;;4;2\r\n");
    // Without arguments the line ends right after the verb; a trailing separator would read as one
    // empty argument.
    QTest::newRow("no arguments") << 9999 << "hello" << QVariantList{}
                                  << QByteArray("VL;9999;hello\r\n");
    QTest::newRow("negative number")
        << 1 << "x" << QVariantList{-250} << QByteArray("VL;1;x;-250\r\n");
    QTest::newRow("non-ASCII becomes ?")
        << 1 << "cfg.set" << QVariantList{QString::fromUtf16(u"\u00e9")}
        << QByteArray("VL;1;cfg.set;?\r\n");
    QTest::newRow("character beyond 16 bits is one ?")
        << 1 << "x" << QVariantList{QString::fromUtf16(u"a\U0001F600b")}
        << QByteArray("VL;1;x;a?b\r\n");

    // "VL;1;x;" is 7 characters, so a 151-character argument makes 158.
    const QString longest(151, QLatin1Char('a'));
    // The carriage return and line feed bring the 158 characters to 160 bytes, exactly the limit,
    // so this is the longest request that passes.
    QTest::newRow("158 characters accepted")
        << 1 << "x" << QVariantList{longest} << ("VL;1;x;" + longest.toLatin1() + "\r\n");
    // Again 151 characters, but the last takes two bytes in UTF-8. Measuring the UTF-8 form would
    // give 159 and refuse the line; counted after the replacement by "?" it is 158 and fits.
    const QString wide = QString(150, QLatin1Char('a')) + QString::fromUtf16(u"\u00e9");
    QTest::newRow("non-ASCII counts as one character")
        << 1 << "x" << QVariantList{wide} << ("VL;1;x;" + QByteArray(150, 'a') + "?" + "\r\n");
}

void TestCtl::encode() {
    QFETCH(int, seq);
    QFETCH(QString, verb);
    QFETCH(QVariantList, args);
    QFETCH(QByteArray, bytes);
    const QByteArray out = ctl::encode(seq, verb, to_args(args));
    QCOMPARE(out, bytes);
    // The size includes the line ending, so the limit covers the whole line as sent and not only
    // its text.
    QVERIFY(out.size() <= REQ_MAX);
}

// The test sends sequence 1 and verb "x" for each row, so the text before the first argument is
// the 7 characters "VL;1;x;", as in the length rows of encode_data.
void TestCtl::encode_refused_data() {
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("message");

    QTest::newRow("semicolon") << QVariantList{"a;b"} << "argument 'a;b' carries a separator";
    // The message must hold a backslash followed by the letter n, not a real line feed, so that
    // the error stays on one line.
    QTest::newRow("line feed") << QVariantList{"a\nb"} << "argument 'a\\nb' carries a separator";
    QTest::newRow("carriage return")
        << QVariantList{"a\r"} << "argument 'a\\r' carries a separator";
    // The quoting follows the text: single quotes by default, double quotes when the text has a
    // single quote but no double one. With both present, single quotes stay outside and the inner
    // one is escaped, as the next row shows.
    QTest::newRow("single quote uses double quotes")
        << QVariantList{"it's;"} << "argument \"it's;\" carries a separator";
    QTest::newRow("both quotes escape the single")
        << QVariantList{"'\";"} << "argument '\\'\";' carries a separator";
    QTest::newRow("backslash and tab")
        << QVariantList{"\\\t;"} << "argument '\\\\\\t;' carries a separator";
    // Arguments before the bad one do not hide it, and the message names the one that failed
    // instead of the first.
    QTest::newRow("later argument")
        << QVariantList{"fine", 3, "x;y"} << "argument 'x;y' carries a separator";
    // This argument breaks both rules, being 301 characters long and ending in a separator. The
    // expected text fixes which error wins.
    QTest::newRow("separator checked before length")
        << QVariantList{QString(300, QLatin1Char('a')) + ";"}
        << "argument '" + QString(300, QLatin1Char('a')) + ";' carries a separator";
    // 7 + 152 = 159 characters, and the two of the line ending make 161. The message counts
    // without the ending while the 160 limit includes it, which is why 159 is reported as over
    // 160.
    QTest::newRow("159 characters") << QVariantList{QString(152, QLatin1Char('a'))}
                                    << "request is 159 characters, over the 160 limit";
    QTest::newRow("159 with non-ASCII")
        << QVariantList{QString(151, QLatin1Char('a')) + QString::fromUtf16(u"\u00e9")}
        << "request is 159 characters, over the 160 limit";
}

void TestCtl::encode_refused() {
    QFETCH(QVariantList, args);
    QFETCH(QString, message);
    try {
        ctl::encode(1, QStringLiteral("x"), to_args(args));
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // leaves the test function, so a change of type shows up as well as a missing throw.
        QFAIL("encode accepted the request");
    } catch (const std::invalid_argument& e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
}

// Where reads is false, the value column is only a filler that the test does not compare.
void TestCtl::read_int_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("base");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<qlonglong>("value");

    QTest::newRow("decimal") << "42" << 10 << true << 42LL;
    // Blanks around the number are skipped and a sign is accepted, but the sign must touch the
    // digits: "- 5" below is refused.
    QTest::newRow("blanks and sign") << " -7 " << 10 << true << -7LL;
    QTest::newRow("plus sign") << "+3" << 10 << true << 3LL;
    QTest::newRow("empty") << "" << 10 << false << 0LL;
    QTest::newRow("only blanks") << "  " << 10 << false << 0LL;
    QTest::newRow("blank after sign") << "- 5" << 10 << false << 0LL;
    QTest::newRow("fraction") << "1.5" << 10 << false << 0LL;
    QTest::newRow("trailing junk") << "12abc" << 10 << false << 0LL;
    QTest::newRow("hex digits in decimal") << "1a" << 10 << false << 0LL;
    // The 0x prefix belongs to base 16 only. In decimal the reader must not stop at the leading 0
    // and return that.
    QTest::newRow("prefix in decimal") << "0x10" << 10 << false << 0LL;
    // Twenty nines go beyond a 64-bit integer, and the result is no value instead of a wrapped or
    // clamped one.
    QTest::newRow("too large") << "99999999999999999999" << 10 << false << 0LL;
    QTest::newRow("hex lower") << "1a" << 16 << true << 26LL;
    QTest::newRow("hex prefix upper") << "0X1F" << 16 << true << 31LL;
    // The parts are taken in order: blanks, sign, prefix, digits. So " -0x10 " reads as minus
    // hexadecimal 10, which is -16.
    QTest::newRow("hex signed prefix") << " -0x10 " << 16 << true << -16LL;
    // A prefix with no digit after it is not a zero.
    QTest::newRow("hex bare prefix") << "0x" << 16 << false << 0LL;
    QTest::newRow("hex bad digit") << "1g" << 16 << false << 0LL;
}

void TestCtl::read_int() {
    QFETCH(QString, text);
    QFETCH(int, base);
    QFETCH(bool, reads);
    QFETCH(qlonglong, value);
    const auto n = ctl::read_int(text, base);
    // A failed QCOMPARE leaves the function, so the value below is read only when the result
    // really holds one.
    QCOMPARE(n.has_value(), reads);
    if (reads)
        QCOMPARE(*n, value);
}

void TestCtl::split_and_recognise() {
    // Empty fields are kept, also the one after a trailing separator: "a;;b;" gives four fields.
    // Dropping them would shift the later columns of a record.
    QCOMPARE(split_line("a;;b;"), (QStringList{"a", "", "b", ""}));
    // An empty line still has one field, an empty one, so the result is never an empty list here.
    QCOMPARE(split_line(""), QStringList{""});
    QVERIFY(is_reply("VR;1;ok"));
    // The first field has to be exactly VR. A plain prefix test on the two letters would let this
    // line through.
    QVERIFY(!is_reply("VRX;1;ok"));
    QVERIFY(!is_reply("VR"));
    QVERIFY(!is_reply("vr;1;ok"));
    QVERIFY(!is_reply(" VR;1;ok"));
}

void TestCtl::parse_reply_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("seq");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("fields");

    // Without a separator after the kind there are no fields at all, whereas "VR;12;ok;" two rows
    // down has one empty field. Reply errors and counts depend on that difference.
    QTest::newRow("ok bare") << "VR;12;ok" << 12 << "ok" << QStringList{};
    QTest::newRow("err bare") << "VR;12;err" << 12 << "err" << QStringList{};
    QTest::newRow("ok one empty field") << "VR;12;ok;" << 12 << "ok" << QStringList{""};
    QTest::newRow("err reason") << "VR;12;err;busy" << 12 << "err" << QStringList{"busy"};
    QTest::newRow("row keeps empty fields")
        << "VR;3;row;a;;b;" << 3 << "row" << QStringList{"a", "", "b", ""};
    // The sequence is read as read_int reads a decimal: blanks and a plus sign are allowed, so "
    // +7 " is 7.
    QTest::newRow("sequence with blanks and sign") << "VR; +7 ;ok" << 7 << "ok" << QStringList{};
}

void TestCtl::parse_reply() {
    QFETCH(QString, line);
    QFETCH(int, seq);
    QFETCH(QString, kind);
    QFETCH(QStringList, fields);
    const ParsedReply p = ctl::parse_reply(line);
    QCOMPARE(p.seq, seq);
    QCOMPARE(p.kind, kind);
    QCOMPARE(p.fields, fields);
}

void TestCtl::parse_reply_bad_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("message");

    // A reply needs at least magic, sequence and kind. Two fields are refused as no reply at all,
    // before the sequence is looked at.
    QTest::newRow("two fields") << "VR;5"
                                << "not a reply: 'VR;5'";
    QTest::newRow("wrong magic") << "VX;5;ok"
                                 << "not a reply: 'VX;5;ok'";
    QTest::newRow("request line") << "VL;5;ok"
                                  << "not a reply: 'VL;5;ok'";
    QTest::newRow("no sequence") << "VR;x;ok"
                                 << "reply with no sequence: 'VR;x;ok'";
    QTest::newRow("empty sequence") << "VR;;ok"
                                    << "reply with no sequence: 'VR;;ok'";
    // Read as hexadecimal this would be 5; the sequence is decimal, so the prefix makes it
    // unreadable.
    QTest::newRow("hex sequence") << "VR;0x5;ok"
                                  << "reply with no sequence: 'VR;0x5;ok'";
    // Sequence and kind are both wrong here, and the expected message fixes that the sequence is
    // reported.
    QTest::newRow("sequence checked before kind") << "VR;x;OK"
                                                  << "reply with no sequence: 'VR;x;OK'";
    QTest::newRow("upper-case kind") << "VR;5;OK"
                                     << "reply of unknown kind 'OK'";
    // Unlike the sequence, the kind is matched as it stands: a trailing blank or upper case makes
    // it unknown.
    QTest::newRow("kind with blank") << "VR;5;ok ;a"
                                     << "reply of unknown kind 'ok '";
    // The line is quoted by the same rule as a refused argument: a single quote inside switches
    // the outer quotes to double ones.
    QTest::newRow("quote in line") << "VR;it's"
                                   << "not a reply: \"VR;it's\"";
}

void TestCtl::parse_reply_bad() {
    QFETCH(QString, line);
    QFETCH(QString, message);
    try {
        ctl::parse_reply(line);
        QFAIL("parse_reply read the line");
    } catch (const ProtocolError& e) {
        // Only ProtocolError is caught, so callers may rely on that type for each bad line in the
        // table.
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
}

void TestCtl::reply_error_data() {
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("error");

    QTest::newRow("ok") << true << QStringList{} << false << "";
    // Fields of an accepted reply are data, so "busy" here is no error; only the ok flag decides.
    QTest::newRow("ok with fields") << true << QStringList{"busy"} << false << "";
    // The stand-by text "no answer" is used when there is no field. An empty field, as in the last
    // row, counts as a reason and stays empty.
    QTest::newRow("err without field") << false << QStringList{} << true << "no answer";
    QTest::newRow("err with reason") << false << QStringList{"busy", "x"} << true << "busy";
    QTest::newRow("err with empty reason") << false << QStringList{""} << true << "";
}

void TestCtl::reply_error() {
    QFETCH(bool, ok);
    QFETCH(QStringList, fields);
    QFETCH(bool, refused);
    QFETCH(QString, error);
    const auto e = reply(ok, fields).error();
    // Presence of the optional is the refusal itself. Testing the text instead would miss a
    // refusal whose reason is empty.
    QCOMPARE(e.has_value(), refused);
    if (refused)
        QCOMPARE(*e, error);
}

void TestCtl::reply_count_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("count");

    // The first closing field carries the total and wins over the rows received: 8 rows with "11"
    // count as 11. Without a readable number there, the count falls back to the number of rows.
    QTest::newRow("total beyond rows") << 8 << QStringList{"11"} << 11;
    QTest::newRow("no closing field") << 8 << QStringList{} << 8;
    QTest::newRow("not a number") << 8 << QStringList{"n/a"} << 8;
    QTest::newRow("empty field") << 2 << QStringList{""} << 2;
    // Even with no rows the closing number is used; it is read with blanks allowed, and the fields
    // after it are ignored.
    QTest::newRow("blanks around") << 0 << QStringList{" 3 ", "x"} << 3;
}

void TestCtl::reply_count() {
    QFETCH(int, rows);
    QFETCH(QStringList, fields);
    QFETCH(int, count);
    QCOMPARE(reply(true, fields, rows).count(), count);
}

void TestCtl::reply_value() {
    const Reply r = reply(true, {"a", "b"});
    QCOMPARE(r.value(1), QStringLiteral("b"));
    // An index past the end or below zero gives the fallback, which is an empty string if the
    // caller names none, so callers need not check the length first.
    QCOMPARE(r.value(3), QString());
    QCOMPARE(r.value(3, QStringLiteral("d")), QStringLiteral("d"));
    QCOMPARE(r.value(-1, QStringLiteral("d")), QStringLiteral("d"));
}

void TestCtl::identity_data() {
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("major");
    QTest::addColumn<bool>("understood");
    QTest::addColumn<QStringList>("parsed");

    // The parsed column lists protocol, product, firmware, image, hardware and uid. Fields the
    // reply lacks come out as empty text.
    QTest::newRow("three fields") << QStringList{"1.0", "VOREN One", "fw 1"} << 1 << true
                                  << QStringList{"1.0", "VOREN One", "fw 1", "", "", ""};
    // Fields after the sixth are dropped, so a longer reply still parses. Version 1.7 is
    // understood because only the major number counts.
    QTest::newRow("extra fields ignored")
        << QStringList{"1.7", "p", "f", "1.4.0", "B", "u1", "more"} << 1 << true
        << QStringList{"1.7", "p", "f", "1.4.0", "B", "u1"};
    // -1 marks a major number that cannot be read. It differs from the readable 0 of "0.9", though
    // neither is understood.
    QTest::newRow("no fields") << QStringList{} << -1 << false
                               << QStringList{"", "", "", "", "", ""};
    QTest::newRow("newer major") << QStringList{"2.0"} << 2 << false
                                 << QStringList{"2.0", "", "", "", "", ""};
    QTest::newRow("older major") << QStringList{"0.9"} << 0 << false
                                 << QStringList{"0.9", "", "", "", "", ""};
    QTest::newRow("major without minor")
        << QStringList{"2"} << 2 << false << QStringList{"2", "", "", "", "", ""};
    QTest::newRow("unreadable major")
        << QStringList{"x.1"} << -1 << false << QStringList{"x.1", "", "", "", "", ""};
    // The major number is all the text before the point. Taking only its first digit would turn 10
    // into 1 and accept a protocol that is not understood.
    QTest::newRow("two-digit major")
        << QStringList{"10.2"} << 10 << false << QStringList{"10.2", "", "", "", "", ""};
    QTest::newRow("leading point")
        << QStringList{".1"} << -1 << false << QStringList{".1", "", "", "", "", ""};
}

void TestCtl::identity() {
    QFETCH(QStringList, fields);
    QFETCH(int, major);
    QFETCH(bool, understood);
    QFETCH(QStringList, parsed);
    const Identity id = Identity::parse(reply(true, fields));
    QCOMPARE((QStringList{id.proto, id.product, id.firmware, id.image, id.hardware, id.uid}),
             parsed);
    QCOMPARE(id.proto_major(), major);
    QCOMPARE(id.understood(), understood);
}

void TestCtl::identity_text() {
    const Identity id =
        Identity::parse(reply(true, {"1.0", "VOREN One", "fw", "1.4.0", "B", "0042"}));
    // The text joins product, image and hardware. Protocol, firmware and uid stay out of it.
    QCOMPARE(id.text(), QStringLiteral("VOREN One 1.4.0 (hw B)"));
}

void TestCtl::io_data() {
    QTest::addColumn<QStringList>("fields");
    // link, flags, adc1, adc2, ma (-1 when absent), pwm1, pwm2, din
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QString>("link_name");

    // The flags are hexadecimal without a prefix, so "41" is 0x41, or 65. The empty fifth field
    // leaves the current absent, shown as -1 in the table, while other empty numbers become 0.
    QTest::newRow("status line") << QStringList{"1", "41", "1203", "", "", "1500", "", "0"}
                                 << QList<int>{1, 0x41, 1203, 0, -1, 1500, 0, 0} << "live";
    // An unreadable current becomes 0 and only an empty or missing one is absent, so "x" and ""
    // give different results in the same column.
    QTest::newRow("unreadable current is zero")
        << QStringList{"0", "0", "0", "0", "x", "0", "0", "0"} << QList<int>{0, 0, 0, 0, 0, 0, 0, 0}
        << "offline";
    // Flags and din are read as hexadecimal, with or without prefix, the others as decimal: "0X1f"
    // gives 31 in din, but " 1a " in adc1 is unreadable and gives 0.
    QTest::newRow("hex forms and blanks")
        << QStringList{"2", "0xFF", " 1a ", "-5", " 250 ", "0", "0", "0X1f"}
        << QList<int>{2, 255, 0, -5, 250, 0, 0, 31} << "stale";
    QTest::newRow("no fields") << QStringList{} << QList<int>{0, 0, 0, 0, -1, 0, 0, 0} << "offline";
    // An unknown link number is kept as it came; only its name falls back to "?".
    QTest::newRow("extra field and odd link")
        << QStringList{"7", "1", "2", "3", "4", "5", "6", "7", "99"}
        << QList<int>{7, 1, 2, 3, 4, 5, 6, 7} << "?";
    QTest::newRow("negative link")
        << QStringList{"-1"} << QList<int>{-1, 0, 0, 0, -1, 0, 0, 0} << "?";
}

void TestCtl::io() {
    QFETCH(QStringList, fields);
    QFETCH(QList<int>, values);
    QFETCH(QString, link_name);
    const Io io = Io::parse(fields);
    QCOMPARE((QList<int>{io.link, io.flags, io.adc1_mv, io.adc2_mv, io.ma.value_or(-1), io.pwm1_us,
                         io.pwm2_us, io.din}),
             values);
    QCOMPARE(io.link_name(), link_name);
    // The expected answer is worked out from the flags in the table, so these checks hold whatever
    // bits the constants stand for.
    QCOMPARE(io.has(F_12V), (values[1] & F_12V) != 0);
    // With several bits in the mask, one that is set is enough; has() does not ask for all of
    // them.
    QCOMPARE(io.has(F_5V | F_CURMON), (values[1] & (F_5V | F_CURMON)) != 0);
}

void TestCtl::setting_data() {
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QStringList>("texts"); // group, name, value, what, owner, path
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<bool>("service");
    QTest::addColumn<bool>("scale");

    // Column order of a row: group, name, value, choices, description, service, scale and then, if
    // sent, the owner. The choices are one field, split at white space.
    const QStringList row{
        "led", "brightness", "medium", "off low medium high full", "The status light", "0", "1"};
    const QStringList texts{"led", "brightness",    "medium", "The status light",
                            "",    "led brightness"};
    const QStringList five{"off", "low", "medium", "high", "full"};
    QTest::newRow("seven fields") << row << texts << five << false << true;
    QTest::newRow("ninth field ignored")
        << row + QStringList{"knob", "extra"}
        << QStringList{"led", "brightness", "medium", "The status light", "knob", "led brightness"}
        << five << false << true;
    // A flag is set only by exactly "1": neither "true" nor " 1" counts. The choices are cut at
    // runs of blanks and tabs, so no empty choice appears.
    QTest::newRow("white space runs and odd flags")
        << QStringList{"board", "id", "", " a \t b  c ", "", "true", " 1", "wheel"}
        << QStringList{"board", "id", "", "", "wheel", "board id"} << QStringList{"a", "b", "c"}
        << false << false;
    // The path is group, blank and name, and an empty row therefore gives a single blank instead
    // of an empty string.
    QTest::newRow("empty row") << QStringList{} << QStringList{"", "", "", "", "", " "}
                               << QStringList{} << false << false;
}

void TestCtl::setting() {
    QFETCH(QStringList, row);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, choices);
    QFETCH(bool, service);
    QFETCH(bool, scale);
    const Setting s = Setting::parse(row);
    QCOMPARE((QStringList{s.group, s.name, s.value, s.what, s.owner, s.path()}), texts);
    QCOMPARE(s.choices, choices);
    QCOMPARE(s.service, service);
    QCOMPARE(s.scale, scale);
}

void TestCtl::device_data() {
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QStringList>("texts");  // class, name, lines, system, where
    QTest::addColumn<QList<int>>("numbers"); // id, bus, kbit
    QTest::addColumn<QList<bool>>("flags");  // chosen, moved, reads, on_pair

    // Without lines there is nowhere to point at, and where() answers "-". The other missing
    // columns become 0, false or empty text.
    QTest::newRow("three fields") << QStringList{"knob", "3", "X"}
                                  << QStringList{"knob", "X", "", "", "-"} << QList<int>{3, 0, 0}
                                  << QList<bool>{false, false, false, false};
    QTest::newRow("full row on a pair")
        << QStringList{"cluster", "12", "C1", "1", "2", "1", "CAN2 H/L", "500", "1", "Make A"}
        << QStringList{"cluster", "C1", "CAN2 H/L", "Make A", "CAN2 H/L"} << QList<int>{12, 2, 500}
        << QList<bool>{true, true, true, true};
    // The lines decide whether a device is on a pair, not the rate: 500 with LIN is still none.
    // The unreadable id becomes 0, and "yes" does not set the chosen flag.
    QTest::newRow("LIN is not a pair whatever its rate")
        << QStringList{"shifter", "x", "S", "yes", "1", "0", "LIN", "500"}
        << QStringList{"shifter", "S", "LIN", "", "LIN"} << QList<int>{0, 1, 500}
        << QList<bool>{false, false, false, false};
    // The name of the lines is matched without regard to case, and a missing rate does not matter.
    QTest::newRow("lower-case can")
        << QStringList{"wheel", "4", "W", "0", "", "", "can1"}
        << QStringList{"wheel", "W", "can1", "", "can1"} << QList<int>{4, 0, 0}
        << QList<bool>{false, false, false, true};
}

void TestCtl::device() {
    QFETCH(QStringList, row);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, numbers);
    QFETCH(QList<bool>, flags);
    const Device d = Device::parse(row);
    QCOMPARE((QStringList{d.cls_, d.name, d.lines, d.system, d.where()}), texts);
    QCOMPARE((QList<int>{d.id, d.bus, d.kbit}), numbers);
    QCOMPARE((QList<bool>{d.chosen, d.moved, d.reads, d.on_pair()}), flags);
}

void TestCtl::servo_data() {
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QString>("source");
    // channel, in_min, in_max, us_min, us_max, now_us, group, us_lo, us_hi
    QTest::addColumn<QList<int>>("numbers");

    // The last two columns may be missing. The pulse limits then are 500 and 3500 instead of 0,
    // which would leave no range at all.
    QTest::newRow("eight fields") << QStringList{"1",    "rpm",  "0",    "9000",
                                                 "1000", "2000", "1500", "0"}
                                  << "rpm"
                                  << QList<int>{1, 0, 9000, 1000, 2000, 1500, 0, 500, 3500};
    // An unreadable limit takes the same default as a missing one.
    QTest::newRow("unreadable ninth field")
        << QStringList{"1", "rpm", "0", "9000", "1000", "2000", "1500", "0", "abc"} << "rpm"
        << QList<int>{1, 0, 9000, 1000, 2000, 1500, 0, 500, 3500};
    // Input range, pulse range and current pulse have no such default: empty or unreadable, they
    // become 0.
    QTest::newRow("full row") << QStringList{"3", "off", "", "x", "", "", "", "1", "400", "2500"}
                              << "off" << QList<int>{3, 0, 0, 0, 0, 0, 1, 400, 2500};
}

void TestCtl::servo() {
    QFETCH(QStringList, row);
    QFETCH(QString, source);
    QFETCH(QList<int>, numbers);
    const Servo s = Servo::parse(row);
    QCOMPARE(s.source, source);
    QCOMPARE((QList<int>{s.channel, s.in_min, s.in_max, s.us_min, s.us_max, s.now_us, s.group,
                         s.us_lo, s.us_hi}),
             numbers);
}

void TestCtl::group_data() {
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QString>("timer");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QList<int>>("numbers"); // index, period_us, us_lo, us_hi
    QTest::addColumn<QList<int>>("channels");

    // An empty mode becomes "servo", and the period and limits take 20000, 500 and 3500. In the
    // channel list the token "x" is skipped, and the ones after it still count.
    QTest::newRow("defaults and odd token")
        << QStringList{"0", "", "", "", "", "", "0 1 x 2"} << ""
        << "servo" << QList<int>{0, 20000, 500, 3500} << QList<int>{0, 1, 2};
    // The lower limit "0" is readable and stays 0; a default replaces missing values, not zeros.
    QTest::newRow("full row") << QStringList{"1", "TIM3", "pwm", "1000", "0", "1000", " 3\t4 "}
                              << "TIM3"
                              << "pwm" << QList<int>{1, 1000, 0, 1000} << QList<int>{3, 4};
    // Channel tokens may hold digits only. Other numbers accept a sign, but here "-1" and "+2" are
    // dropped and just 5 remains.
    QTest::newRow("signed tokens do not count")
        << QStringList{"2", "", "servo", "", "", "", "-1 +2 5"} << ""
        << "servo" << QList<int>{2, 20000, 500, 3500} << QList<int>{5};
    QTest::newRow("one field") << QStringList{"3"} << ""
                               << "servo" << QList<int>{3, 20000, 500, 3500} << QList<int>{};
}

void TestCtl::group() {
    QFETCH(QStringList, row);
    QFETCH(QString, timer);
    QFETCH(QString, mode);
    QFETCH(QList<int>, numbers);
    QFETCH(QList<int>, channels);
    const Group g = Group::parse(row);
    QCOMPARE(g.timer, timer);
    QCOMPARE(g.mode, mode);
    QCOMPARE((QList<int>{g.index, g.period_us, g.us_lo, g.us_hi}), numbers);
    QCOMPARE(g.channels, channels);
}

void TestCtl::axis_data() {
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<bool>("fitted");
    // channel, min, mid, max, now, dead
    QTest::addColumn<QList<int>>("numbers");

    // An empty shape means "off", so the axis is not fitted. The missing points become 0, 2500 and
    // 5000, the middle one halfway along the range.
    QTest::newRow("channel and empty shape")
        << QStringList{"1", ""} << "off" << false << QList<int>{1, 0, 2500, 5000, 0, 0};
    // The empty middle takes its default of 2500 even though the ends were sent as 300 and 4700;
    // it is not worked out from them.
    QTest::newRow("pedal") << QStringList{"0", "pedal", "300", "", "4700", "1200", "0", "x"}
                           << "pedal" << true << QList<int>{0, 300, 2500, 4700, 1200, 0};
    QTest::newRow("stick with deadband")
        << QStringList{"1", "stick", "0", "2400", "5000", "2410", "80"} << "stick" << true
        << QList<int>{1, 0, 2400, 5000, 2410, 80};
    QTest::newRow("off") << QStringList{"1", "off", "x"} << "off" << false
                         << QList<int>{1, 0, 2500, 5000, 0, 0};
}

void TestCtl::axis() {
    QFETCH(QStringList, row);
    QFETCH(QString, shape);
    QFETCH(bool, fitted);
    QFETCH(QList<int>, numbers);
    const Axis a = Axis::parse(row);
    QCOMPARE(a.shape, shape);
    QCOMPARE(a.fitted(), fitted);
    QCOMPARE((QList<int>{a.channel, a.min_mv, a.mid_mv, a.max_mv, a.now_mv, a.dead_mv}), numbers);
}

// The records with few columns: padding, cutting and defaults.
void TestCtl::small_records() {
    // The fifth field is beyond the record and is dropped.
    const Conflict c = Conflict::parse({"1", "3", "4", "C1 and K3 share CAN1", "extra"});
    QCOMPARE((QList<int>{c.kind, c.a, c.b}), (QList<int>{1, 3, 4}));
    QCOMPARE(c.text, QStringLiteral("C1 and K3 share CAN1"));
    const Conflict c0 = Conflict::parse({"x"});
    QCOMPARE((QList<int>{c0.kind, c0.a, c0.b}), (QList<int>{0, 0, 0}));
    QCOMPARE(c0.text, QString());

    const Source s = Source::parse({"rpm", "0", "9000", "rpm"});
    QCOMPARE(s.name, QStringLiteral("rpm"));
    QCOMPARE((QList<int>{s.lo, s.hi}), (QList<int>{0, 9000}));
    QCOMPARE(s.unit, QStringLiteral("rpm"));
    // The unreadable "-" becomes 0, and the missing unit stays empty.
    const Source s0 = Source::parse({"speed", "-", "320"});
    QCOMPARE((QList<int>{s0.lo, s0.hi}), (QList<int>{0, 320}));
    QCOMPARE(s0.unit, QString());

    const Switch on = Switch::parse({"hold", "1", "Hold the rails up"});
    QVERIFY(on.on);
    QCOMPARE(on.what, QStringLiteral("Hold the rails up"));
    // Only "1" switches it on; the word "on" does not.
    QVERIFY(!Switch::parse({"hold", "on"}).on);
    const Switch bare = Switch::parse({"hold"});
    QCOMPARE(bare.name, QStringLiteral("hold"));
    QVERIFY(!bare.on);
}

void TestCtl::rows_and_pairs() {
    // The empty row still yields an axis, made of defaults. Three rows give three records, so a
    // position in the result matches the row it came from.
    const QList<Axis> axes = rows_as<Axis>({{"0", "pedal"}, {}, {"2", "stick"}});
    QCOMPARE(axes.size(), 3);
    QCOMPARE(axes[0].shape, QStringLiteral("pedal"));
    QCOMPARE(axes[1].channel, 0);
    QCOMPARE(axes[1].shape, QStringLiteral("off"));
    QCOMPARE(axes[2].channel, 2);

    // Here rows without a key are dropped, unlike in rows_as: both the empty row and the one with
    // an empty first field go, leaving two of four.
    const QList<Pair> p = pairs({{"link", "live"}, {}, {"", "x"}, {"ign", "ACC", "ON"}});
    QCOMPARE(p.size(), 2);
    QCOMPARE(p[0], Pair("link", {"live"}));
    QCOMPARE(p[1], Pair("ign", {"ACC", "ON"}));

    // Repeated keys stay, in order: the reader decides which wins.
    const QList<Pair> twice = pairs({{"alerts", "1"}, {"selftest"}, {"alerts", "2"}});
    QCOMPARE(twice.size(), 3);
    QCOMPARE(twice[1], Pair("selftest", {}));
    QCOMPARE(twice[2], Pair("alerts", {"2"}));
}

void TestCtl::knob_values_data() {
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("deadband");

    // A refusal still gives a result, the defaults 28 and 2, so has_value() does not tell whether
    // the request was accepted.
    QTest::newRow("refusal") << false << QStringList{"busy"} << true << 28 << 2;
    // "fast" would be unreadable in an accepted reply; here the fields are not looked at as
    // values.
    QTest::newRow("refusal fields are no values")
        << false << QStringList{"x", "fast", "y"} << true << 28 << 2;
    QTest::newRow("no fields") << true << QStringList{} << true << 28 << 2;
    QTest::newRow("both values") << true << QStringList{"", "40", "5"} << true << 40 << 5;
    // Speed and deadband stand in the second and third fields. The first may hold anything without
    // harm.
    QTest::newRow("first field not read")
        << true << QStringList{"zz", "40", "5"} << true << 40 << 5;
    QTest::newRow("deadband missing") << true << QStringList{"", "40"} << true << 40 << 2;
    // An empty field falls back to its own default and leaves the other value as sent: 28 beside
    // 7.
    QTest::newRow("speed empty") << true << QStringList{"", "", "7"} << true << 28 << 7;
    // Text that is present but no number gives no result at all, not a default. The zeros are
    // fillers the test does not compare.
    QTest::newRow("speed unreadable") << true << QStringList{"", "fast", "5"} << false << 0 << 0;
    QTest::newRow("deadband unreadable")
        << true << QStringList{"", "40", "wide"} << false << 0 << 0;
}

void TestCtl::knob_values() {
    QFETCH(bool, ok);
    QFETCH(QStringList, fields);
    QFETCH(bool, reads);
    QFETCH(int, speed);
    QFETCH(int, deadband);
    const auto k = ctl::knob_values(reply(ok, fields));
    QCOMPARE(k.has_value(), reads);
    if (reads) {
        QCOMPARE(k->speed, speed);
        QCOMPARE(k->deadband, deadband);
    }
}

// No application object is created, which is enough as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestCtl)
#include "test_ctl.moc"
