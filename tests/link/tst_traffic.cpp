// The link's traffic record against a bare pseudo-terminal: the test plays
// the board, so every kind of line can be sent exactly when wanted.
#include "link.h"
#include "pty_pair.h"

#include <QtTest>

#include <cstring>
#include <future>
#include <mutex>

using vlink::Dir;
using vlink::Kind;
using vlink::Link;
using vlink::ReplyKind;
using vlink::TrafficRecord;
using vlink::Why;

namespace {

int seq_of(const QByteArray& line) {
    const QList<QByteArray> f = line.split(';');
    return f.size() > 1 ? f[1].toInt() : -1;
}

QByteArray reply(int seq, const QByteArray& rest) {
    return "VR;" + QByteArray::number(seq) + ";" + rest + "\r\n";
}

const TrafficRecord* find(const std::vector<TrafficRecord>& v,
                          const std::function<bool(const TrafficRecord&)>& pred) {
    for (const auto& r : v)
        if (pred(r))
            return &r;
    return nullptr;
}

// Every byte any record carries, for looking for what must never be there.
QByteArray all_bytes(const std::vector<TrafficRecord>& v) {
    QByteArray out;
    for (const auto& r : v) {
        out += QByteArray(r.verb, r.verb_len) + '\n' + QByteArray(r.line, r.line_len) + '\n';
    }
    return out;
}

} // namespace

class TestTraffic : public QObject {
    Q_OBJECT

private:
    void open(Link& link, PtyPair& pty) {
        link.open(pty.device());
        QCOMPARE(pty.read_line(), QByteArray("V1\r"));
    }

private Q_SLOTS:
    void exchanges_failures_and_stray_lines_are_recorded() {
        PtyPair pty;
        Link link;
        open(link, pty);

        // An exchange with a row, answered ok.
        auto io =
            std::async(std::launch::async, [&] { return link.request(QStringLiteral("io")); });
        QByteArray line = pty.read_line();
        const int io_seq = seq_of(line);
        pty.write(reply(io_seq, "row;a;b") + reply(io_seq, "ok;1"));
        QVERIFY(io.get().ok);

        // A refusal.
        auto set = std::async(std::launch::async, [&] {
            return link.request(QStringLiteral("cfg.set"), {QStringLiteral("led"), 80});
        });
        line = pty.read_line();
        const int set_seq = seq_of(line);
        pty.write(reply(set_seq, "err;range"));
        QVERIFY(!set.get().ok);

        // A time-out, whose answer then comes late.
        auto slow = std::async(std::launch::async, [&] {
            try {
                link.request(QStringLiteral("dev.list"), {}, 0.2);
            } catch (const vlink::LinkError&) {
                return true;
            }
            return false;
        });
        line = pty.read_line();
        const int slow_seq = seq_of(line);
        QVERIFY(slow.get());
        pty.write(reply(slow_seq, "ok"));

        // Lines nobody asked for, and a telemetry line out.
        pty.write("VR;x;ok\r\nhello there\r\nV2;1;41;1203;0;;1500;0;0\r\nBTN;3;1\r\n");
        // An overlong line, and more bytes than a line may have without a
        // line feed (discarded as they come).
        pty.write(QByteArray(vlink::LINE_MAX_BYTES + 1, 'y') + "\r\n");
        pty.write(QByteArray(vlink::LINE_MAX_BYTES + 1, 'z'));
        link.write_raw("V1;1;N;0\r\n");

        vlink::TrafficSnapshot s;
        QTRY_VERIFY_WITH_TIMEOUT((s = link.traffic().snapshot()).counters.dropped >= 5, 3000);
        const auto& e = s.entries;

        const TrafficRecord* sent = find(
            e, [&](const TrafficRecord& r) { return r.kind == Kind::Request && r.seq == set_seq; });
        QVERIFY(sent);
        QCOMPARE(sent->dir, Dir::Out);
        QCOMPARE(sent->verb_text(), QStringLiteral("cfg.set"));
        QCOMPARE(sent->args_text(), QStringLiteral("led;80"));

        const TrafficRecord* ok = find(e, [&](const TrafficRecord& r) {
            return r.kind == Kind::Reply && r.reply == ReplyKind::Ok && r.seq == io_seq;
        });
        QVERIFY(ok);
        QCOMPARE(ok->verb_text(), QStringLiteral("io"));
        QVERIFY(ok->rtt_us >= 0);
        QVERIFY(ok->t_us >= ok->rtt_us);
        QVERIFY(find(e, [&](const TrafficRecord& r) {
            return r.reply == ReplyKind::Row && r.seq == io_seq && r.rtt_us < 0;
        }));

        const TrafficRecord* refused = find(e, [&](const TrafficRecord& r) {
            return r.kind == Kind::Reply && r.reply == ReplyKind::Err;
        });
        QVERIFY(refused);
        QCOMPARE(refused->seq, set_seq);
        QCOMPARE(refused->verb_text(), QStringLiteral("cfg.set"));

        const TrafficRecord* timeout =
            find(e, [](const TrafficRecord& r) { return r.kind == Kind::Timeout; });
        QVERIFY(timeout);
        QCOMPARE(timeout->seq, slow_seq);
        QCOMPARE(timeout->verb_text(), QStringLiteral("dev.list"));
        QVERIFY(timeout->rtt_us >= 150'000);

        // Each stray line marked with why it was dropped.
        const struct {
            Why why;
            QByteArray starts;
        } drops[] = {
            {Why::Late, reply(slow_seq, "ok").chopped(2)},
            {Why::Garbage, "VR;x;ok"},
            {Why::Foreign, "hello there"},
            {Why::Overlong, "yyyy"},
        };
        for (const auto& d : drops) {
            const TrafficRecord* r = find(e, [&](const TrafficRecord& r) {
                return r.kind == Kind::Dropped && r.why == d.why;
            });
            QVERIFY2(r, d.starts.constData());
            QVERIFY(QByteArray(r->line, r->line_len).startsWith(d.starts));
        }
        for (const char c : {'y', 'z'}) {
            const TrafficRecord* overlong = find(e, [&](const TrafficRecord& r) {
                return r.why == Why::Overlong && r.line[0] == c;
            });
            QVERIFY(overlong);
            QVERIFY(overlong->cut());
            QVERIFY(overlong->full_len > vlink::LINE_MAX_BYTES);
        }
        QVERIFY(find(e, [](const TrafficRecord& r) { return r.kind == Kind::Status; }));
        QVERIFY(find(e, [](const TrafficRecord& r) { return r.kind == Kind::Button; }));

        // Telemetry is counted, never kept line by line.
        QTRY_COMPARE(link.traffic().snapshot().counters.telemetry, 1);
        QVERIFY(!all_bytes(link.traffic().snapshot().entries).contains("V1;1;N"));

        s = link.traffic().snapshot();
        QCOMPARE(s.counters.exchanges, 3);
        QCOMPARE(s.counters.refusals, 1);
        QCOMPARE(s.counters.timeouts, 1);
        QCOMPARE(s.counters.dropped, 5);
        const vlink::RttStats rtt = vlink::rtt_stats(s.entries, s.now_us);
        QCOMPARE(rtt.count, 2);
    }

    void the_ring_keeps_the_newest_and_readers_catch_up() {
        PtyPair pty;
        Link link;
        open(link, pty);
        constexpr int N = vlink::TRAFFIC_CAPACITY + 50;
        QByteArray burst;
        for (int i = 1; i <= N; ++i)
            burst += "V2;" + QByteArray::number(i) + "\r\n";
        pty.write(burst);
        vlink::TrafficSnapshot s;
        // The opening V1 line plus N status lines, the oldest 51 gone.
        QTRY_VERIFY_WITH_TIMEOUT(
            (s = link.traffic().snapshot()).first + s.entries.size() == std::uint64_t(N + 1), 5000);
        QCOMPARE(int(s.entries.size()), vlink::TRAFFIC_CAPACITY);
        QCOMPARE(s.entries.front().line_text(), QStringLiteral("V2;51"));
        QCOMPARE(s.entries.back().line_text(), QStringLiteral("V2;%1").arg(N));
        for (size_t i = 1; i < s.entries.size(); ++i)
            QVERIFY(s.entries[i].t_us >= s.entries[i - 1].t_us);

        // A reader asking from where it stopped gets only what is new, and
        // hears how much it missed when it fell behind.
        const vlink::TrafficSnapshot behind = link.traffic().snapshot(10);
        QCOMPARE(behind.lost, s.first - 10);
        const std::uint64_t next = s.first + s.entries.size();
        pty.write("V2;more\r\n");
        QTRY_COMPARE(link.traffic().snapshot(next).entries.size(), size_t(1));
        QCOMPARE(link.traffic().snapshot(next).entries[0].line_text(), QStringLiteral("V2;more"));

        // Clear, and a new connection, start afresh.
        const std::uint64_t epoch = s.epoch;
        link.clear_traffic();
        s = link.traffic().snapshot();
        QVERIFY(s.entries.empty());
        QVERIFY(s.epoch > epoch);
        QCOMPARE(s.counters.dropped, 0);
        link.close();
        open(link, pty);
        s = link.traffic().snapshot();
        QCOMPARE(int(s.entries.size()), 1);
        QCOMPARE(s.entries[0].kind, Kind::Sent);
        QCOMPARE(s.entries[0].line_text(), QStringLiteral("V1"));
    }

    void console_session_is_marked_but_its_stream_never_kept_data() {
        QTest::addColumn<QString>("handover");
        QTest::newRow("default") << ctl::DEFAULT_HANDOVER;
        QTest::newRow("set") << QStringLiteral("Q8_TRAFFIC9");
    }
    void console_session_is_marked_but_its_stream_never_kept() {
        QFETCH(QString, handover);
        PtyPair pty;
        std::mutex m;
        QString shown; // what the console got, on the I/O thread
        Link link;
        link.on_console = [&](const QString& text) {
            std::lock_guard g(m);
            shown += text;
        };
        link.set_handover(handover);
        open(link, pty);
        link.console_open();
        QCOMPARE(pty.read_line(), handover.toUtf8() + "\r");
        pty.write("secret shell output\r\nVR;1;ok\r\n");
        // Read as the session's before it ends: bytes still on their way at
        // the take-back would be the shell's tail, where a protocol-shaped
        // line counts again.
        QTRY_VERIFY([&] {
            std::lock_guard g(m);
            return shown.contains(QStringLiteral("VR;1;ok"));
        }());
        link.write_raw("ls -l\r\n");
        QCOMPARE(pty.read_line(), QByteArray("ls -l\r"));
        link.console_close();
        QCOMPARE(pty.read_line(), QByteArray("V1\r"));
        QTRY_VERIFY(find(link.traffic().snapshot().entries,
                         [](const TrafficRecord& r) { return r.kind == Kind::ConsoleEnd; }));
        const auto e = link.traffic().snapshot().entries;
        QCOMPARE(int(e.size()), 3); // the opening V1, the session's start and end
        QCOMPARE(e[1].kind, Kind::ConsoleStart);
        QCOMPARE(e[2].kind, Kind::ConsoleEnd);
        QVERIFY(e[2].t_us >= e[1].t_us);
        const QByteArray bytes = all_bytes(e);
        QVERIFY(!bytes.contains(handover.toUtf8()));
        QVERIFY(!bytes.contains("secret"));
        QVERIFY(!bytes.contains("ls -l"));

        // A session the link's closing ends is closed in the record too.
        link.console_open();
        QCOMPARE(pty.read_line(), handover.toUtf8() + "\r");
        link.close();
        const auto after = link.traffic().snapshot().entries;
        QCOMPARE(after.back().kind, Kind::ConsoleEnd);
        QVERIFY(!all_bytes(after).contains(handover.toUtf8()));
    }

    // The handover line is withheld wherever a line carries it, before the
    // line is cut to fit a record: no reader gets it, nor its first bytes.
    void the_handover_line_is_withheld_at_the_source_data() {
        QTest::addColumn<QString>("handover"); // set on the link; empty: the default
        QTest::addColumn<QByteArray>("code");  // the line the board's bytes carry
        QTest::addColumn<QByteArray>("line");  // "@": the code; "#": the request's number
        QTest::addColumn<bool>("sent");        // carried by the request itself, as its argument
        const QByteArray dflt = ctl::DEFAULT_HANDOVER.toUtf8();
        const QByteArray set = "Q8_TRAFFIC9";
        const QByteArray pad(112, 'a');
        QTest::newRow("a stray line") << QString() << dflt << QByteArray("echo @ ok") << false;
        QTest::newRow("across the cut") << QString() << dflt << pad + "@ tail" << false;
        QTest::newRow("set, across the cut") << QString::fromUtf8(set) << set << pad + "@" << false;
        QTest::newRow("the default while another is set")
            << QString::fromUtf8(set) << dflt << QByteArray("@;@") << false;
        QTest::newRow("a reply row") << QString() << dflt << QByteArray("VR;#;row;@") << false;
        QTest::newRow("an overlong fragment")
            << QString() << dflt << pad + "@" + QByteArray(vlink::LINE_MAX_BYTES, 'z') << false;
        QTest::newRow("a request's argument")
            << QString::fromUtf8(set) << set << QByteArray("VL;#;cfg.set;name;@") << true;
    }
    void the_handover_line_is_withheld_at_the_source() {
        QFETCH(QString, handover);
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, line);
        QFETCH(bool, sent);
        PtyPair pty;
        Link link;
        if (!handover.isEmpty())
            link.set_handover(handover);
        open(link, pty);
        const bool overlong = line.size() > vlink::LINE_MAX_BYTES;
        auto asked = std::async(std::launch::async, [&] {
            return link.request(QStringLiteral("cfg.set"),
                                {QStringLiteral("name"), sent ? QString::fromUtf8(code) : "x"});
        });
        const QByteArray seq = QByteArray::number(seq_of(pty.read_line()));
        line.replace('#', seq).replace('@', code);
        if (!sent) {
            pty.write(line + (overlong ? "" : "\r\n"));
            // The fragment must be gone before the answer, or it would hide it.
            QTest::qWait(100);
            QTRY_COMPARE(pty.unread(), 0);
        }
        pty.write(reply(seq.toInt(), "ok"));
        QVERIFY(asked.get().ok);

        QByteArray want = line;
        want.replace(ctl::DEFAULT_HANDOVER.toUtf8(), vlink::WITHHELD);
        if (!handover.isEmpty())
            want.replace(handover.toUtf8(), vlink::WITHHELD);
        const auto e = link.traffic().snapshot().entries;
        QVERIFY(!all_bytes(e).contains(code.left(5)));
        QVERIFY2(find(e,
                      [&](const TrafficRecord& r) {
                          return QByteArray(r.line, r.line_len) ==
                                     want.left(TrafficRecord::LINE_BYTES) &&
                                 // A fragment is cut wherever a read ended.
                                 (overlong || r.full_len == want.size());
                      }),
                 all_bytes(e).constData());
    }

    // What the shell still sends after the port was taken back is its own:
    // kept nowhere, counted as nothing, until the board's first protocol line
    // or a quiet moment; a stray line after that is dropped as ever.
    void the_shells_last_words_are_not_traffic_data() {
        QTest::addColumn<QByteArray>("tail"); // the shell, right after the take-back
        QTest::addColumn<int>("quiet_ms");    // then nothing for this long
        QTest::addColumn<QByteArray>("then"); // then this, then the answer to a request
        QTest::addColumn<int>("dropped");     // lines recorded as dropped
        QTest::addColumn<QByteArray>("kept"); // a line the record must hold
        QTest::newRow("a command's tail and the prompt")
            << QByteArray("shell 1\r\nshell 2\r\nsh> ") << 0 << QByteArray() << 0 << QByteArray();
        QTest::newRow("the last keys' echo, glued to the answer")
            << QByteArray("shell") << 0 << QByteArray() << 0 << QByteArray();
        QTest::newRow("a status line ends it")
            << QByteArray("shell\r\nV2;1;41\r\n") << 0 << QByteArray("stray\r\n") << 1
            << QByteArray("stray");
        QTest::newRow("so does a quiet moment")
            << QByteArray("shell\r\nshell> ") << 700 << QByteArray("stray\r\n") << 1
            << QByteArray("stray");
    }
    void the_shells_last_words_are_not_traffic() {
        QFETCH(QByteArray, tail);
        QFETCH(int, quiet_ms);
        QFETCH(QByteArray, then);
        QFETCH(int, dropped);
        QFETCH(QByteArray, kept);
        PtyPair pty;
        Link link;
        std::atomic<int> shell_text{0};
        link.on_console = [&](const QString&) { ++shell_text; };
        open(link, pty);
        link.console_open();
        QCOMPARE(pty.read_line(), ctl::DEFAULT_HANDOVER.toUtf8() + "\r");
        link.console_close();
        QCOMPARE(pty.read_line(), QByteArray("V1\r"));
        pty.write(tail);
        QTest::qWait(quiet_ms);
        pty.write(then);
        auto asked = std::async(std::launch::async, [&] { return link.request("io", {}, 5.0); });
        pty.write(reply(seq_of(pty.read_line()), "ok"));
        QVERIFY(asked.get().ok);

        const auto s = link.traffic().snapshot();
        QCOMPARE(s.counters.dropped, dropped);
        QVERIFY2(!all_bytes(s.entries).contains("shell"), all_bytes(s.entries).constData());
        if (!kept.isEmpty())
            QVERIFY(all_bytes(s.entries).contains(kept));
        QCOMPARE(shell_text.load(), 0);
    }

    void recording_can_be_switched_off() {
        PtyPair pty;
        Link link;
        link.set_recording(false);
        open(link, pty);
        auto r = std::async(std::launch::async, [&] { return link.request(QStringLiteral("io")); });
        pty.write(reply(seq_of(pty.read_line()), "ok"));
        QVERIFY(r.get().ok);
        const auto s = link.traffic().snapshot();
        QVERIFY(s.entries.empty());
        QCOMPARE(s.counters.exchanges, 0);
    }

    void round_trip_figures_cover_the_last_minute() {
        auto rec = [](std::int64_t t_ms, int rtt_ms, Kind kind = Kind::Reply) {
            TrafficRecord r;
            std::memset(&r, 0, sizeof r);
            r.kind = kind;
            r.t_us = t_ms * 1000;
            r.rtt_us = rtt_ms * 1000;
            return r;
        };
        std::vector<TrafficRecord> v;
        v.push_back(rec(0, 900)); // older than a minute at the end
        for (int i = 1; i <= 100; ++i)
            v.push_back(rec(1000 + i, i));           // 1 .. 100 ms
        v.push_back(rec(1200, 5000, Kind::Timeout)); // not an answer
        const vlink::RttStats s = vlink::rtt_stats(v, 61'000'500);
        QCOMPARE(s.count, 100);
        QCOMPARE(s.median_us, 51'000);
        QCOMPARE(s.p99_us, 99'000);
        QCOMPARE(vlink::rtt_stats(std::vector<vlink::TrafficRecord>{}, 0).count, 0);
    }
};

QTEST_GUILESS_MAIN(TestTraffic)
#include "tst_traffic.moc"
