// ports, info, watch: what the board is and reports, read-only.
#include "cli.h"

#include <QThread>

namespace cli {

namespace {

// The window's beats: `io` 200 ms after the previous answer, `status` once a
// second.
constexpr int IO_PERIOD_MS = 200;
constexpr int STATUS_PERIOD_MS = 1000;
// watch sleeps in steps of this length and looks at the interrupt flag between them, so Ctrl+C is
// noticed after about 20 ms and not after a whole period. 200 / 20 makes 10 naps for `io`, 1000 /
// 20 makes 50 for `status`.
constexpr int NAP_MS = 20;

// Shared by info and watch, so a script finds the same keys in both. The flags go out as a plain
// number, where io_text prints them in hex.
Json io_json(const ctl::Io& io) {
    Json j;
    j["link"] = io.link;
    j["link_name"] = s(io.link_name());
    j["flags"] = io.flags;
    j["adc1_mv"] = io.adc1_mv;
    j["adc2_mv"] = io.adc2_mv;
    // Null tells a script that the reading has no current, which a measured 0 would hide.
    j["ma"] = io.ma ? Json(*io.ma) : Json(nullptr);
    j["pwm1_us"] = io.pwm1_us;
    j["pwm2_us"] = io.pwm2_us;
    j["din"] = io.din;
    return j;
}

// In the General page's words; an absent current reads "—", not 0.
QString io_text(const ctl::Io& io) {
    // The two-argument arg() fills %1 and %2; each single one then takes the lowest number left,
    // so the calls must stay in the order of the placeholders. Flags are padded to two hex digits:
    // 5 reads 0x05, while 0x123 keeps its three.
    return QStringLiteral("telemetry %1  flags 0x%2  analog in 1 %3 mV  analog in 2 %4 mV  "
                          "12 V draw %5 mA  servo out 1 %6 µs  servo out 2 %7 µs")
        .arg(io.link_name(), QString::number(io.flags, 16).rightJustified(2, QLatin1Char('0')))
        .arg(io.adc1_mv)
        .arg(io.adc2_mv)
        .arg(io.ma ? QString::number(*io.ma) : QStringLiteral("—"))
        .arg(io.pwm1_us)
        .arg(io.pwm2_us);
}

// The `status` rows as a table; a later row with the same key wins.
Json status_json(const ctl::Rows& rows) {
    // Starts as an object, so that no rows at all give {} and not null.
    Json j = Json::object();
    for (const auto& [key, fields] : ctl::pairs(rows))
        j[s(key)] = strings(fields);
    return j;
}

// Built from the JSON table, so a repeated key is already settled the same way in both outputs.
// Fields are joined by commas and entries by spaces: a key `a` with the fields 1 and 2 reads
// `a=1,2`.
QString status_text(const ctl::Rows& rows) {
    QStringList parts;
    const Json table = status_json(rows);
    for (const auto& [key, fields] : table.items()) {
        QStringList f;
        for (const auto& v : fields)
            f << QString::fromStdString(v.get<std::string>());
        parts << QString::fromStdString(key) + QLatin1Char('=') + f.join(QLatin1Char(','));
    }
    return parts.join(QLatin1Char(' '));
}

// An empty list is not a failure: JSON gets an empty array, text gets a remark on stderr and
// nothing on stdout, and both return DONE.
int ports(Context& c) {
    const auto list = vport::scan_ports();
    if (c.json) {
        Json a = Json::array();
        for (const auto& p : list)
            a.push_back({{"device", s(p.device)},
                         {"description", s(p.description)},
                         {"ours", p.ours},
                         {"text", s(p.text())}});
        out_json({{"ports", a}});
        return DONE;
    }
    if (list.isEmpty())
        say(QStringLiteral("No serial ports found. Plug the board in and rescan."));
    for (const auto& p : list)
        out(p.text());
    return DONE;
}

// Everything is asked of the board before the first line is printed, so an exception from either
// request leaves stdout empty.
int info(Context& c) {
    Board b(c);
    const ctl::Identity& id = b.greeting().identity;
    const ctl::Reply status = b.demand(ctl::verb::STATUS);
    // `request` hands a refusal back in the reply where `demand` throws, so a refused reading
    // costs only the io part of the output.
    const ctl::Reply io = b.request(ctl::verb::IO, {}, ctl::IO_WAIT_S);
    // Three states: held, not held, or unknown, which becomes null in JSON and a dash in text.
    const auto held = b.greeting().held;
    if (c.json) {
        Json doc;
        doc["port"] = s(b.device());
        doc["identity"] = {{"proto", s(id.proto)},       {"product", s(id.product)},
                           {"firmware", s(id.firmware)}, {"image", s(id.image)},
                           {"hardware", s(id.hardware)}, {"uid", s(id.uid)}};
        doc["held"] = held ? Json(*held) : Json(nullptr);
        doc["status"] = status_json(status.rows);
        doc["io"] = io.ok ? io_json(ctl::Io::parse(io.fields)) : Json(nullptr);
        out_json(doc);
        return DONE;
    }
    // Pads the key to 11 columns; the longest one passed here, `rails held`, has 10 and keeps one
    // space before its value.
    auto line = [](const QString& key, const QString& value) {
        out(key.leftJustified(11) + value);
    };
    out(id.text());
    line(QStringLiteral("port"), b.device());
    line(QStringLiteral("firmware"), id.firmware);
    line(QStringLiteral("uid"), id.uid);
    line(QStringLiteral("protocol"), id.proto);
    line(QStringLiteral("rails held"),
         held ? (*held ? QStringLiteral("yes") : QStringLiteral("no")) : QStringLiteral("—"));
    out(QStringLiteral("status"));
    for (const auto& [key, fields] : ctl::pairs(status.rows))
        out(QStringLiteral("  ") + key.leftJustified(17) + fields.join(QLatin1Char(' ')));
    // A refusal shows its reason in brackets after the dash; without a reason the brackets stay
    // empty.
    line(QStringLiteral("io"), io.ok
                                   ? io_text(ctl::Io::parse(io.fields))
                                   : QStringLiteral("— (%1)").arg(io.error().value_or(QString())));
    return DONE;
}

// Options are checked before the board is opened, so a wrong one costs no connection. Each turn
// then asks for one reading, prints it and pauses. Ctrl+C is a normal end and returns DONE, just
// as reaching the limit does.
int watch(Context& c) {
    int count = 0;
    if (c.is_set(QStringLiteral("count"))) {
        bool ok = false;
        count = c.value(QStringLiteral("count")).toInt(&ok);
        // Inside this function 0 means no limit, so a typed 0 has to be refused together with
        // negatives, text and numbers too big for an int.
        if (!ok || count < 1)
            throw UsageError(QStringLiteral("--count wants a whole number above 0"));
    }
    const bool status = c.is_set(QStringLiteral("status"));
    // Before the greeting: a Ctrl+C while connecting lets it finish, so the
    // board is left as quitting the window leaves it, and no reading follows.
    Interrupt ctrl_c;
    // Declared after ctrl_c and therefore destroyed before it: the handlers are still in place
    // while the connection is taken down.
    Board b(c);
    // Counts printed lines, not turns, so a refused or silent reading does not use up --count.
    int lines = 0;
    while (!interrupted() && (count == 0 || lines < count)) {
        try {
            if (status) {
                const ctl::Reply r = b.demand(ctl::verb::STATUS);
                if (c.json)
                    out_json(status_json(r.rows), true);
                else
                    out(status_text(r.rows));
                ++lines;
            } else {
                const ctl::Reply r = b.request(ctl::verb::IO, {}, ctl::IO_WAIT_S);
                // A refused reading is skipped, as the window's poll skips it.
                if (r.ok) {
                    const ctl::Io io = ctl::Io::parse(r.fields);
                    if (c.json)
                        out_json(io_json(io), true);
                    else
                        out(io_text(io));
                    ++lines;
                }
            }
        } catch (const Failure&) {
            // A Failure carries its own exit status and ends the watch. This handler must stay
            // ahead of the general one, which would report it and go round again.
            throw;
        } catch (const std::exception& e) {
            // A silent beat: say so and keep watching, as the window's beats do.
            say(QString::fromUtf8(e.what()));
        }
        // Leaves before the pause, so `--count 1` returns as soon as its line is out.
        if (count != 0 && lines >= count)
            break;
        // The pause also follows a refused or failed reading, which keeps a silent board from
        // turning this into a busy loop.
        for (int waited = 0; waited < (status ? STATUS_PERIOD_MS : IO_PERIOD_MS) && !interrupted();
             waited += NAP_MS)
            QThread::msleep(NAP_MS);
    }
    return DONE;
}

} // namespace

// The two zeros in each entry are the least and most positional arguments, so run turns down a
// stray word after any of these commands.
QList<Command> reading_commands() {
    return {
        {QStringLiteral("ports"),
         {},
         QStringLiteral("the serial ports, the board's first and marked with a star"),
         QStringLiteral("Lists the machine's serial ports as the window's port box does: the "
                        "board's ports first,\neach marked with a star, then the others, each "
                        "group by device name. Needs no board."),
         {},
         0,
         0,
         ports},
        {QStringLiteral("info"),
         {},
         QStringLiteral("identity, the status rows and one io reading"),
         QStringLiteral("Connects, prints what the board says it is (product, image, hardware, "
                        "firmware, uid,\nprotocol, whether the rails are held), its `status` rows "
                        "and one `io` reading."),
         {},
         0,
         0,
         info},
        {QStringLiteral("watch"),
         QStringLiteral("[--status] [--count N]"),
         QStringLiteral("live readings, one line each, until Ctrl+C"),
         QStringLiteral("Prints the board's live readings (`io`) every 200 ms after the previous "
                        "answer, or its\n`status` rows once a second with --status, one line "
                        "each (one JSON object per line\nwith --json), until Ctrl+C or N lines. "
                        "Ctrl+C leaves the board as quitting the window does."),
         {QCommandLineOption(QStringLiteral("status"),
                             QStringLiteral("The `status` rows once a second instead of `io`.")),
          QCommandLineOption(QStringLiteral("count"), QStringLiteral("Stop after N lines."),
                             QStringLiteral("N"))},
         0,
         0,
         watch},
    };
}

} // namespace cli
