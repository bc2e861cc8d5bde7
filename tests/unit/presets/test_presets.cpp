// Preset files (the exact bytes written, what reading refuses and forgives),
// the built-in list and the shipped looms, capture from the board's rows,
// and apply against a scripted board and the simulated one.
#include "looms.h"
#include "presets.h"

#include "link.h"
#include "sim.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

// Lets a QTest column hold a whole Applied, as the rows of `what_an_apply_says_went_wrong_data()`
// do.
Q_DECLARE_METATYPE(presets::Applied)

class TestPresets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void save_writes_the_format_data();
    void save_writes_the_format();
    void round_trip_keeps_bytes_and_values();
    void load_refusals_data();
    void load_refusals();
    void load_never_holds_the_window();
    void load_forgives();
    void save_failing_leaves_the_old_file();
    void builtins_in_name_order();
    void shipped_looms();
    void capture_from_the_board();
    void apply_account();
    void what_an_apply_says_went_wrong_data();
    void what_an_apply_says_went_wrong();
    void counts_agree_with_their_nouns_data();
    void counts_agree_with_their_nouns();
    void apply_stops_part_way_data();
    void apply_stops_part_way();
    void apply_on_the_simulated_board();
};

using presets::Preset;

Q_DECLARE_METATYPE(presets::Preset)

namespace {

// A file that can't be opened reads as empty, so a comparison with expected bytes fails there
// rather than here.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return from this helper only. A failed write marks the test as failed, but
// the caller carries on to its next line.
void write_all(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

Preset full_rig() {
    Preset p;
    p.name = QStringLiteral("Rig \u2014 90\u00b0 \"wide\"");
    p.note = QStringLiteral("tab\there\\ \U0001F697");
    p.parts = {{"cluster", 1, "A4", "can1"}, {"shifter", 6, "Lever", ""}};
    p.axes = {{0, "pedal", 600, 2500, 4400, 0}};
    p.groups = {{1, "pwm", 1000}};
    p.signals = {{2, "rpm", 0, 8000, 0, 1000}};
    p.leds = 0;
    return p;
}

// What save must write for full_rig(), byte for byte.
const char FULL_RIG[] = R"({
  "voren_preset": 1,
  "name": "Rig \u2014 90\u00b0 \"wide\"",
  "sku": "",
  "note": "tab\there\\ \ud83d\ude97",
  "parts": [
    {
      "class": "cluster",
      "device": 1,
      "name": "A4",
      "bus": "can1"
    },
    {
      "class": "shifter",
      "device": 6,
      "name": "Lever"
    }
  ],
  "axes": [
    {
      "channel": 0,
      "shape": "pedal",
      "min_mv": 600,
      "mid_mv": 2500,
      "max_mv": 4400,
      "dead_mv": 0
    }
  ],
  "groups": [
    {
      "index": 1,
      "mode": "pwm",
      "period_us": 1000
    }
  ],
  "signals": [
    {
      "channel": 2,
      "source": "rpm",
      "in_min": 0,
      "in_max": 8000,
      "us_min": 0,
      "us_max": 1000
    }
  ],
  "leds": 0
}
)";

// A rig with nothing but a name: empty lists and an unsaid strip.
const char BARE_RIG[] = R"({
  "voren_preset": 1,
  "name": "bare",
  "sku": "VX-1",
  "note": "",
  "parts": []
}
)";

// By default the device is one the firmware knows but the user has not chosen, and bus 0 means it
// is on no CAN pair.
ctl::Device device(const char* cls, int id, const char* name, bool chosen = false, int bus = 0) {
    ctl::Device d;
    d.cls_ = cls;
    d.id = id;
    d.name = name;
    d.chosen = chosen;
    d.bus = bus;
    return d;
}

// A board that answers from a script: every verb is accepted unless its
// first argument is listed as refused, and a verb named in `silent_at`
// does not answer at all.
struct ScriptedBoard {
    // Holds each line that was tried, including one that then went unanswered or was cut off,
    // since it is recorded before the script decides the outcome.
    QStringList sent;
    QMap<QString, QString> refuse; // "verb first-arg" -> reason
    QString silent_at;
    QString cut_at; // the line of this verb is cut off on its way

    // The returned function keeps a pointer to this object, so the ScriptedBoard must outlive it.
    // Tests read `sent` from the same object afterwards.
    presets::Board board() {
        return [this](const QString& verb, const ctl::Args& args) {
            QStringList line{verb};
            for (const ctl::Arg& a : args)
                line.append(a.text());
            sent.append(line.join(QLatin1Char(' ')));
            // No answer and a line cut off on its way are thrown as different types, because
            // `apply()` must set `cut` for the second and not for the first.
            if (verb == silent_at)
                throw vlink::LinkError(QStringLiteral("the board did not answer `%1`").arg(verb));
            if (verb == cut_at)
                throw vlink::Torn(QStringLiteral("cut off"));
            ctl::Reply r;
            r.verb = verb;
            // Only the verb and its first argument make the key. For servo.set that is the
            // channel, so one output can be refused; for dev.pick it is the class, so "dev.pick
            // knob" refuses every knob.
            const QString key = verb + QLatin1Char(' ') + line.value(1);
            r.ok = !refuse.contains(key);
            if (!r.ok)
                r.fields = {refuse.value(key)};
            return r;
        };
    }
};

} // namespace

void TestPresets::save_writes_the_format_data() {
    QTest::addColumn<Preset>("preset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("label");
    Preset bare;
    bare.name = QStringLiteral("bare");
    bare.sku = QStringLiteral("VX-1");
    // The label joins sku and name with a dash when there is a sku, as in the bare row, and is the
    // name alone when the sku is empty, as here.
    QTest::newRow("full") << full_rig() << QByteArray(FULL_RIG)
                          << QStringLiteral("Rig \u2014 90\u00b0 \"wide\"");
    QTest::newRow("bare") << bare << QByteArray(BARE_RIG) << QStringLiteral("VX-1 \u2014 bare");
}

void TestPresets::save_writes_the_format() {
    QFETCH(Preset, preset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, label);
    // `dump()` and `save()` are both held to the same bytes, so neither can drift from the other,
    // and the saved file must then load again.
    QCOMPARE(presets::dump(preset), bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath("rig.json");
    write_all(path, "an older, longer file that save must replace completely\n");
    presets::save(preset, path);
#ifndef Q_OS_WIN
    QCOMPARE(read_all(path), bytes);
#endif
    QCOMPARE(presets::load(path).label(), label);
}

void TestPresets::round_trip_keeps_bytes_and_values() {
    QTemporaryDir dir;
    const QString path = dir.filePath("rig.json");
    presets::save(full_rig(), path);
    const QByteArray first = read_all(path);
    const Preset back = presets::load(path);
    // Equal values show that loading lost nothing; the second save below shows that opening and
    // saving a file leaves its bytes alone.
    QVERIFY(back == full_rig());
    presets::save(back, path);
    QCOMPARE(read_all(path), first);
}

// A row that does not load expects a FormatError. An empty message means the error carries no text
// of its own, and "*" accepts any text that is not empty, for refusals whose wording is not pinned
// here.
void TestPresets::load_refusals_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message"); // "" none, "*" any text
    QTest::addColumn<bool>("loads");
    auto row = [](const char* name, const QByteArray& bytes, const QString& message,
                  bool loads = false) { QTest::newRow(name) << bytes << message << loads; };
    const QString any = QStringLiteral("*");
    row("marker of a newer format", R"({"voren_preset": 2, "parts": []})",
        "made by a newer version of this app (format 2); update VOREN Link to open it");
    // 1.0 equals 1 in value but is written as a fraction, and the marker must be an integer.
    row("marker with a fraction", R"({"voren_preset": 1.0, "parts": []})", presets::NOT_A_PRESET);
    row("marker as a string", R"({"voren_preset": "1", "parts": []})", presets::NOT_A_PRESET);
    row("no marker", R"({"parts": []})", presets::NOT_A_PRESET);
    // Only a marker above the known format is refused as newer; 0 and negative integers load like
    // 1.
    row("marker 0 loads", R"({"voren_preset": 0, "parts": []})", {}, true);
    row("negative marker loads", R"({"voren_preset": -4, "parts": []})", {}, true);
    // The parts list is required even when the file has other content, while axes, groups, signals
    // and leds may be missing.
    row("no parts, even with axes", R"({"voren_preset": 1, "axes": [{"channel": 0}]})",
        presets::NO_PARTS);
    row("parts not an array", R"({"voren_preset": 1, "parts": {}})", presets::NO_PARTS);
    row("top level an array", R"([{"voren_preset": 1, "parts": []}])", {});
    // A device that is null, a truth value or an object is refused without a text. Digits in a
    // string are accepted, as `load_forgives()` shows, but a word or a number beyond the range is
    // not.
    row("device null", R"({"voren_preset": 1, "parts": [{"device": null}]})", {});
    row("device true", R"({"voren_preset": 1, "parts": [{"device": true}]})", {});
    row("channel an object", R"({"voren_preset": 1, "parts": [], "axes": [{"channel": {}}]})", {});
    row("device a word", R"({"voren_preset": 1, "parts": [{"device": "seven"}]})", any);
    row("device beyond any id", R"({"voren_preset": 1, "parts": [{"device": 1e30}]})", any);
    row("byte-order mark", "\xEF\xBB\xBF{\"voren_preset\": 1, \"parts\": []}", any);
    // A lone E9 byte is how Latin-1 writes an accented e; it is not valid UTF-8.
    row("not UTF-8", "{\"voren_preset\": 1, \"name\": \"\xE9t\xE9\", \"parts\": []}", any);
    row("not JSON", R"({"voren_preset": 1, "parts": [)", any);
    row("trailing text", R"({"voren_preset": 1, "parts": []} x)", any);
    // Size alone decides, before any reading: a good preset padded past the limit is refused.
    const QByteArray small = R"({"voren_preset": 1, "parts": []})";
    // The small preset is 32 bytes, so FILE_MAX - 31 spaces bring it to FILE_MAX + 1. Trailing
    // spaces are legal JSON, which leaves the size as the only ground for refusal. The next row
    // has one space fewer and loads, so the limit itself is still allowed.
    row("one byte over the size limit",
        small + QByteArray(presets::FILE_MAX - small.size() + 1, ' '), presets::TOO_LARGE);
    row("exactly the size limit", small + QByteArray(presets::FILE_MAX - small.size(), ' '), {},
        true);
}

void TestPresets::load_refusals() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(bool, loads);
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    write_all(path, bytes);
    // Only FormatError is caught. Any other exception type leaves the test function and fails it,
    // so the rows also pin the kind of error.
    try {
        presets::load(path);
        QVERIFY2(loads, "loaded a file it should refuse");
    } catch (const presets::FormatError& e) {
        QVERIFY2(!loads, qPrintable(e.message()));
        if (message == QLatin1String("*"))
            QVERIFY(!e.message().isEmpty());
        else
            QCOMPARE(e.message(), message);
    }
}

void TestPresets::load_never_holds_the_window() {
    QTemporaryDir dir;
    // A big file is refused by its size, not read through (a sparse one, so no disk is filled).
    const QString image = dir.filePath("disk.img");
    {
        // The inner block closes the file before it is loaded. 64 << 20 is 64 MiB, which
        // `resize()` sets as the length without any data being written.
        QFile f(image);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(qint64(64) << 20));
    }
    // A pipe with nobody writing would block the open itself; a device never ends.
    const QString pipe = dir.filePath("pipe.json");
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The big file gets the plain size message. The pipe and the device are refused for what they
    // are, and their message names the path.
    const QList<std::pair<QString, QString>> cases = {
        {image, presets::TOO_LARGE},
        {pipe, QStringLiteral("not a preset: %1 is not a regular file").arg(pipe)},
        {QStringLiteral("/dev/zero"),
         QStringLiteral("not a preset: /dev/zero is not a regular file")},
    };
    for (const auto& [path, message] : cases) {
        try {
            presets::load(path);
            QFAIL(qPrintable(path + " loaded"));
        } catch (const presets::FormatError& e) {
            QCOMPARE(e.message(), message);
        }
    }
}

void TestPresets::load_forgives() {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    // Lenient reading, item by item: the bare 5 among the parts is skipped, so four entries give
    // three parts. Device "7" becomes 7, and 7.9 and -7.9 lose their fractions to give 7 and -7.
    // The name 12 becomes text. Axes that are not a list count as none, and a group with only an
    // index takes the servo mode and 20000 as its period.
    write_all(path, R"({
        "parts": [5, {"class": "knob", "device": "7", "bus": ""},
                  {"class": "wheel", "device": 7.9, "name": 12, "extra": [1]},
                  {"device": -7.9}],
        "axes": "none", "groups": [3, {"index": 1}], "signals": [{}],
        "leds": 8.0, "colour": "red", "voren_preset": 1})");
    const Preset p = presets::load(path);
    QCOMPARE(p.name, QStringLiteral("Untitled"));
    QCOMPARE(p.parts.size(), 3);
    QVERIFY(p.parts[0] == (presets::Part{"knob", 7, "", ""}));
    QVERIFY(p.parts[1] == (presets::Part{"wheel", 7, "12", ""}));
    QCOMPARE(p.parts[2].device, -7);
    QVERIFY(p.axes.isEmpty());
    QCOMPARE(p.groups.size(), 1);
    QVERIFY(p.groups[0] == (presets::SignalGroup{1, "servo", 20000}));
    QVERIFY(p.signals.value(0) == presets::Signal{});
    QCOMPARE(p.leds, -1); // only an integer says anything about the strip

    // Unknown members and an empty bus are not written back.
    const QByteArray out = presets::dump(p);
    QVERIFY(!out.contains("colour"));
    QVERIFY(!out.contains("extra"));
    QVERIFY(!out.contains("\"bus\""));
    QVERIFY(!out.contains("\"leds\""));

    // An empty name that is written in the file stays empty; only a missing one becomes
    // "Untitled".
    write_all(path, R"({"voren_preset": 1, "name": "", "sku": "", "parts": []})");
    QCOMPARE(presets::load(path).label(), QString());

    // A file that can't be read is an IoError naming the file, not a FormatError, so a caller can
    // tell a bad path from a bad preset.
    try {
        presets::load(dir.filePath("missing.json"));
        QFAIL("a missing file loaded");
    } catch (const presets::IoError& e) {
        QVERIFY(QString::fromUtf8(e.what()).contains("missing.json"));
    }
}

void TestPresets::save_failing_leaves_the_old_file() {
    QTemporaryDir dir;
    const QString path = dir.filePath("rig.json");
    Preset old;
    old.name = QStringLiteral("old");
    presets::save(old, path);
    const QByteArray before = read_all(path);

    // A disk that fills up part-way: writes beyond the limit fail. The new
    // rig is far longer than the limit, the old file well within it.
    Preset big = full_rig();
    // 20000 characters against the 4096-byte limit set below make sure the write fails part-way
    // and not at the very end.
    big.note = QString(20000, QLatin1Char('x'));
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    {
        // Runs on every way out of the block, including a failed check that returns early. Without
        // it the 4096-byte limit would stay on the whole process and break the later tests that
        // write files.
        auto restore = qScopeGuard([&] {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, SIG_DFL);
        });
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error that `save()` can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // Starts from a copy so that the hard limit stays as it was. Only the soft limit is
        // lowered, and a process may raise that again without special rights.
        rlimit small = saved;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QVERIFY_THROWS_EXCEPTION(presets::IoError, presets::save(big, path));
    }

    // The failed save must not have touched the old file: a preset is either wholly replaced or
    // left as it was.
    QCOMPARE(read_all(path), before);
    // No half-written temporary is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"rig.json"});

    // `save()` does not create a missing folder; it throws.
    QVERIFY_THROWS_EXCEPTION(presets::IoError,
                             presets::save(old, dir.filePath("no such folder/rig.json")));
}

void TestPresets::builtins_in_name_order() {
    QTemporaryDir dir;
    // Writes a preset with the given name under the given file name, so the two can differ.
    auto put = [&](const char* file, const char* name) {
        Preset p;
        p.name = QString::fromLatin1(name);
        presets::save(p, dir.filePath(QString::fromLatin1(file)));
    };
    put("b.json", "B");
    put("a.json", "A");
    put("C.JSON", "shouted");
    put("notes.txt", "text");
    write_all(dir.filePath("broken.json"), "{");
    QStringList names;
    for (const Preset& p : presets::builtins(dir.path()))
        names.append(p.name);
    // The upper-case .JSON and the .txt file are passed over although both hold good presets, and
    // the broken file is skipped without spoiling the list. B was written first, so the order does
    // not come from the order of writing.
    QCOMPARE(names, (QStringList{"A", "B"}));
    QVERIFY(presets::builtins(dir.filePath("gone")).isEmpty());
    // Without a presets folder beside the test program the list is empty too.
    QVERIFY(presets::builtin_dir().endsWith("/presets"));
    QVERIFY(presets::builtins().isEmpty());
}

void TestPresets::shipped_looms() {
    const QList<Preset> shipped = presets::builtins(QStringLiteral(SHIPPED_DIR));
    const QList<Preset> made = looms();
    // Checked before the loop, which uses the same index for both lists.
    QCOMPARE(shipped.size(), made.size());
    QStringList skus;
    for (int i = 0; i < made.size(); ++i) {
        QVERIFY(shipped[i] == made[i]);
        const QString file = QDir(SHIPPED_DIR).filePath(made[i].sku.toLower() + ".json");
        // The shipped file must match byte for byte, so after a change to `looms()` or to the
        // written format the files have to be made again with make_presets.
        QCOMPARE(read_all(file), presets::dump(made[i]));
        skus.append(made[i].sku);
    }
    // The newest loom sorts last.
    QStringList sorted = skus;
    sorted.sort();
    QCOMPARE(skus, sorted);
}

// Builds the rows a board would report and checks which of them belong in a preset: chosen
// devices, axes with a shape, outputs with a source, and the groups those outputs use.
void TestPresets::capture_from_the_board() {
    const QList<ctl::Device> devices = {
        device("cluster", 1, "A4", true, 1), device("cluster", 2, "K3", false, 2),
        device("knob", 4, "Touch", true, 2), device("shifter", 6, "Lever", true, 0)};
    QList<ctl::Axis> axes(3);
    axes[0].shape = "pedal";
    axes[0].min_mv = 600;
    // A live reading, as `now_us` is below. Neither is a setting, and neither has a place in the
    // preset.
    axes[0].now_mv = 1234;
    axes[1].shape = "";
    axes[2].channel = 2;
    axes[2].min_mv = 900; // switched off, travel still held
    QList<ctl::Servo> servos(3);
    for (int i = 0; i < 3; ++i) {
        servos[i].channel = i;
        // Outputs 0 and 1 are wired and share group 0; output 2 is off and alone in group 1. The
        // capture therefore has two signals and one group.
        servos[i].source = i < 2 ? "rpm" : "off";
        servos[i].group = i < 2 ? 0 : 1;
        servos[i].us_min = 1000;
        servos[i].now_us = 1500;
    }
    QList<ctl::Group> groups(2);
    groups[1].index = 1;
    groups[1].mode = "pwm";

    const Preset p = presets::from_devices(devices, "mine", {}, axes, groups, servos, 0);
    QCOMPARE(p.name, QStringLiteral("mine"));
    QVERIFY(p.sku.isEmpty() && p.note.isEmpty());
    // Three of the four devices: the second cluster is known to the firmware but not chosen.
    QCOMPARE(p.parts.size(), 3);
    QVERIFY(p.parts[0] == (presets::Part{"cluster", 1, "A4", "can1"}));
    QCOMPARE(p.parts[1].bus, QStringLiteral("can2"));
    QCOMPARE(p.parts[2].bus, QString()); // not on a pair is not pair 1
    QCOMPARE(p.axes.size(), 1);
    QVERIFY(p.axes[0] == (presets::Axis{0, "pedal", 600, 2500, 5000, 0}));
    QCOMPARE(p.signals.size(), 2);
    QVERIFY(p.signals[1] == (presets::Signal{1, "rpm", 0, 0, 1000, 0}));
    QCOMPARE(p.groups.size(), 1); // group 1 has no wired output
    QCOMPARE(p.groups[0].index, 0);
    QCOMPARE(p.leds, 0);
    // With the strip count left out the preset says nothing about the strip, which is -1 and not
    // the same as the 0 above.
    QCOMPARE(presets::from_devices(devices, "x").leds, -1);
}

void TestPresets::apply_account() {
    const QList<ctl::Device> known = {device("cluster", 1, "A4 cluster"),
                                      device("knob", 3, "Rotary"), device("knob", 4, "Touch pad")};
    Preset p;
    // Members in an order unlike the one they are sent in.
    p.leds = 0;
    p.axes = {{1, "stick", 700, 2500, 4300, 60}};
    p.signals = {{0, "rpm", 0, 8000, 1000, 2000},
                 {1, "oil", 50, 150, 1000, 2000},
                 {2, "fuel", 0, 100, 1000, 2000}};
    p.groups = {{0, "servo", 20000}};
    p.parts = {{"radio", 9, "Head unit", ""},
               {"cluster", 1, "A4 cluster", "can1"},
               {"knob", 8, "", ""},
               {"knob", 4, "Touch controller", "can2"},
               {"knob", 3, "", ""}};
    ScriptedBoard board;
    // One refusal by channel and one by class. The run must go on past both, as a refusal counts
    // against its own item only.
    board.refuse = {{"servo.set 1", "no source oil"}, {"dev.pick knob", "busy"}};
    // dev.pick refusals are keyed by class: the first knob pick sent is refused.
    const presets::Applied a = presets::apply(p, board.board(), known);

    // Whatever order the members were filled in, parts go first, then groups, outputs, axes and
    // the strip. A group is thus set before the outputs that use it. The radio and knob 8 are not
    // in the known list, so nothing is sent for them.
    QCOMPARE(board.sent,
             (QStringList{"dev.pick cluster 1 can1", "dev.pick knob 4 can2", "dev.pick knob 3",
                          "servo.group 0 servo 20000", "servo.set 0 rpm 0 8000 1000 2000",
                          "servo.set 1 oil 50 150 1000 2000", "servo.set 2 fuel 0 100 1000 2000",
                          "axis.set 1 stick 700 2500 4300 60", "led.set 0"}));
    // A part the firmware does not have goes by the preset's name, or by class and number when
    // that is empty. A known part goes by the firmware's own name. Channel 1 is told to the user
    // as signal out 2.
    QCOMPARE(a.failed,
             (QStringList{"Head unit: this firmware has no radio",
                          "knob 8: not in this firmware's list of parts", "Touch pad: busy",
                          "Rotary: busy", "signal out 2: no source oil"}));
    QCOMPARE(a.done, (QStringList{"A4 cluster", "signal group 1", "signal out 1", "signal out 3",
                                  "analog in 2", "shift light"}));
    // The rename is reported although the board refused that same part. Knob 3 has no name in the
    // preset, so there is nothing to compare and no line for it.
    QCOMPARE(a.renamed, QStringList{"Touch controller is now Touch pad"});
    QVERIFY(!a.ok());

    // A rename alone is no failure; a preset silent about the strip sends none.
    ScriptedBoard quiet;
    Preset q;
    q.parts = {{"cluster", 1, "Old name", ""}};
    const presets::Applied b = presets::apply(q, quiet.board(), known);
    QVERIFY(b.ok());
    QCOMPARE(b.renamed, QStringList{"Old name is now A4 cluster"});
    // With no bus in the preset the argument is left off the line, and with the strip at its
    // default of -1 no led.set follows.
    QCOMPARE(quiet.sent, QStringList{"dev.pick cluster 1"});

    // Nothing known (the page never loaded): every part fails by class.
    const presets::Applied c = presets::apply(q, quiet.board(), {});
    QCOMPARE(c.failed, QStringList{"Old name: this firmware has no cluster"});
}

// A board falling silent, or a value the encoder refuses, ends the run at that item; the
// account keeps what went before, names the item it stopped at and lists what was never sent.
// The message line's account of an apply that did not go through: never empty, and a run that
// ended part-way says where and how much is on the board.
void TestPresets::what_an_apply_says_went_wrong_data() {
    // The values in each Applied are, in order, the items done, failed and renamed, then where the
    // run stopped and what was never sent.
    QTest::addColumn<presets::Applied>("got");
    QTest::addColumn<QString>("why");
    using L = QStringList;
    QTest::newRow("refusals") << presets::Applied{L{"A4"}, L{"knob 3: refused"}, {}, {}, {}}
                              << "knob 3: refused";
    // The total counts each item once: 2 done, the one it stopped at and 1 unsent make 4. In the
    // row named "both" it is 1 done, 1 refused and the one it stopped at, so 3.
    QTest::newRow("stopped part-way") << presets::Applied{L{"A4", "signal group 1"},
                                                          {},
                                                          {},
                                                          "signal out 1: no answer",
                                                          L{"shift light"}}
                                      << "stopped at signal out 1: no answer; 2 of 4 items set";
    QTest::newRow("both")
        << presets::Applied{L{"A4"}, L{"knob 3: refused"}, {}, "strip: no answer", {}}
        << "knob 3: refused  ·  stopped at strip: no answer; 1 of 3 items set";
}

void TestPresets::what_an_apply_says_went_wrong() {
    QFETCH(presets::Applied, got);
    QFETCH(QString, why);
    QVERIFY(!got.ok());
    QCOMPARE(got.why(), why);
}

// "1 part", never "1 parts": on a whole apply and on a saved rig.
void TestPresets::counts_agree_with_their_nouns_data() {
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("leds");
    QTest::addColumn<QString>("all_set");
    QTest::addColumn<QString>("contents");
    // A strip of 12 LEDs adds "1 on the connector", which counts the strip and not its LEDs.
    // Strips of -1 and 0 in the next rows add nothing.
    QTest::newRow("none") << 0 << 12 << "Rig: 0 parts set.  Save, then restart the board."
                          << "0 parts and 1 on the connector";
    QTest::newRow("one") << 1 << -1 << "Rig: 1 part set.  Save, then restart the board."
                         << "1 part";
    QTest::newRow("two") << 2 << 0 << "Rig: 2 parts set.  Save, then restart the board."
                         << "2 parts";
}

void TestPresets::counts_agree_with_their_nouns() {
    QFETCH(int, parts);
    QFETCH(int, leds);
    Preset p;
    presets::Applied got;
    // The two texts count different things: `all_set()` the items done and `contents_said()` the
    // preset's parts. Both are filled to the same number.
    for (int i = 0; i < parts; ++i) {
        p.parts.append({QStringLiteral("knob"), i + 1, QString(), QString()});
        got.done.append(QStringLiteral("knob %1").arg(i + 1));
    }
    p.leds = leds;
    // QTEST fetches the expected value from the column of that name, so these two columns need no
    // QFETCH.
    QTEST(got.all_set(QStringLiteral("Rig")), "all_set");
    QTEST(presets::contents_said(p), "contents");
}

void TestPresets::apply_stops_part_way_data() {
    // Names the verb that goes unanswered. With "cut:" in front, the line is cut off instead, and
    // an empty text lets every verb through.
    QTest::addColumn<QString>("silent_at");
    QTest::addColumn<QString>("source"); // the output's source; a separator makes it unsendable
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("done");
    QTest::addColumn<QString>("stopped");
    QTest::addColumn<QStringList>("unsent");
    QTest::addColumn<bool>("cut");
    using L = QStringList;
    const QString picks = "dev.pick cluster 1", group = "servo.group 0 servo 20000",
                  out = "servo.set 0 rpm 0 8000 1000 2000", axis = "axis.set 0 pedal 0 2500 5000 0";
    // The line that got no answer counts as sent, but its item is neither done nor unsent; it is
    // named in `stopped`. Pedalbox 9 is listed as unsent here because the run never got far enough
    // to find that the firmware lacks it.
    QTest::newRow("at the first part")
        << "dev.pick"
        << "rpm" << L{picks} << L{} << "A4: the board did not answer `dev.pick`"
        << L{"pedalbox 9", "signal group 1", "signal out 1", "analog in 1", "shift light"} << false;
    // The board may hold part of the item it stopped at: the account says so.
    QTest::newRow("cut off at the first part")
        << "cut:dev.pick"
        << "rpm" << L{picks} << L{} << "A4: cut off"
        << L{"pedalbox 9", "signal group 1", "signal out 1", "analog in 1", "shift light"} << true;
    // By now the pedalbox has been judged and counted as failed, so it is missing from the unsent
    // list. That failure did not end the run; the silence did.
    QTest::newRow("at a group") << "servo.group"
                                << "rpm" << L{picks, group} << L{"A4"}
                                << "signal group 1: the board did not answer `servo.group`"
                                << L{"signal out 1", "analog in 1", "shift light"} << false;
    // The strip goes out last, so nothing is left unsent.
    QTest::newRow("at the strip") << "led.set"
                                  << "rpm" << L{picks, group, out, axis, "led.set 6"}
                                  << L{"A4", "signal group 1", "signal out 1", "analog in 1"}
                                  << "shift light: the board did not answer `led.set`" << L{}
                                  << false;
    // The semicolon parts the fields of a line, so a source containing one can't be sent. The run
    // stops there just as with a silent board, but the line never reaches it, and `sent` ends with
    // the group.
    QTest::newRow("a value the encoder refuses")
        << ""
        << "rpm;oil" << L{picks, group} << L{"A4", "signal group 1"}
        << "signal out 1: argument 'rpm;oil' carries a separator" << L{"analog in 1", "shift light"}
        << false;
}

void TestPresets::apply_stops_part_way() {
    QFETCH(QString, silent_at);
    QFETCH(QString, source);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, done);
    QFETCH(QString, stopped);
    QFETCH(QStringList, unsent);
    QFETCH(bool, cut);
    const QList<ctl::Device> known = {device("cluster", 1, "A4"), device("knob", 3, "Rotary")};
    Preset p;
    p.parts = {{"cluster", 1, "A4", ""}, {"pedalbox", 9, "", ""}};
    p.groups = {{0, "servo", 20000}};
    p.signals = {{0, source, 0, 8000, 1000, 2000}};
    p.axes = {{0, "pedal", 0, 2500, 5000, 0}};
    p.leds = 6;
    ScriptedBoard board;
    // Four characters are dropped so that "cut:dev.pick" leaves the bare verb. Only one of the two
    // fields is set in a run.
    if (silent_at.startsWith(QLatin1String("cut:")))
        board.cut_at = silent_at.mid(4);
    else
        board.silent_at = silent_at;
    // What the encoder refuses never reaches the board, as with the link's own request.
    const presets::Board encoding = [&](const QString& verb, const ctl::Args& args) {
        // Called only for the exception it throws on a bad argument; the encoded line is not used.
        ctl::encode(1, verb, args);
        return board.board()(verb, args);
    };
    const presets::Applied a = presets::apply(p, encoding, known);
    QCOMPARE(board.sent, sent);
    QCOMPARE(a.done, done);
    QCOMPARE(a.stopped, stopped);
    QCOMPARE(a.unsent, unsent);
    QCOMPARE(a.cut, cut);
    // A part the firmware lacks is judged only when the run gets to it.
    QCOMPARE(a.failed.isEmpty(), silent_at.endsWith(QLatin1String("dev.pick")));
    QVERIFY(!a.ok());
}

void TestPresets::apply_on_the_simulated_board() {
    boardsim::Sim sim;
    // The simulator must be running before the link opens the device it offers.
    sim.start();
    vlink::Link link;
    link.open(sim.device());
    // Asks the board afresh on each call, so the chosen flags reflect the apply before it.
    auto known = [&] { return ctl::rows_as<ctl::Device>(link.demand(ctl::verb::DEV_LIST).rows); };

    // Every shipped loom fits the simulated board's firmware.
    for (const Preset& loom : looms()) {
        const presets::Applied a = presets::apply(loom, link, known());
        QVERIFY2(a.ok(), qPrintable(a.failed.join(" / ")));
        QVERIFY(a.renamed.isEmpty());
    }
    // The looms went onto the same board one after another, and a pick replaces the earlier one of
    // its class: the knob goes from 3 to 4, the wheel from 8 to 7 and the shifter from 5 to 6. The
    // last loom names no shifter, so the lever stays.
    QStringList fitted;
    for (const ctl::Device& d : known())
        if (d.chosen)
            fitted.append(QStringLiteral("%1 %2 %3").arg(d.cls_).arg(d.id).arg(d.bus));
    // The last loom's parts, and the lever the one before it left.
    QCOMPARE(fitted, (QStringList{"cluster 1 1", "knob 4 2", "shifter 6 0", "wheel 7 1"}));
    QCOMPARE(link.demand(ctl::verb::LED_GET).value(0), QStringLiteral("16"));

    // A refusal the board explains is one line, and the run goes on.
    Preset p = looms().constLast();
    // Index 1 is the coolant needle on channel 1, hence "signal out 2" below. Its upper pulse
    // width goes from 2000 to 9000, which the board refuses, while the strip after it is still
    // set.
    p.signals[1].us_max = 9000;
    presets::Applied a = presets::apply(p, link, known());
    QCOMPARE(a.failed.size(), 1);
    QVERIFY(a.failed[0].startsWith("signal out 2: "));
    QVERIFY(a.done.contains("shift light"));

    // The board falls silent after the groups: nothing more goes out.
    sim.add_verb(ctl::verb::SERVO_GROUP, [](const QStringList&, boardsim::State& st) {
        st.faults.drop = true; // this answer still leaves; the next ones do not
        return boardsim::Answer::okay();
    });
    // Read while the board still answers, and before the record is cleared, so that this request
    // does not show up among the lines checked at the end.
    const QList<ctl::Device> parts = known();
    sim.clear_received();
    // A shorter wait for each answer keeps the test from sitting out the link's usual one when the
    // board goes silent.
    auto hasty = [&](const QString& verb, const ctl::Args& args) {
        return link.request(verb, args, 0.5);
    };
    const presets::Applied stopped = presets::apply(p, hasty, parts);
    // Three parts and one group were answered. The 9000 still in the preset plays no part, as the
    // run ends at the first output, before the one that carries it.
    QCOMPARE(stopped.done.size(), p.parts.size() + p.groups.size());
    QCOMPARE(stopped.stopped, QStringLiteral("signal out %1: the board did not answer `servo.set`")
                                  .arg(p.signals[0].channel + 1));
    QStringList verbs;
    // The verb is the third field of a received line, at index 2 when split on the semicolon.
    for (const QString& line : sim.received())
        verbs.append(line.section(QLatin1Char(';'), 2, 2));
    // A single servo.set means the unanswered line was not repeated, and neither an axis nor the
    // strip was tried after it.
    QCOMPARE(verbs, (QStringList{"dev.pick", "dev.pick", "dev.pick", "servo.group", "servo.set"}));
}

QTEST_GUILESS_MAIN(TestPresets)
#include "test_presets.moc"
