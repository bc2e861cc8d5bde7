// The support report, written and read back: against the simulated board,
// and with no board at all.
#include "report.h"
#include "sim.h"

#include <QTemporaryDir>
#include <QtTest>

using presets::Json;

namespace {

// The raw bytes go out beside the parsed tree because the tests search the whole file for withheld
// text, wherever in the tree it might sit. If the file does not open, the caller's bytes stay as
// they were and the result is a default Json.
Json read_back(const QString& path, QByteArray* bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Json();
    *bytes = f.readAll();
    return Json::parse(bytes->toStdString());
}

const QString HANDOVER = QStringLiteral("ZQ7_REPORT1");

} // namespace

// Both tests take the same road: gather_report builds the tree, write_report puts it into a
// temporary folder, and read_back parses what is on the disk. The checks on the content therefore
// see the written file, not the tree in memory.
class TestReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_report_of_a_board_says_what_it_was_and_withholds_the_handover() {
        boardsim::Sim::Options options;
        options.announce = false;
        boardsim::Sim sim(options);
        sim.start();
        // This provokes one known refusal before the report is gathered. The refusal counter is
        // later compared with exactly 1, so a second refused request anywhere in this test would
        // break that check.
        sim.set_refuse(QStringLiteral("knob.get"), QStringLiteral("nope"));
        vlink::Link link;
        link.set_handover(HANDOVER);
        link.open(sim.device());
        QVERIFY(!link.request(QStringLiteral("knob.get"), {0}).ok);
        link.console_open();
        // Waiting until the board has received the handover proves that it really crossed the
        // link. Without that, its absence from the report would prove little.
        QVERIFY(sim.wait_received([](const QString& l) { return l == HANDOVER; }));
        link.console_close();

        presets::ReportInput in;
        in.tool_version = QStringLiteral("9.8.7");
        in.device = sim.device();
        in.description = QStringLiteral("VOREN One (simulated)");
        // A message that happened to carry an access code is withheld too.
        in.messages = {QStringLiteral("12:00:00  good  Connected."),
                       QStringLiteral("12:00:01  bad  typed ") + ctl::DEFAULT_HANDOVER};
        const Json report = presets::gather_report(link, in);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.json"));
        presets::write_report(report, path, link);

        QByteArray bytes;
        const Json back = read_back(path, &bytes);
        QCOMPARE(back["tool"]["version"], "9.8.7");
        QCOMPARE(back["qt"], qVersion());
        QVERIFY(!back["os"]["kernel"].get<std::string>().empty());
        QCOMPARE(back["port"]["device"], sim.device().toStdString());
        QVERIFY(!back["identity"]["product"].get<std::string>().empty());
        QVERIFY(back["status"].is_array() && !back["status"].empty());
        QCOMPARE(back["io"]["fields"].size(), size_t(8));
        QVERIFY(back["settings"].is_array() && !back["settings"].empty());
        QVERIFY(back["rig"].contains("parts"));
        QCOMPARE(back["messages"].size(), size_t(2));
        QCOMPARE(back["messages"][0], "12:00:00  good  Connected.");

        const Json& t = back["traffic"];
        // The exchanges have a lower bound, so gathering may ask the board more without breaking
        // the test; the refusals are exact.
        QVERIFY(t["counters"]["exchanges"].get<int>() >= 8);
        QCOMPARE(t["counters"]["refusals"], 1);
        bool refused = false, console = false, cfg_list = false;
        // An entry without a verb or a reply reads as empty through value(), so other kinds of
        // entry pass through the loop. The flags gather with |=, which makes order and repeats
        // irrelevant.
        for (const auto& e : t["entries"]) {
            refused |= e.value("reply", "") == "err" && e.value("verb", "") == "knob.get";
            console |= e["kind"] == "console session started";
            cfg_list |= e.value("verb", "") == "cfg.list" && e.value("reply", "") == "ok";
        }
        QVERIFY(refused);
        QVERIFY(console);
        QVERIFY(cfg_list);

        QVERIFY(!bytes.contains(HANDOVER.toUtf8()));
        QVERIFY(!bytes.contains(ctl::DEFAULT_HANDOVER.toUtf8()));
        // The marker shows that withheld text is replaced visibly, not silently dropped.
        QVERIFY(bytes.contains("(withheld)"));
    }

    void without_a_board_the_report_still_says_what_it_has() {
        vlink::Link link;
        presets::ReportInput in;
        in.tool_version = QStringLiteral("1.0");
        const Json report = presets::gather_report(link, in);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.json"));
        presets::write_report(report, path, link);
        QByteArray bytes;
        const Json back = read_back(path, &bytes);
        // The link was never opened, so each section that needs a board holds an error in place of
        // its data, while the tool's version is still reported.
        for (const char* part : {"identity", "status", "io", "settings", "rig"})
            QCOMPARE(back[part]["error"], "not connected");
        QCOMPARE(back["tool"]["version"], "1.0");
        QVERIFY(back["traffic"]["entries"].empty());
        QVERIFY(!bytes.contains(ctl::DEFAULT_HANDOVER.toUtf8()));

        // A folder that is not there: the error names the file, nothing is left.
        const QString nowhere = dir.filePath(QStringLiteral("missing/report.json"));
        try {
            presets::write_report(report, nowhere, link);
            QFAIL("wrote into a missing folder");
        } catch (const presets::IoError& e) {
            // The path is turned to native separators before the comparison, so the check also
            // fits a platform that writes paths with backslashes.
            QVERIFY(QString::fromUtf8(e.what()).endsWith(QDir::toNativeSeparators(nowhere)));
        }
        QVERIFY(!QFile::exists(nowhere));
    }
};

QTEST_GUILESS_MAIN(TestReport)
#include "test_report.moc"
