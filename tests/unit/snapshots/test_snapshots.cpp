// Snapshots: the file, the store per board (whole writes, no second copy of the same state, a
// uid kept inside its folder, damaged files listed), the diff in words, and the restore with its
// read-back against the simulated board, also one whose setting only pretends to change.
#include "link.h"
#include "session.h"
#include "sim.h"
#include "snapshots.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace snapshots;

namespace {

// Fits the simulated board by writing its working state directly, with no command sent over the
// link. The restore tests count on these numbers: knob at 3, a pedal maximum of 4200 mV and a
// strip of 12 LEDs. The group period is 18000 here but 20000 in base_state, so the two rigs are
// not interchangeable.
void fit_rig(boardsim::State& st) {
    st.working.parts = {{QStringLiteral("cluster"), 2}, {QStringLiteral("knob"), 3}};
    st.working.axes[0] = {QStringLiteral("pedal"), 400, 2500, 4200, 0};
    st.working.groups[0].period_us = 18000;
    st.working.outputs[0] = {0, QStringLiteral("rpm"), 0, 8000, 1000, 2000};
    st.working.led_count = 12;
}

// The setting is looked up and written through at once, so group and name must be ones the
// simulated board has. It is meant to be called from inside with_state, which hands out the state.
void set_setting(boardsim::State& st, const QString& group, const QString& name,
                 const QString& value) {
    st.working.setting(group, name)->value = value;
}

// The value is copied out within the callback, so the test holds no reference into the board's
// state afterwards.
QString setting_of(boardsim::Sim& sim, const QString& group, const QString& name) {
    QString v;
    sim.with_state([&](boardsim::State& st) { v = st.working.setting(group, name)->value; });
    return v;
}

// Puts arbitrary bytes under a snapshot's name without going through the store, which is how the
// tests make damaged files. The file is closed when f goes out of scope, so the bytes are in place
// when the helper returns.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A state with a known rig and two settings, for the diff's table.
State base_state() {
    State s;
    // The order matters, because the tests change settings by index: 0 is shown as "Status light",
    // 1 as "Neutral delay" with seconds, and 2 is shown by its path. A setting put in between
    // would shift those tests onto the wrong value.
    s.settings = {{"led", "brightness", "medium"},
                  {"gearbox", "timeout", "5"},
                  {"controls", "paddles", "swap"}};
    s.rig.parts = {{"cluster", 2, "Kestrel K3 cluster", "can2"}};
    s.rig.axes = {{0, "pedal", 400, 2500, 4200, 0}};
    s.rig.groups = {{0, "servo", 20000}};
    s.rig.signals = {{0, "rpm", 0, 8000, 1000, 2000}};
    s.rig.leds = 12;
    return s;
}

// The board's identity is the same for each call apart from the uid, so two shots differ just in
// what the test passes in or changes afterwards. The note stays unset.
Snapshot shot_of(const QString& uid, const State& state, const QDateTime& when) {
    Snapshot s;
    s.board.uid = uid;
    s.board.product = QStringLiteral("VOREN One");
    s.board.hardware = QStringLiteral("B");
    s.board.firmware = QStringLiteral("VOREN One firmware 1.4.0");
    s.board.image = QStringLiteral("1.4.0");
    s.time = when;
    s.reason = reason::BY_HAND;
    s.state = state;
    return s;
}

// Hidden files are included on purpose: a part-file left behind by a failed write would show up
// here and break the comparison.
QStringList files_in(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// The temporary folder is shared by the tests of the class, so each one that opens a store gives
// it a subfolder of its own. Reusing a name would let one test's snapshots count in another's
// lists and in its same-state check.
class TestSnapshots : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    // A fixed time makes the ids predictable: 05:15:30.123 on 17 December 2026 gives
    // 20261217-051530. The milliseconds are not part of the id, so snapshots within one second
    // compete for a name. The files that tests write by hand are named to sort around this time.
    const QDateTime _when = QDateTime(QDate(2026, 12, 17), QTime(5, 15, 30, 123), Qt::UTC);

private Q_SLOTS:
    // Taken from the board, written, read back: every field as the board gave it, the time in
    // UTC to the millisecond, and the rig a preset reader can open from the same file.
    void a_snapshot_file_holds_the_board() {
        boardsim::Sim sim;
        sim.start();
        // The rig has to be in place before take reads the board, since the checks below expect
        // its two parts and 12 LEDs.
        sim.with_state(fit_rig);
        vlink::Link link;
        vlink::greet(link, sim.device());
        for (const auto& r : link.request(ctl::verb::DEV_LIST).rows)
            qDebug() << r;
        const Snapshot taken = take(link, reason::BY_HAND, QStringLiteral("before the race"));
        QCOMPARE(taken.board.product, QStringLiteral("VOREN One"));
        QVERIFY(!taken.board.uid.isEmpty());
        QCOMPARE(taken.state.rig.parts.size(), 2);
        QCOMPARE(taken.state.rig.leds, 12);
        QVERIFY(taken.state.settings.contains(Setting{"led", "brightness", "medium"}));

        Store store(_tmp.filePath(QStringLiteral("file")));
        const Kept kept = store.keep(taken);
        QVERIFY(kept.stored);
        QCOMPARE(kept.said(), QStringLiteral("Snapshot %1 taken.").arg(kept.id));
        QCOMPARE(QFileInfo(kept.file).absolutePath(), store.folder(taken.board.uid));

        // The JSON checked here comes from reading the file and dumping it again, so a field that
        // read loses would be missing here too.
        const Json j = Json::parse(dump(read(kept.file)).toStdString());
        QCOMPARE(j["format"].get<int>(), 1);
        for (const char* key : {"uid", "product", "hardware", "firmware", "image"})
            QVERIFY2(j["board"].contains(key), key);
        const QString time = QString::fromStdString(j["time"].get<std::string>());
        // The pattern wants exactly three digits of milliseconds and a closing Z:
        // 2026-12-17T05:15:30.123Z passes, while a time with an offset such as +01:00 does not.
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)"))
                     .match(time)
                     .hasMatch(),
                 qPrintable(time));
        QCOMPARE(j["reason"].get<std::string>(), "by hand");
        QCOMPARE(j["note"].get<std::string>(), "before the race");
        QCOMPARE(j["settings"][0]["group"].get<std::string>(), "led");

        const Snapshot back = read(kept.file);
        QVERIFY(same(back, taken));
        QCOMPARE(back.time, taken.time.toUTC());
        QCOMPARE(back.note, taken.note);
        // The same file is opened by the preset reader, which takes the snapshot's id as the
        // preset's name.
        const presets::Preset rig = presets::load(kept.file);
        QCOMPARE(rig.name, kept.id);
        QCOMPARE(rig.parts, taken.state.rig.parts);
    }

    // The same state as the newest snapshot is not kept again, whatever its time, reason or
    // note; another state is, and so is a state the board comes back to later.
    void the_same_state_is_not_kept_twice() {
        Store store(_tmp.filePath(QStringLiteral("twice")));
        const State a = base_state();
        State b = a;
        b.settings[0].value = QStringLiteral("high");
        const Kept first = store.keep(shot_of("U1", a, _when));
        Snapshot again = shot_of("U1", a, _when.addSecs(60));
        again.reason = reason::SAVE;
        again.note = QStringLiteral("other words");
        const Kept second = store.keep(again);
        QVERIFY(!second.stored);
        // When nothing is stored, the result still carries an id, that of the snapshot already
        // holding this state, so the message can name it.
        QCOMPARE(second.id, first.id);
        QCOMPARE(
            second.said(),
            QStringLiteral("The board is as in snapshot %1; nothing new to keep.").arg(first.id));
        QCOMPARE(store.list("U1").size(), 1);

        // Another firmware with the same settings is another state of the board.
        Snapshot updated = shot_of("U1", a, _when.addSecs(90));
        // The image is the one thing changed here, so it alone must make the state count as new.
        updated.board.image = QStringLiteral("1.6.0");
        QVERIFY(store.keep(updated).stored);
        QVERIFY(store.keep(shot_of("U1", b, _when.addSecs(120))).stored);
        // State a is already in the store, but the newest snapshot now holds b, and the comparison
        // is with the newest. The four files are a, a with the new image, b and a again; the
        // refused one adds nothing.
        QVERIFY(store.keep(shot_of("U1", a, _when.addSecs(180))).stored);
        QCOMPARE(store.list("U1").size(), 4);
    }

    // Two snapshots within one second get names of their own; list gives newest first.
    void names_are_never_reused() {
        Store store(_tmp.filePath(QStringLiteral("names")));
        State s = base_state();
        QStringList ids;
        // The three states must differ, or the second keep would find nothing new and write no
        // file. Prepending builds the ids newest first, the order in which list returns them.
        for (const char* v : {"low", "high", "full"}) {
            s.settings[0].value = v;
            ids.prepend(store.keep(shot_of("U2", s, _when)).id);
        }
        // The first snapshot takes the plain name and the next ones get -2 and -3. With equal
        // times it is the suffix that tells which is newer, so -3 comes first.
        QCOMPARE(ids, (QStringList{"20261217-051530-3", "20261217-051530-2", "20261217-051530"}));
        QStringList listed;
        for (const Entry& e : store.list("U2"))
            listed << e.id;
        QCOMPARE(listed, ids);
        QCOMPARE(store.load("20261217-051530-2", "U2").state.settings[0].value,
                 QStringLiteral("high"));
    }

    // A write that stops half-way leaves no file under a snapshot's name, and the earlier ones
    // read as before: one whose writer threw (a full disk), and one whose process was killed
    // between the two halves of its bytes.
    void an_interrupted_write_leaves_earlier_files_whole_data() {
        // Qt Test runs the test function once for each row added here.
        QTest::addColumn<bool>("killed");
        QTest::newRow("the write fails") << false;
        QTest::newRow("the process is killed") << true;
    }
    void an_interrupted_write_leaves_earlier_files_whole() {
        QFETCH(bool, killed);
        // The temporary folder outlives a row, so each row needs its own store; otherwise the
        // second would start with the files of the first.
        Store store(_tmp.filePath(killed ? QStringLiteral("killed") : QStringLiteral("cut")));
        const Kept first = store.keep(shot_of("U3", base_state(), _when));
        // The bytes are taken before the interrupted write, to be compared at the end with what
        // the file holds then.
        const QByteArray before = [&] {
            QFile f(first.file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        State other = base_state();
        // The state has to differ from the first one. With the same state, keep would stop before
        // writing and the mid_write hook would not run.
        other.rig.leds = 0;
        if (killed) {
            // The child works on its own copy of the store object but on the same folder. The hook
            // it sets does not exist in the parent, while the files it leaves do.
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                // The first half is on the disk when the process dies.
                store.mid_write = [](QSaveFile& f) {
                    // Flushing moves the buffered half into the part-file. SIGKILL cannot be
                    // caught and runs no destructors, so QSaveFile gets no chance to remove that
                    // file, just as when a process dies for real.
                    f.flush();
                    ::kill(::getpid(), SIGKILL);
                };
                // An exception must not unwind out of the child into its copy of the test runner,
                // which would then carry on with the remaining tests a second time.
                try {
                    store.keep(shot_of("U3", other, _when.addSecs(1)));
                } catch (...) {
                }
                ::_exit(0); // reached only when the kill did not happen: the parent sees it
            }
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            // If the hook did not run, the child ends through _exit(0) and WIFSIGNALED is false,
            // so the test fails here instead of passing without an interruption.
            QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
                     "the writer was not killed in the middle of its write");
            // The dead writer's part-file may stay behind; it is hidden and never listed.
            const QStringList left =
                QDir(store.folder("U3")).entryList(QDir::Files | QDir::NoDotAndDotDot);
            // Hidden files are left out of this listing, unlike in files_in, because a killed
            // writer may leave its part-file.
            QCOMPARE(left, QStringList{QFileInfo(first.file).fileName()});
        } else {
            // Here the exception unwinds through keep, so the uncommitted QSaveFile is destroyed
            // and discards its part-file. That is why the check after it can use files_in, which
            // also sees hidden files.
            store.mid_write = [](QSaveFile&) { throw std::runtime_error("killed"); };
            QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                     store.keep(shot_of("U3", other, _when.addSecs(1))));
            QCOMPARE(files_in(store.folder("U3")), QStringList{QFileInfo(first.file).fileName()});
        }
        const QList<Entry> listed = store.list("U3");
        QCOMPARE(listed.size(), 1);
        // An empty damaged text is how an entry says that its file reads well.
        QCOMPARE(listed[0].damaged, QString());
        QFile f(first.file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // The next write goes through.
        store.mid_write = {};
        QVERIFY(store.keep(shot_of("U3", other, _when.addSecs(1))).stored);
        QCOMPARE(store.list("U3").size(), 2);
    }

    // A file that does not read is listed as damaged, with why, in its place by its name's time.
    void damaged_files_are_listed() {
        Store store(_tmp.filePath(QStringLiteral("damaged")));
        const Kept good = store.keep(shot_of("U4", base_state(), _when));
        const QString dir = store.folder("U4");
        // The four names lie one to four seconds after the good snapshot, so the list puts them
        // above it in reverse order: the preset at index 0, the newer format at 1, the empty file
        // at 2 and the cut-off JSON at 3.
        write(QDir(dir).filePath("20261217-051531.json"), "{ \"format\": 1, \"board\": ");
        write(QDir(dir).filePath("20261217-051532.json"), "");
        write(QDir(dir).filePath("20261217-051533.json"), R"({"format": 2, "board": {}})");
        write(QDir(dir).filePath("20261217-051534.json"), R"({"voren_preset": 1, "parts": []})");
        const QList<Entry> listed = store.list("U4");
        QCOMPARE(listed.size(), 5);
        QCOMPARE(listed[0].id, QStringLiteral("20261217-051534"));
        QCOMPARE(listed[0].damaged, QStringLiteral("not a VOREN snapshot file"));
        QCOMPARE(listed[1].damaged,
                 QStringLiteral("written by a newer VOREN Link (snapshot format 2)"));
        QCOMPARE(listed[2].damaged, QStringLiteral("the file is empty"));
        // Just the beginning is compared, so the detail that follows it may change without
        // breaking the test.
        QVERIFY2(listed[3].damaged.startsWith(QStringLiteral("not valid JSON: ")),
                 qPrintable(listed[3].damaged));
        QCOMPARE(listed[4].id, good.id);
        QCOMPARE(listed[4].damaged, QString());
        QCOMPARE(listed[4].reason, QStringLiteral("by hand"));
        // The damaged newest file does not hide the readable one from the same-state check.
        QVERIFY(!store.keep(shot_of("U4", base_state(), _when.addSecs(10))).stored);
    }

    // Each line of the history says what changed from the one before it, in the diff's words;
    // a damaged file in between is skipped for the comparison, never for the list.
    void history_says_what_changed_from_the_one_before() {
        Store store(_tmp.filePath(QStringLiteral("history")));
        State s = base_state();
        const Kept oldest = store.keep(shot_of("U5", s, _when));
        // Two changes go into one snapshot, so that its line in the history has to join them with
        // a semicolon.
        s.settings[0].value = QStringLiteral("high");
        s.rig.axes[0].max_mv = 4450;
        const Kept middle = store.keep(shot_of("U5", s, _when.addSecs(60)));
        // The name places this file at 05:17:00, between the middle snapshot at 05:16:30 and the
        // newest at 05:18:30.
        write(QDir(store.folder("U5")).filePath("20261217-051700.json"), "{");
        // The brightness and the pedal keep their changed values, so compared with the middle
        // snapshot the missing cluster is the one difference. Comparing with the oldest would name
        // three.
        s.rig.parts.clear();
        const Kept newest = store.keep(shot_of("U5", s, _when.addSecs(180)));

        const QList<Step> steps = store.history("U5");
        QStringList ids;
        for (const Step& step : steps)
            ids << step.entry.id;
        QStringList listed;
        for (const Entry& e : store.list("U5"))
            listed << e.id;
        QCOMPARE(ids, listed);
        QCOMPARE(ids, (QStringList{newest.id, "20261217-051700", middle.id, oldest.id}));
        QCOMPARE(steps[0].changed, QStringLiteral("Kestrel K3 cluster removed"));
        QVERIFY(!steps[1].entry.damaged.isEmpty());
        // A damaged file has no state to compare, so its line says nothing about changes.
        QCOMPARE(steps[1].changed, QString());
        QCOMPARE(steps[2].changed, QStringLiteral("Status light medium → high; pedal 1 max 4200 → "
                                                  "4450 mV"));
        // The oldest snapshot has nothing before it, and its line stays empty as well.
        QCOMPARE(steps[3].changed, QString());
        QCOMPARE(steps[3].entry.reason, reason::BY_HAND);
        QVERIFY(store.history("nobody").isEmpty());
    }

    // A uid is a folder name only as far as it is safe: nothing leaves the snapshots folder.
    void a_uid_stays_in_its_folder_data() {
        QTest::addColumn<QString>("uid");
        QTest::newRow("parent") << "..";
        QTest::newRow("dot") << ".";
        QTest::newRow("climbs") << "../../escaped";
        QTest::newRow("slash") << "a/b";
        QTest::newRow("backslash") << "..\\..\\x";
        QTest::newRow("drive") << "C:\\Windows";
        QTest::newRow("absolute") << "/etc";
        // Windows reserves device names such as NUL and COM1 whatever their case, and also with an
        // extension, which the next row covers.
        QTest::newRow("device") << "NUL";
        QTest::newRow("device with dot") << "com1.txt";
        QTest::newRow("trailing dot") << "x.";
        QTest::newRow("not ascii") << "Zürich 1";
        // The explicit length keeps the zero byte inside the string; without it the conversion
        // would stop after the first letter.
        QTest::newRow("nul byte") << QString::fromUtf8("a\0b", 3);
    }
    void a_uid_stays_in_its_folder() {
        QFETCH(QString, uid);
        const QString root = _tmp.filePath(QStringLiteral("uids"));
        Store store(root);
        const QString name = Store::folder_name(uid);
        QVERIFY2(!name.contains('/') && !name.contains('\\') && !name.contains(':') &&
                     name != "." && name != ".." && !name.endsWith('.'),
                 qPrintable(name));
        // The part before the first dot is what counts for a device name: com1.txt gives COM1,
        // which folder_name must not let through.
        const QString upper = name.section('.', 0, 0).toUpper();
        QVERIFY2(upper != "NUL" && upper != "COM1", qPrintable(name));
        const Kept kept = store.keep(shot_of(uid, base_state(), _when));
        // Going up twice from the file must end at the root, so the board's folder lies exactly
        // one level below it.
        QCOMPARE(QFileInfo(QFileInfo(kept.file).absolutePath()).absolutePath(),
                 QFileInfo(root).absoluteFilePath());
        // The rows share one root, so a count of 1 also shows that no earlier uid was mapped to
        // the same folder.
        QCOMPARE(store.list(uid).size(), 1);
        // Two uids never share a folder.
        QVERIFY(Store::folder_name(uid) != Store::folder_name(uid + "x"));
    }
    void an_empty_uid_is_refused() {
        // An empty uid gets no substitute name; folder_name throws instead.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Store::folder_name(QString()));
    }

    // The diff says each change in the words a user reads.
    void diff_in_words_data() {
        // The number picks the case in the switch of diff_in_words, so a row and its case have to
        // be changed together. The numbers need not follow the order of the rows.
        QTest::addColumn<int>("change");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("only_before");
        QTest::addColumn<QStringList>("only_after");
        using L = QStringList;
        QTest::newRow("nothing") << 0 << L{} << L{} << L{};
        QTest::newRow("setting with a title") << 1 << L{"Status light medium → high"} << L{} << L{};
        QTest::newRow("setting with a unit") << 2 << L{"Neutral delay 5 → 10 s"} << L{} << L{};
        QTest::newRow("setting by its path")
            << 3 << L{"controls paddles swap → normal"} << L{} << L{};
        QTest::newRow("part added") << 4 << L{"Kestrel sport lever fitted"} << L{} << L{};
        QTest::newRow("part removed") << 5 << L{"Kestrel K3 cluster removed"} << L{} << L{};
        QTest::newRow("part moved to the other pair")
            << 12 << L{"Kestrel K3 cluster bus can2 → can1"} << L{} << L{};
        // The same part with another option and title makes one item that names both titles, not a
        // removal and a fitting.
        QTest::newRow("part swapped")
            << 6 << L{"cluster Kestrel K3 cluster → Aldera A4 cluster"} << L{} << L{};
        QTest::newRow("slot parameter") << 7 << L{"pedal 1 max 4200 → 4450 mV"} << L{} << L{};
        // Slots count from 0 in the state and from 1 in the words, so group 0 reads as "signal
        // group 1". The group's change comes before that of its output.
        QTest::newRow("output and its group")
            << 8 << L{"signal group 1 period 20000 → 18000 µs", "signal out 1 max 2000 → 2100 µs"}
            << L{} << L{};
        QTest::newRow("strip") << 9 << L{"shift light 12 → 0 LEDs"} << L{} << L{};
        // Each side has a setting the other lacks. Such settings go to only_before and only_after
        // and make no item, so there is no change in the list.
        QTest::newRow("setting unknown to the board")
            << 10 << L{} << L{"Status light = medium"} << L{"led pulse = on"};
        QTest::newRow("input fitted") << 11 << L{"stick 2 fitted"} << L{} << L{};
    }
    void diff_in_words() {
        QFETCH(int, change);
        QFETCH(QStringList, items);
        QFETCH(QStringList, only_before);
        QFETCH(QStringList, only_after);
        const State before = base_state();
        State after = before;
        switch (change) {
        case 1:
            after.settings[0].value = "high";
            break;
        case 2:
            after.settings[1].value = "10";
            break;
        case 3:
            after.settings[2].value = "normal";
            break;
        case 4:
            after.rig.parts.append({"shifter", 6, "Kestrel sport lever", ""});
            break;
        case 5:
            after.rig.parts.clear();
            break;
        case 6:
            after.rig.parts[0] = {"cluster", 1, "Aldera A4 cluster", "can2"};
            break;
        case 7:
            after.rig.axes[0].max_mv = 4450;
            break;
        case 8:
            after.rig.groups[0].period_us = 18000;
            after.rig.signals[0].us_max = 2100;
            break;
        case 9:
            after.rig.leds = 0;
            break;
        case 10:
            // This replaces the brightness entry, so the two states have no setting in common at
            // this index.
            after.settings[0] = {"led", "pulse", "on"};
            break;
        case 11:
            after.rig.axes.append({1, "stick", 300, 2400, 4700, 50});
            break;
        case 12:
            after.rig.parts[0].bus = "can1";
            break;
        default:
            break;
        }
        const Diff d = diff(before, after);
        QStringList texts;
        for (const auto& x : d.items)
            texts << x.text();
        QCOMPARE(texts, items);
        QCOMPARE(d.only_before, only_before);
        QCOMPARE(d.only_after, only_after);
        // same() follows the items alone. In the row with settings unknown to the other side it is
        // true and the summary says "no differences", although only_before and only_after are
        // filled.
        QCOMPARE(d.same(), items.isEmpty());
        QCOMPARE(d.summary(), items.isEmpty() ? QStringLiteral("no differences")
                                              : items.join(QStringLiteral("; ")));
    }

    // What a preset apply would change, said board → preset: what the preset fits, swaps or
    // sets, and nothing for what only the board has, which an apply leaves alone.
    void applying_a_preset_data() {
        // These numbers belong to the switch in applying_a_preset and are not those of
        // diff_in_words: 2 removes a part here and changes a setting there.
        QTest::addColumn<int>("change");
        QTest::addColumn<QStringList>("items");
        using L = QStringList;
        QTest::newRow("the same rig") << 0 << L{};
        QTest::newRow("part added") << 1 << L{"Kestrel sport lever fitted"};
        QTest::newRow("part only on the board") << 2 << L{};
        QTest::newRow("part swapped") << 3 << L{"cluster Kestrel K3 cluster → Aldera A4 cluster"};
        QTest::newRow("calibration end") << 4 << L{"pedal 1 max 4200 → 4450 mV"};
        QTest::newRow("input and output only on the board") << 5 << L{};
        QTest::newRow("strip unsaid") << 6 << L{};
        QTest::newRow("strip set") << 7 << L{"shift light 12 → 0 LEDs"};
        QTest::newRow("input fitted") << 8 << L{"stick 2 fitted"};
    }
    void applying_a_preset() {
        QFETCH(int, change);
        QFETCH(QStringList, items);
        const presets::Preset board = base_state().rig;
        presets::Preset preset = board;
        switch (change) {
        case 1:
            preset.parts.append({"shifter", 6, "Kestrel sport lever", ""});
            break;
        case 2:
            preset.parts.clear();
            break;
        case 3:
            preset.parts[0] = {"cluster", 1, "Aldera A4 cluster", "can2"};
            break;
        case 4:
            preset.axes[0].max_mv = 4450;
            break;
        case 5:
            // The preset no longer mentions the board's input, output and group. A plain diff
            // would have to report them, but an apply does not touch them, so no item is expected.
            preset.axes.clear();
            preset.signals.clear();
            preset.groups.clear();
            break;
        case 6:
            // A count of -1 means that the preset says nothing about the strip, and the board's 12
            // LEDs stay. A count of 0 is a real value and does make an item, as the next case
            // shows.
            preset.leds = -1;
            break;
        case 7:
            preset.leds = 0;
            break;
        case 8:
            preset.axes.append({1, "stick", 300, 2400, 4700, 50});
            break;
        default:
            break;
        }
        // The board comes first and the preset second; swapped, the items would read backwards,
        // such as 4450 → 4200 mV.
        const Diff d = applying(board, preset);
        QStringList texts;
        for (const auto& x : d.items)
            texts << x.text();
        QCOMPARE(texts, items);
        QVERIFY(d.only_before.isEmpty() && d.only_after.isEmpty());
    }

    // Taken, changed (a setting, a part, an input, the strip), restored: the board holds every
    // item again, nothing was saved on it, and the state it had is kept first.
    void restore_round_trip() {
        boardsim::Sim sim;
        sim.start();
        sim.with_state(fit_rig);
        vlink::Link link;
        vlink::greet(link, sim.device());
        Store store(_tmp.filePath(QStringLiteral("round")));
        const Kept kept = store.keep(take(link, reason::BY_HAND));
        // The snapshot to restore is loaded from the store, not taken from memory, so the round
        // trip includes the file.
        const Snapshot shot = store.load(kept.id, read(kept.file).board.uid);

        // The changes go straight into the simulated state. They cover each direction a restore
        // must handle: values to set back, a part to remove, a part to fit again, and an input in
        // a slot the snapshot leaves empty.
        sim.with_state([](boardsim::State& st) {
            set_setting(st, "led", "brightness", "high");
            set_setting(st, "gearbox", "timeout", "30");
            st.working.parts[QStringLiteral("shifter")] = 6;
            st.working.parts.erase(QStringLiteral("knob"));
            st.working.axes[0].max_mv = 4450;
            st.working.axes[1] = {QStringLiteral("stick"), 300, 2400, 4700, 50};
            st.working.led_count = 0;
        });
        // compare reaches the board through a function taking a verb and its arguments, so a
        // lambda around the link is enough.
        const Compared before = compare(
            [&](const QString& v, const ctl::Args& a) { return link.request(v, a); }, shot.state);
        QCOMPARE(before.result, Compared::Result::Differs);
        QVERIFY2(before.diff.summary().contains(QStringLiteral("pedal 1 max 4200 → 4450 mV")),
                 qPrintable(before.diff.summary()));

        // The log is emptied so that the search for ";save" below looks at lines sent from the
        // restore onwards.
        sim.clear_received();
        const Restored r = restore(link, shot, store);
        QVERIFY2(r.held(), qPrintable(r.said().join('\n')));
        QCOMPARE(r.said(), QStringList{QStringLiteral("Restored: %1 items, the board holds all of "
                                                      "them.")
                                           .arg(r.items)});
        // The sum is the settings plus the fitted rig: two parts, then one each for the input, the
        // signal group, the output and the strip. The shifter and the stick, which the restore
        // takes away, are not counted.
        QCOMPARE(r.items, shot.state.settings.size() + 2 + 1 + 1 + 1 + 1);
        // The list names the two settings that had to change. The others already held the right
        // value and count as items without being set.
        QCOMPARE(r.set, (QStringList{"Status light = medium", "Neutral delay = 5 s"}));
        QCOMPARE(setting_of(sim, "led", "brightness"), QStringLiteral("medium"));
        sim.with_state([](boardsim::State& st) {
            QCOMPARE(st.working.led_count, 12);
            QCOMPARE(st.working.axes[0].max_mv, 4200);
            // An input that the snapshot lacks is not erased from the state; its slot stays and
            // its shape becomes "off".
            QCOMPARE(st.working.axes[1].shape, QStringLiteral("off"));
            QVERIFY(!st.working.parts.count(QStringLiteral("shifter")));
            QCOMPARE(st.working.parts.at(QStringLiteral("knob")), 3);
        });
        for (const QString& line : sim.received())
            QVERIFY2(!line.contains(QStringLiteral(";save")), qPrintable(line));
        QVERIFY(r.before && r.before->stored);
        const Snapshot kept_before = read(r.before->file);
        QCOMPARE(kept_before.reason, reason::BEFORE_RESTORE);
        // The kept snapshot holds "high", the value from before the restore, so it must have been
        // read before the first setting was written.
        QVERIFY(kept_before.state.settings.contains(Setting{"led", "brightness", "high"}));
    }

    // A board that answers ok and keeps its old value is caught by the read-back; settings one
    // side lacks are named and left alone.
    void restore_reports_what_the_board_holds_differently() {
        boardsim::Sim sim;
        sim.start();
        sim.with_state(fit_rig);
        vlink::Link link;
        vlink::greet(link, sim.device());
        Store store(_tmp.filePath(QStringLiteral("sticky")));
        Snapshot shot = take(link, reason::BY_HAND);
        // The snapshot is edited here and the board is left as it was, so each edit creates one
        // known mismatch.
        for (Setting& s : shot.state.settings)
            if (s.path() == QLatin1String("led brightness"))
                s.value = QStringLiteral("high");
        shot.state.settings.append({"led", "pulse", "slow"});
        // With this entry gone, the board has a setting the snapshot does not know, the reverse of
        // the added "led pulse".
        shot.state.settings.removeIf(
            [](const Setting& s) { return s.path() == QLatin1String("knob wrap"); });
        shot.state.rig.axes[0].max_mv = 4450;
        // The two faults reach the result by different routes: the brightness is answered ok
        // without changing, while the input is refused outright. The read-back must report both.
        sim.set_sticky(QStringLiteral("led brightness"));
        sim.set_refuse(QStringLiteral("axis.set"), QStringLiteral("busy"));

        const Restored r = restore(link, shot, store);
        QVERIFY(!r.held());
        // The setting counts as set because the board answered ok; that the value did not take
        // shows up in differs().
        QCOMPARE(r.set, QStringList{"Status light = high"});
        QCOMPARE(r.differs(), (QStringList{"Status light: asked high, the board holds medium",
                                           "pedal 1 max: asked 4450 mV, the board holds 4200 mV"}));
        const QStringList said = r.said();
        // value(0) gives an empty string for an empty list, so a missing line fails the comparison
        // and does not stop the program.
        QCOMPARE(said.value(0),
                 QStringLiteral("Restored %1 items; the board holds 2 of them differently:")
                     .arg(r.items));
        QCOMPARE(said.mid(1, 2), r.differs());
        QVERIFY(said.contains(QStringLiteral("refused: analog in 1: busy")));
        QVERIFY(said.contains(QStringLiteral("Not on this board, left alone: led pulse = slow")));
        QVERIFY(said.contains(QStringLiteral("Not in the snapshot, left alone: knob wrap = off")));
        QCOMPARE(setting_of(sim, "knob", "wrap"), QStringLiteral("off"));
    }

    // After a plain preset apply: the items the board holds differently from the preset, and
    // nothing for what the board has beyond it.
    void read_back_after_an_apply() {
        boardsim::Sim sim;
        sim.start();
        // The board is not fitted with fit_rig here. Its strip stays at 0 LEDs because the one
        // command that would set 12 is refused.
        sim.set_refuse(QStringLiteral("led.set"), QStringLiteral("busy"));
        vlink::Link link;
        vlink::greet(link, sim.device());
        const presets::Board board = [&](const QString& v, const ctl::Args& a) {
            return link.request(v, a);
        };
        presets::Preset preset = base_state().rig;
        // The cluster is replaced by a part that can be fitted, which leaves the strip as the
        // single item expected to differ.
        preset.parts = {{"knob", 3, "Aldera rotary controller", ""}};
        const auto known = ctl::rows_as<ctl::Device>(link.request(ctl::verb::DEV_LIST).rows);
        const presets::Applied got = presets::apply(preset, board, known);
        // A refused item is reported and does not raise an error, so the apply returns and its
        // outcome can be checked against the board.
        QCOMPARE(got.failed, QStringList{"shift light: busy"});
        const Compared c = check_applied(board, preset);
        QCOMPARE(c.result, Compared::Result::Differs);
        QStringList held;
        for (const auto& d : c.diff.items)
            held << d.held();
        QCOMPARE(held.join("|"),
                 QStringList{"shift light: asked 12 LEDs, the board holds 0 LEDs"}.join("|"));
        // Setting an empty reason lifts the refusal, so the next one is the only one left in
        // force.
        sim.set_refuse(QStringLiteral("led.set"), QString());
        sim.set_refuse(QStringLiteral("servo.list"), QStringLiteral("busy"));
        const Compared unknown = check_applied(board, preset);
        // If the board cannot be read in full, the answer is Unknown with the reason, and not
        // Differs, although the strip still lacks its 12 LEDs.
        QCOMPARE(unknown.result, Compared::Result::Unknown);
        QCOMPARE(unknown.why, QStringLiteral("the board refused servo.list: busy"));
    }
};

QTEST_GUILESS_MAIN(TestSnapshots)
#include "test_snapshots.moc"
