// The simulated board, driven over its device the way a host would: plain
// POSIX I/O (and QSerialPort where the host library's own behaviour matters).
#include "control_file.h"
#include "sim.h"
#include "state.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <optional>

using boardsim::Sim;
using boardsim::State;

namespace {

// A minimal host: raw line I/O on the device with bounded waits.
class Host {
public:
    // Opened non-blocking, so that `write` and `line` do their waiting in `poll`, with a limit. A
    // failed open leaves -1, which `open()` reports.
    explicit Host(const QString& device) {
        _fd = ::open(QFile::encodeName(device).constData(),
                     O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (_fd >= 0) {
            // Raw mode stops the terminal from echoing, from holding input back until a line is
            // complete and from changing CR and LF, all of which would alter what the tests
            // compare.
            termios t{};
            ::tcgetattr(_fd, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(_fd, TCSANOW, &t);
        }
    }
    ~Host() {
        if (_fd >= 0)
            ::close(_fd);
    }
    bool open() const { return _fd >= 0; }
    bool failed() const { return _failed; }

    // A short write goes on from `done`. When the port is full the loop waits up to 100 ms for
    // room and tries again; another error ends the write without a report, and a dead port shows
    // itself in `line` instead.
    void write(const QByteArray& bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0)
                done += n;
            else if (errno == EAGAIN) {
                pollfd p{_fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
            } else
                return;
        }
    }
    void send(const QString& line) { write(line.toUtf8() + "\r\n"); }

    // The next line (CR LF stripped); nothing when none comes in time or the
    // port failed.
    std::optional<QString> line(int timeout_ms = 2000) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            // The buffer comes first, and `_failed` is tested only further down, so lines that
            // arrived whole before the port died are still handed out.
            const qsizetype lf = _buf.indexOf('\n');
            if (lf >= 0) {
                QByteArray raw = _buf.left(lf);
                _buf.remove(0, lf + 1);
                while (raw.endsWith('\r'))
                    raw.chop(1);
                return QString::fromUtf8(raw);
            }
            // Worked out anew in each round from one clock, so bytes that trickle in do not
            // stretch the wait.
            const int left = timeout_ms - int(t.elapsed());
            if (left <= 0 || _failed)
                return std::nullopt;
            pollfd p{_fd, POLLIN, 0};
            ::poll(&p, 1, left);
            char b[8192];
            // Runs after a `poll` that timed out as well. The descriptor does not block, so it
            // then gives EAGAIN and the next round ends on the time limit. End of stream or
            // another error marks the port as failed for good.
            const ssize_t n = ::read(_fd, b, sizeof b);
            if (n > 0)
                _buf.append(b, n);
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                _failed = true;
        }
    }

    // One answer taken apart. The rows and the closing fields have lost the tag, the number and
    // the kind, so index 0 of a row is its key.
    struct Exchange {
        QList<QStringList> rows;
        QString kind; // "ok" or "err"
        QStringList fields;
        QStringList others; // lines that were not replies to this request
        // The marker tells a row that never came from one whose value is empty. Only the first
        // value of the first matching row is given; rows with more values have to be read from
        // `rows`.
        QString first(const QString& key) const {
            for (const auto& r : rows)
                if (!r.isEmpty() && r[0] == key)
                    return r.value(1);
            return QStringLiteral("<missing>");
        }
    };

    // Builds the line and waits for its answer: number 2 with `pwr.set`, `hold` and `on` goes out
    // as "VL;2;pwr.set;hold;on". Arguments are joined as they are, so one with a semicolon would
    // be split by the board.
    std::optional<Exchange> request(int seq, const QString& verb, const QStringList& args = {},
                                    int timeout_ms = 2000) {
        QStringList f{QStringLiteral("VL"), QString::number(seq), verb};
        f += args;
        send(f.join(QLatin1Char(';')));
        return finish(seq, timeout_ms);
    }

    // Collects lines until the one that closes the request. "VR;1;row;hold;0" adds the row {hold,
    // 0}; a line of another kind, such as "VR;1;ok", ends the exchange. When time runs out first,
    // nothing is returned and the rows gathered so far are lost.
    std::optional<Exchange> finish(int seq, int timeout_ms = 2000) {
        Exchange ex;
        // The semicolon at the end matters: without it the answer to 17 would also pass for the
        // answer to 1.
        const QString head = QStringLiteral("VR;%1;").arg(seq);
        QElapsedTimer t;
        t.start();
        // One clock covers all the lines. The 1 ms floor still gives a last short look at the port
        // when the time is used up.
        while (auto l = line(std::max(1, timeout_ms - int(t.elapsed())))) {
            if (!l->startsWith(head)) {
                ex.others.append(*l);
                continue;
            }
            QStringList f = l->split(QLatin1Char(';'));
            const QString kind = f.value(2);
            f = f.mid(3);
            if (kind == QLatin1String("row")) {
                ex.rows.append(f);
                continue;
            }
            ex.kind = kind;
            ex.fields = f;
            return ex;
        }
        return std::nullopt;
    }

private:
    int _fd = -1;
    bool _failed = false;
    QByteArray _buf;
};

// The board is running when it is handed out, so a test may open `device()` at once. Every test
// makes its own, and no switch, fault or setting carries over.
std::unique_ptr<Sim> started(Sim::Options o = {}) {
    auto sim = std::make_unique<Sim>(std::move(o));
    sim->start();
    return sim;
}

// Puts together the path where a board of this name announces itself; the tests look there on
// their own account, without asking the board.
QString announcement(const QString& name) {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/voren-link/ports/") + name + QStringLiteral(".json");
}

} // namespace

class TestBoardSim : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void answers_data();
    void answers();
    void hold_follows_through();
    void status_follows_state();
    void io_fields();
    void save_and_reset_persistence();
    void save_failing_item();
    void refuse_drop_delay();
    void garbage_and_newer_protocol();
    void line_assembly();
    void raw_mode_takes_the_stream();
    void telemetry_live_stale_offline();
    void vanish_and_come_back();
    void control_file_written_anew();
    void host_library_reopens();
    void announcement_written_and_removed();
    void announcement_follows_the_port();
};

void TestBoardSim::initTestCase() {
    // The runtime folder must be private, or Qt complains on every lookup.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Every line carries the number 17, because `answers` waits for the reply to 17.
void TestBoardSim::answers_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("fields");
    // The first field is the protocol version, the one `set_proto` changes in
    // `garbage_and_newer_protocol`.
    QTest::newRow("hello") << "VL;17;hello"
                           << "ok"
                           << QStringList{
                                  "1.0",   "VOREN One", "VOREN One firmware 1.4.0 (simulated)",
                                  "1.4.0", "B",         "0039A5C2-3431510B-20373541"};
    QTest::newRow("unknown verb") << "VL;17;frobnicate;1"
                                  << "err" << QStringList{"unknown"};
    // The closing semicolon makes an empty verb. It is answered as unknown, not passed over in
    // silence.
    QTest::newRow("empty verb") << "VL;17;"
                                << "err" << QStringList{"unknown"};
    QTest::newRow("hold on") << "VL;17;pwr.set;hold;on"
                             << "ok" << QStringList{};
    QTest::newRow("hold odd value") << "VL;17;pwr.set;hold;maybe"
                                    << "err" << QStringList{"value"};
    // The value is a good one here, so the error has to be about the name of the switch.
    QTest::newRow("no such switch") << "VL;17;pwr.set;fan;on"
                                    << "err" << QStringList{"switch"};
    // A known switch without a value is a matter of too few arguments, not of a bad value.
    QTest::newRow("pwr.set short") << "VL;17;pwr.set;hold"
                                   << "err" << QStringList{"args"};
}

void TestBoardSim::answers() {
    QFETCH(QString, line);
    QFETCH(QString, kind);
    QFETCH(QStringList, fields);
    auto sim = started();
    Host host(sim->device());
    QVERIFY(host.open());
    host.send(line);
    auto ex = host.finish(17);
    // Has to stand before the lines below: reading an empty optional is undefined, and QVERIFY
    // leaves the function.
    QVERIFY(ex);
    QCOMPARE(ex->kind, kind);
    QCOMPARE(ex->fields, fields);
    QVERIFY(ex->rows.isEmpty());
}

void TestBoardSim::hold_follows_through() {
    auto sim = started();
    Host host(sim->device());
    auto before = host.request(1, "pwr.get");
    QVERIFY(before);
    QCOMPARE(before->first("hold"), QStringLiteral("0"));
    QCOMPARE(before->rows.value(0).size(), 3); // name, on, description

    QCOMPARE(host.request(2, "pwr.set", {"hold", "on"})->kind, QStringLiteral("ok"));
    QCOMPARE(host.request(3, "pwr.get")->first("hold"), QStringLiteral("1"));
    // The second field of `io` is a set of flags written in hexadecimal, hence base 16.
    const int flags = host.request(4, "io")->fields.value(1).toInt(nullptr, 16);
    // Masking leaves the two bits of interest, and comparing with the mask demands both; a plain
    // truth test would pass with one.
    QCOMPARE(flags & (boardsim::F_12V | boardsim::F_5V), boardsim::F_12V | boardsim::F_5V);
    QCOMPARE(host.request(5, "status")->first("rail.12v"), QStringLiteral("1"));

    // A latched 12 V fault keeps the rail down even when held.
    sim->with_state([](State& s) {
        // The fault is put in first and the hold asked for again after it, so the fault must win
        // over a fresh request too.
        s.rails.v12_fault = 2;
        s.set_hold(true);
    });
    auto io = host.request(6, "io");
    // The mask holds the rail bit and the latch bit. A result equal to the latch alone proves that
    // the rail is off.
    QCOMPARE(io->fields.value(1).toInt(nullptr, 16) & (boardsim::F_12V | boardsim::F_12V_LATCH),
             boardsim::F_12V_LATCH);

    QCOMPARE(host.request(7, "pwr.set", {"hold", "off"})->kind, QStringLiteral("ok"));
    QCOMPARE(host.request(8, "pwr.get")->first("hold"), QStringLiteral("0"));
}

void TestBoardSim::status_follows_state() {
    auto sim = started();
    Host host(sim->device());
    auto fresh = host.request(1, "status");
    QVERIFY(fresh);
    // Gathers just the names, so the loop below can tell which expected row is absent.
    QStringList keys;
    for (const auto& r : fresh->rows)
        keys.append(r.value(0));
    for (const char* k :
         {"link", "power", "pump", "ign", "selftest", "alerts", "can1", "can1.ready", "can2", "lin",
          "rail.12v", "rail.12v.fault", "rail.5v", "vdda"})
        QVERIFY2(keys.contains(QLatin1String(k)), k);
    QVERIFY(!keys.contains("rail.12v.switch")); // present only when back-fed
    QCOMPARE(fresh->first("link"), QStringLiteral("offline"));
    QCOMPARE(fresh->first("power"), QStringLiteral("OFF"));

    // All the changes are made in one call, before the next request, so `status` and `io` are both
    // checked against the same picture.
    sim->with_state([](State& s) {
        s.buses.can1_ready = false;
        s.buses.can2 = "bus-off";
        s.rails.v12_fault = 1;
        s.rails.v12_switch_mv = 4120;
        s.rails.v5_on = true;
        s.rails.v5_efuse = true;
        s.ignition = {"ACC", "RUN"};
        s.selftest = true;
        // The pair appears in the row as "1" and "0", in this order.
        s.health["knob"] = {true, false};
    });
    auto ex = host.request(2, "status");
    QCOMPARE(ex->first("can1.ready"), QStringLiteral("0"));
    QCOMPARE(ex->first("can2"), QStringLiteral("bus-off"));
    QCOMPARE(ex->first("rail.12v.fault"), QStringLiteral("1"));
    QCOMPARE(ex->first("rail.12v.switch"), QStringLiteral("4120"));
    QCOMPARE(ex->first("selftest"), QStringLiteral("1"));
    // These rows have two values, and `first` would show only one of them, so they are compared
    // whole.
    for (const auto& r : ex->rows) {
        if (r.value(0) == "rail.5v")
            QCOMPARE(r, (QStringList{"rail.5v", "1", "1"}));
        if (r.value(0) == "ign")
            QCOMPARE(r, (QStringList{"ign", "ACC", "RUN"}));
        if (r.value(0) == "knob")
            QCOMPARE(r, (QStringList{"knob", "1", "0"}));
    }
    const int flags = host.request(3, "io")->fields.value(1).toInt(nullptr, 16);
    // Compared without a mask, so the other flags have to be clear. Fault 1 shows as the cooling
    // flag, where fault 2 in `hold_follows_through` showed as the latch, and the 12 V flag is off.
    QCOMPARE(flags, boardsim::F_5V | boardsim::F_12V_COOL | boardsim::F_5V_FAULT |
                        boardsim::F_BUS_OFF | boardsim::F_SELFTEST);
}

void TestBoardSim::io_fields() {
    auto sim = started();
    Host host(sim->device());
    sim->with_state([](State& s) {
        // Stops the first input from moving, so its value can be compared exactly. The second one
        // is left moving, which is why it is only held to a range further down.
        s.analog[0].moving = false;
        s.analog[0].fixed_mv = 1234;
        s.pwm_us = {1100, 1900};
        s.din = 0xA5;
    });
    auto off = host.request(1, "io");
    QVERIFY(off);
    // In order: a field expected to be 0 here, the flags, two analog inputs, the current, two
    // pulse widths and the digital inputs.
    QCOMPARE(off->fields.size(), 8);
    QCOMPARE(off->fields[0], QStringLiteral("0"));
    QCOMPARE(off->fields[2], QStringLiteral("1234"));
    const int adc2 = off->fields[3].toInt();
    QVERIFY(adc2 > 0 && adc2 < 5000);
    QCOMPARE(off->fields[4], QString()); // no current monitor: absent, not 0
    // The digital inputs come as hexadecimal without a prefix: 0xA5 is sent as "A5".
    QCOMPARE(off->fields.mid(5), (QStringList{"1100", "1900", "A5"}));

    host.request(2, "pwr.set", {"curmon", "on"});
    // The rail is switched on along with the monitor before the current is expected to be above
    // zero.
    host.request(3, "pwr.set", {"hold", "on"});
    auto on = host.request(4, "io");
    QVERIFY(on->fields[4].toInt() > 0);
    QVERIFY(on->fields[1].toInt(nullptr, 16) & boardsim::F_CURMON);
}

void TestBoardSim::save_and_reset_persistence() {
    Sim::Options o;
    o.reset_gap_ms = 150;
    auto sim = started(o);
    const QString device = sim->device();
    // Changes the working copy only, as a user's edit would; nothing reaches the saved copy until
    // `save`.
    auto set = [&](const char* group, const char* name, const char* value) {
        sim->with_state([&](State& s) { s.working.setting(group, name)->value = value; });
    };
    // Copies the text out inside the call, so that the comparison can be made outside it.
    auto value = [&](const char* group, const char* name) {
        QString v;
        sim->with_state([&](State& s) { v = s.working.setting(group, name)->value; });
        return v;
    };

    // Held by pointer, because the port dies in the reset and a new host has to take this one's
    // place.
    auto host = std::make_unique<Host>(device);
    set("led", "brightness", "full");
    // The answer has a row for each item saved, with "1" for success.
    auto saved = host->request(1, "save");
    QVERIFY(saved);
    QCOMPARE(saved->kind, QStringLiteral("ok"));
    QVERIFY(!saved->rows.isEmpty());
    for (const auto& r : saved->rows)
        QCOMPARE(r.value(1), QStringLiteral("1"));

    set("controls", "paddles", "normal"); // never saved
    // Switched on so that the last line can show that the reset turns it off.
    host->request(2, "pwr.set", {"hold", "on"});
    auto reset = host->request(3, "reset");
    QVERIFY(reset);
    QCOMPARE(reset->kind, QStringLiteral("ok"));

    // The port drops under the host...
    QVERIFY(!host->line(2000));
    // Tells a dropped port from a board that was merely silent for two seconds.
    QVERIFY(host->failed());
    // ...and comes back under the same name.
    QCOMPARE(sim->device(), device);
    // The path returns only after the gap, so it is polled for.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(device), 3000);
    // The old descriptor belongs to the terminal that went away and does not come back to life
    // with the name.
    host = std::make_unique<Host>(device);
    QVERIFY(host->open());
    QCOMPARE(host->request(4, "hello")->kind, QStringLiteral("ok"));

    QCOMPARE(value("led", "brightness"), QStringLiteral("full"));
    // "normal" was set after the save, so the reset brings back the saved "swap", while "full"
    // above came through.
    QCOMPARE(value("controls", "paddles"), QStringLiteral("swap"));
    QCOMPARE(host->request(5, "pwr.get")->first("hold"), QStringLiteral("0"));
}

void TestBoardSim::save_failing_item() {
    auto sim = started();
    Host host(sim->device());
    // Makes one item of the save fail by name; the others are meant to go on.
    sim->set_save_fail("parts");
    sim->with_state([](State& s) {
        s.working.setting("led", "brightness")->value = "low";
        s.working.parts["knob"] = 3;
    });
    auto ex = host.request(1, "save");
    QVERIFY(ex);
    QCOMPARE(ex->kind, QStringLiteral("err"));
    // `outputs` comes after the failed item and is still saved: a failure does not end the run,
    // but it turns the whole answer into an error.
    QCOMPARE(ex->rows, (QList<QStringList>{{"settings", "1"}, {"parts", "0"}, {"outputs", "1"}}));
    sim->with_state([](State& s) {
        QCOMPARE(s.saved.setting("led", "brightness")->value, QStringLiteral("low"));
        // Asks with `count`, since looking the key up with brackets would add it to the map.
        QVERIFY(!s.saved.parts.count("knob"));
    });

    sim->set_save_fail({});
    // The part was never lost from the working copy, so a second save without any new change
    // stores it.
    QCOMPARE(host.request(2, "save")->kind, QStringLiteral("ok"));
    sim->with_state([](State& s) { QCOMPARE(s.saved.parts["knob"], 3); });
}

void TestBoardSim::refuse_drop_delay() {
    auto sim = started();
    Host host(sim->device());

    // Refuses a single verb with the given word; an empty word lifts the refusal again.
    sim->set_refuse("hello", "busy");
    auto refused = host.request(1, "hello");
    QCOMPARE(refused->kind, QStringLiteral("err"));
    QCOMPARE(refused->fields, QStringList{"busy"});
    QCOMPARE(host.request(2, "io")->kind, QStringLiteral("ok")); // other verbs unaffected
    sim->set_refuse("hello", {});
    QCOMPARE(host.request(3, "hello")->kind, QStringLiteral("ok"));

    sim->set_drop_replies(true);
    // The timeout is expected here, so it is kept short.
    QVERIFY(!host.request(4, "hello", {}, 400));
    sim->set_drop_replies(false);
    auto after = host.request(5, "hello");
    QVERIFY(after);
    QVERIFY(after->others.isEmpty()); // the dropped answer never turns up late

    // A slow verb holds up the one asked behind it: answers keep their order.
    sim->set_verb_delay_ms("hello", 300);
    QElapsedTimer t;
    t.start();
    // Both lines go out without waiting, so `io` is already queued while `hello` is held up.
    host.send("VL;6;hello");
    host.send("VL;7;io");
    auto slow = host.finish(6);
    QVERIFY(slow);
    // Ten milliseconds below the delay set, to leave room for the rounding of timers.
    QVERIFY(t.elapsed() >= 290);
    // An answer to 7 that overtook this one would have been collected here.
    QVERIFY(slow->others.isEmpty());
    QVERIFY(host.finish(7));
    sim->set_verb_delay_ms("hello", 0);

    // This delay is not tied to a verb, unlike the one above.
    sim->set_delay_ms(250);
    t.restart();
    QVERIFY(host.request(8, "io"));
    QVERIFY(t.elapsed() >= 240);
    sim->set_delay_ms(0);

    // A deaf board leaves the host's lines in the port; once it hears again
    // it reads them in order, nothing lost.
    sim->set_deaf(true);
    host.send("VL;9;hello");
    QVERIFY(!host.finish(9, 300));
    // Shows that the line was not read at all, and not that it was read and left unanswered.
    QVERIFY(!sim->received().contains(QStringLiteral("VL;9;hello")));
    sim->set_deaf(false);
    QVERIFY(host.finish(9));
}

void TestBoardSim::garbage_and_newer_protocol() {
    auto sim = started();
    Host host(sim->device());
    // The stray lines must not stop the host from finding its answer, nor the higher version
    // change how `hello` is answered.
    sim->set_garbage(true);
    sim->set_proto("2.0");
    auto ex = host.request(1, "hello");
    QVERIFY(ex);
    QCOMPARE(ex->fields.value(0), QStringLiteral("2.0"));
    bool overlong = false;
    // `others` holds what came ahead of the answer. At least one of those lines has to be longer
    // than the 4096 characters that the board itself accepts.
    for (const auto& l : ex->others)
        overlong |= l.size() > 4096;
    QVERIFY(overlong);
    QVERIFY(ex->others.size() >= 3);
}

void TestBoardSim::line_assembly() {
    auto sim = started();
    Host host(sim->device());
    host.write("VL;1;hello\n"); // LF alone ends a line too
    QVERIFY(host.finish(1));

    // Over 4096 bytes without a line feed: thrown away, not glued to what follows.
    host.write("VL;2;hello" + QByteArray(5000, 'x'));
    // Gives the board time to take in the overlong part before its line feed comes.
    QTest::qWait(300);
    // The first CR LF ends the discarded line; the request after it must be read as a line of its
    // own.
    host.write("\r\nVL;3;hello\r\n");
    auto ex = host.finish(3);
    QVERIFY(ex);
    QVERIFY(ex->others.isEmpty()); // no answer for 2
    // The overlong text must not show up in the record of received lines either.
    for (const QString& l : sim->received())
        QVERIFY(l.size() <= 4096);
}

void TestBoardSim::raw_mode_takes_the_stream() {
    // A line handler that opens a raw mode (as the service shell will): keys
    // in the same chunk as the line that opened it already belong to it, and
    // what follows the line that closes it is lines again.
    auto sim = started();
    // Returning false leaves a line to the board's usual handling, which is how "VL;2;hello" gets
    // its answer later on.
    sim->add_line_handler([](const QString& line, State& s, QByteArray& out) {
        if (line != QLatin1String("OPEN"))
            return false;
        // Sent ahead of any echo, which gives "> ABCDEF" below.
        out = "> ";
        // From here on the handler gets bytes, not lines, and removes from `in` what it has used.
        s.raw = [](QByteArray& in, State& st) {
            const qsizetype end = in.indexOf("V1\r\n");
            // Taken before `in` is changed below; without the closing mark all of it is echoed.
            QByteArray echo = (end < 0 ? in : in.left(end)).toUpper();
            if (end < 0) {
                in.clear();
            } else {
                // Four is the length of the closing mark. What follows it stays in `in` and is
                // read as lines again.
                in.remove(0, end + 4);
                st.raw = nullptr;
            }
            return echo;
        };
        return true;
    });
    Host host(sim->device());
    // The keys travel in the same write as the line that opens the mode, which is the case under
    // test.
    host.write("OPEN\r\nabc");
    host.write("def\n");
    // The line feed after "def" is echoed too, and that ends the line for the host.
    QCOMPARE(host.line(), std::optional<QString>("> ABCDEF"));
    host.write("VL;1;hello\r\n"); // inside the raw mode: not a request
    host.write("V1\r\nVL;2;hello\r\n");
    auto ex = host.finish(2);
    QVERIFY(ex);
    // Request 1 came back only as an echo in capitals. Had it been run, its answer would be in
    // this list.
    QCOMPARE(ex->others, QStringList{"VL;1;HELLO"});
}

void TestBoardSim::telemetry_live_stale_offline() {
    Sim::Options o;
    // Short limits, so that the test sees both steps: stale after 300 ms without telemetry,
    // offline after 900.
    o.stale_ms = 300;
    o.offline_ms = 900;
    o.io_period_ms = 50;
    auto sim = started(o);
    Host host(sim->device());
    auto link = [&](int seq) { return host.request(seq, "status")->first("link"); };

    host.send("V1"); // the bare tag the host opens with is not telemetry
    QCOMPARE(link(1), QStringLiteral("offline"));

    host.send("V1;R;P;A;60;800;0;90;105;32;0;D;0;0;0;201;0;0;0;0;0;");
    auto live = host.request(2, "status");
    QCOMPARE(live->first("link"), QStringLiteral("live"));
    QCOMPARE(live->first("ign"), QStringLiteral("RUN"));
    QCOMPARE(live->first("alerts"), QStringLiteral("2"));
    QCOMPARE(live->first("power"), QStringLiteral("AWAKE"));
    // An empty field keeps what the board had.
    host.send("V1;;3;;;;;;;;;;;;;;;;;;;");
    // Telemetry gets no answer to wait for, so the test waits for the board's own record before it
    // looks at the state.
    QVERIFY(sim->wait_received([](const QString& l) { return l.startsWith("V1;;3;"); }));
    sim->with_state([](State& s) {
        // Field 0 is the tag. Field 1 arrived empty and keeps its "R", while field 2 goes from "P"
        // to "3".
        QCOMPARE(s.telemetry.field(1), QStringLiteral("R"));
        QCOMPARE(s.telemetry.field(2), QStringLiteral("3"));
    });

    // Unasked status lines while live.
    std::optional<QString> v2;
    // Passes over other lines. It also ends when a second goes by without one, and the check below
    // then fails.
    while ((v2 = host.line(1000)) && !v2->startsWith("V2;")) {
    }
    QVERIFY(v2);
    const QStringList f = v2->split(';');
    // The tag counts as one of the nine.
    QCOMPARE(f.size(), 9);
    QCOMPARE(f[1], QStringLiteral("1"));

    // Each try sends another `status`. Requests do not count as telemetry, or this polling would
    // keep the link live.
    QTRY_COMPARE_WITH_TIMEOUT(link(10), QStringLiteral("stale"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(link(11), QStringLiteral("offline"), 3000);
}

void TestBoardSim::vanish_and_come_back() {
    auto sim = started();
    const QString device = sim->device();
    Host old(device);
    sim->with_state([](State& s) { s.working.setting("led", "brightness")->value = "off"; });
    sim->vanish();
    // Checked without waiting: the path has to be gone when `vanish` returns.
    QVERIFY(!QFileInfo::exists(device));
    QVERIFY(!old.line(1000));
    QVERIFY(old.failed());

    sim->come_back();
    QCOMPARE(sim->device(), device);
    // A new host is needed, as the old descriptor stays dead even though the name is the same.
    Host host(device);
    QVERIFY(host.open());
    QCOMPARE(host.request(1, "hello")->kind, QStringLiteral("ok"));
    // Back as after a restart: the unsaved change is gone.
    sim->with_state([](State& s) {
        QCOMPARE(s.working.setting("led", "brightness")->value, QStringLiteral("medium"));
    });
}

// The control file is followed whether the other side appends to it or writes it anew: a
// rewrite longer or shorter than what was read before is read from its start.
void TestBoardSim::control_file_written_anew() {
    auto sim = started();
    const QString device = sim->device();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("control"));
    // Truncates and writes in one go; the file is closed, and so flushed, when the lambda returns.
    const auto rewrite = [&](const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    };
    // Set up before the file exists, so it also has to cope with a file that turns up later.
    boardsim::ControlFile control(*sim, path);
    rewrite("vanish\n");
    QTRY_VERIFY(!QFileInfo::exists(device));
    // The first text had 7 bytes and this one has 10. A reader going on from byte 7 would see only
    // "ck" and miss the command.
    rewrite("come-back\n"); // longer than what was read
    QTRY_VERIFY(QFileInfo::exists(device));
    // Now 7 bytes after 10: the old position lies beyond the end of the file.
    rewrite("vanish\n"); // shorter
    QTRY_VERIFY(!QFileInfo::exists(device));
    QFile::remove(path); // another file of the same name
    rewrite("come-back\n");
    QTRY_VERIFY(QFileInfo::exists(device));
}

void TestBoardSim::host_library_reopens() {
    // The host's serial library opens the link, closes it and opens it again;
    // the board must still be there and answer.
    auto sim = started();
    // The round serves as the request number, so an answer left from the first cannot pass for the
    // second.
    for (int round = 1; round <= 2; ++round) {
        QSerialPort port(sim->device());
        port.setBaudRate(115200);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        port.write(QStringLiteral("VL;%1;hello\r\n").arg(round).toUtf8());
        QByteArray got;
        const QByteArray want = QStringLiteral("VR;%1;ok;1.0;").arg(round).toUtf8();
        // Each try waits up to 10 ms, adds what came and then looks, since an answer may arrive in
        // pieces. The inner brackets keep the commas from splitting the macro's arguments.
        QTRY_VERIFY_WITH_TIMEOUT(
            (port.waitForReadyRead(10), got += port.readAll(), got.contains(want)), 3000);
        port.close();
    }
}

void TestBoardSim::announcement_written_and_removed() {
    Sim::Options o;
    o.name = "bench";
    o.link_dir = QDir::temp().filePath("voren-sim-test-links");
    auto sim = started(o);
    const QString path = announcement("bench");
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The ordered kind keeps the keys as they stand in the file, so the comparison of the two
    // dumps checks their order as well.
    const auto j = nlohmann::ordered_json::parse(f.readAll().toStdString());
    nlohmann::ordered_json want;
    want["device"] = sim->device().toStdString();
    want["description"] = "VOREN One (simulated)";
    want["usb_vid"] = 1155;
    want["usb_pid"] = 22336;
    want["serial"] = "0039A5C2-3431510B-20373541"; // a real board's USB serial is its uid
    // The board runs inside the test's own process.
    want["process"] = QCoreApplication::applicationPid();
    QCOMPARE(QString::fromStdString(j.dump()), QString::fromStdString(want.dump()));
    // The host is given a link in the chosen folder, not the terminal's own path.
    QVERIFY(sim->device().startsWith(o.link_dir));
    QVERIFY(QFileInfo(sim->device()).isSymLink());

    const QString device = sim->device();
    sim->stop();
    QVERIFY(!QFile::exists(path));
    // `exists` follows links and is false for one that points nowhere, so a link left behind has
    // to be asked about separately.
    QVERIFY(!QFileInfo::exists(device) && !QFileInfo(device).isSymLink());

    Sim::Options quiet;
    quiet.name = "quiet";
    quiet.announce = false;
    auto silent = started(quiet);
    QVERIFY(!QFile::exists(announcement("quiet")));
}

void TestBoardSim::announcement_follows_the_port() {
    Sim::Options o;
    o.name = "plug";
    o.reset_gap_ms = 300;
    auto sim = started(o);
    const QString path = announcement("plug");
    const QString device = sim->device();
    QVERIFY(QFile::exists(path));

    // Withdrawn, the board is as good as unplugged to a host that lists
    // ports, while its port still answers.
    sim->set_announced(false);
    // Only the announcement goes; the host opened below still gets its answer.
    QVERIFY(!QFile::exists(path));
    Host host(device);
    QVERIFY(host.open());
    QCOMPARE(host.request(1, "hello")->kind, QStringLiteral("ok"));
    sim->set_announced(true);
    QVERIFY(QFile::exists(path));

    // A restart drops the announcement with the port; both come back under
    // the same names.
    QCOMPARE(host.request(2, "reset")->kind, QStringLiteral("ok"));
    // The reply to `reset` comes first and the port drops after it, so the removal is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(path), 2000);
    QVERIFY(!QFileInfo::exists(device));
    // The device is looked at once the announcement is back, so a host that finds the file can
    // open the port.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 3000);
    QVERIFY(QFileInfo::exists(device));
    QCOMPARE(sim->device(), device);

    // Not announcing, a restart does not announce it either.
    sim->set_announced(false);
    sim->restart(50);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(device), 3000);
    QVERIFY(!QFile::exists(path));
}

// No window is needed, only the event loop that `qWait` and the QTRY macros run.
QTEST_GUILESS_MAIN(TestBoardSim)
#include "test_boardsim.moc"
