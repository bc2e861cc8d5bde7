/*
 * Builds a JSON support report from a board link and the caller's input, then turns it into bytes
 * and saves them. Gathering sends the board one request after another and runs each group of
 * requests inside part, so a failed group leaves an error text while the rest goes on. Saving
 * passes the finished text through report_bytes, which replaces the handover lines before anything
 * reaches the disk.
 */
#include "report.h"

#include <QDir>
#include <QSaveFile>
#include <QSysInfo>
#include <QtGlobal>

namespace presets {

namespace {

std::string s(const QString& t) {
    return t.toStdString();
}

Json strings(const QStringList& list) {
    Json a = Json::array();
    for (const auto& t : list)
        a.push_back(s(t));
    return a;
}

Json rows(const QList<QStringList>& rows) {
    Json a = Json::array();
    for (const auto& r : rows)
        a.push_back(strings(r));
    return a;
}

// One part of the report; a failure becomes the part's error.
template <class F> Json part(F&& f) {
    try {
        return f();
    } catch (const std::exception& e) {
        // Only exceptions derived from std::exception become an error entry; any other type would
        // leave gather_report.
        return Json{{"error", e.what()}};
    }
}

const char* dir_name(vlink::Dir d) {
    switch (d) {
    case vlink::Dir::Out:
        return "out";
    case vlink::Dir::In:
        return "in";
    default:
        // An empty string rather than null, because the result goes straight into a JSON string.
        return "";
    }
}

const char* reply_name(vlink::ReplyKind r) {
    switch (r) {
    case vlink::ReplyKind::Row:
        return "row";
    case vlink::ReplyKind::Ok:
        return "ok";
    case vlink::ReplyKind::Err:
        return "err";
    case vlink::ReplyKind::Timeout:
        return "timeout";
    default:
        return "";
    }
}

Json traffic(const vlink::Link& link) {
    const vlink::TrafficSnapshot snap = link.traffic().snapshot();
    Json entries = Json::array();
    // Skips the oldest entries: with 620 held and a limit of 500, from is 120 and the loop covers
    // 120 to 619. The comparison must come first, since the subtraction is unsigned and would wrap
    // on a shorter list.
    const size_t from =
        snap.entries.size() > size_t(REPORT_TRAFFIC) ? snap.entries.size() - REPORT_TRAFFIC : 0;
    for (size_t i = from; i < snap.entries.size(); ++i) {
        const vlink::TrafficRecord& r = snap.entries[i];
        Json e{{"t_ms", double(r.t_us) / 1000.0},
               {"dir", dir_name(r.dir)},
               {"kind", s(vlink::kind_text(r))}};
        // From here on a key is written only when the record has something for it, so a reader
        // must accept entries without seq, verb, reply, rtt_ms, line or bytes.
        if (r.seq)
            e["seq"] = r.seq;
        if (r.verb_len)
            e["verb"] = s(r.verb_text());
        if (r.reply != vlink::ReplyKind::None)
            e["reply"] = reply_name(r.reply);
        // Zero is kept as a real round trip; only a negative value means there is none to show.
        if (r.rtt_us >= 0)
            e["rtt_ms"] = double(r.rtt_us) / 1000.0;
        if (r.line_len)
            e["line"] = s(r.line_text());
        if (r.cut())
            e["bytes"] = r.full_len;
        entries.push_back(std::move(e));
    }
    const auto& c = snap.counters;
    // Computed over the whole snapshot, not just the entries listed above, so the figures can rest
    // on records the report does not show.
    const vlink::RttStats rtt = vlink::rtt_stats(snap.entries, snap.now_us);
    Json counters{{"exchanges", c.exchanges},       {"timeouts", c.timeouts},
                  {"refusals", c.refusals},         {"dropped", c.dropped},
                  {"telemetry_lines", c.telemetry}, {"write_errors", c.write_errors}};
    // With no round trips counted the two keys are left out, rather than shown as a misleading 0.
    if (rtt.count) {
        counters["rtt_median_ms"] = double(rtt.median_us) / 1000.0;
        counters["rtt_p99_ms"] = double(rtt.p99_us) / 1000.0;
    }
    return Json{{"since_connect_ms", double(snap.now_us) / 1000.0},
                {"counters", std::move(counters)},
                {"entries", std::move(entries)}};
}

} // namespace

Json gather_report(vlink::Link& link, const ReportInput& in) {
    Json r;
    r["tool"] = {{"name", "VOREN Link"}, {"version", s(in.tool_version)}};
    r["qt"] = qVersion();
    r["os"] = {{"name", s(QSysInfo::prettyProductName())},
               {"kernel", s(QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion())},
               {"cpu", s(QSysInfo::currentCpuArchitecture())}};
    r["port"] = {{"device", s(in.device)}, {"description", s(in.description)}};
    if (!in.checks.isEmpty())
        r["connection_checks"] = strings(in.checks.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    // Each request gets the full timeout, so a silent board can cost several waits, one after
    // another. Call this only inside part, or a failure ends the whole report.
    const auto ask = [&](const QString& verb) { return link.demand(verb, {}, in.timeout); };
    r["identity"] = part([&] {
        const ctl::Identity id = ctl::Identity::parse(ask(ctl::verb::HELLO));
        return Json{{"proto", s(id.proto)},       {"product", s(id.product)},
                    {"firmware", s(id.firmware)}, {"image", s(id.image)},
                    {"hardware", s(id.hardware)}, {"uid", s(id.uid)}};
    });
    r["status"] = part([&] { return rows(ask(ctl::verb::STATUS).rows); });
    r["io"] = part([&] {
        const ctl::Reply reply = ask(ctl::verb::IO);
        // The raw fields go in beside the parsed link name, so the answer can still be read as the
        // board gave it.
        const ctl::Io io = ctl::Io::parse(reply.fields);
        return Json{{"fields", strings(reply.fields)}, {"link", s(io.link_name())}};
    });
    r["settings"] = part([&] { return rows(ask(ctl::verb::CFG_LIST).rows); });
    r["rig"] = part([&] {
        // What My setup would capture now, read in the order its load reads it.
        const auto devices = ctl::rows_as<ctl::Device>(ask(ctl::verb::DEV_LIST).rows);
        const auto axes = ctl::rows_as<ctl::Axis>(ask(ctl::verb::AXIS_LIST).rows);
        const auto servos = ctl::rows_as<ctl::Servo>(ask(ctl::verb::SERVO_LIST).rows);
        const auto groups = ctl::rows_as<ctl::Group>(ask(ctl::verb::SERVO_GROUPS).rows);
        // A first value that read_int cannot turn into a number counts as 0 LEDs; a failed request
        // still throws and fails the part.
        const int leds = int(ctl::read_int(ask(ctl::verb::LED_GET).value(0)).value_or(0));
        // The rig is a single part: if the servo list fails, the devices and axes already read are
        // dropped and only the error remains.
        return from_devices(devices, QStringLiteral("support report"), {}, axes, groups, servos,
                            leds)
            .as_json();
    });
    r["messages"] = strings(in.messages);
    // Last, so the report's own requests are in it.
    r["traffic"] = traffic(link);
    return r;
}

QByteArray report_bytes(const Json& report, const QStringList& withheld) {
    QByteArray bytes = QByteArray::fromStdString(report.dump(2, ' ', true)) + '\n';
    for (const QString& line : withheld) {
        const QByteArray b = line.toUtf8();
        // An empty line must not reach replace, since an empty pattern matches where there is no
        // handover line at all.
        if (!b.isEmpty())
            bytes.replace(b, "(withheld)");
    }
    return bytes;
}

void write_report(const Json& report, const QString& path, const vlink::Link& link) {
    const QByteArray bytes = report_bytes(report, {link.handover(), ctl::DEFAULT_HANDOVER});
    const auto fail = [&](const QString& why) {
        return IoError(QStringLiteral("%1: %2").arg(why, QDir::toNativeSeparators(path)));
    };
    // QSaveFile writes to a temporary file that takes the target's place only in commit, so each
    // throw below leaves the old file alone.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw fail(f.errorString());
    if (f.write(bytes) != bytes.size()) {
        // Read before cancelWriting, which can put its own text in place of the real cause.
        const QString why = f.errorString();
        f.cancelWriting();
        throw fail(why);
    }
    if (!f.commit())
        throw fail(f.errorString());
}

} // namespace presets
