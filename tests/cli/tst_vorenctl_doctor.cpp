// `vorenctl doctor` and the report's connection checks, run as programs
// against simulated boards announced in this test's runtime folder, with a
// settings file of each case's own: the exit status, the findings' levels and
// words (in --json and for people), and a port held by this very test.
#include "firmware_server.h"
#include "link.h"
#include "sim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What one run of vorenctl left behind; vorenctl() fills it and dump() prints it when a check
// fails.
struct Ran {
    // Stays -1 for a run that did not start, overran its time or crashed. The cases expect 0 or 1,
    // so such a run fails its exit status check.
    int code = -1;
    QString out;
    QString err;
};

// Both streams go in through one two-argument arg() call, so a "%3" that the tool itself printed
// is not taken for a placeholder.
QString dump(const Ran& r) {
    return QStringLiteral("exit %1\n--- stdout\n%2--- stderr\n%3").arg(r.code).arg(r.out, r.err);
}

// Runs vorenctl with its settings file (voren-link.ini) in `config`.
Ran vorenctl(const QStringList& args, const QString& config) {
    // The child inherits this process's environment with only the configuration folder replaced.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VORENCTL), args);
    // A run gets 60 seconds to finish. One that overruns is killed and waited for, so no QProcess
    // is destroyed with its child still running, and the caller gets a Ran with code -1 and no
    // output.
    if (!p.waitForStarted() || !p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    Ran r;
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Returns void because QVERIFY leaves its function with a bare return. The parent folders are made
// first, as QFile::open does not create them, and the file is closed on return, so its bytes are
// on disk before a caller starts vorenctl.
void write(const QString& path, const QByteArray& bytes) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The finding of `check` in a JSON list of findings, or an empty object.
QJsonObject finding(const QJsonArray& list, const QString& check) {
    // The first finding with the name wins. The empty object for none is what lets callers test
    // with isEmpty() that a check was not made.
    for (const auto& v : list)
        if (v.toObject().value(QStringLiteral("check")).toString() == check)
            return v.toObject();
    return {};
}

} // namespace

// Each data row names a rig; the test brings it about with set_up(), runs vorenctl as a separate
// process and compares exit status and output. The board is made when first needed and kept
// between cases, so set_up() must run at the start of each one to undo what the last left behind.
// It must also come before fill(), which reads the device path of the present board.
class TestVorenctlDoctor : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    // Null before the first case that wants a board and after a "none" case.
    std::unique_ptr<boardsim::Sim> _sim;
    // This process's own hold on the port in a "held" case. It is declared after the board, so it
    // is also destroyed before it.
    vlink::Link _holder;

    // One board, its faults cleared; "refuse-hello", "deaf", "held" (this test holds the
    // port) and "none" (no board at all) set it up for a case.
    void set_up(const QString& rig) {
        // The port is let go before anything else; left open, it would make the next case find its
        // board held too.
        _holder.close();
        // With "none" the board is destroyed, not just silenced, so there is no device to find.
        // The next case with another rig builds a new one.
        if (rig == QLatin1String("none")) {
            _sim.reset();
            return;
        }
        if (!_sim) {
            boardsim::Sim::Options o;
            o.name = QStringLiteral("doctor");
            _sim = std::make_unique<boardsim::Sim>(o);
            _sim->start();
        }
        // The board outlives a case, so a refusal or deafness set earlier has to be undone before
        // this case sets its own.
        _sim->set_refuse(QStringLiteral("hello"), QString());
        _sim->set_deaf(false);
        // Names without a branch here, such as "one" and "answers", leave a board with no fault.
        if (rig == QLatin1String("refuse-hello"))
            _sim->set_refuse(QStringLiteral("hello"), QStringLiteral("busy"));
        else if (rig == QLatin1String("deaf"))
            _sim->set_deaf(true);
        else if (rig == QLatin1String("held"))
            _holder.open(_sim->device());
    }

    // The settings file of a case, with the catalogue of the board's own release.
    QString config(const QByteArray& extra) {
        // The counter gives each call a folder of its own, config-1, config-2 and so on, so no
        // case reads the settings of another.
        static int n = 0;
        const QString dir = _tmp.filePath(QStringLiteral("config-%1").arg(++n));
        // The catalogue line goes before `extra`, since in an INI file a key belongs to the
        // section header above it: after "[connection]" it would be read as connection/catalogue.
        write(QDir(dir).filePath(QStringLiteral("voren-link/voren-link.ini")),
              "catalogue=" + _tmp.filePath(QStringLiteral("catalogue")).toUtf8() + "\n" + extra);
        return dir;
    }

    // Data rows are built before set_up() runs for them, so they cannot hold the device path and
    // carry placeholders instead. Without a board {dev} becomes an empty string; {pid} is this
    // test's own process, the holder in the "held" cases.
    QString fill(QString t) const {
        t.replace(QStringLiteral("{dev}"), _sim ? _sim->device() : QString());
        t.replace(QStringLiteral("{pid}"), QString::number(QCoreApplication::applicationPid()));
        t.replace(QStringLiteral("{tmp}"), _tmp.path());
        return t;
    }

private Q_SLOTS:
    // A user the port's permissions keep out is told the one thing that lets them in: joining
    // a group that may open it, or the udev rule when only the owner may. Root ignores
    // permissions, so the check runs vorenctl as an unprivileged user.
    void a_user_kept_out_is_told_how_to_get_in_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("words");
        // The tool runs with user and group 65534 and no other groups, so on a root-owned device
        // it counts as "others". Both 0660 and 0600 give others nothing; they differ in whether
        // the group could open the port, and so in the advice expected.
        QTest::newRow("the group may open it") << 0660 << "and you are not in it";
        QTest::newRow("only the owner may") << 0600 << "only its owner may";
    }
    void a_user_kept_out_is_told_how_to_get_in() {
        QFETCH(int, mode);
        QFETCH(QString, words);
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        // Taking on another user's ids needs root, so elsewhere the rows are skipped instead of
        // failing.
        if (::geteuid() != 0 || setpriv.isEmpty())
            QSKIP("needs root and setpriv to run vorenctl as another user");
        set_up(QStringLiteral("answers"));
        // Resolves the board's link to the device behind it; that path gets the mode and is the
        // one handed to --port.
        const QByteArray real = QFileInfo(_sim->device()).canonicalFilePath().toLocal8Bit();
        QCOMPARE(::chmod(real.constData(), mode_t(mode)), 0);
        // The device itself: the board's link to it lies in a folder of root's own. A copy of
        // the tool and a settings folder every user can reach, wherever the build tree lies.
        QTemporaryDir dir;
        // QTemporaryDir makes its folder for the owner alone. Others need read and execute on it,
        // or the unprivileged user could not reach the copied tool.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ReadOther |
                                                      QFile::ExeOther));
        const QString tool = dir.filePath(QStringLiteral("vorenctl"));
        QVERIFY(QFile::copy(QStringLiteral(VORENCTL), tool));
        QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                QFile::ExeOther));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Nothing creates the folder "none", so this run finds no settings file there. HOME moves
        // too, as the inherited one belongs to the user running the test.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("none")));
        env.insert(QStringLiteral("HOME"), dir.path());
        p.setProcessEnvironment(env);
        // --clear-groups drops the supplementary groups, which could otherwise still open the
        // port. setpriv replaces itself with the tool, so the exit code read below is vorenctl's
        // own.
        p.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                          QStringLiteral("--clear-groups"), QStringLiteral("--"), tool,
                          QStringLiteral("doctor"), QStringLiteral("--json"),
                          QStringLiteral("--port"), QString::fromLocal8Bit(real)});
        // Also false when setpriv could not be started, so a separate wait for the start is not
        // needed.
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitCode(), 1);
        // Output that is not a JSON object gives an empty one here; finding() then returns nothing
        // and the level check below fails, showing what was printed.
        const auto doc = QJsonDocument::fromJson(out.toUtf8()).object();
        const QJsonObject access =
            finding(doc.value(QStringLiteral("findings")).toArray(), QStringLiteral("access"));
        QVERIFY2(access.value(QStringLiteral("level")).toString() == QLatin1String("fail"),
                 qPrintable(out));
        QVERIFY2(access.value(QStringLiteral("text")).toString().contains(words), qPrintable(out));
        QVERIFY(!access.value(QStringLiteral("todo")).toString().isEmpty());
        // Nothing was tried past the refusal: the board heard no greeting from it.
        QVERIFY(finding(doc.value(QStringLiteral("findings")).toArray(), QStringLiteral("hello"))
                    .isEmpty());
    }

    void initTestCase() {
        QVERIFY(_tmp.isValid());
        // Written once for the whole class; the settings files made by config() point at this
        // folder.
        boardsim::write_firmware_folder(_tmp.filePath(QStringLiteral("catalogue")),
                                        boardsim::releases_around(QStringLiteral("1.2.0")));
    }

    // expect: "check=level", "check~words" (in its text or todo), "-check" (not made).
    void json_data() {
        QTest::addColumn<QString>("rig");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("expect");
        using L = QStringList;
        // The line naming the board is matched with its device path, so it also shows that the
        // board found is this test's own.
        QTest::newRow("a board that answers") << "one" << QByteArray() << 0
                                              << L{"ports=ok",
                                                   "board=ok",
                                                   "holder=ok",
                                                   "hello=ok",
                                                   "hello~VOREN One 1.4.0 (hw B) answers on {dev}",
                                                   "protocol=ok",
                                                   "firmware=ok",
                                                   "settings=ok",
                                                   "drive=ok"};
        // A held port stops the run short of the greeting, hence "-hello", while the settings are
        // still checked.
        QTest::newRow("held by another program")
            << "held" << QByteArray() << 1
            << L{"board=ok",
                 "holder=fail",
                 "holder~{dev} is held by ",
                 "holder~(process {pid})",
                 "holder~close it there, or stop its connection to the board.",
                 "-hello",
                 "settings=ok"};
        // A refused greeting is still an answer, so the finding quotes the board's reason; the
        // protocol check, which needs a greeting, is not made.
        QTest::newRow("hello refused")
            << "refuse-hello" << QByteArray() << 1
            << L{"holder=ok", "hello=fail", "hello~refused the greeting (hello: busy)",
                 "-protocol"};
        QTest::newRow("deaf") << "deaf" << QByteArray() << 1
                              << L{"holder=ok", "hello=fail",
                                   "hello~The VOREN board on {dev} does not answer",
                                   "hello~unplug it and plug it in again"};
        // A warning alone leaves the exit status at 0; the rows that exit 1 each have a finding at
        // "fail".
        QTest::newRow("mistyped key")
            << "one" << QByteArray("[connection]\nauto_conect=true\n") << 0
            << L{"hello=ok", "settings=warn", "settings~connection/auto_conect",
                 "settings~did you mean connection/auto_connect?"};
        // The checks that need no board, settings and drive, are made all the same.
        QTest::newRow("no board") << "none" << QByteArray() << 1
                                  << L{"ports=fail",  "ports~plug the board in",
                                       "-board",      "-hello",
                                       "settings=ok", "drive=ok"};
    }
    void json() {
        QFETCH(QString, rig);
        QFETCH(QByteArray, ini);
        QFETCH(int, code);
        QFETCH(QStringList, expect);
        set_up(rig);
        const Ran r = vorenctl({QStringLiteral("--timeout"), QStringLiteral("1"),
                                QStringLiteral("doctor"), QStringLiteral("--json")},
                               config(ini));
        QVERIFY2(r.code == code, qPrintable(dump(r)));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
        QVERIFY2(doc.isObject(), qPrintable(error.errorString() + QLatin1Char('\n') + dump(r)));
        const QJsonObject top = doc.object();
        // The "usable" flag and the exit status have to agree: true exactly when the row expects
        // 0.
        QCOMPARE(top.value(QStringLiteral("usable")).toBool(), code == 0);
        const QJsonArray list = top.value(QStringLiteral("findings")).toArray();
        for (const auto& v : list) {
            const QJsonObject f = v.toObject();
            QCOMPARE(f.keys(), (QStringList{"check", "level", "text", "todo"}));
        }
        for (const QString& e : expect) {
            // "-hello" becomes "hello", and the check passes when no finding has that name.
            if (e.startsWith(QLatin1Char('-'))) {
                QVERIFY2(finding(list, e.mid(1)).isEmpty(), qPrintable(e + '\n' + dump(r)));
                continue;
            }
            // Only the first separator splits. "holder~(process {pid})" gives the name "holder"
            // and the words "(process {pid})", where the placeholder is then filled in; "ports=ok"
            // gives "ports" and the level "ok".
            const bool words = e.contains(QLatin1Char('~'));
            const QChar sep = words ? QLatin1Char('~') : QLatin1Char('=');
            const QJsonObject f = finding(list, e.section(sep, 0, 0));
            QVERIFY2(!f.isEmpty(), qPrintable(e + '\n' + dump(r)));
            const QString want = fill(e.section(sep, 1));
            if (words)
                QVERIFY2((f.value(QStringLiteral("text")).toString() + QLatin1Char(' ') +
                          f.value(QStringLiteral("todo")).toString())
                             .contains(want),
                         qPrintable(e + '\n' + dump(r)));
            else
                QVERIFY2(f.value(QStringLiteral("level")).toString() == want,
                         qPrintable(e + '\n' + dump(r)));
        }
    }

    // For people: one line a finding, the level word first, what to do after a dash.
    void lines_for_people_data() {
        QTest::addColumn<QString>("rig");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("line");
        // The level word is padded to five columns, so "ok" is followed by three spaces and "fail"
        // by one. The line is matched only up to the serial number, whose value is not pinned.
        QTest::newRow("a board that answers")
            << "one" << 0 << "ok   VOREN One 1.4.0 (hw B) answers on {dev} (serial ";
        // Linux keeps at most 15 characters of a process name, so tst_vorenctl_doctor shows up as
        // tst_vorenctl_do.
        QTest::newRow("held") << "held" << 1
                              << "fail {dev} is held by tst_vorenctl_do (process {pid}) — close "
                                 "it there, or stop its connection to the board.";
        QTest::newRow("no board") << "none" << 1 << " — plug the board in with a USB cable";
    }
    void lines_for_people() {
        QFETCH(QString, rig);
        QFETCH(int, code);
        QFETCH(QString, line);
        set_up(rig);
        const Ran r =
            vorenctl({QStringLiteral("--timeout"), QStringLiteral("1"), QStringLiteral("doctor")},
                     config({}));
        QVERIFY2(r.code == code, qPrintable(dump(r)));
        QVERIFY2(r.out.contains(fill(line)), qPrintable(fill(line) + '\n' + dump(r)));
        // Five columns of level and then a non-space at once: a wrapped or indented continuation
        // line would not match.
        static const QRegularExpression shape(QStringLiteral("^(ok   |warn |fail )\\S"));
        // Trimming takes off the last newline, which would otherwise give an empty line at the end
        // that fails the pattern.
        const QStringList lines = r.out.trimmed().split(QLatin1Char('\n'));
        // Even without a board there are three findings: ports, settings and drive.
        QVERIFY2(lines.size() >= 3, qPrintable(dump(r)));
        for (const QString& l : lines)
            QVERIFY2(shape.match(l).hasMatch(), qPrintable(l + '\n' + dump(r)));
        // Findings belong on stdout, failed ones included, so stderr stays empty even when the
        // exit status is 1.
        QVERIFY2(r.err.isEmpty(), qPrintable(dump(r)));
    }

    // The support report carries the checks, made before the report's own connection
    // opened the port: a free board is greeted by both, a held one is named with its holder.
    void report_carries_the_checks_data() {
        QTest::addColumn<QString>("rig");
        QTest::addColumn<QString>("check");
        QTest::addColumn<bool>("board");
        QTest::newRow("a board that answers")
            << "one"
            << "ok   VOREN One 1.4.0 (hw B) answers on {dev}" << true;
        QTest::newRow("held") << "held"
                              << "fail {dev} is held by tst_vorenctl_do (process {pid})" << false;
    }
    void report_carries_the_checks() {
        QFETCH(QString, rig);
        QFETCH(QString, check);
        QFETCH(bool, board);
        set_up(rig);
        const QString file = _tmp.filePath(QStringLiteral("report-%1.json").arg(rig));
        // A report left by an earlier run must not be read in place of this one's.
        QFile::remove(file);
        const Ran r = vorenctl(
            {QStringLiteral("--timeout"), QStringLiteral("1"), QStringLiteral("report"), file},
            config({}));
        // Writing the report succeeds even with the port held, a state in which doctor itself
        // exits 1.
        QVERIFY2(r.code == 0, qPrintable(dump(r)));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject doc = QJsonDocument::fromJson(f.readAll()).object();
        const QJsonArray lines = doc.value(QStringLiteral("connection_checks")).toArray();
        QStringList texts;
        for (const auto& l : lines)
            texts << l.toString();
        QVERIFY2(texts.size() >= 3, qPrintable(texts.join('\n')));
        // Exactly one line may hold the expected text, so a check entered twice fails as well as
        // one left out.
        QVERIFY2(texts.filter(fill(check)).size() == 1,
                 qPrintable(fill(check) + '\n' + texts.join('\n')));
        // The report's own connection came after the checks had let the board go.
        QCOMPARE(
            doc.value(QStringLiteral("identity")).toObject().contains(QStringLiteral("product")),
            board);
    }

    void cleanupTestCase() {
        // The port is closed while the board behind it still exists.
        _holder.close();
        _sim.reset();
    }
};

// These tests need an event loop but no window, so they run on a QCoreApplication and work without
// a display.
QTEST_GUILESS_MAIN(TestVorenctlDoctor)
#include "tst_vorenctl_doctor.moc"
