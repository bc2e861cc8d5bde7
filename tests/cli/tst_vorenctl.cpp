// vorenctl run as a program against simulated boards announced in this
// test's own runtime folder: command lines with the exit status, output and
// JSON keys they must give, and what the board must (not) have received.
#include "link.h"
#include "ports.h"
#include "sim.h"
#include "updater.h"

#include <nlohmann/json.hpp>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <vector>

namespace {

// What one run of the tool left behind. The -1 stands for a run that did not start, did not end in
// time or was ended by a signal; it differs from the statuses 0 to 3 the tests expect, so such a
// run cannot pass for an answer.
struct Ran {
    int code = -1;
    QString out;
    QString err;
};

// Runs vorenctl; `meanwhile` runs once it has started.
Ran vorenctl(const QStringList& args, const std::function<void(QProcess&)>& meanwhile = {},
             int timeout_ms = 60000) {
    // The child inherits this process's environment, which is how the folders set with `qputenv`
    // reach it.
    QProcess p;
    p.setProgram(QStringLiteral(VORENCTL));
    p.setArguments(args);
    p.start();
    // An empty `Ran` keeps the code at -1, so the caller's check of the exit status fails instead
    // of this helper.
    if (!p.waitForStarted())
        return {};
    // Runs between start and wait, while the tool is at work. A failed QVERIFY inside the callback
    // returns from the callback alone; the wait below still takes place and the process is still
    // collected.
    if (meanwhile)
        meanwhile(p);
    // A tool that hangs is killed and then waited for, so no process outlives the helper. Its
    // output is dropped: the caller sees a code of -1 and two empty texts.
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    Ran r;
    // After a crash or a deadly signal `exitCode` has no meaning, so such an end is turned into
    // -1. `watch_stops_cleanly` depends on this to tell a handled signal from one that killed the
    // tool.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The code is filled in first, then both outputs in one call. That way a "%3" printed by the tool
// stays as printed and is not replaced by its stderr.
QString dump(const Ran& r) {
    return QStringLiteral("exit %1\n--- stdout\n%2--- stderr\n%3").arg(r.code).arg(r.out, r.err);
}

// The name given here replaces any in `o`. The simulator is started before it is returned, so a
// test can run the tool against it at once; the caller owns it and has to keep it for as long as
// the board is needed.
std::unique_ptr<boardsim::Sim> make_sim(const QString& name,
                                        boardsim::Sim::Options o = boardsim::Sim::Options()) {
    o.name = name;
    auto sim = std::make_unique<boardsim::Sim>(o);
    sim->start();
    return sim;
}

// The rig the backup round trip puts back: parts on both pairs and on LIN,
// one part moved to the other pair, both analog inputs, an output in each
// group with the groups changed from their factory frames, and a strip.
void fit_rig(boardsim::State& st) {
    // Each part is a class and its device number. `pairs` below refers to a part by that number.
    st.working.parts = {{QStringLiteral("cluster"), 2},
                        {QStringLiteral("knob"), 3},
                        {QStringLiteral("shifter"), 6}};
    // Device 3, the knob, goes to pair 2. The round trip looks for this as "can2" in the file.
    st.working.pairs = {{3, 2}};
    st.working.axes[0] = {QStringLiteral("pedal"), 400, 2500, 4200, 0};
    st.working.axes[1] = {QStringLiteral("stick"), 300, 2400, 4700, 50};
    st.working.groups[0].period_us = 18000;
    st.working.groups[1].period_us = 15000;
    // The first number is the group: output 0 belongs to group 0 and output 2 to group 1. With two
    // axes, two outputs and the strip, this rig has the five connector entries that `backup`
    // reports.
    st.working.outputs[0] = {0, QStringLiteral("rpm"), 0, 8000, 1000, 2000};
    st.working.outputs[2] = {1, QStringLiteral("coolant"), 40, 140, 800, 2200};
    st.working.led_count = 12;
}

// Undoes `fit_rig` and nothing more: settings and identity stay. The values come from a newly made
// State, so this function need not repeat the simulator's defaults.
void clear_rig(boardsim::State& st) {
    const boardsim::State fresh;
    st.working.parts.clear();
    st.working.pairs.clear();
    st.working.axes = fresh.working.axes;
    st.working.groups = fresh.working.groups;
    st.working.outputs = fresh.working.outputs;
    st.working.led_count = 0;
}

// A file that cannot be opened reads as empty, so comparing it with expected content fails without
// a separate check.
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held. The QFile closes at the end of the function, so the bytes are
// on disk before a later run of the tool reads them. A failed QVERIFY marks the test as failed but
// returns from this helper only, not from its caller.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Runs the real tool for each case and judges it by exit status, output, files and the lines the
// simulated board received. The cases share `_tmp`, which holds the prepared presets, the
// snapshots and the files some tests leave there; tests that write a file therefore remove it
// first, pass `--force` or make it only when absent. Simulators are local to a test, so each case
// sees just the boards it made. `initTestCase` has to succeed before any of them runs.
class TestVorenctl : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;

private Q_SLOTS:
    // Qt Test calls this once before the other slots and runs none of them when it fails. A board
    // announced by someone else would upset the "no board" and "one board" cases, hence the check
    // for an empty list.
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        // Snapshots go to a data folder of this run's own, which vorenctl inherits.
        qputenv("XDG_DATA_HOME", _tmp.filePath(QStringLiteral("data")).toUtf8());
        // Nothing else announces a board in this test's runtime folder.
        QVERIFY(vport::announced_ports().isEmpty());
        // Broken from the second word on, so `apply` has to stop at parsing.
        write(_tmp.filePath(QStringLiteral("garbage.json")), "{ not json");
        // Valid JSON with the expected keys; the format number is the one thing `apply` can object
        // to.
        write(_tmp.filePath(QStringLiteral("newer.json")),
              R"({"voren_preset": 2, "name": "x", "parts": []})");
        // Stands for a file the user wants to keep: `backup` without `--force` must leave it
        // alone.
        write(_tmp.filePath(QStringLiteral("exists.json")), "keep me\n");
        // The wiper is a class the simulated firmware lacks. It stands between the cluster and the
        // strip, so the run shows that a refusal does not stop what comes after it.
        write(_tmp.filePath(QStringLiteral("refused.json")),
              R"({"voren_preset": 1, "name": "Odd rig", "parts": [
                   {"class": "cluster", "device": 2, "name": "Kestrel K3 cluster"},
                   {"class": "wiper", "device": 40, "name": "Rear wiper"}],
                  "leds": 8})");
        // As the file before, with a signal group added. `apply` sends the group before the strip,
        // so a board that goes silent at the group leaves the strip unsent.
        write(_tmp.filePath(QStringLiteral("partial.json")),
              R"({"voren_preset": 1, "name": "Half rig", "parts": [
                   {"class": "cluster", "device": 2, "name": "Kestrel K3 cluster"},
                   {"class": "wiper", "device": 40, "name": "Rear wiper"}],
                  "groups": [{"index": 0, "mode": "servo", "period_us": 20000}],
                  "leds": 8})");
        // Device 3 is known to the tool under another name than "Rotary", which brings out the
        // "renamed" message. The sku is there to be joined with the name in the preset's title.
        write(_tmp.filePath(QStringLiteral("renamed.json")),
              R"({"voren_preset": 1, "name": "Old names", "sku": "VL-2",
                  "parts": [{"class": "knob", "device": 3, "name": "Rotary"}]})");
    }

    // rig: "none", "one" or "two" boards, then faults for the first board:
    // "refuse=VERB", "save-fail=ITEM", "slow=VERB" (answered only after 5 s),
    // "newer", "held-by-link" (another program has the port open). In args and the fragments, {dev}
    // and {dev2} stand for the boards' devices and {tmp} for a scratch folder. `sent`: lines the
    // first board must have received (as fragments); a leading "!" means no line may hold it.
    void commands_data() {
        // The column names have to match the QFETCH lines in `commands`, and each row gives its
        // seven values in this order. An empty list asks for nothing. Rows with rig "none" must
        // leave `sent` empty, because the checks on it read the first board.
        QTest::addColumn<QString>("rig");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("out_has");
        QTest::addColumn<QStringList>("err_has");
        QTest::addColumn<QStringList>("json_keys");
        QTest::addColumn<QStringList>("sent");
        using L = QStringList;

        // The command line itself.
        QTest::newRow("no command")
            << "none" << L{} << 2 << L{} << L{"vorenctl: no command given", "Usage: vorenctl"}
            << L{} << L{};
        // The fragment "V1" is in what a connecting command sends, as the `info` row shows. Its
        // absence proves that the mistake was found before the board was contacted.
        QTest::newRow("unknown command")
            << "one" << L{"frob"} << 2 << L{} << L{"vorenctl: unknown command 'frob'", "--help"}
            << L{} << L{"!V1"};
        // The usage line has to be that of `set`, not the general one.
        QTest::newRow("missing argument")
            << "one" << L{"set", "led", "brightness"} << 2 << L{}
            << L{"set: missing argument", "Usage: vorenctl [GLOBAL OPTIONS] set GROUP NAME VALUE"}
            << L{} << L{"!V1"};
        QTest::newRow("too many arguments") << "one" << L{"info", "extra"} << 2 << L{}
                                            << L{"info: too many arguments"} << L{} << L{"!V1"};
        QTest::newRow("unknown option") << "one" << L{"info", "--frob"} << 2 << L{}
                                        << L{"vorenctl: Unknown option 'frob'."} << L{} << L{};
        // Zero is a number but not a usable waiting time, so this tests the range; the next row
        // tests text that is no number at all.
        QTest::newRow("bad timeout") << "one" << L{"--timeout", "0", "info"} << 2 << L{}
                                     << L{"--timeout wants"} << L{} << L{"!V1"};
        QTest::newRow("bad count") << "one" << L{"watch", "--count", "x"} << 2 << L{}
                                   << L{"--count wants"} << L{} << L{"!V1"};
        // Help has to work with nothing connected, so the rig is "none". It goes to stdout with
        // status 0, while usage after a mistake goes to stderr with status 2.
        QTest::newRow("tool help")
            << "none" << L{"--help"} << 0
            << L{"Usage: vorenctl [--port DEVICE] [--json] [--timeout SECONDS] COMMAND",
                 "Commands:", "backup FILE [--force]", "send VERB [ARG...]", "Exit status:"}
            << L{} << L{} << L{};
        QTest::newRow("command help")
            << "none" << L{"apply", "--help"} << 0
            << L{"Usage: vorenctl [GLOBAL OPTIONS] apply FILE [--save]", "--save", "--port DEVICE"}
            << L{} << L{} << L{};
        QTest::newRow("version") << "none" << L{"--version"} << 0 << L{"vorenctl 1.0.2"} << L{}
                                 << L{} << L{};

        // Which board: --port, else the only one announced.
        QTest::newRow("ports lists the board first, marked")
            << "two" << L{"ports"} << 0 << L{"{dev}  —  VOREN One (simulated)  ★"} << L{} << L{}
            << L{"!V1"};
        // Listing needs no talk with a board, so this row asks for nothing in `sent`.
        QTest::newRow("ports json") << "one" << L{"--json", "ports"} << 0 << L{"\"ours\": true"}
                                    << L{} << L{"ports"} << L{};
        QTest::newRow("no board") << "none" << L{"info"} << 3 << L{}
                                  << L{"vorenctl: no VOREN board found; connect one or pass --port"}
                                  << L{} << L{};
        QTest::newRow("several boards")
            << "two" << L{"info"} << 3 << L{}
            << L{"vorenctl: 2 VOREN boards found; pass --port with one of them:", "{dev}  —  ",
                 "{dev2}  —  "}
            << L{} << L{"!V1"};
        // The same two boards as in the row before, now with a choice. `{dev}` is the device of
        // the first board, the one whose received lines are checked, so the fragments also prove
        // that the right board was addressed.
        QTest::newRow("several boards, one chosen")
            << "two" << L{"info", "--port", "{dev}"} << 0 << L{"port       {dev}"} << L{} << L{}
            << L{"V1", ";hello", ";pwr.set;hold;on", ";pwr.get"};
        // A path inside the scratch folder that nothing creates. The status is 3, as for other
        // failures to reach a board, not 2 as for a wrong command line.
        QTest::newRow("no such port")
            << "none" << L{"--port", "{tmp}/ttyNONE", "info"} << 3 << L{}
            << L{"vorenctl: {tmp}/ttyNONE does not exist: no device by that name is there"} << L{}
            << L{};
        // The port is opened by a Link in this test process, which is why the message names
        // `tst_vorenctl`. The process number varies between runs, so the text is matched in two
        // pieces around it.
        QTest::newRow("port held by another program")
            << "one held-by-link" << L{"info"} << 3 << L{}
            << L{"vorenctl: {dev} is held by tst_vorenctl (process ",
                 ") \u2014 close it there, or stop its connection to the board."}
            << L{} << L{};

        // info: the greeting, and leaving without letting the rails go.
        QTest::newRow("info") << "one" << L{"info"} << 0
                              << L{"VOREN One 1.4.0 (hw B)",
                                   "rails held yes",
                                   "status\n  link",
                                   "  power",
                                   "io         telemetry offline  flags 0x",
                                   "12 V draw"}
                              << L{} << L{}
                              << L{"V1",      ";hello", ";pwr.set;hold;on", ";pwr.get",
                                   ";status", ";io",    "!pwr.set;hold;off"};
        QTest::newRow("info json")
            << "one" << L{"info", "--json"} << 0 << L{"\"image\": \"1.4.0\"", "\"held\": true"}
            << L{} << L{"port", "identity", "held", "status", "io"} << L{};
        // A newer protocol is worth a warning on stderr but does not stop the command: the status
        // stays 0 and stdout still has the answer.
        QTest::newRow("info on a newer board")
            << "one newer" << L{"info"} << 0 << L{"VOREN One"}
            << L{"vorenctl: Protocol 2.0 is newer than this tool."} << L{} << L{};

        // Settings.
        QTest::newRow("get all") << "one" << L{"get"} << 0
                                 << L{"led brightness = medium\nled colour = green\n",
                                      "gearbox timeout = 5"}
                                 << L{} << L{} << L{";cfg.list"};
        QTest::newRow("get one") << "one" << L{"get", "gearbox", "timeout"} << 0
                                 << L{"gearbox timeout = 5\n"} << L{} << L{} << L{};
        QTest::newRow("get json") << "one" << L{"--json", "get", "led", "brightness"} << 0
                                  << L{"\"choices\": [", "\"scale\": true"} << L{} << L{"settings"}
                                  << L{};
        // Status 1 and not 2: the command line is well formed, and it takes the board's own list
        // to find out that the setting does not exist.
        QTest::newRow("get unknown")
            << "one" << L{"get", "led", "sparkle"} << 1 << L{}
            << L{"vorenctl: the board has no setting led sparkle"} << L{} << L{};
        // Without `--save` the value is changed on the board but no save is sent.
        QTest::newRow("set") << "one" << L{"set", "led", "brightness", "high"} << 0
                             << L{"led brightness = high"} << L{} << L{}
                             << L{";cfg.set;led;brightness;high", "!;save"};
        // Puts `--save` before the arguments and the global `--json` after them, so it also covers
        // options in either place.
        QTest::newRow("set and save")
            << "one" << L{"set", "--save", "led", "colour", "blue", "--json"} << 0
            << L{"\"value\": \"blue\"", "\"saved\": true"}
            << L{"Saved. A device change needs a restart to bind."}
            << L{"group", "name", "value", "saved"} << L{";cfg.set;led;colour;blue", ";save"};
        // The JSON tells what the save did, after it did it.
        QTest::newRow("set and save refused")
            << "one save-fail=settings" << L{"--json", "set", "led", "colour", "blue", "--save"}
            << 1
            << L{"\"value\": \"blue\"", "\"saved\": false", "\"unwritten\": [\n    \"settings\""}
            << L{"vorenctl: Some settings did not write: settings — do not power down yet."}
            << L{"group", "name", "value", "saved", "unwritten"}
            << L{";cfg.set;led;colour;blue", ";save"};
        // A refused value must not be followed by a save, even though `--save` was given.
        QTest::newRow("set refused")
            << "one refuse=cfg.set" << L{"set", "led", "brightness", "high", "--save"} << 1 << L{}
            << L{"vorenctl: led brightness: busy"} << L{} << L{";cfg.set;", "!;save"};
        // A semicolon separates the fields of a request, so this value would change the request's
        // shape. The tool has to refuse it before it connects.
        QTest::newRow("set a value the encoder refuses")
            << "one" << L{"set", "led", "colour", "a;b"} << 1 << L{}
            << L{"vorenctl: argument 'a;b' carries a separator"} << L{} << L{"!V1", "!VL;"};
        // The "--" ends the options; without it "-1" would be taken for one. The value must reach
        // the board, and it is the board that turns it down.
        QTest::newRow("set a value beginning with a dash")
            << "one" << L{"set", "gearbox", "timeout", "--", "-1"} << 1 << L{}
            << L{"vorenctl: gearbox timeout: "} << L{} << L{";cfg.set;gearbox;timeout;-1"};
        // A plain save leaves the board running; the restart is only mentioned.
        QTest::newRow("save") << "one" << L{"save"} << 0
                              << L{"Saved. A device change needs a restart to bind."} << L{} << L{}
                              << L{";save", "!;reset"};
        // The snapshot after a save never fails the save.
        QTest::newRow("save, snapshot not taken")
            << "one refuse=cfg.list" << L{"save"} << 0
            << L{"Saved. The snapshot could not be taken: the board refused cfg.list: busy\n"}
            << L{} << L{} << L{";save", "!;reset"};
        // With `--json` the reason moves into a key of its own, while `saved` stays true and the
        // status 0.
        QTest::newRow("save, snapshot not taken, json")
            << "one refuse=cfg.list" << L{"--json", "save"} << 0 << L{"\"saved\": true"} << L{}
            << L{"saved", "snapshot_error"} << L{";save"};
        // Unlike a failed snapshot, a part of the save that did not write makes the command fail.
        QTest::newRow("save refused")
            << "one save-fail=settings" << L{"save"} << 1 << L{}
            << L{"vorenctl: Some settings did not write: settings — do not power down yet."} << L{}
            << L{";save"};
        // `restart` saves first and then resets, so both keys are reported.
        QTest::newRow("restart") << "one" << L{"restart", "--json"} << 0 << L{"\"restarted\": true"}
                                 << L{} << L{"saved", "restarted"} << L{";save", ";reset"};
        // The failed save has to stop the sequence: a reset now would lose what was not written.
        QTest::newRow("save refused json")
            << "one save-fail=settings" << L{"--json", "save"} << 1
            << L{"\"saved\": false", "\"restarted\": false", "\"unwritten\": [\n    \"settings\""}
            << L{"Some settings did not write: settings"} << L{"saved", "restarted", "unwritten"}
            << L{";save", "!;reset"};
        // The board receives `reset` but answers after 5 seconds, later than the tool waits. The
        // save before it did succeed, so the JSON has to tell the two steps apart.
        QTest::newRow("restart not confirmed")
            << "one slow=reset" << L{"restart", "--json"} << 1
            << L{"\"saved\": true", "\"restarted\": false"}
            << L{"vorenctl: The board did not confirm the restart: the board did not answer "
                 "`reset`"}
            << L{"saved", "restarted"} << L{";save", ";reset"};
        // The same case as text: the save is reported on stdout although the command as a whole
        // ends with status 1.
        QTest::newRow("restart not confirmed, text")
            << "one slow=reset" << L{"restart"} << 1
            << L{"Saved. A device change needs a restart to bind.\n"}
            << L{"vorenctl: The board did not confirm the restart: "} << L{} << L{";reset"};
        // Fails another item than the rows above, to show that the message names what the board
        // reported and not a fixed word.
        QTest::newRow("restart refused")
            << "one save-fail=parts" << L{"restart"} << 1 << L{}
            << L{"Some settings did not write: parts"} << L{} << L{";save", "!;reset"};

        // Readings.
        QTest::newRow("watch io") << "one" << L{"watch", "--count", "3"} << 0
                                  << L{"telemetry offline  flags", "servo out 2"} << L{} << L{}
                                  << L{";io", "!;status"};
        // `--count` has to come last in JSON rows of `watch`: `commands` reads the expected number
        // of lines from the final argument. The empty `out_has` leaves the checking to the keys.
        QTest::newRow("watch status json")
            << "one" << L{"--json", "watch", "--status", "--count", "2"} << 0 << L{} << L{}
            << L{"link", "power", "rail.12v"} << L{";status", "!;io"};

        // Raw requests.
        QTest::newRow("send") << "one" << L{"send", "led.get"} << 0 << L{"ok;0\n"} << L{} << L{}
                              << L{";led.get"};
        // The rows come first and the closing "ok" on a line of its own, which the leading newline
        // in the fragment makes sure of.
        QTest::newRow("send rows")
            << "one" << L{"send", "pwr.get"} << 0 << L{"row;hold;1;", "\nok"} << L{} << L{} << L{};
        // The board's refusal is the answer to a raw request, so it goes to stdout; only the
        // status tells that it was an error.
        QTest::newRow("send refused") << "one" << L{"send", "no.such", "1"} << 1 << L{"err;"} << L{}
                                      << L{} << L{";no.such;1"};
        QTest::newRow("send json")
            << "one" << L{"--json", "send", "hello"} << 0 << L{"\"ok\": true"} << L{}
            << L{"verb", "seq", "rows", "ok", "fields"} << L{};
        // The argument holds a real line break, which would split the request in two. The message
        // shows it as a backslash and an "n", so the error itself stays on one line.
        QTest::newRow("send a separator")
            << "one" << L{"send", "led.set", "1\n2"} << 1 << L{}
            << L{"argument '1\\n2' carries a separator"} << L{} << L{"!V1"};

        // Presets.
        QTest::newRow("backup over a file")
            << "one" << L{"backup", "{tmp}/exists.json"} << 1 << L{}
            << L{"vorenctl: {tmp}/exists.json exists; pass --force to replace it"} << L{}
            << L{"!V1"};
        // Like the other unusable files here, this one is rejected before the port is opened, so a
        // bad file cannot leave a board half set.
        QTest::newRow("apply a file that is not JSON")
            << "one" << L{"apply", "{tmp}/garbage.json"} << 1 << L{} << L{"{tmp}/garbage.json: "}
            << L{} << L{"!V1"};
        QTest::newRow("apply a newer format")
            << "one" << L{"apply", "{tmp}/newer.json"} << 1 << L{}
            << L{"made by a newer version of this app (format 2); update VOREN Link to open it"}
            << L{} << L{"!V1"};
        QTest::newRow("apply a missing file") << "one" << L{"apply", "{tmp}/nothing.json"} << 1
                                              << L{} << L{"nothing.json"} << L{} << L{"!V1"};
        // A refusal does not end the run: the strip after the wiper is still sent. It does bar the
        // save, so `--save` has no effect and the status is 1.
        QTest::newRow("apply with a refusal")
            << "one" << L{"apply", "{tmp}/refused.json", "--save"} << 1
            << L{"applied  Kestrel K3 cluster\n", "applied  shift light\n",
                 "refused  Rear wiper: this firmware has no wiper\n"}
            << L{"nothing saved", "vorenctl: Rear wiper: this firmware has no wiper"} << L{}
            << L{";dev.pick;cluster;2", ";led.set;8", "!;save"};
        // A board that stops answering ends the run; what it took is still told.
        QTest::newRow("apply stopped by a silence")
            << "one slow=servo.group"
            << L{"--timeout", "0.5", "apply", "{tmp}/partial.json", "--save"} << 1
            << L{"applied  Kestrel K3 cluster\n",
                 "refused  Rear wiper: this firmware has no wiper\n",
                 "failed   signal group 1: the board did not answer `servo.group`\n",
                 "not sent shift light\n"}
            << L{"vorenctl: nothing saved", "vorenctl: Rear wiper: this firmware has no wiper  ·  "
                                            "signal group 1: the board did not answer"}
            << L{} << L{";dev.pick;cluster;2", ";servo.group;0;servo;20000", "!;led.set", "!;save"};
        // The JSON separates what was taken (`done`), the step without an answer (`stopped`) and
        // what was not tried (`unsent`). The timeout of 0.5 s is well below the 5 s delay, so the
        // silence is certain.
        QTest::newRow("apply stopped by a silence, json")
            << "one slow=servo.group"
            << L{"--json", "--timeout", "0.5", "apply", "{tmp}/partial.json"} << 1
            << L{"\"done\": [\n    \"Kestrel K3 cluster\"\n  ]",
                 "\"stopped\": \"signal group 1: the board did not answer `servo.group`\"",
                 "\"unsent\": [\n    \"shift light\"\n  ]", "\"ok\": false"}
            << L{"vorenctl: Rear wiper"}
            << L{"file", "preset", "done", "renamed", "failed", "stopped", "unsent", "ok", "saved"}
            << L{";servo.group;", "!;led.set"};
        // The part is found by class and device number, so an outdated name is reported and not
        // treated as a failure: status 0, and the save goes ahead.
        QTest::newRow("apply with a renamed part")
            << "one" << L{"--json", "apply", "{tmp}/renamed.json", "--save"} << 0
            << L{"\"Rotary is now Aldera rotary controller\"", "\"preset\": \"VL-2 — Old names\"",
                 "\"saved\": true"}
            << L{} << L{"file", "preset", "done", "renamed", "failed", "ok", "saved"}
            << L{";dev.pick;knob;3", ";save"};
        // Without `--save` the tool leaves the save to the user and says so.
        QTest::newRow("apply text")
            << "one" << L{"apply", "{tmp}/renamed.json"} << 0
            << L{"applied  Aldera rotary controller\n",
                 "renamed  Rotary is now Aldera rotary controller\n",
                 "VL-2 — Old names: 1 part set.  Save, then restart the board.\n"}
            << L{} << L{} << L{"!;save"};
    }

    // Runs one row in a fixed order: make the boards, sort them as the tool lists them, set the
    // faults, forget what was received so far, run the tool, then check status, output, JSON and
    // traffic.
    void commands() {
        QFETCH(QString, rig);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QStringList, out_has);
        QFETCH(QStringList, err_has);
        QFETCH(QStringList, json_keys);
        QFETCH(QStringList, sent);

        // The first word is the number of boards and the rest are faults: "one slow=reset" gives
        // one board and the fault "slow=reset".
        const QStringList setup = rig.split(QLatin1Char(' '));
        std::vector<std::unique_ptr<boardsim::Sim>> sims;
        const int boards = setup.first() == QLatin1String("two")   ? 2
                           : setup.first() == QLatin1String("one") ? 1
                                                                   : 0;
        for (int i = 0; i < boards; ++i)
            sims.push_back(make_sim(QStringLiteral("board%1").arg(i)));
        // The scan sorts by device name; {dev} is the first listed.
        QStringList devices;
        // The scan may also list serial ports of the machine itself; those are left out, so
        // `devices` holds the simulated boards.
        for (const auto& p : vport::scan_ports())
            if (p.ours)
                devices << p.device;
        // The first board is the one listed first.
        std::sort(sims.begin(), sims.end(), [&](const auto& a, const auto& b) {
            // The order in which the boards were made need not be the order of their device names.
            // After this sort `sims[0]` and `{dev}` mean the same board.
            return devices.indexOf(a->device()) < devices.indexOf(b->device());
        });
        // Declared outside the loop so that a port it opens stays open while the tool runs, and
        // after `sims` so that it is destroyed before the board it is connected to.
        vlink::Link holder;
        // The faults act on `sims[0]`, so a row that names one needs at least one board.
        for (const QString& fault : setup.mid(1)) {
            // "save-fail=settings" splits into "save-fail" and "settings"; a fault without "=" has
            // an empty `arg`.
            const QString what = fault.section(QLatin1Char('='), 0, 0);
            const QString arg = fault.section(QLatin1Char('='), 1);
            if (what == QLatin1String("refuse"))
                sims[0]->set_refuse(arg, QStringLiteral("busy"));
            else if (what == QLatin1String("slow"))
                sims[0]->set_verb_delay_ms(arg, 5000);
            else if (what == QLatin1String("save-fail"))
                sims[0]->set_save_fail(arg);
            else if (what == QLatin1String("newer"))
                sims[0]->set_proto(QStringLiteral("2.0"));
            else if (what == QLatin1String("held-by-link"))
                holder.open(sims[0]->device());
            else
                QFAIL(qPrintable(QStringLiteral("unknown fault ") + fault));
        }

        // The setup itself may have sent lines, for example when `holder` connects. Without this
        // they would count against the "!" fragments.
        if (!sims.empty())
            sims[0]->clear_received();

        // A board that is not there gives an empty string. The closing brace is part of each
        // pattern, so "{dev}" does not match inside "{dev2}".
        auto fill = [&](QString t) {
            t.replace(QStringLiteral("{tmp}"), _tmp.path());
            t.replace(QStringLiteral("{dev2}"), devices.value(1));
            t.replace(QStringLiteral("{dev}"), devices.value(0));
            return t;
        };
        for (QString& a : args)
            a = fill(a);

        const Ran r = vorenctl(args);
        // The status is checked first, and each failure prints the whole run, since a missing
        // fragment alone seldom tells what happened.
        QVERIFY2(r.code == code, qPrintable(dump(r)));
        for (const QString& f : out_has)
            QVERIFY2(r.out.contains(fill(f)), qPrintable(fill(f) + QStringLiteral("\n") + dump(r)));
        for (const QString& f : err_has)
            QVERIFY2(r.err.contains(fill(f)), qPrintable(fill(f) + QStringLiteral("\n") + dump(r)));
        // Every stderr line is ours, or continues one of ours.
        if (!r.err.isEmpty())
            QVERIFY2(r.err.startsWith(QStringLiteral("vorenctl: ")), qPrintable(dump(r)));
        if (!json_keys.isEmpty()) {
            // Trimmed first, because the final line break would otherwise add an empty last
            // document.
            const QStringList lines = r.out.trimmed().split(QLatin1Char('\n'));
            // One document, or one object per line for `watch`.
            const bool per_line = args.contains(QStringLiteral("watch"));
            const QStringList docs = per_line ? lines : QStringList{r.out};
            // For "--count 2" exactly two lines must have come, so neither a lost reading nor
            // stray text on stdout goes unnoticed.
            if (per_line)
                QCOMPARE(docs.size(), args.last().toInt());
            for (const QString& doc : docs) {
                QJsonParseError e;
                const QJsonDocument j = QJsonDocument::fromJson(doc.toUtf8(), &e);
                // Covers both a text that does not parse and one that parses to something other
                // than an object.
                QVERIFY2(j.isObject(), qPrintable(e.errorString() + QStringLiteral("\n") + doc));
                for (const QString& k : json_keys)
                    QVERIFY2(j.object().contains(k), qPrintable(k + QStringLiteral("\n") + doc));
            }
        }
        // Two passes over `sent`. This one waits for the lines that must arrive; the next looks
        // for those that must not, once the expected ones are known to be in.
        for (const QString& s : sent) {
            if (s.startsWith(QLatin1Char('!')))
                continue;
            QVERIFY2(sims[0]->wait_received([&](const QString& l) { return l.contains(s); }),
                     qPrintable(s + QStringLiteral(" not sent\n") +
                                sims[0]->received().join(QLatin1Char('\n'))));
        }
        for (const QString& s : sent) {
            if (!s.startsWith(QLatin1Char('!')))
                continue;
            // The "!" is cut off, and every line received since the faults were set is searched.
            const QString no = s.mid(1);
            for (const QString& l : sims[0]->received())
                QVERIFY2(!l.contains(no), qPrintable(l + QStringLiteral(" was sent")));
        }
    }

    // Taken, listed, compared, restored against a board whose setting only pretends to change,
    // then restored whole and saved; a save and an apply keep their snapshots too.
    void snapshots_take_list_diff_restore() {
        auto sim = make_sim(QStringLiteral("snap"));
        sim->with_state(fit_rig);
        // A board of its own: the other commands' saves keep snapshots of the usual one.
        const QString uid = QStringLiteral("SNAP-0001");
        // The snapshot count checked below holds only if no other test keeps snapshots under this
        // uid.
        sim->with_state([&](boardsim::State& st) { st.identity.uid = uid; });

        Ran r = vorenctl({QStringLiteral("snapshot"), QStringLiteral("--note"),
                          QStringLiteral("before the race")});
        QVERIFY2(r.code == 0, qPrintable(dump(r)));
        // The id is a date and a time, with a number behind it when the plain id is not enough.
        // Captured here, it is used for the rest of the test.
        const QRegularExpression taken(
            QStringLiteral("^Snapshot (\\d{8}-\\d{6}(-\\d+)?) taken\\.\n$"));
        const QString id = taken.match(r.out).captured(1);
        QVERIFY2(!id.isEmpty(), qPrintable(dump(r)));
        // The board has not changed, so a second snapshot must name the first one and keep
        // nothing. The count of 1 below confirms it.
        r = vorenctl({QStringLiteral("snapshot")});
        QCOMPARE(r.out,
                 QStringLiteral("The board is as in snapshot %1; nothing new to keep.\n").arg(id));

        r = vorenctl({QStringLiteral("--json"), QStringLiteral("snapshots")});
        QVERIFY2(r.code == 0, qPrintable(dump(r)));
        auto doc = nlohmann::json::parse(r.out.toStdString());
        QCOMPARE(doc["uid"].get<std::string>(), uid.toStdString());
        QCOMPARE(doc["snapshots"].size(), size_t(1));
        const auto& first = doc["snapshots"][0];
        QCOMPARE(first["id"].get<std::string>(), id.toStdString());
        QCOMPARE(first["reason"].get<std::string>(), "by hand");
        QCOMPARE(first["note"].get<std::string>(), "before the race");
        // The time ends in "Z", so it is given in UTC.
        QVERIFY(QString::fromStdString(first["time"].get<std::string>()).endsWith('Z'));
        const QString file = QString::fromStdString(first["file"].get<std::string>());
        QVERIFY(QFileInfo(file).isFile());

        // Another board's list needs no board at all.
        sim->clear_received();
        const QString folder = QFileInfo(file).absolutePath();
        // A damaged snapshot beside the good one. Its name puts it in an earlier year, so it
        // belongs at the end of a list that starts with the newest.
        write(QDir(folder).filePath(QStringLiteral("20200101-000000.json")), "{ cut short");
        // With `--uid` the list comes from the disk alone: the damaged file is listed with its
        // reason, the status stays 0, and the board receives nothing although it is connected.
        r = vorenctl({QStringLiteral("snapshots"), QStringLiteral("--uid"), uid});
        QVERIFY2(r.code == 0, qPrintable(dump(r)));
        QVERIFY2(r.out.startsWith(id + QStringLiteral("  ")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("before the race")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("20200101-000000  damaged: not valid JSON")),
                 qPrintable(r.out));
        QVERIFY(sim->received().isEmpty());

        // Changed in the simulator directly, as if someone else had used the board. One change is
        // a setting and the other an axis limit, so both kinds of difference appear.
        sim->with_state([](boardsim::State& st) {
            st.working.setting(QStringLiteral("led"), QStringLiteral("brightness"))->value =
                QStringLiteral("high");
            st.working.axes[0].max_mv = 4450;
        });
        r = vorenctl({QStringLiteral("diff"), id});
        QVERIFY2(r.code == 0, qPrintable(dump(r)));
        // The snapshot's value stands left of the arrow and the board's right of it. The setting
        // goes by its title, "Status light", and axis 0 is counted from one.
        QCOMPARE(r.out, QStringLiteral("Status light medium → high\npedal 1 max 4200 → 4450 mV\n"));
        // A snapshot can be given by its file as well as by its id. The differences keep the order
        // of the text, so the pedal is at index 1.
        r = vorenctl({QStringLiteral("diff"), file, QStringLiteral("--json")});
        doc = nlohmann::json::parse(r.out.toStdString());
        QCOMPARE(doc["same"].get<bool>(), false);
        QCOMPARE(doc["differences"][1]["text"].get<std::string>(), "pedal 1 max 4200 → 4450 mV");

        // A board that says ok and keeps its value: exit 1 with what it holds.
        sim->set_sticky(QStringLiteral("led brightness"));
        // The board accepts the brightness but keeps "high". Its "ok" is thus not enough: the
        // restore has to read the values back to notice, and then must not save.
        r = vorenctl({QStringLiteral("restore"), id, QStringLiteral("--save")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.out.contains(QStringLiteral("the board holds 1 of them differently:\nStatus "
                                               "light: asked medium, the board holds high\n")),
                 qPrintable(dump(r)));
        QVERIFY2(r.err.contains(QStringLiteral("nothing saved")), qPrintable(dump(r)));
        // The state before the restore was kept as well, so the user can go back.
        QVERIFY2(r.err.contains(QStringLiteral("(before the restore)")), qPrintable(dump(r)));
        // The pedal limit did return from 4450 to 4200: one setting that does not hold does not
        // stop the others.
        int max_mv = 0;
        sim->with_state([&](boardsim::State& st) { max_mv = st.working.axes[0].max_mv; });
        QCOMPARE(max_mv, 4200);

        // The board takes values again. The received lines are cleared so that the `;save` found
        // below comes from the next run.
        sim->set_sticky(QStringLiteral("led brightness"), false);
        sim->clear_received();
        r = vorenctl(
            {QStringLiteral("restore"), id, QStringLiteral("--save"), QStringLiteral("--json")});
        QVERIFY2(r.code == 0, qPrintable(dump(r)));
        doc = nlohmann::json::parse(r.out.toStdString());
        QCOMPARE(doc["held"].get<bool>(), true);
        QCOMPARE(doc["saved"].get<bool>(), true);
        QVERIFY(sim->wait_received(
            [](const QString& l) { return l.endsWith(QLatin1String(";save")); }));

        // Save and apply keep theirs: the board after the save, the board before the apply.
        const QString rig = _tmp.filePath(QStringLiteral("snap-rig.json"));
        // `backup` refuses to replace a file, so one left by an earlier run has to go.
        QFile::remove(rig);
        QCOMPARE(vorenctl({QStringLiteral("backup"), rig}).code, 0);
        // The backup holds 12 LEDs and the board now 3. This makes the state before the apply a
        // new one; an unchanged board would not get another snapshot.
        sim->with_state([](boardsim::State& st) { st.working.led_count = 3; });
        r = vorenctl({QStringLiteral("apply"), rig});
        QVERIFY2(r.code == 0, qPrintable(dump(r)));
        r = vorenctl({QStringLiteral("save")});
        QVERIFY2(r.code == 0, qPrintable(dump(r)));
        // The notice goes to stderr, which leaves stdout to the command's own result. Multiline
        // mode lets it stand on any line.
        QVERIFY2(QRegularExpression(QStringLiteral("^vorenctl: Snapshot \\S+ taken\\.$"),
                                    QRegularExpression::MultilineOption)
                     .match(r.err)
                     .hasMatch(),
                 qPrintable(dump(r)));
        r = vorenctl({QStringLiteral("--json"), QStringLiteral("snapshots")});
        doc = nlohmann::json::parse(r.out.toStdString());
        QStringList reasons;
        for (const auto& e : doc["snapshots"])
            reasons << QString::fromStdString(e["reason"].get<std::string>());
        // Newest first: the save ran after the apply. Only these two positions are fixed; "before
        // restore" is looked for anywhere in the list.
        QCOMPARE(reasons.mid(0, 2), (QStringList{"save", "before apply"}));
        QVERIFY(reasons.contains(QStringLiteral("before restore")));
        // The damaged file is listed, oldest by its name.
        QCOMPARE(doc["snapshots"].back()["id"].get<std::string>(), "20200101-000000");
        QVERIFY(doc["snapshots"].back().contains("damaged"));
    }

    // The rig captured, the board cleared, the file applied: capturing again
    // gives the same file, byte for byte.
    void backup_then_apply_puts_the_rig_back() {
        auto sim = make_sim(QStringLiteral("board"));
        sim->with_state(fit_rig);
        const QString file = _tmp.filePath(QStringLiteral("round.json"));
        QFile::remove(file);
        Ran r = vorenctl({QStringLiteral("backup"), file});
        QVERIFY2(r.code == 0, qPrintable(dump(r)));
        // The cluster, the knob and the shifter are the 3 parts; two axes, two outputs and the
        // strip are the 5 on the connector.
        QCOMPARE(r.out, QStringLiteral("Saved 3 parts and 5 on the connector to round.json.\n"));
        const QByteArray first = read(file);
        QVERIFY(first.contains("\"bus\": \"can2\""));

        // Shows that clearing really changes the file. If it did not, the equal files at the end
        // would prove nothing about `apply`.
        sim->with_state(clear_rig);
        r = vorenctl({QStringLiteral("backup"), QStringLiteral("--force"), file});
        QVERIFY2(r.code == 0, qPrintable(dump(r)));
        QVERIFY(read(file) != first);

        // The second backup replaced the file, so the first capture is put back before it is
        // applied.
        write(file, first);
        r = vorenctl({QStringLiteral("apply"), file});
        QVERIFY2(r.code == 0, qPrintable(dump(r)));
        // The two signal groups are set too, so the 3 parts and 5 connector entries become 10.
        QVERIFY2(
            r.out.endsWith(QStringLiteral("round: 10 parts set.  Save, then restart the board.\n")),
            qPrintable(dump(r)));
        r = vorenctl({QStringLiteral("backup"), QStringLiteral("--force"), file});
        QVERIFY2(r.code == 0, qPrintable(dump(r)));
        // A comparison of bytes, so a changed order or number format fails as well as a lost
        // value.
        QCOMPARE(read(file), first);
    }

    // A support report with a board and without one: a file either way,
    // parsing as JSON, with the board's parts or the reason each is missing.
    void report_with_and_without_a_board() {
        const QString file = _tmp.filePath(QStringLiteral("support.json"));
        QFile::remove(file);
        // No simulator exists yet. A missing board is no failure here: the file is written and the
        // status is 0.
        Ran r = vorenctl({QStringLiteral("report"), file});
        QVERIFY2(r.code == 0, qPrintable(dump(r)));
        QCOMPARE(r.out, QStringLiteral("Saved the support report to support.json.\n"));
        QVERIFY(r.err.startsWith(
            QStringLiteral("vorenctl: no board — the report has what the tool knows (")));
        auto doc = nlohmann::ordered_json::parse(read(file).toStdString());
        // Each section that needs the board holds an `error` in place of its data, so a reader can
        // tell "not asked" from "empty".
        QCOMPARE(doc["identity"]["error"], "not connected");
        QVERIFY(!doc["port"]["error"].get<std::string>().empty());
        QVERIFY(!doc["tool"]["version"].get<std::string>().empty());

        auto sim = make_sim(QStringLiteral("board"));
        sim->with_state(fit_rig);
        // The file from the first half is still there, and `report` needs `--force` to replace it,
        // as `backup` does.
        r = vorenctl({QStringLiteral("report"), file});
        QCOMPARE(r.code, 1); // it exists
        r = vorenctl({QStringLiteral("report"), QStringLiteral("--force"), file});
        QVERIFY2(r.code == 0, qPrintable(dump(r)));
        // With a board connected there is nothing to remark, so even one note on stderr fails the
        // test.
        QVERIFY2(r.err.isEmpty(), qPrintable(dump(r)));
        const QByteArray bytes = read(file);
        doc = nlohmann::ordered_json::parse(bytes.toStdString());
        QCOMPARE(doc["port"]["device"], sim->device().toStdString());
        QCOMPARE(doc["port"]["description"], "VOREN One (simulated)");
        QVERIFY(!doc["identity"]["uid"].get<std::string>().empty());
        QCOMPARE(doc["rig"]["parts"].size(), size_t(3));
        // A lower bound, so a further request in the report does not break the test.
        QVERIFY(doc["traffic"]["counters"]["exchanges"].get<int>() >= 8);
        // Searched for in the raw bytes, so it is found in whatever key it might turn up.
        QVERIFY(!bytes.contains(ctl::DEFAULT_HANDOVER.toUtf8()));
    }

    // The report never carries the console's handover line: not the one the tool's settings
    // name, and not the first bytes of one that the traffic record's cut fell into.
    void report_withholds_the_handover_line_data() {
        // The first row tests a line taken from the settings file, the second the built-in one
        // with no settings file at all.
        QTest::addColumn<QByteArray>("configured"); // the settings file's line; empty: no file
        QTest::addColumn<QByteArray>("code");       // what the board's answer carries
        QTest::newRow("the configured line")
            << QByteArray("Q8_TRAFFIC9") << QByteArray("Q8_TRAFFIC9");
        QTest::newRow("the default, across the cut") << QByteArray() << QByteArray("K7ZU_WO_TRB");
    }
    void report_withholds_the_handover_line() {
        QFETCH(QByteArray, configured);
        QFETCH(QByteArray, code);
        QTemporaryDir config;
        QVERIFY(config.isValid());
        if (!configured.isEmpty()) {
            // `write` does not create folders, so the one for the settings has to exist first.
            QVERIFY(QDir(config.path()).mkpath(QStringLiteral("voren-link")));
            write(config.filePath(QStringLiteral("voren-link/voren-link.ini")),
                  "[console]\nhandover=" + configured + "\n");
        }
        // vorenctl reads the settings where the window does; this run's folder only.
        const QByteArray was = qgetenv("XDG_CONFIG_HOME");
        // Set for this process and so inherited by the tool. The guard below puts the old value
        // back on each way out, a failed QVERIFY included, so later tests do not read this folder.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", was); });

        auto sim = make_sim(QStringLiteral("board"));
        // A setting whose text runs to the traffic record's cut and carries the code across it.
        const QString value = QString(104, QLatin1Char('a')) + QString::fromUtf8(code);
        // Replaces the simulator's own answer to `cfg.list` with one row of one field. The text is
        // captured by value, so the handler does not depend on a local variable.
        sim->add_verb(QStringLiteral("cfg.list"), [value](const QStringList&, boardsim::State&) {
            boardsim::Answer a;
            a.rows = {{value}};
            return a;
        });
        const QString file = _tmp.filePath(QStringLiteral("withheld.json"));
        const Ran r = vorenctl({QStringLiteral("report"), QStringLiteral("--force"), file});
        QVERIFY2(r.code == 0, qPrintable(dump(r)));
        const QByteArray bytes = read(file);
        // The 104 letters prove that this answer did get into the report. Without this check the
        // next one would also pass on a report with no traffic in it.
        QVERIFY(bytes.contains(QByteArray(104, 'a')));
        // A cut may leave just the beginning of the code, so its first five bytes are searched
        // for; this covers the whole code too.
        QVERIFY2(!bytes.contains(code.left(5)), bytes.constData());
    }

    // The board vanishing while a command waits for it: exit 3 with the
    // lost-board reason, well before any wait runs out, and a backup leaves
    // no file behind. What was done before is printed all the same.
    void board_lost_half_way_data() {
        // `verb` is a fragment of the request at which the board goes away. It has to start with
        // ";", because the name to delay is taken from between the first and second semicolon:
        // ";servo.set;" gives "servo.set".
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("no_file");
        QTest::addColumn<QString>("out_has");
        QTest::newRow("apply") << QStringList{"apply", "{tmp}/rig.json"} << ";servo.set;"
                               << QString() << "applied  Kestrel K3 cluster\n";
        // The parts are applied and the loss falls into the save, so the JSON must still come out,
        // with `saved` false.
        QTest::newRow("apply, lost while saving")
            << QStringList{"--json", "apply", "{tmp}/rig.json", "--save"} << ";save" << QString()
            << "\"saved\": false";
        QTest::newRow("backup") << QStringList{"backup", "{tmp}/lost.json"} << ";servo.list"
                                << "{tmp}/lost.json" << QString();
        // No `--count`, so the loss of the board is the one thing that ends this run.
        QTest::newRow("watch") << QStringList{"watch"} << ";io" << QString() << QString();
        QTest::newRow("restart") << QStringList{"restart"} << ";save" << QString() << QString();
    }

    void board_lost_half_way() {
        QFETCH(QStringList, args);
        QFETCH(QString, verb);
        QFETCH(QString, no_file);
        QFETCH(QString, out_has);
        auto sim = make_sim(QStringLiteral("board"));
        sim->with_state(fit_rig);
        const QString rig = _tmp.filePath(QStringLiteral("rig.json"));
        // Made by the first row that gets here and used by the later ones. Any row can be run
        // alone, since each checks for it.
        if (!QFile::exists(rig))
            QCOMPARE(vorenctl({QStringLiteral("backup"), rig}).code, 0);
        for (QString& a : args)
            a.replace(QStringLiteral("{tmp}"), _tmp.path());
        no_file.replace(QStringLiteral("{tmp}"), _tmp.path());
        // The board stops answering at that verb and then goes away.
        sim->set_verb_delay_ms(verb.section(QLatin1Char(';'), 1, 1), 5000);
        // The backup above may have sent the very verb that is waited for, so its lines must not
        // count.
        sim->clear_received();
        QElapsedTimer clock;
        // Once the verb has arrived, the tool is waiting for an answer that is 5 seconds away. The
        // board vanishes in that gap, and the clock starts just before it.
        const Ran r = vorenctl(args, [&](QProcess&) {
            QVERIFY(sim->wait_received([&](const QString& l) { return l.contains(verb); }, 20000));
            clock.start();
            sim->vanish();
        });
        QVERIFY2(r.code == 3, qPrintable(dump(r)));
        // An apply keeps the board's state first and says so before anything else.
        QString err = r.err;
        // The snapshot line is taken off because its wording depends on whether an earlier row
        // already kept the same state. What is left must begin with the lost board, as for the
        // other commands.
        if (args.contains(QStringLiteral("apply")))
            err.remove(QRegularExpression(QStringLiteral(
                "^vorenctl: (Snapshot \\S+ taken|The board is as in snapshot \\S+; nothing new to "
                "keep)\\.\n")));
        QVERIFY2(err.startsWith(QStringLiteral("vorenctl: The board went away — ")),
                 qPrintable(dump(r)));
        // The link noticed the port closing; no request waited out its time.
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        if (!no_file.isEmpty())
            QVERIFY(!QFile::exists(no_file));
        // What was printed before the loss must still be there; a row with a null `out_has` passes
        // here, as it asks for nothing.
        QVERIFY2(r.out.contains(out_has), qPrintable(dump(r)));
    }

    // Ctrl+C (or a polite kill) ends `watch` with status 0 and leaves the
    // board as quitting the window does: the rails stay held.
    // While connecting (the greeting is slow), the signal lets the greeting finish and stops
    // before the first reading.
    void watch_stops_cleanly_data() {
        // Held as int, a type that Qt Test can store in a column, and turned back into a signal
        // number at `kill`.
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("connecting");
        QTest::newRow("Ctrl+C") << int(SIGINT) << false;
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("Ctrl+C while connecting") << int(SIGINT) << true;
    }

    void watch_stops_cleanly() {
        QFETCH(int, signal);
        QFETCH(bool, connecting);
        auto sim = make_sim(QStringLiteral("board"));
        // The slow greeting opens a window of 1.5 s in which the signal surely meets a tool that
        // is still connecting.
        if (connecting)
            sim->set_verb_delay_ms(QStringLiteral("hello"), 1500);
        const Ran r =
            vorenctl({QStringLiteral("watch"), QStringLiteral("--status")}, [&](QProcess& p) {
                // The signal must not come too early, or it would hit the tool before it handles
                // signals. Either the board has received the greeting, or the first reading is out
                // and `watch` is in its loop.
                if (connecting)
                    QVERIFY(sim->wait_received(
                        [](const QString& l) { return l.contains(";hello"); }, 20000));
                else
                    QVERIFY(p.waitForReadyRead(10000));
                ::kill(pid_t(p.processId()), signal);
            });
        // Status 0 means that the tool ended by itself. Had the signal killed it, `vorenctl` would
        // give -1.
        QVERIFY2(r.code == 0, qPrintable(dump(r)));
        // The `!=` asks for exactly one of the two: readings when the loop was running, none when
        // the signal came during the connection.
        QVERIFY2(r.out.contains(QStringLiteral("link=")) != connecting, qPrintable(dump(r)));
        QVERIFY(r.err.isEmpty());
        // Checked both in the board's state and, below, in its traffic: a release followed by a
        // new hold would leave the state right but still fail.
        bool hold = false;
        sim->with_state([&](boardsim::State& st) { hold = st.rails.hold; });
        QVERIFY(hold);
        for (const QString& l : sim->received())
            QVERIFY2(!l.contains(QStringLiteral("pwr.set;hold;off")), qPrintable(l));
    }

    // The Update page's sequence from the command line. how: "ok", "refuse"
    // (the board refuses `dfu`), "mounted" (the updater is up before we
    // start: no board to ask), "vanish" (the board goes before it answers
    // `dfu`), "missing" (no such package file).
    void update_data() {
        // `image` is the version the board must report afterwards, whether the update worked or
        // not. The simulated board starts at 1.4.0.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out_has");
        QTest::addColumn<QString>("err_has");
        QTest::addColumn<QString>("image");
        QTest::newRow("a newer package") << "ok"
                                         << "1.5.0" << 0 << "Updated from 1.4.0 to 1.5.0.\n"
                                         << "vorenctl: Copying v.rfu onto "
                                         << "1.5.0";
        // The copy itself works, but an unchanged version means that nothing was updated, so the
        // status is 1. The sentence is expected on both stdout and stderr.
        QTest::newRow("the same version comes back")
            << "ok"
            << "1.4.0" << 1 << "The board is back on 1.4.0: the version did not change."
            << "vorenctl: The board is back on 1.4.0: the version did not change."
            << "1.4.0";
        QTest::newRow("refused") << "refuse"
                                 << "1.5.0" << 1 << ""
                                 << "vorenctl: The board refused: busy"
                                 << "1.4.0";
        // With no board to ask, the old version is unknown and `before` is null. That is visible
        // only in JSON, which `update` switches on for this case.
        QTest::newRow("updater mounted by hand")
            << "mounted"
            << "1.5.0" << 0 << "\"before\": null"
            << "vorenctl: The updater is already mounted. Copying."
            << "1.5.0";
        // The board goes before it has agreed, so nothing was copied and it must still run 1.4.0
        // when it returns.
        QTest::newRow("board lost before it agreed") << "vanish"
                                                     << "1.5.0" << 3 << ""
                                                     << "vorenctl: The board went away — "
                                                     << "1.4.0";
        QTest::newRow("no such package") << "missing"
                                         << "1.5.0" << 1 << ""
                                         << "v.rfu: no such package"
                                         << "1.4.0";
    }

    void update() {
        QFETCH(QString, how);
        QFETCH(QString, version);
        QFETCH(int, code);
        QFETCH(QString, out_has);
        QFETCH(QString, err_has);
        QFETCH(QString, image);
        QTemporaryDir dir;
        boardsim::Sim::Options o;
        // The simulator puts its updater drive below this folder, and the tool is pointed to the
        // same one with `--drive-base`, so real drives are not involved.
        o.drive_base = dir.filePath(QStringLiteral("media"));
        o.updater_step_ms = 150;
        QVERIFY(QDir().mkpath(o.drive_base));
        auto sim = make_sim(QStringLiteral("board"), o);
        const QString package = dir.filePath(QStringLiteral("v.rfu"));
        if (how != QLatin1String("missing"))
            write(package, boardsim::make_package(version, QByteArray(90000, 'i')));
        if (how == QLatin1String("refuse"))
            sim->set_refuse(QStringLiteral("dfu"), QStringLiteral("busy"));
        if (how == QLatin1String("vanish"))
            sim->set_verb_delay_ms(QStringLiteral("dfu"), 5000);
        if (how == QLatin1String("mounted")) {
            // The drive appears some time after the updater is entered, so the test waits for it.
            // Starting the tool earlier would test another case.
            QVERIFY(sim->enter_updater());
            QTRY_VERIFY(!sim->updater_drive().isEmpty());
        }
        // From here on a `;dfu` among the received lines can only come from the tool.
        sim->clear_received();

        QStringList args{QStringLiteral("update"), package, QStringLiteral("--drive-base"),
                         o.drive_base};
        // A global option, so it can stand before the command.
        if (how == QLatin1String("mounted"))
            args.prepend(QStringLiteral("--json"));
        // Only "vanish" acts during the run, and not before the board has received `dfu`: its
        // answer is 5 seconds away, so it has not agreed yet.
        const Ran r = vorenctl(args, [&](QProcess&) {
            if (how != QLatin1String("vanish"))
                return;
            QVERIFY(sim->wait_received([](const QString& l) { return l.endsWith(";dfu"); }, 20000));
            sim->vanish();
        });
        QVERIFY2(r.code == code, qPrintable(dump(r)));
        QVERIFY2(r.out.contains(out_has), qPrintable(dump(r)));
        QVERIFY2(r.err.contains(err_has), qPrintable(dump(r)));
        // The board has to be there again for the question that follows.
        if (how == QLatin1String("vanish"))
            sim->come_back();
        // What the board runs now, asked by the tool itself.
        const Ran now = vorenctl({QStringLiteral("--json"), QStringLiteral("info")});
        QVERIFY2(now.code == 0, qPrintable(dump(now)));
        QVERIFY2(now.out.contains(QStringLiteral("\"image\": \"%1\"").arg(image)),
                 qPrintable(dump(now)));
        // Received lines were not cleared after the update, and `info` does not send `dfu`, so
        // this still tells whether the update asked the board. A mounted updater or a missing
        // package must not lead to the request.
        const bool asked = !sim->received().filter(QStringLiteral(";dfu")).isEmpty();
        QCOMPARE(asked, how == QLatin1String("ok") || how == QLatin1String("refuse") ||
                            how == QLatin1String("vanish"));
    }
};

// A main function with a QCoreApplication, so the tests need no display. The include after it
// brings in the meta-object code of a Q_OBJECT class declared in a source file.
QTEST_GUILESS_MAIN(TestVorenctl)
#include "tst_vorenctl.moc"
