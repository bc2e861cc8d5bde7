// The Update page in the real window: the catalogue and downloads against a
// local HTTPS stand-in, the update sequence against the simulated board and
// its updater drive.
#include "app.h"

#include "../app/fake_dialogs.h"
#include "https_standin.h"
#include "sim.h"
#include "update_page.h"
#include "updater.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {

const QString CATALOGUE_PATH = QStringLiteral("/api/firmware?product=voren-one");
const QString NO_ANSWER = QStringLiteral(
    "No answer from 127.0.0.1 — check the connection, or use a file you already have.");

// The simulated board's port while it exists, as the system's scan would list it.
struct LivePorts : vport::PortSource {
    // Not owned. start_sim() points it at the running board and init() sets it back to null, which
    // leaves only the plain serial port in the list.
    boardsim::Sim* sim = nullptr;
    QList<vport::PortInfo> ports() const override {
        QList<vport::PortInfo> out{
            {QStringLiteral("/dev/ttyS9"), QStringLiteral("serial port"), false}};
        // The path is looked up again on every scan, so the board's entry leaves the list when its
        // device goes away for the updater and returns with it. The end of an update is noticed
        // through that change.
        if (sim && QFileInfo::exists(sim->device()))
            out.append({sim->device(), QStringLiteral("VOREN One (simulated)"), true});
        return out;
    }
};

// Wraps the releases in the document the page expects. nlohmann reads a braced list made up of
// name and value pairs as an object and other braced lists as an array, so {{{"version",
// "1.5.0"}}} arrives here as an array holding one object.
QByteArray catalogue(const nlohmann::ordered_json& releases) {
    nlohmann::ordered_json doc;
    doc["releases"] = releases;
    return QByteArray::fromStdString(doc.dump());
}

// Gives lower-case hex. The download rows send it in upper case, so the page has to compare
// digests without regard to case.
QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Lists files by their path relative to dir, for example "VOREN firmware/v.rfu.part". An empty
// folder adds nothing and a folder that does not exist gives an empty list, so an expected empty
// list means no files rather than no folders.
QStringList files_below(const QString& dir) {
    QStringList out;
    const QDir d(dir);
    // Without NoDotAndDotDot the recursion would follow "." and ".." and never end.
    for (const auto& info : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (info.isDir())
            for (const auto& inner : files_below(info.filePath()))
                out.append(info.fileName() + QLatin1Char('/') + inner);
        else
            out.append(info.fileName());
    }
    // Sorted so that comparing with an expected list does not depend on the order in which the
    // folders were walked.
    out.sort();
    return out;
}

} // namespace

// Each test builds a real window through make_app(), with fakes in place of the file dialogs, the
// port scan, the home folder, the drive folder and the clock. It then drives the page by its
// methods or buttons and reads back the texts, button states and files. Work that finishes later
// is waited for with the QTRY macros, which run the event loop; a plain QCOMPARE straight after a
// call checks what the call did before returning. The server is shared by the whole run, while the
// folders, the board and the clock offset are new for every test and data row.
class TestUpdatePage : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpsStandIn> server;
    // Holds the home folder, the drive's mount folder and the board's device link. It is declared
    // before sim so that the board is destroyed first even when the members go by themselves.
    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<boardsim::Sim> sim;
    // The window gets the addresses of ports and dialogs, so both are members and outlive the
    // windows, which are local to the tests.
    LivePorts ports;
    FakeDialogs dialogs;
    // Milliseconds added to the page's clock. Raising it makes a running wait look older, so
    // time-outs can be tested without sitting through them.
    std::shared_ptr<std::atomic<qint64>> skew_ms;

    QString home() const { return tmp->filePath(QStringLiteral("home")); }
    // Shared by both sides: the simulated board puts its updater drive below this folder, and the
    // page looks for mounted drives there.
    QString drive_base() const { return tmp->filePath(QStringLiteral("media")); }
    // The page is told only the home folder and adds the last part itself, so this name has to
    // match the one the page uses.
    QString downloads() const { return QDir(home()).filePath(QStringLiteral("VOREN firmware")); }

    // Needs tmp from init(). With with_drive false the board can still restart into its updater,
    // but no drive turns up below the folder that the page searches.
    void start_sim(bool with_drive = true) {
        boardsim::Sim::Options o;
        o.announce = false;
        o.link_dir = tmp->filePath(QStringLiteral("dev"));
        if (with_drive)
            o.drive_base = drive_base();
        o.updater_step_ms = 150;
        sim = std::make_unique<boardsim::Sim>(o);
        sim->start();
        // From here on the port scan can list the board, so this has to happen before a test
        // connects.
        ports.sim = sim.get();
    }

    std::unique_ptr<app::App> make_app(bool trust = true) {
        app::Seams seams;
        seams.dialogs = &dialogs;
        seams.ports = &ports;
        vsettings::ToolSettings settings;
        settings.catalogue = server->origin() + QStringLiteral("/api/firmware");
        seams.settings = std::make_shared<const vsettings::ToolSettings>(settings);
        auto w = std::make_unique<app::App>(seams);
        pages::UpdateSeams s;
        s.home = home();
        s.drive_bases = QStringList{drive_base()};
        if (trust)
            s.extra_cas = {server->certificate()};
        // Real steady time plus the offset: storing 46000 moves the page 46 s ahead at once. The
        // lambda copies the shared pointer, so it keeps its own counter alive and does not depend
        // on the member, which init() replaces.
        s.clock_ms = [skew = skew_ms] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count() +
                   skew->load();
        };
        // The page exists as soon as the window does, so the seams are set before the window is
        // handed out. Showing the page for the first time already asks the catalogue and would
        // otherwise do so without them.
        page(*w)->set_seams(s);
        return w;
    }

    static pages::UpdatePage* page(app::App& w) {
        // The cast is unchecked: it relies on the page registered under "Update" being an
        // UpdatePage.
        return static_cast<pages::UpdatePage*>(w.page(QStringLiteral("Update")));
    }

    void connect_ok(app::App& w) {
        // The identity arrives after the call returns, once the board has answered, hence the
        // wait. A failed check returns from this helper with the test already marked as failed.
        w.connect_board();
        QTRY_VERIFY_WITH_TIMEOUT(w.identity().has_value(), 5000);
    }

    void fetch(app::App& w) {
        page(w)->fetch_releases();
        // Compared with no wait in between, so the page has to announce the request before
        // fetch_releases() returns.
        QCOMPARE(w.message(), QStringLiteral("Asking 127.0.0.1 what is published…"));
        // Waits for the announcement to go rather than for a particular result, so tests of
        // success and of failure can both use this and then check the message themselves.
        QTRY_VERIFY_WITH_TIMEOUT(!w.message().startsWith(QStringLiteral("Asking")), 10000);
    }

    QString write_package(const QString& version, const QString& name) {
        const QString path = tmp->filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        // The 90000 image bytes plus the packaging show up as "88 KB" in the tests, while a bare
        // 90000-byte file shows as "87 KB": 90000 / 1024 is 87.9 and the fraction is dropped, so
        // the package is at least 88 * 1024 = 90112 bytes. The file is closed as the function
        // returns, so the caller sees its full length.
        f.write(boardsim::make_package(version, QByteArray(90000, 'i')));
        return path;
    }

    QPushButton* button(app::App& w, const char* name) {
        // Found by object name, not by label. The result is null when no button has that name, and
        // the tests use it without checking.
        return w.findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // Where the drive appears directly below the base. Tests without a simulated board create this
    // folder themselves, which is enough for the page to take it as a mounted updater.
    QString drive() const { return QDir(drive_base()).filePath(QStringLiteral("VOREN")); }

    // A package copied onto a drive by hand with no board about: the page then
    // waits for a port that does not come.
    bool copied_by_hand(app::App& w) {
        auto* p = page(w);
        if (!QDir().mkpath(drive()))
            return false;
        dialogs.file = write_package(QStringLiteral("1.5.0"), QStringLiteral("v.rfu"));
        p->choose();
        p->find_drive();
        p->copy_now();
        // The result is returned instead of checked here, so that a QVERIFY in the calling test
        // can stop that test.
        return QTest::qWaitFor([p] { return p->watch() == QLatin1String("port"); }, 5000);
    }

private Q_SLOTS:
    void initTestCase() {
        try {
            // One server serves every test. A failure to start is turned into a QFAIL with its
            // reason, and Qt Test then skips the tests instead of letting each of them time out.
            server = std::make_unique<HttpsStandIn>();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

    void init() {
        // Comes first because home() and drive_base() read it. Qt Test runs init() before each
        // data row as well, so rows do not see one another's files.
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        QVERIFY(QDir().mkpath(home()));
        QVERIFY(QDir().mkpath(drive_base()));
        // Assigned in place, so the object keeps its address while the recorded boxes, the chosen
        // file and the answer go back to their defaults.
        dialogs = FakeDialogs{};
        // A new counter rather than a reset one, so every test starts with the page on real time.
        skew_ms = std::make_shared<std::atomic<qint64>>(0);
        server->routes.clear();
        // Emptied so that a test can compare the whole list of requests and prove that nothing
        // else was asked for.
        server->requested.clear();
        ports.sim = nullptr;
    }
    void cleanup() {
        // The board goes before the folder, since its device link and updater drive lie inside it.
        sim.reset();
        tmp.reset();
    }

    // ------------------------------------------------------------ the catalogue

    // A slow catalogue host is waited for as long as any download would be: the page's list
    // keeps the catalogue's own time-out, unlike the short check on connect.
    void a_slow_catalogue_is_still_listed() {
        server->routes[CATALOGUE_PATH] = {200, catalogue({{{"version", "1.5.0"}}}), -1, false,
                                          4000};
        auto w = make_app();
        page(*w)->fetch_releases();
        // Allows 15 s, more than fetch() does, because this route holds its answer back. The
        // announcement also goes away on a failure, so the checks after this one are what prove
        // that the list arrived.
        QTRY_VERIFY_WITH_TIMEOUT(!w->message().startsWith(QStringLiteral("Asking")), 15000);
        QCOMPARE(w->message(), QStringLiteral("1 release(s) published."));
        QCOMPARE(page(*w)->releases().size(), 1);
    }

    void catalogue_marks_what_the_board_refuses() {
        start_sim();
        server->routes[CATALOGUE_PATH] = {
            200, catalogue({{{"version", "1.3.0"}, {"fileName", "old.rfu"}},
                            {{"version", "1.5.0"},
                             {"channel", "beta"},
                             {"fileName", "new.rfu"},
                             {"summary", "Quicker start"},
                             {"added", "A\nB"},
                             {"sizeBytes", 1048575},
                             {"releasedAt", "2024-05-06T10:00:00Z"}}})};
        auto w = make_app();
        connect_ok(*w); // the board runs 1.4.0
        fetch(*w);
        QCOMPARE(w->message(), QStringLiteral("2 published, 1 older than this board."));
        QCOMPARE(w->message_kind(), QStringLiteral("good"));
        auto* list = w->findChild<QComboBox*>(QStringLiteral("releases"));
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->itemText(0), QStringLiteral("1.3.0   old.rfu   — older than this board"));
        QCOMPARE(list->itemText(1), QStringLiteral("1.5.0  (beta)   new.rfu"));
        // The first entry is refused by the board, so the page preselects the one that can be
        // installed.
        QCOMPARE(list->currentIndex(), 1);
        // The line break in "added" becomes "; ", and the size is cut to whole kilobytes: 1048575
        // is one byte short of 1024 * 1024 and shows as 1023 KB. Only the day is kept from the
        // release time.
        QCOMPARE(page(*w)->note_text(),
                 QStringLiteral("Quicker start\nAdded: A; B\n1023 KB · released 2024-05-06"));
        auto* download = button(*w, "download");
        QVERIFY(download->isEnabled());

        list->setCurrentIndex(0);
        QVERIFY(!download->isEnabled());
        QVERIFY(
            page(*w)->note_text().endsWith(QStringLiteral("so nothing is at risk either way.")));
        // Called directly, past the disabled button, so this tests the refusal inside download()
        // itself.
        page(*w)->download();
        QVERIFY(
            w->message().startsWith(QStringLiteral("The board is on 1.4.0 and this is 1.3.0.")));
        QCOMPARE(w->message_kind(), QStringLiteral("warn"));
        QCOMPARE(server->requested, QStringList{CATALOGUE_PATH});

        // Without a board nothing is marked.
        w->disconnect_board();
        // Read straight after disconnecting, without another fetch: the list already held is
        // marked anew whenever the board changes.
        QCOMPARE(list->itemText(0), QStringLiteral("1.3.0   old.rfu"));
        QVERIFY(download->isEnabled());
    }

    // The rows fall into two kinds. No usable answer from the host, whether by status or by
    // certificate, gives the same "No answer" warning; an answer that came but cannot be read is
    // "bad" and says what is wrong. An empty list is read correctly and is only a warning.
    void catalogue_failures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("kind");
        QTest::newRow("http error") << 404 << QByteArray("gone") << true << NO_ANSWER << "warn";
        QTest::newRow("server error") << 500 << QByteArray("{}") << true << NO_ANSWER << "warn";
        // The body is a valid catalogue, so only the missing certificate can make this row fail.
        QTest::newRow("untrusted certificate")
            << 200 << catalogue({{{"version", "1.5.0"}}}) << false << NO_ANSWER << "warn";
        QTest::newRow("not json") << 200 << QByteArray("<html>hello</html>") << true
                                  << "Could not read the release list: the answer is not JSON"
                                  << "bad";
        QTest::newRow("wrong shape") << 200 << QByteArray(R"({"releases": "1.5.0"})") << true
                                     << "Could not read the release list: \"releases\" is not a "
                                        "list"
                                     << "bad";
        QTest::newRow("nothing published") << 200 << QByteArray(R"({"releases": []})") << true
                                           << "Nothing published for this product yet."
                                           << "warn";
    }
    void catalogue_failures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, trusted);
        QFETCH(QString, message);
        QFETCH(QString, kind);
        server->routes[CATALOGUE_PATH] = {status, body};
        auto w = make_app(trusted);
        fetch(*w);
        // Only the beginning is compared, so a message may go on with further detail.
        QVERIFY2(w->message().startsWith(message), qPrintable(w->message()));
        QCOMPARE(w->message_kind(), kind);
        QVERIFY(page(*w)->releases().isEmpty());
    }

    // The messages are compared right after the call with no event loop in between, so the address
    // has to be refused before any request is made. The kind is "bad", unlike the warning for a
    // host that does not answer.
    void plain_http_catalogue_is_refused_in_its_own_words() {
        app::Seams seams;
        seams.dialogs = &dialogs;
        seams.ports = &ports;
        vsettings::ToolSettings settings;
        settings.catalogue = QStringLiteral("http://127.0.0.1:1/api/firmware");
        seams.settings = std::make_shared<const vsettings::ToolSettings>(settings);
        app::App w(seams);
        page(w)->fetch_releases();
        QCOMPARE(w.message(), QStringLiteral("The catalogue must be an https:// address or a "
                                             "folder: http://127.0.0.1:1/api/firmware"));
        QCOMPARE(w.message_kind(), QStringLiteral("bad"));
    }

    void unconfigured_catalogue_says_no_answer() {
        app::Seams seams;
        seams.dialogs = &dialogs;
        seams.ports = &ports;
        seams.settings = std::make_shared<const vsettings::ToolSettings>(); // the placeholder host,
                                                                            // which never resolves
        app::App w(seams);
        page(w)->fetch_releases();
        // Taken from the constant, so the expected text follows a change of the default address.
        const QString host = QUrl(vsettings::DEFAULT_CATALOGUE).host();
        QTRY_COMPARE_WITH_TIMEOUT(
            w.message(),
            QStringLiteral("No answer from %1 — check the connection, or use a file you already "
                           "have.")
                .arg(host),
            20000);
    }

    // ------------------------------------------------------------ downloads

    void download_checks_data() {
        // In the rows, message is the beginning of the expected message, while files is the exact
        // list, so a file left behind or put elsewhere fails the row.
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<QString>("url");
        QTest::addColumn<qint64>("size");    // -1: the body's
        QTest::addColumn<QString>("digest"); // "right": the body's, in upper case
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("files"); // everything below the home folder afterwards
        const QString ok = QStringLiteral("Downloaded to ");
        const QString dir = QStringLiteral("VOREN firmware/");
        QTest::newRow("intact") << "voren-1.5.0.rfu"
                                << "/files/p.rfu" << qint64(-1) << "right" << ok
                                << QStringList{dir + "voren-1.5.0.rfu"};
        // A published size of 0 counts as no size at all. Taken literally it would refuse the
        // 90000 bytes that arrive.
        QTest::newRow("nothing published to compare")
            << "voren-1.5.0.rfu"
            << "/files/p.rfu" << qint64(0) << "" << ok << QStringList{dir + "voren-1.5.0.rfu"};
        // Only the last part of the published name is used: "../../outside.rfu" is saved as
        // "outside.rfu" inside the download folder, not two levels above it.
        QTest::newRow("folder part dropped")
            << "../../outside.rfu"
            << "/files/p.rfu" << qint64(-1) << "right" << ok << QStringList{dir + "outside.rfu"};
        // The last part here is "..", which cannot name a file, so the page falls back to
        // "voren.rfu".
        QTest::newRow("no usable name")
            << "fw/.."
            << "/files/p.rfu" << qint64(-1) << "right" << ok << QStringList{dir + "voren.rfu"};
        // The transfer itself completes and only the comparison fails. In that case nothing may
        // remain, not even the ".part" file.
        QTest::newRow("short") << "v.rfu"
                               << "/files/p.rfu" << qint64(200000) << "right"
                               << "Could not download it: That download is not intact: got "
                                  "90000 bytes, the site says 200000."
                               << QStringList{};
        // The size is right and the digest has the full 64 hex digits, so the row fails on the
        // comparison of contents and nothing earlier.
        QTest::newRow("checksum") << "v.rfu"
                                  << "/files/p.rfu" << qint64(-1) << QString(64, 'a')
                                  << "Could not download it: That download is not intact: the "
                                     "file does not match the checksum the site publishes."
                                  << QStringList{};
        // A transfer that breaks off may leave its ".part"; the next try overwrites it.
        QTest::newRow("missing file")
            << "v.rfu"
            << "/files/none.rfu" << qint64(-1) << "right"
            << "Could not download it: " << QStringList{dir + "v.rfu.part"};
        QTest::newRow("address naming another host")
            << "v.rfu"
            << "@evil.example/x" << qint64(-1) << "right"
            << "Could not download it: the catalogue gives no usable address for it"
            << QStringList{};
    }
    void download_checks() {
        QFETCH(QString, file_name);
        QFETCH(QString, url);
        QFETCH(qint64, size);
        QFETCH(QString, digest);
        QFETCH(QString, message);
        QFETCH(QStringList, files);
        const QByteArray body(90000, 'x'); // the size the "short" row names
        nlohmann::ordered_json r;
        r["version"] = "1.5.0";
        r["fileName"] = file_name.toStdString();
        r["url"] = url.toStdString();
        // A size of -1 in a row becomes the true 90000, 0 is sent as it is, and 200000 is the
        // deliberate mismatch.
        r["sizeBytes"] = size < 0 ? body.size() : size;
        // An empty digest leaves the key out altogether instead of sending an empty string.
        if (!digest.isEmpty())
            r["sha256"] =
                (digest == QLatin1String("right") ? sha256(body).toUpper() : digest).toStdString();
        // array() is spelled out because a braced list around a single finished json value can be
        // taken as a copy of that value instead of an array of one.
        server->routes[CATALOGUE_PATH] = {200, catalogue(nlohmann::ordered_json::array({r}))};
        // The only file route. "/files/none.rfu" has none, which is what makes the missing file
        // missing.
        server->routes[QStringLiteral("/files/p.rfu")] = {200, body};
        auto w = make_app();
        fetch(*w);
        page(*w)->download();
        QTRY_VERIFY_WITH_TIMEOUT(!w->message().startsWith(QStringLiteral("Downloading")), 10000);
        QVERIFY2(w->message().startsWith(message), qPrintable(w->message()));
        // Nothing lands outside the download folder.
        QCOMPARE(files_below(home()), files);
        // The failing rows end in this branch: no package may be chosen afterwards, so a damaged
        // download cannot go on to the board.
        if (!message.startsWith(QStringLiteral("Downloaded to "))) {
            QCOMPARE(w->message_kind(), QStringLiteral("bad"));
            QVERIFY(!page(*w)->package());
            QCOMPARE(page(*w)->package_text(), QStringLiteral("No package chosen yet."));
            // Applies to the row with the "@" address: the catalogue is the only thing that was
            // ever requested.
            if (!url.startsWith(QLatin1Char('/')))
                QCOMPARE(server->requested, QStringList{CATALOGUE_PATH});
            return;
        }
        // Each successful row lists exactly one file, so the first is the download.
        const QString path = QDir(home()).filePath(files.first());
        QCOMPARE(w->message(), QStringLiteral("Downloaded to %1.").arg(path));
        QCOMPARE(w->message_kind(), QStringLiteral("good"));
        QCOMPARE(page(*w)->package(), path);
        QCOMPARE(page(*w)->package_text(),
                 QStringLiteral("%1   87 KB").arg(QFileInfo(path).fileName()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), body);
        // A package, but no board to put it on.
        QVERIFY(!button(*w, "update_board")->isEnabled());
        QCOMPARE(button(*w, "update_board")->toolTip(), QStringLiteral("Connect a board first"));
    }

    void closing_the_window_ends_a_download() {
        const QByteArray body(4 * 1024 * 1024, 'z');
        server->routes[CATALOGUE_PATH] = {
            200, catalogue({{{"version", "2.0"}, {"fileName", "big.rfu"}, {"url", "/big"}}})};
        // The last field makes the server stop partway and keep the connection open, so the
        // download is certain to be unfinished when the window closes.
        server->routes[QStringLiteral("/big")] = {200, body, -1, true};
        auto w = make_app();
        fetch(*w);
        page(*w)->download();
        const QString part = QDir(downloads()).filePath(QStringLiteral("big.rfu.part"));
        // Data goes into a ".part" file while it arrives. Once that has grown, the transfer is
        // really under way.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part).size() > 0, 10000);
        // A quarter of the body came before the server stalled; the bar says so.
        auto* bar = w->findChild<QProgressBar*>(QStringLiteral("download_progress"));
        QVERIFY(bar->isVisibleTo(page(*w)));
        // The catalogue entry names no size, so the total behind the 25 per cent comes with the
        // server's answer.
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 25, 5000);
        QVERIFY(!button(*w, "download")->isEnabled()); // one download at a time
        // Fixes the starting point, so that the zero after closing means this transfer was
        // dropped.
        QCOMPARE(server->open_connections(), 1);
        // Closed but not yet destroyed: the connection has to end on close() itself, before
        // reset() runs the destructor.
        w->close();
        // The transfer is dropped as the window closes, not left running behind it.
        QTRY_COMPARE_WITH_TIMEOUT(server->open_connections(), 0, 3000);
        w.reset();
        // The unfinished part may stay, but the final name must not appear, since a file under
        // that name would pass for a complete package.
        QVERIFY(QFileInfo::exists(part));
        QVERIFY(!QFileInfo::exists(QDir(downloads()).filePath(QStringLiteral("big.rfu"))));
    }

    // ------------------------------------------------------------ choosing

    void choosing_the_source_and_a_local_file() {
        server->routes[CATALOGUE_PATH] = {200, catalogue({{{"version", "1.5.0"}}})};
        auto w = make_app();
        auto* p = page(*w);
        QVERIFY(!button(*w, "update_board")->isEnabled());
        // The test makes no fetch of its own. The message expected further down comes from the
        // request that this first showing starts.
        w->select(QStringLiteral("Update"));
        // The first showing picks "Download", which asks the catalogue.
        QVERIFY(button(*w, "download")->isVisibleTo(p));
        QVERIFY(!button(*w, "choose_file")->isVisibleTo(p));
        QTRY_COMPARE_WITH_TIMEOUT(w->message(), QStringLiteral("1 release(s) published."), 10000);
        QCOMPARE(p->drive_text(), QStringLiteral("not mounted"));

        // The source switch is found by its visible text. If no button carried that text nothing
        // would be clicked, and the next two checks would fail.
        for (auto* b : p->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("A file I have"))
                QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(!button(*w, "download")->isVisibleTo(p));
        QVERIFY(button(*w, "choose_file")->isVisibleTo(p));

        dialogs.file.clear(); // cancelled
        p->choose();
        QVERIFY(!p->package());
        const QString pkg = write_package(QStringLiteral("1.5.0"), QStringLiteral("mine.rfu"));
        dialogs.file = pkg;
        p->choose();
        QCOMPARE(p->package(), pkg);
        // Read before the event loop runs, so the SHA-256, which is worked out in the background,
        // is not in the text yet.
        QCOMPARE(p->package_text(), QStringLiteral("mine.rfu   88 KB"));
        QVERIFY(!button(*w, "update_board")->isEnabled()); // no board, no drive
        QVERIFY(!button(*w, "copy_package")->isEnabled());

        // One folder deeper than drive(), the way Linux desktops mount a drive below a folder for
        // the user. The search has to find it there too.
        QVERIFY(QDir(drive_base()).mkpath(QStringLiteral("user/VOREN")));
        p->find_drive();
        const QString drive = QDir(drive_base()).filePath(QStringLiteral("user/VOREN"));
        QCOMPARE(p->drive_text(), drive);
        QCOMPARE(p->state_text(), QStringLiteral("updater mounted"));
        QCOMPARE(p->dot_kind(), QStringLiteral("good"));
        QVERIFY(button(*w, "copy_package")->isEnabled());
        QVERIFY(button(*w, "update_board")->isEnabled()); // the mounted updater will do
    }

    // ------------------------------------------------------------ the sequence

    void update_runs_end_to_end() {
        // The whole path with a connected board: confirm, send dfu, wait for the drive, copy, wait
        // for the port, reconnect. The page's watch() names what is being waited for, first
        // "drive", then "port", and is empty when nothing is.
        start_sim();
        auto w = make_app();
        auto* p = page(*w);
        connect_ok(*w);
        QCOMPARE(p->state_text(), QStringLiteral("ready"));
        dialogs.file = write_package(QStringLiteral("1.5.0"), QStringLiteral("voren-1.5.0.rfu"));
        p->choose();
        // Drops the lines from connecting, so the dfu looked for later can only come from this
        // update.
        sim->clear_received();
        p->run_update();
        // The fake dialog answers inside run_update(), so the question is already recorded when
        // the call returns.
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes[0].title, QStringLiteral("Update the board"));
        QCOMPARE(
            dialogs.boxes[0].text,
            QStringLiteral(
                "Update from 1.4.0 with voren-1.5.0.rfu? The board's settings and "
                "rig are kept as a snapshot first.\n\nThe board restarts into its updater and the "
                "connection here drops; anything not saved on the board is lost."));
        QTRY_COMPARE_WITH_TIMEOUT(p->state_text(), QStringLiteral("restarting into the updater"),
                                  5000);
        QCOMPARE(p->dot_kind(), QStringLiteral("warn"));
        QCOMPARE(p->watch(), QStringLiteral("drive"));
        QVERIFY(!button(*w, "update_board")->isEnabled());
        // Only the end of the line is compared, because whatever precedes the semicolon is not
        // fixed by this test.
        QVERIFY(
            sim->wait_received([](const QString& l) { return l.endsWith(QLatin1String(";dfu")); }));
        // The window lets go of the port; a running watch keeps its words, and the top bar
        // says the board is updating instead of offering Connect.
        QTRY_VERIFY_WITH_TIMEOUT(!w->link().is_open(), 3000);
        QCOMPARE(p->state_text(), QStringLiteral("restarting into the updater"));
        QCOMPARE(w->identity_line(), QStringLiteral("Updating the board"));
        QCOMPARE(p->stage_text(), QStringLiteral("Step 2 of 5: Restart into the updater"));
        QVERIFY(w->findChild<QProgressBar*>(QStringLiteral("update_progress"))->isVisibleTo(p));
        QVERIFY(!button(*w, "connect")->isVisibleTo(w.get()));
        // Nor does the gate of a page that needs the board offer it meanwhile.
        w->select(QStringLiteral("Settings"));
        QVERIFY(w->gate_shown());
        QVERIFY(!button(*w, "gate_connect")->isVisibleTo(w.get()));
        w->select(QStringLiteral("Update"));

        // The wait changes from "drive" to "port" when the copy has finished. Leaving the page and
        // coming back just before must not have stopped it.
        QTRY_COMPARE_WITH_TIMEOUT(p->watch(), QStringLiteral("port"), 10000);
        QCOMPARE(p->state_text(), QStringLiteral("copied — the board is verifying"));
        QCOMPARE(w->message(), QStringLiteral("Copied. Waiting for the board to come back."));
        QCOMPARE(p->stage_text(), QStringLiteral("Step 4 of 5: The board writes it"));

        // No test code connects here; the page does so itself when the port is listed again. The
        // new version shows that the board really took the package.
        QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 15000);
        QCOMPARE(w->identity()->image, QStringLiteral("1.5.0"));
        QCOMPARE(w->identity_line(), QStringLiteral("VOREN One 1.5.0"));
        // The old version has to be remembered from before the restart, since the identity is lost
        // with the connection.
        QCOMPARE(w->message(), QStringLiteral("Updated from 1.4.0 to 1.5.0."));
        QCOMPARE(w->message_kind(), QStringLiteral("good"));
        QCOMPARE(w->port_var(), w->port_list().first().label());
        // LivePorts lists the plain serial port first, so finding the board at the head means the
        // window moves its own boards to the front.
        QVERIFY(w->port_list().first().ours);
        QCOMPARE(p->state_text(), QStringLiteral("ready"));
        QCOMPARE(p->steps_text(), QString());
        QCOMPARE(p->stage_text(), QString());
        QVERIFY(!w->findChild<QProgressBar*>(QStringLiteral("update_progress"))->isVisibleTo(p));
        QCOMPARE(w->identity_line(), QStringLiteral("VOREN One 1.5.0"));
        QVERIFY(p->watch().isEmpty());
        QVERIFY(sim->updater_drive().isEmpty());
        QVERIFY(!QFileInfo::exists(QDir(drive_base()).filePath(QStringLiteral("VOREN"))));
    }

    void mounted_drive_is_copied_to_at_once() {
        start_sim();
        QVERIFY(sim->enter_updater()); // the button held while plugging in
        // The drive has to be there before run_update(), otherwise the page would ask for a
        // connected board instead of copying.
        QTRY_VERIFY_WITH_TIMEOUT(!sim->updater_drive().isEmpty(), 5000);
        auto w = make_app();
        auto* p = page(*w);
        dialogs.file = write_package(QStringLiteral("1.6.0"), QStringLiteral("voren-1.6.0.rfu"));
        p->choose();
        p->run_update();
        QVERIFY(dialogs.boxes.isEmpty()); // no question, no board asked
        QCOMPARE(p->state_text(), QStringLiteral("copying"));
        QCOMPARE(p->steps_text(),
                 QStringLiteral("Copying voren-1.6.0.rfu onto %1.").arg(sim->updater_drive()));
        QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 15000);
        QCOMPARE(w->identity()->image, QStringLiteral("1.6.0"));
        // No board was seen before, so there is nothing to compare with.
        QCOMPARE(w->message(), QStringLiteral("The board is back on 1.6.0."));
        // The board was already in its updater, so the page must not have sent it the restart
        // command.
        QVERIFY(sim->received().filter(QStringLiteral(";dfu")).isEmpty());
    }

    void drive_that_never_appears() {
        start_sim(false); // the board goes, but this machine never sees its drive
        auto w = make_app();
        auto* p = page(*w);
        connect_ok(*w);
        dialogs.file = write_package(QStringLiteral("1.5.0"), QStringLiteral("v.rfu"));
        p->choose();
        p->run_update();
        QTRY_COMPARE_WITH_TIMEOUT(p->watch(), QStringLiteral("drive"), 5000);
        // The port is let go before the clock moves, so the wait runs out in the state a real
        // missing drive leaves: no connection and no drive.
        QTRY_VERIFY_WITH_TIMEOUT(!w->link().is_open(), 3000);
        // 46 s is enough for the wait for the drive to run out. The page notices on its next look
        // at the clock.
        skew_ms->store(46 * 1000);
        QTRY_COMPARE_WITH_TIMEOUT(p->state_text(), QStringLiteral("no updater drive"), 5000);
        QCOMPARE(w->message(), QStringLiteral("The updater drive never appeared."));
        QCOMPARE(w->message_kind(), QStringLiteral("warn"));
        QVERIFY(p->watch().isEmpty());
        QVERIFY(p->steps_text().startsWith(QStringLiteral("No updater drive appeared.")));
        QVERIFY(p->package()); // still chosen for the next try
    }

    void refused_package_and_a_board_that_stays_away() {
        start_sim();
        QVERIFY(sim->enter_updater());
        QTRY_VERIFY_WITH_TIMEOUT(!sim->updater_drive().isEmpty(), 5000);
        const QString drive = sim->updater_drive();
        auto w = make_app();
        auto* p = page(*w);
        // Older than the board's 1.4.0. No board is connected, so the page has no version to
        // compare with and copies it; the refusal is left to the bootloader.
        dialogs.file = write_package(QStringLiteral("1.3.0"), QStringLiteral("old.rfu"));
        p->choose();
        p->copy_now();
        // The page goes on to wait for the port even for a package that will be refused, because
        // all it knows is that the copy finished.
        QTRY_COMPARE_WITH_TIMEOUT(p->watch(), QStringLiteral("port"), 5000);
        // The bootloader says why in INFO.TXT and stays.
        const auto info = [&drive] {
            // Opened anew on every poll, since the bootloader writes the text later. A file that
            // cannot be opened counts as empty and is tried again.
            QFile f(QDir(drive).filePath(QStringLiteral("INFO.TXT")));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QTRY_VERIFY_WITH_TIMEOUT(info().contains("Refused old.rfu: 1.3.0 is older"), 5000);
        // The wait for the port runs out with a clock 61 s ahead. It ends in a notice only, as the
        // board may still return.
        skew_ms->store(61 * 1000);
        QTRY_COMPARE_WITH_TIMEOUT(p->state_text(), QStringLiteral("board has not come back"), 5000);
        QCOMPARE(w->message(), QStringLiteral("The board has not come back yet."));
        QVERIFY(!w->identity());
    }

    void copy_that_fails() {
        auto w = make_app();
        auto* p = page(*w);
        dialogs.file = write_package(QStringLiteral("1.5.0"), QStringLiteral("v.rfu"));
        p->choose();
        // A folder where the package should go: nothing can be written there.
        QVERIFY(QDir(drive_base()).mkpath(QStringLiteral("VOREN/v.rfu")));
        p->copy_now();
        QTRY_COMPARE_WITH_TIMEOUT(p->state_text(), QStringLiteral("copy interrupted"), 5000);
        QCOMPARE(p->dot_kind(), QStringLiteral("warn"));
        QVERIFY2(w->message().startsWith(QStringLiteral("Could not copy: cannot write ")),
                 qPrintable(w->message()));
        QCOMPARE(w->message_kind(), QStringLiteral("bad"));
        QVERIFY(
            p->steps_text().startsWith(QStringLiteral("The copy did not finish: cannot write")));
        // A failed copy must end the sequence. Going on to wait for a port would announce a board
        // that has nothing to install.
        QVERIFY(p->watch().isEmpty());
    }

    void package_shows_its_digest() {
        auto w = make_app();
        auto* p = page(*w);
        const QString first = write_package(QStringLiteral("1.5.0"), QStringLiteral("a.rfu"));
        const QString second = write_package(QStringLiteral("1.6.0"), QStringLiteral("b.rfu"));
        QFile f(second);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Worked out from the file itself, so the test does not depend on the bytes that
        // make_package() produces.
        const QString digest = sha256(f.readAll());
        dialogs.file = first;
        p->choose();
        // Chosen again before the first digest is back: only the second one shows.
        dialogs.file = second;
        p->choose();
        QCOMPARE(p->package_text(), QStringLiteral("b.rfu   88 KB"));
        QTRY_COMPARE_WITH_TIMEOUT(p->package_text(),
                                  QStringLiteral("b.rfu   88 KB   SHA-256 %1").arg(digest), 5000);
        // Gives a late digest of a.rfu time to arrive. The comparison after it shows that a result
        // for a package no longer chosen is dropped.
        QTest::qWait(100);
        QCOMPARE(p->package_text(), QStringLiteral("b.rfu   88 KB   SHA-256 %1").arg(digest));
    }

    void copy_shows_progress() {
        auto w = make_app();
        auto* p = page(*w);
        QVERIFY(QDir().mkpath(drive()));
        const QString path = tmp->filePath(QStringLiteral("big.rfu"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Three megabytes, so that the copy takes several steps and the bar has values between 0
        // and 100 to show.
        f.write(boardsim::make_package(QStringLiteral("1.5.0"), QByteArray(3 * 1024 * 1024, 'b')));
        // Closed before choosing, so that buffered data is on disk and the page sees the whole
        // file.
        f.close();
        dialogs.file = path;
        p->choose();
        auto* bar = w->findChild<QProgressBar*>(QStringLiteral("copy_progress"));
        QVERIFY(bar);
        QVERIFY(!bar->isVisibleTo(p));
        QList<int> seen;
        // Connected before the copy starts so no step is missed. Qt emits valueChanged only when
        // the value differs, so every entry in seen is a real move.
        connect(bar, &QProgressBar::valueChanged, this, [&seen](int v) { seen.append(v); });
        p->copy_now();
        QVERIFY(bar->isVisibleTo(p));
        QCOMPARE(bar->value(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(p->watch(), QStringLiteral("port"), 10000);
        QVERIFY(!bar->isVisibleTo(p));
        // It moved through the copy and reached the end.
        QVERIFY2(seen.size() > 2 && seen.last() == 100, qPrintable(QString::number(seen.size())));
        // The bar must never step back during the copy.
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    }

    void one_update_at_a_time() {
        auto w = make_app();
        auto* p = page(*w);
        auto* update = button(*w, "update_board");
        auto* copy = button(*w, "copy_package");
        QVERIFY(QDir().mkpath(drive()));
        dialogs.file = write_package(QStringLiteral("1.5.0"), QStringLiteral("v.rfu"));
        p->choose();
        p->find_drive();
        QVERIFY(update->isEnabled());
        QVERIFY(copy->isEnabled());
        p->copy_now();
        // Checked straight after the call: the buttons are locked before the copy has had a chance
        // to run, which leaves no gap for a second click.
        QVERIFY(!update->isEnabled());
        QVERIFY(!copy->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(p->watch(), QStringLiteral("port"), 5000);
        // The board takes the file in; nothing may put a second one there meanwhile.
        const QString copied = QDir(drive()).filePath(QStringLiteral("v.rfu"));
        // With the first copy taken away, a second one would give itself away by bringing the file
        // back.
        QVERIFY(QFile::remove(copied));
        p->find_drive();
        QVERIFY(!update->isEnabled());
        QVERIFY(!copy->isEnabled());
        // Both are called directly, so the methods have to refuse by themselves and not rely on
        // the disabled buttons.
        p->copy_now();
        p->run_update();
        QTest::qWait(300); // a queued copy would have landed by now
        QVERIFY(!QFileInfo::exists(copied));
        QVERIFY(dialogs.boxes.isEmpty());
        // Once the wait is over, the buttons are back.
        skew_ms->store(61 * 1000);
        QTRY_COMPARE_WITH_TIMEOUT(p->state_text(), QStringLiteral("board has not come back"), 5000);
        QVERIFY(update->isEnabled());
        QVERIFY(copy->isEnabled());
    }

    void package_on_the_drive_is_not_copied_onto_itself() {
        auto w = make_app();
        auto* p = page(*w);
        QVERIFY(QDir().mkpath(drive()));
        QFile f(QDir(drive()).filePath(QStringLiteral("v.rfu")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray bytes = boardsim::make_package(QStringLiteral("1.5.0"), "image");
        f.write(bytes);
        f.close();
        // The drive's folder spelled another way is still the same file.
        dialogs.file = drive() + QStringLiteral("/./v.rfu");
        p->choose();
        // Opening the target for writing would empty the very file being read, so the page has to
        // notice before it copies anything.
        p->run_update();
        QCOMPARE(w->message(), QStringLiteral("v.rfu is already on the updater drive — there is "
                                              "nothing to copy. If the board did not restart, "
                                              "INFO.TXT on the drive says why."));
        QCOMPARE(w->message_kind(), QStringLiteral("warn"));
        QTest::qWait(300);
        // An unchanged size after the pause shows that the package was not truncated by a copy
        // that started late.
        QCOMPARE(QFileInfo(f.fileName()).size(), bytes.size());
        QVERIFY(p->watch().isEmpty());
        QVERIFY(p->state_text() != QLatin1String("copied — the board is verifying"));
    }

    void coming_back_shows_the_running_update() {
        auto w = make_app();
        auto* p = page(*w);
        QVERIFY(copied_by_hand(*w));
        QCOMPARE(p->state_text(), QStringLiteral("copied — the board is verifying"));
        // The drive stays mounted while the board verifies; looking again, or
        // coming back to the page, must not say it is merely mounted.
        p->find_drive();
        QCOMPARE(p->state_text(), QStringLiteral("copied — the board is verifying"));
        // Showing another page and returning makes the Update page refresh itself, which must not
        // overwrite the state of a running wait.
        w->select(QStringLiteral("General"));
        w->select(QStringLiteral("Update"));
        QCOMPARE(p->state_text(), QStringLiteral("copied — the board is verifying"));
        QCOMPARE(p->dot_kind(), QStringLiteral("good"));
        QCOMPARE(p->drive_text(), drive());
    }

    void update_refusals_data() {
        // "connected" has a board but no package and "package" a package but no connection;
        // "cancel" and "refuse" have both. An empty message means that the message must stay as it
        // was.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("no package") << "connected"
                                    << "Choose or download a package first.";
        QTest::newRow("no board, no drive")
            << "package"
            << "Connect to the board first, or hold its button while plugging the "
               "USB in to reach the updater by hand.";
        QTest::newRow("question cancelled") << "cancel"
                                            << "";
        QTest::newRow("dfu refused") << "refuse"
                                     << "The board refused: busy";
    }
    void update_refusals() {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        start_sim();
        auto w = make_app();
        auto* p = page(*w);
        if (setup != QLatin1String("package"))
            connect_ok(*w);
        if (setup != QLatin1String("connected")) {
            dialogs.file = write_package(QStringLiteral("1.5.0"), QStringLiteral("v.rfu"));
            p->choose();
        }
        // Set before run_update(), because the question is asked and answered within that call.
        dialogs.answer_ok = setup != QLatin1String("cancel");
        if (setup == QLatin1String("refuse"))
            sim->set_refuse(QStringLiteral("dfu"), QStringLiteral("busy"));
        // Taken after the package is chosen, since connecting and choosing may set messages of
        // their own.
        const QString before = w->message();
        sim->clear_received();
        p->run_update();
        // This refusal has to travel to the board and back, so it is waited for. In the other rows
        // the message is settled when run_update() returns.
        if (setup == QLatin1String("refuse"))
            QTRY_COMPARE_WITH_TIMEOUT(w->message(), message, 5000);
        else
            QCOMPARE(w->message(), message.isEmpty() ? before : message);
        if (setup == QLatin1String("cancel")) {
            QTest::qWait(200); // a dfu, had one been sent, would have reached the board by now
            QVERIFY(sim->received().filter(QStringLiteral(";dfu")).isEmpty());
            QVERIFY(w->link().is_open());
        }
        QVERIFY(p->watch().isEmpty());
        // Each refusal leaves the page ready for another try. That includes the row without a
        // connection, where the board's port is still listed.
        QCOMPARE(p->state_text(), QStringLiteral("ready"));
    }
};

// Supplies main() with an application object, which the widgets need. The .moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestUpdatePage)
#include "test_update_page.moc"
