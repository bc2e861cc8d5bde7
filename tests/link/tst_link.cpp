// The link against a bare pseudo-terminal: the test plays the board byte by
// byte, so framing, routing and the thread handoffs are seen exactly.
#include "bracketing.h"
#include "choke_port.h"
#include "link.h"
#include "link_watch.h"
#include "pty_pair.h"

#include <QTranslator>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using vlink::Link;
using vlink::LinkError;

namespace {

// The sequence number of a request line "VL;<seq>;...".
int seq_of(const QByteArray& line) {
    const QList<QByteArray> f = line.split(';');
    return f.size() > 1 ? f[1].toInt() : -1;
}

// The board stops taking bytes (and starts again): the terminal side's
// output is suspended, so a host's write stays unwritten until resumed,
// just as when a board stops reading its USB endpoint.
void board_reads(int device_fd, bool on) {
    QCOMPARE(::tcflow(device_fd, on ? TCOON : TCOOFF), 0);
}

// Runs `write_async` and hands back its outcome.
std::future<QString> write_later(Link& link, const QByteArray& bytes) {
    auto p = std::make_shared<std::promise<QString>>();
    auto f = p->get_future();
    link.write_async(bytes, [p](const QString& error) { p->set_value(error); });
    return f;
}

const QString NOT_ALLOWED =
    QStringLiteral(". On Linux, add your user to the dialout group (sudo usermod -aG dialout "
                   "$USER), then log out and back in.");
const QString HELD_TAIL = QStringLiteral(" — close it there, or stop its connection to the board.");

} // namespace

class TestLink : public QObject {
    Q_OBJECT

private:
    // Opens the link on the pair and takes the bare V1 line off the wire.
    void open(Link& link, PtyPair& pty) {
        link.open(pty.device());
        QCOMPARE(pty.read_line(), QByteArray("V1\r"));
    }
    // One request answered by `answer(seq)`; the line sent lands in `sent`.
    ctl::Reply exchange(Link& link, PtyPair& pty, const QString& verb,
                        const std::function<QByteArray(int)>& answer, QByteArray* sent = nullptr,
                        double timeout = 3.0) {
        auto reply =
            std::async(std::launch::async, [&] { return link.request(verb, {}, timeout); });
        const QByteArray line = pty.read_line();
        if (sent)
            *sent = line;
        pty.write(answer(seq_of(line)));
        return reply.get();
    }
    static QByteArray ok(int seq) { return "VR;" + QByteArray::number(seq) + ";ok\r\n"; }

private Q_SLOTS:
    void opening_writes_v1_and_closing_lets_go() {
        PtyPair pty;
        Link link;
        QVERIFY(!link.is_open());
        open(link, pty);
        QVERIFY(link.is_open());
        link.close();
        QVERIFY(!link.is_open());
        link.close(); // twice is fine
        QVERIFY(!link.is_open());
    }

    void busy_for_a_port_that_cannot_open() {
        Link link;
        const QString device = QStringLiteral("/nonexistent/ttyVOREN0");
        try {
            link.open(device);
            QFAIL("opened a missing device");
        } catch (const vlink::Busy& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     device + QStringLiteral(" does not exist: no device by that name is there — "
                                             "plug the board in, or choose its port again (its "
                                             "name may have changed)."));
        }
        QVERIFY(!link.is_open());
    }

    void a_closed_link_is_not_connected() {
        Link link;
        QCOMPARE(error_of([&] { link.write_raw("V1\r\n"); }), QStringLiteral("not connected"));
        QCOMPARE(error_of([&] { link.request(QStringLiteral("hello")); }),
                 QStringLiteral("not connected"));
        // The same after a session came and went.
        PtyPair pty;
        open(link, pty);
        link.close();
        QCOMPARE(error_of([&] { link.write_raw("V1\r\n"); }), QStringLiteral("not connected"));
    }

    void a_refused_encoding_sends_nothing() {
        PtyPair pty;
        Link link;
        open(link, pty);
        try {
            link.request(QStringLiteral("cfg.set"), {"led", "a;b"});
            QFAIL("sent a separator");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("argument 'a;b' carries a separator"));
        }
        QCOMPARE(pty.read_for(100), QByteArray());
    }

    // Lower case: a row of that request; upper case: its closing line (A
    // closes with ok, B with a refusal).
    void exchanges_get_only_their_own_lines_data() {
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("one_chunk");
        QTest::newRow("in turn") << "aaAbB" << false;
        QTest::newRow("crossed") << "abbaBA" << false;
        QTest::newRow("crossed, one chunk") << "abbaBA" << true;
        QTest::newRow("second first") << "bBaA" << true;
        QTest::newRow("rows after the other closes") << "abAbbB" << false;
    }
    void exchanges_get_only_their_own_lines() {
        QFETCH(QString, order);
        QFETCH(bool, one_chunk);
        PtyPair pty;
        Link link;
        open(link, pty);

        auto a = std::async(std::launch::async, [&] { return link.request("map.list"); });
        const int seq_a = seq_of(pty.read_line());
        auto b = std::async(std::launch::async, [&] { return link.request("dev.list"); });
        const int seq_b = seq_of(pty.read_line());
        QVERIFY(seq_a > 0 && seq_b > 0 && seq_a != seq_b);

        QByteArray all;
        int rows_a = 0, rows_b = 0;
        for (QChar c : order) {
            const bool is_a = c.toLower() == QLatin1Char('a');
            const QByteArray seq = QByteArray::number(is_a ? seq_a : seq_b);
            QByteArray line;
            if (c.isLower())
                line = "VR;" + seq + ";row;" + (is_a ? "a" : "b") +
                       QByteArray::number(is_a ? rows_a++ : rows_b++) + "\r\n";
            else
                line = "VR;" + seq + (is_a ? ";ok;3\r\n" : ";err;busy\r\n");
            if (one_chunk)
                all += line;
            else
                pty.write(line);
        }
        if (one_chunk)
            pty.write(all);

        const ctl::Reply ra = a.get();
        const ctl::Reply rb = b.get();
        QCOMPARE(ra.seq, seq_a);
        QVERIFY(ra.ok);
        QCOMPARE(ra.fields, QStringList{"3"});
        QCOMPARE(rb.seq, seq_b);
        QVERIFY(!rb.ok);
        QCOMPARE(rb.error(), std::optional<QString>("busy"));
        ctl::Rows want_a, want_b;
        for (int i = 0; i < rows_a; ++i)
            want_a.append(QStringList{QStringLiteral("a%1").arg(i)});
        for (int i = 0; i < rows_b; ++i)
            want_b.append(QStringList{QStringLiteral("b%1").arg(i)});
        QCOMPARE(ra.rows, want_a);
        QCOMPARE(rb.rows, want_b);
    }

    void sequence_numbers_survive_close_and_wrap() {
        PtyPair pty;
        Link link;
        open(link, pty);
        QByteArray sent;
        QCOMPARE(exchange(link, pty, "hello", ok, &sent).seq, 1);
        QCOMPARE(sent, QByteArray("VL;1;hello\r"));
        link.close();
        open(link, pty);
        QCOMPARE(exchange(link, pty, "hello", ok, &sent).seq, 2);
        link.close();

        // A request on a closed link still takes its number.
        for (int i = 3; i <= 9998; ++i)
            QCOMPARE(error_of([&] { link.request("io"); }), QStringLiteral("not connected"));
        open(link, pty);
        QCOMPARE(exchange(link, pty, "io", ok, &sent).seq, 9999);
        QCOMPARE(sent, QByteArray("VL;9999;io\r"));
        QCOMPARE(exchange(link, pty, "io", ok, &sent).seq, 1);
        QCOMPARE(sent, QByteArray("VL;1;io\r"));
    }

    void a_write_that_cannot_finish_fails() {
        PtyPair pty;
        Link link;
        open(link, pty);
        // Nobody reads the board's side, so the terminal fills up.
        auto big = write_later(link, QByteArray(1 << 20, 'x'));
        // A request behind it reports that its line never left, not a
        // silent board; the big line itself left in part.
        const QString behind = error_of([&] { link.request("io", {}, 30.0); });
        QCOMPARE(big.get(), QStringLiteral("the line was cut off on its way — the board may "
                                           "have taken part of it"));
        QCOMPARE(behind, QStringLiteral("write timed out"));
        // Waiting for the outcome fails too.
        QVERIFY(!error_of([&] { link.write_raw(QByteArray(1 << 20, 'x')); }).isEmpty());
    }

    // The time a request gives the board starts when its line has left, not
    // while the line waits to be written.
    void a_request_times_from_its_line_leaving() {
        PtyPair pty;
        const int fd = pty.open_device_raw();
        Link link;
        open(link, pty);
        board_reads(fd, false);
        auto reply = std::async(std::launch::async,
                                [&] { return error_of([&] { link.request("io", {}, 0.8); }); });
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        board_reads(fd, true);
        const QByteArray line = pty.read_line();
        QCOMPARE(line, QByteArray("VL;1;io\r"));
        pty.write(ok(seq_of(line)));
        QCOMPARE(reply.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        QCOMPARE(reply.get(), QString());
    }

    // A request whose line cannot leave reports the write's failure, whether
    // its own line stalls or one ahead of it does, and well inside its time.
    void a_stalled_write_fails_the_request_with_its_error_data() {
        QTest::addColumn<bool>("behind");
        QTest::newRow("its own line") << false;
        QTest::newRow("behind another line") << true;
    }
    void a_stalled_write_fails_the_request_with_its_error() {
        QFETCH(bool, behind);
        PtyPair pty;
        const int fd = pty.open_device_raw();
        Link link;
        open(link, pty);
        board_reads(fd, false);
        std::future<QString> ahead;
        if (behind)
            ahead = write_later(link, "V1;R;P;A\r\n");
        const QString got = error_of([&] { link.request("io", {}, 0.5); });
        QVERIFY(!got.isEmpty());
        QVERIFY2(!got.startsWith(QStringLiteral("the board did not answer")), qPrintable(got));
        if (behind)
            QCOMPARE(ahead.get(), got);
        board_reads(fd, true);
        QCOMPARE(pty.read_for(300), QByteArray());
    }

    // A write that timed out is dropped, and so is everything queued behind
    // it then: none of it reaches a board that starts reading again later.
    void a_timed_out_write_is_never_sent() {
        PtyPair pty;
        const int fd = pty.open_device_raw();
        Link link;
        open(link, pty);
        board_reads(fd, false);
        auto first = write_later(link, "stale-1\r\n");
        auto second = write_later(link, "stale-2\r\n");
        const QString error = first.get();
        QVERIFY(!error.isEmpty());
        QCOMPARE(second.get(), error);
        board_reads(fd, true);
        QCOMPARE(pty.read_for(300), QByteArray());
        // The link goes on: the next write is a fresh try, on a line of its own.
        QCOMPARE(write_later(link, "fresh\r\n").get(), QString());
        QCOMPARE(pty.read_line(), QByteArray("\r"));
        QCOMPARE(pty.read_line(), QByteArray("fresh\r"));
    }

    // A write that ran out of time may have left part of its bytes on the
    // wire; whatever goes next starts on a line of its own, or the board would
    // read it glued to that half line.
    void after_a_stalled_write_the_next_line_stands_alone_data() {
        QTest::addColumn<QString>("next");
        QTest::newRow("a request") << "request";
        QTest::newRow("a telemetry line") << "telemetry";
        QTest::newRow("the handover line") << "handover";
    }
    void after_a_stalled_write_the_next_line_stands_alone() {
        QFETCH(QString, next);
        PtyPair pty;
        Link link;
        open(link, pty);
        // Nobody reads the board's side: the terminal takes the start of the
        // line and the rest runs out of time.
        QVERIFY(!write_later(link, "V1;" + QByteArray(1 << 20, 'x') + "\r\n").get().isEmpty());
        QByteArray wire = pty.read_for(300);
        QVERIFY2(wire.startsWith("V1;xxx"), "part of the stalled line must have left");
        QVERIFY(!wire.contains('\n'));

        QByteArray want;
        std::future<QString> asked;
        if (next == QLatin1String("request")) {
            asked = std::async(std::launch::async,
                               [&] { return error_of([&] { link.request("io", {}, 5.0); }); });
            want = "VL;1;io\r";
        } else if (next == QLatin1String("telemetry")) {
            link.write_raw("V1;1;N;0\r\n");
            want = "V1;1;N;0\r";
        } else {
            link.console_open();
            want = ctl::DEFAULT_HANDOVER.toUtf8() + "\r";
        }
        for (int i = 0; i < 50 && !wire.contains(want); ++i)
            wire += pty.read_for(100);
        if (asked.valid()) {
            pty.write(ok(1));
            QCOMPARE(asked.get(), QString());
        }
        const QList<QByteArray> lines = wire.split('\n');
        QVERIFY2(lines.contains(want), wire.right(80).constData());
    }

    // A request whose line stalls after part of it left may have reached the
    // board as a shorter line ("servo.set;…;18" for "…;180"), so it is told
    // apart from one that never left, and so is every line queued behind it.
    void a_request_cut_part_way_is_told_from_one_never_sent() {
        PtyPair pty;
        auto choke = std::make_shared<Choke>();
        Link link([choke] { return std::make_unique<ChokePort>(choke); });
        open(link, pty);

        auto ask = [&link](const QString& value) {
            return std::async(std::launch::async, [&link, value]() -> QString {
                try {
                    link.request("servo.set", {"1", "speed", value}, 5.0);
                } catch (const vlink::Torn&) {
                    return QStringLiteral("torn");
                } catch (const LinkError&) {
                    return QStringLiteral("failed");
                }
                return QStringLiteral("answered");
            });
        };
        struct Step {
            const char* what;
            int keep;         // bytes of the write the board takes
            const char* kind; // what the asker hears
            QByteArray wire;  // what the board read
        };
        const Step steps[] = {
            {"nothing leaves", 0, "failed", ""},
            // The line end in front only closes a line that never began.
            {"only the line end in front leaves", 2, "failed", "\r\n"},
            {"the line is cut", 12, "torn", "\r\nVL;5;servo"},
            {"nothing of the next one leaves", 0, "failed", ""},
        };
        for (const Step& step : steps) {
            choke->cut("servo.set", step.keep);
            auto asked = ask(QStringLiteral("180"));
            // Queued while the first one stalls: never sent, whatever the first became.
            QTRY_VERIFY(choke->stuck());
            auto behind = ask(QStringLiteral("90"));
            QVERIFY2(asked.get() == QLatin1String(step.kind), step.what);
            QVERIFY2(behind.get() == QLatin1String("failed"), step.what);
            QCOMPARE(pty.read_for(200), step.wire);
        }
    }

    // The link's own failures reach the window in its language; the traffic
    // record, which goes into files and the support report, keeps them in
    // English, and a line cut on its way is still told apart by them.
    void its_own_words_are_translated_where_they_leave_it() {
        const Bracketing translated("vlink");
        Link closed;
        QCOMPARE(error_of([&] { closed.request("hello"); }),
                 QStringLiteral("\u27e6not connected\u27e7"));

        PtyPair pty;
        auto choke = std::make_shared<Choke>();
        Link link([choke] { return std::make_unique<ChokePort>(choke); });
        open(link, pty);
        choke->cut("servo.set", 12);
        auto asked = std::async(std::launch::async, [&link]() -> QString {
            try {
                link.request("servo.set", {"1", "speed", "180"}, 5.0);
            } catch (const vlink::Torn& e) {
                return QStringLiteral("torn: ") + QString::fromUtf8(e.what());
            } catch (const std::exception& e) {
                return QString::fromUtf8(e.what());
            }
            return QString();
        });
        QTRY_VERIFY(choke->stuck());
        auto behind = std::async(std::launch::async, [&link] {
            return error_of([&link] { link.request("io", {}, 5.0); });
        });
        const QString torn =
            QStringLiteral("the line was cut off on its way — the board may have taken part of it");
        QCOMPARE(asked.get(), QStringLiteral("torn: \u27e6%1\u27e7").arg(torn));
        QCOMPARE(behind.get(), QStringLiteral("\u27e6write timed out\u27e7"));

        QStringList recorded, kinds, labels;
        for (const vlink::TrafficRecord& r : link.traffic().snapshot().entries) {
            if (r.kind != vlink::Kind::WriteError)
                continue;
            recorded << r.line_text();
            kinds << vlink::kind_text(r);
            labels << vlink::kind_label(r);
        }
        QCOMPARE(recorded, QStringList{torn});
        QCOMPARE(kinds, QStringList{QStringLiteral("write error")});
        QCOMPARE(labels, QStringList{QStringLiteral("\u27e6write error\u27e7")});
    }

    // Closing while a write is stuck lets go of the port at once: opening it
    // again right away works, and the stuck line never goes out.
    void reopening_after_closing_on_a_stuck_write() {
        PtyPair pty;
        const int fd = pty.open_device_raw();
        Link link;
        open(link, pty);
        board_reads(fd, false);
        auto stuck = write_later(link, "stale\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        link.close();
        board_reads(fd, true);
        QCOMPARE(error_of([&] { link.open(pty.device()); }), QString());
        QVERIFY(!stuck.get().isEmpty());
        QCOMPARE(pty.read_line(), QByteArray("V1\r"));
        QCOMPARE(pty.read_for(300), QByteArray());
    }

    // The two refusals of an open, told apart, for a user who is not root.
    void refusals_name_their_cause_data() {
        QTest::addColumn<bool>("held");
        QTest::newRow("held by another program") << true;
        QTest::newRow("not allowed") << false;
    }
    void refusals_name_their_cause() {
        QFETCH(bool, held);
        const bool root = ::geteuid() == 0;
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (root && setpriv.isEmpty())
            QSKIP("running as root without setpriv: cannot open as an unprivileged user");
        // A copy every user can run, wherever the build tree lies.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString opener = dir.filePath(QStringLiteral("link_opener"));
        QVERIFY(QFile::copy(QStringLiteral(VOREN_LINK_OPENER), opener));
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ReadOther |
                                                      QFile::ExeOther));
        QVERIFY(QFile::setPermissions(opener, QFile::ReadOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther));

        PtyPair pty;
        const QByteArray device = pty.device().toLocal8Bit();
        // Held: anyone may open the device, but this process has it. Not
        // allowed: nobody but its owner may, and the opener is not the owner.
        QCOMPARE(::chmod(device.constData(), held ? 0666 : 0000), 0);
        Link holder;
        if (held)
            open(holder, pty);

        QProcess p;
        if (root)
            p.start(setpriv,
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                     QStringLiteral("--clear-groups"), QStringLiteral("--"), opener, pty.device()});
        else
            p.start(opener, {pty.device()});
        QVERIFY(p.waitForFinished(20000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        if (root && out.isEmpty())
            QSKIP(qPrintable(QStringLiteral("cannot switch to an unprivileged user: ") +
                             QString::fromLocal8Bit(p.readAllStandardError())));
        QCOMPARE(p.exitCode(), 1);
        // The holder is this test: named to an opener of the same user; to root's stand-in
        // user, whose view of this process is closed, a program of another user.
        const QString named =
            root ? QStringLiteral("a program of another user")
                 : QStringLiteral("tst_link (process %1)").arg(QCoreApplication::applicationPid());
        QCOMPARE(out, held ? pty.device() + QStringLiteral(" is held by ") + named + HELD_TAIL
                           : QStringLiteral("You are not allowed to open ") + pty.device() +
                                 NOT_ALLOWED);
    }

    void closing_ends_a_waiting_demand_with_gone() {
        PtyPair pty;
        Link link;
        open(link, pty);
        auto waiting = std::async(
            std::launch::async, [&] { return error_of([&] { link.demand("status", {}, 60.0); }); });
        QVERIFY(!pty.read_line().isNull()); // it is on the wire and waiting
        link.close();
        QCOMPARE(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        QCOMPARE(waiting.get(), QStringLiteral("status: gone"));
    }

    void lines_that_are_not_the_answer_data() {
        QTest::addColumn<QByteArray>("board"); // "#" stands for the request's number
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("CR CR LF") << QByteArray("VR;#;ok;x\r\r\n") << true << QStringList{"x"};
        QTest::newRow("bare LF") << QByteArray("VR;#;ok;x\n") << true << QStringList{"x"};
        QTest::newRow("garbage first")
            << QByteArray("\x01\xff\xfe noise\r\n;;;\r\nV1\r\nVR;#;ok;x\r\n") << true
            << QStringList{"x"};
        QTest::newRow("unreadable replies first")
            << QByteArray("VR;x;ok\r\nVR;#;OK;bad\r\nVR;#\r\nVR;#;ok;x\r\n") << true
            << QStringList{"x"};
        QTest::newRow("someone else's number")
            << QByteArray("VR;4242;ok;theirs\r\nVR;#;ok;x\r\n") << true << QStringList{"x"};
        QTest::newRow("unreadable only") << QByteArray("VR;#;Ok\r\n") << false << QStringList{};
        QTest::newRow("no line feed") << QByteArray("VR;#;ok") << false << QStringList{};
    }
    void lines_that_are_not_the_answer() {
        QFETCH(QByteArray, board);
        QFETCH(bool, answered);
        QFETCH(QStringList, fields);
        PtyPair pty;
        Link link;
        open(link, pty);
        auto reply = std::async(std::launch::async, [&] { return link.request("io", {}, 0.5); });
        const QByteArray seq = QByteArray::number(seq_of(pty.read_line()));
        pty.write(board.replace('#', seq));
        if (answered) {
            ctl::Reply r;
            QCOMPARE(error_of([&] { r = reply.get(); }), QString());
            QVERIFY(r.ok);
            QCOMPARE(r.fields, fields);
        } else {
            QCOMPARE(error_of([&] { reply.get(); }),
                     QStringLiteral("the board did not answer `io`"));
        }
    }

    void a_late_answer_is_dropped() {
        PtyPair pty;
        Link link;
        open(link, pty);
        auto first = std::async(std::launch::async, [&] { return link.request("io", {}, 0.2); });
        const int late = seq_of(pty.read_line());
        QCOMPARE(error_of([&] { first.get(); }), QStringLiteral("the board did not answer `io`"));
        const ctl::Reply r = exchange(link, pty, "io", [&](int seq) {
            return "VR;" + QByteArray::number(late) + ";ok;late\r\nVR;" + QByteArray::number(seq) +
                   ";ok;now\r\n";
        });
        QCOMPARE(r.fields, QStringList{"now"});
    }

    void an_overlong_fragment_is_discarded() {
        PtyPair pty;
        Link link;
        open(link, pty);
        auto reply = std::async(std::launch::async, [&] { return link.request("io", {}, 5.0); });
        const QByteArray seq = QByteArray::number(seq_of(pty.read_line()));
        pty.write(QByteArray(vlink::LINE_MAX_BYTES + 100, 'x'));
        // The terminal hands bytes on a moment after the write returns.
        QTest::qWait(100);
        QTRY_COMPARE(pty.unread(), 0);
        // Kept, the fragment would glue onto this line and hide it.
        pty.write("VR;" + seq + ";ok;after\r\n");
        QStringList fields;
        QCOMPARE(error_of([&] { fields = reply.get().fields; }), QString());
        QCOMPARE(fields, QStringList{"after"});
    }

    void status_lines_reach_on_io() {
        PtyPair pty;
        Link link;
        std::mutex m;
        QList<ctl::Io> seen;
        link.on_io = [&](const ctl::Io& io) {
            std::lock_guard g(m);
            seen.append(io);
        };
        open(link, pty);
        pty.write("V2\r\nV2;1;41;1203;;;1500;;0\r\nV2x;2\r\nV2;2\r\n");
        QTRY_COMPARE(([&] {
                         std::lock_guard g(m);
                         return seen.size();
                     }()),
                     2);
        std::lock_guard g(m);
        QCOMPARE(seen[0].link, 1);
        QCOMPARE(seen[0].flags, 0x41);
        QCOMPARE(seen[0].adc1_mv, 1203);
        QVERIFY(!seen[0].ma.has_value());
        QCOMPARE(seen[0].pwm1_us, 1500);
        QCOMPARE(seen[1].link, 2);
    }

    void input_events_reach_on_button_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QList<int>>("pair"); // empty: dropped
        QTest::newRow("pressed") << QByteArray("BTN;3;1") << QList<int>{3, 1};
        QTest::newRow("blanks") << QByteArray("BTN; 12 ;0") << QList<int>{12, 0};
        QTest::newRow("extra field") << QByteArray("BTN;3;1;9") << QList<int>{3, 1};
        QTest::newRow("one number") << QByteArray("BTN;3") << QList<int>{};
        QTest::newRow("not a number") << QByteArray("BTN;x;1") << QList<int>{};
        QTest::newRow("no separator") << QByteArray("BTN3;1") << QList<int>{};
    }
    void input_events_reach_on_button() {
        QFETCH(QByteArray, line);
        QFETCH(QList<int>, pair);
        PtyPair pty;
        Link link;
        std::mutex m;
        QList<int> seen;
        link.on_button = [&](int a, int b) {
            std::lock_guard g(m);
            seen << a << b;
        };
        open(link, pty);
        // The last event marks the end, so a dropped line shows as absent.
        pty.write(line + "\r\nBTN;99;99\r\n");
        QTRY_VERIFY(([&] {
            std::lock_guard g(m);
            return seen.size() >= 2 && seen.last() == 99;
        }()));
        std::lock_guard g(m);
        QCOMPARE(seen, pair + QList<int>({99, 99}));
    }

    void console_mode_hands_over_the_stream() {
        PtyPair pty;
        Link link;
        std::mutex m;
        QString text;
        link.on_console = [&](const QString& t) {
            std::lock_guard g(m);
            text += t;
        };
        auto console_text = [&] {
            std::lock_guard g(m);
            return text;
        };
        open(link, pty);
        link.set_handover(QStringLiteral("AB12_CD_XYZ"));
        link.console_open();
        QCOMPARE(link.stream(), Link::Stream::Console);
        QCOMPARE(pty.read_line(), QByteArray("AB12_CD_XYZ\r"));

        QCOMPARE(error_of([&] { link.request("hello"); }),
                 QStringLiteral("the service console has the port — close it before configuring"));
        QCOMPARE(pty.read_for(50), QByteArray()); // nothing sent for it

        // Not lines: a reply-looking line is text, half a line is text.
        pty.write("VR;1;ok\r\nsh> ");
        QTRY_COMPARE(console_text(), QStringLiteral("VR;1;ok\r\nsh> "));
        // One character split between two reads stays one character.
        pty.write("\xc3");
        QTest::qWait(100);
        QTRY_COMPARE(pty.unread(), 0);
        pty.write("\xa9!");
        QTRY_COMPARE(console_text(), QStringLiteral("VR;1;ok\r\nsh> \u00e9!"));
        pty.write("\xff\n");
        QTRY_COMPARE(console_text(), QStringLiteral("VR;1;ok\r\nsh> \u00e9!\ufffd\n"));

        link.console_close();
        QCOMPARE(link.stream(), Link::Stream::ShellTail);
        QCOMPARE(pty.read_line(), QByteArray("V1\r"));
        QVERIFY(exchange(link, pty, "hello", ok).ok);
        link.console_close(); // not in console mode: writes nothing
        QCOMPARE(pty.read_for(50), QByteArray());
    }

    // Opening the console while a request waits: the request gets its answer
    // (the shell would otherwise be handed it as text), the handover line goes
    // out only after that, and a request asked meanwhile ends at once.
    void the_console_opens_once_no_answer_is_awaited() {
        PtyPair pty;
        Link link;
        std::mutex m;
        QString text;
        link.on_console = [&](const QString& t) {
            std::lock_guard g(m);
            text += t;
        };
        open(link, pty);
        auto waiting =
            std::async(std::launch::async, [&] { return link.request("dev.list", {}, 10.0); });
        const int seq = seq_of(pty.read_line());
        auto opened = std::async(std::launch::async, [&] { link.console_open(); });
        QTRY_COMPARE(link.stream(), Link::Stream::Opening);
        QCOMPARE(error_of([&] { link.request("io"); }),
                 QStringLiteral("the service console has the port — close it before configuring"));
        QCOMPARE(pty.read_for(200), QByteArray()); // neither the handover nor the late request
        QCOMPARE(opened.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

        pty.write("VR;" + QByteArray::number(seq) + ";row;cluster;2\r\nVR;" +
                  QByteArray::number(seq) + ";ok\r\n");
        const ctl::Reply r = waiting.get();
        QVERIFY(r.ok);
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(opened.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        opened.get();
        QCOMPARE(pty.read_line(), QByteArray("K7ZU_WO_TRB\r"));
        pty.write("sh> ");
        QTRY_COMPARE(([&] {
                         std::lock_guard g(m);
                         return text;
                     }()),
                     QStringLiteral("sh> "));
    }

    // Closing the console while it opens leaves no shell holding the port. Before its handover
    // line went out nothing reaches the board; while the line was on its way the take-back
    // follows it at once. Either way the opener hears it was cancelled, no request slips in
    // between, and the next request is answered.
    void closing_while_the_console_opens() {
        PtyPair pty;
        const int fd = pty.open_device_raw();
        Link link;
        open(link, pty);
        const QString cancelled = QStringLiteral("the console was closed before it opened");

        // Still waiting for an owed answer.
        auto waiting =
            std::async(std::launch::async, [&] { return link.request("dev.list", {}, 10.0); });
        const int seq = seq_of(pty.read_line());
        auto opened =
            std::async(std::launch::async, [&] { return error_of([&] { link.console_open(); }); });
        QTRY_COMPARE(link.stream(), Link::Stream::Opening);
        link.console_close_async();
        QCOMPARE(opened.get(), cancelled);
        QCOMPARE(link.stream(), Link::Stream::Protocol);
        pty.write(ok(seq));
        QVERIFY(waiting.get().ok);
        QCOMPARE(pty.read_for(200), QByteArray()); // neither the handover nor a take-back

        // The handover line on its way: the board does not read, so its write waits.
        board_reads(fd, false);
        opened =
            std::async(std::launch::async, [&] { return error_of([&] { link.console_open(); }); });
        QTRY_COMPARE(link.stream(), Link::Stream::Opening);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        link.console_close_async();
        QCOMPARE(error_of([&] { link.request("io"); }),
                 QStringLiteral("the service console has the port — close it before configuring"));
        board_reads(fd, true);
        QCOMPARE(pty.read_line(), QByteArray("K7ZU_WO_TRB\r"));
        QCOMPARE(pty.read_line(), QByteArray("V1\r"));
        QCOMPARE(opened.get(), cancelled);
        QCOMPARE(link.stream(), Link::Stream::ShellTail);
        QVERIFY(exchange(link, pty, "hello", ok).ok);
        QCOMPARE(link.stream(), Link::Stream::Protocol);
    }

    void closing_clears_console() {
        PtyPair pty;
        Link link;
        open(link, pty);
        QCOMPARE(link.handover(), QStringLiteral("K7ZU_WO_TRB"));
        link.console_open();
        QCOMPARE(pty.read_line(), QByteArray("K7ZU_WO_TRB\r"));
        link.close();
        QCOMPARE(link.stream(), Link::Stream::Protocol);
    }

    void a_failing_hook_does_not_stop_the_reader() {
        PtyPair pty;
        Link link;
        std::atomic<int> buttons{0};
        link.on_io = [](const ctl::Io&) { throw std::runtime_error("boom"); };
        link.on_button = [&](int, int) { ++buttons; };
        open(link, pty);
        StderrCapture err;
        pty.write("V2;1\r\nBTN;1;1\r\n");
        QTRY_COMPARE(buttons.load(), 1);
        QVERIFY(exchange(link, pty, "hello", ok).ok);
        QVERIFY2(err.text().contains("voren-link: dropped a line — std::runtime_error: boom\n"),
                 qPrintable(err.text()));
    }

    void hooks_may_write_and_close() {
        PtyPair pty;
        Link link;
        std::atomic<bool> closed{false};
        link.on_button = [&](int a, int) {
            if (a == 1) {
                link.write_raw("pong\r\n");
            } else {
                link.close();
                closed = true;
            }
        };
        open(link, pty);
        pty.write("BTN;1;0\r\n");
        QCOMPARE(pty.read_line(), QByteArray("pong\r"));
        auto waiting = std::async(
            std::launch::async, [&] { return error_of([&] { link.demand("status", {}, 60.0); }); });
        QVERIFY(!pty.read_line().isNull());
        pty.write("BTN;2;0\r\n");
        QTRY_VERIFY(closed.load());
        QVERIFY(!link.is_open());
        QCOMPARE(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        QCOMPARE(waiting.get(), QStringLiteral("status: gone"));
        // And the link opens again afterwards.
        open(link, pty);
        QVERIFY(exchange(link, pty, "hello", ok).ok);
    }

    void the_board_vanishing_is_reported_once() {
        PtyPair pty;
        Link link;
        std::mutex m;
        QStringList reasons;
        link.on_closed = [&](const QString& why) {
            std::lock_guard g(m);
            reasons << why;
        };
        auto count = [&] {
            std::lock_guard g(m);
            return reasons.size();
        };
        open(link, pty);
        pty.hang_up();
        QTRY_COMPARE(count(), 1);
        {
            std::lock_guard g(m);
            QVERIFY(!reasons[0].isEmpty());
        }
        // The port stays held until its owner closes it; writes fail.
        QVERIFY(link.is_open());
        QVERIFY(!error_of([&] { link.write_raw("V1\r\n"); }).isEmpty());
        link.close();
        QVERIFY(!link.is_open());
        QCOMPARE(count(), 1);
    }

    void closing_reports_nothing() {
        PtyPair pty;
        Link link;
        std::atomic<int> closed{0};
        link.on_closed = [&](const QString&) { ++closed; };
        open(link, pty);
        link.close();
        pty.hang_up();
        QTest::qWait(100);
        QCOMPARE(closed.load(), 0);
    }

    void closing_from_the_lost_board_hook() {
        PtyPair pty;
        Link link;
        std::atomic<bool> done{false};
        link.on_closed = [&](const QString&) {
            link.close();
            done = true;
        };
        open(link, pty);
        pty.hang_up();
        QTRY_VERIFY(done.load());
        QVERIFY(!link.is_open());
    }
};

QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
