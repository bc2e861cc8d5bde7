// The port list: order, labels, and boards announced by other programs; who
// holds a port that does not open.
#include "holder_lookup.h"
#include "native_ports.h"
#include "ports.h"
#include "read_guard.h"
#include "serial_port.h"
#ifdef Q_OS_WIN
#include "win_settle.h"
#endif

#include <QtTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using vport::PortInfo;

namespace {

class FakePorts : public vport::PortSource {
public:
    explicit FakePorts(QList<PortInfo> ports) : _ports(std::move(ports)) {}
    QList<PortInfo> ports() const override { return _ports; }

private:
    QList<PortInfo> _ports;
};

PortInfo port(const QString& device, bool ours = false, const QString& description = "USB serial") {
    return PortInfo{device, description, ours};
}

QStringList devices(const QList<PortInfo>& ports) {
    QStringList out;
    for (const auto& p : ports)
        out << p.device;
    return out;
}

void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray announcement(const QString& device, qint64 pid, int vid = vport::USB_VID,
                        int product = vport::USB_PID) {
    const QString json = QStringLiteral("{\"device\": \"%1\", \"description\": \"VOREN One "
                                        "(simulated)\", \"usb_vid\": %2, \"usb_pid\": %3, "
                                        "\"process\": %4}");
    return json.arg(device).arg(vid).arg(product).arg(pid).toUtf8();
}

// What a Windows system answered a holder lookup, played back, on a clock that
// moves only as it answers. This process is 100; handle 4 of it is the file
// the lookup keeps open as its marker, and files are type 37.
struct Answers {
    QStringList names{QStringLiteral("\\Device\\Serial0")};
    bool refused = false; // the handle table
    QList<vport::HandleEntry> entries;
    quint64 marker = 4;
    QMap<QPair<qint64, quint64>, QString> port_names; // absent: nothing told
    QMap<qint64, QString> programs;
    QList<vport::RunningProgram> running;
    int table_ms = 5; // what taking the handle table costs
    int each_ms = 0;  // what every other answer costs
};

} // namespace
Q_DECLARE_METATYPE(Answers)
namespace {

constexpr qint64 SELF = 100;
constexpr int FILE_TYPE = 37;

class PlayedSystem : public vport::HandleSystem {
public:
    explicit PlayedSystem(Answers a) : _a(std::move(a)) {}
    qint64 self() const override { return SELF; }
    qint64 elapsed_ms() const override { return _now; }
    QStringList device_names(const QString& port) override {
        _now += _a.each_ms;
        return port == QLatin1String("COM7") ? _a.names : QStringList();
    }
    std::optional<vport::HandleTable> handles() override {
        _now += _a.table_ms;
        if (_a.refused)
            return std::nullopt;
        return vport::HandleTable{_a.entries, _a.marker};
    }
    std::optional<QString> port_name_of(qint64 pid, quint64 handle) override {
        _now += _a.each_ms;
        asked << qMakePair(pid, handle);
        const auto it = _a.port_names.constFind(qMakePair(pid, handle));
        if (it == _a.port_names.cend())
            return std::nullopt;
        return *it;
    }
    QString program(qint64 pid) override {
        _now += _a.each_ms;
        return _a.programs.value(pid);
    }
    QList<vport::RunningProgram> running() override {
        _now += _a.each_ms;
        return _a.running;
    }
    QList<QPair<qint64, quint64>> asked;

private:
    Answers _a;
    qint64 _now = 0;
};

// "-" for nothing, "{program} {pid}", "~" before a likely holder.
QString said(const std::optional<vport::Holder>& h) {
    if (!h)
        return QStringLiteral("-");
    return QStringLiteral("%1%2 %3").arg(h->likely ? "~" : "", h->program).arg(h->pid);
}

// A port opened as programs open one: GENERIC_READ | GENERIC_WRITE, as a file's rights.
constexpr quint32 READ_WRITE = 0x12019f;

vport::HandleEntry entry(qint64 pid, quint64 handle, int type = FILE_TYPE,
                         quint32 access = READ_WRITE) {
    return vport::HandleEntry{pid, handle, type, access};
}

} // namespace

class TestPorts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_board_comes_first_then_plain_text_order_data() {
        QTest::addColumn<QList<PortInfo>>("ports");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("COM names")
            << QList<PortInfo>{port("COM3"), port("COM10"), port("COM7", true)}
            << QStringList{"COM7", "COM10", "COM3"};
        QTest::newRow("two boards")
            << QList<PortInfo>{port("/dev/ttyS0"), port("/dev/ttyACM1", true),
                               port("/dev/ttyACM0", true), port("/dev/ttyUSB0")}
            << QStringList{"/dev/ttyACM0", "/dev/ttyACM1", "/dev/ttyS0", "/dev/ttyUSB0"};
        QTest::newRow("case counts") << QList<PortInfo>{port("com1"), port("COM2"), port("Com3")}
                                     << QStringList{"COM2", "Com3", "com1"};
        QTest::newRow("none") << QList<PortInfo>{} << QStringList{};
    }
    void the_board_comes_first_then_plain_text_order() {
        QFETCH(QList<PortInfo>, ports);
        QFETCH(QStringList, order);
        QCOMPARE(devices(vport::scan_ports(FakePorts(ports))), order);
    }

    // Windows gives a port's USB ids only inside its hardware id text.
    void usb_ids_from_hardware_id_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("vid"); // -1: absent
        QTest::addColumn<int>("pid");
        QTest::newRow("board") << "USB\\VID_0483&PID_5740&REV_0200" << 0x0483 << 0x5740;
        QTest::newRow("list, board second")
            << "FTDIBUS\\COMPORT&VID_0403&PID_6001\nUSB\\VID_0483&PID_5740" << 0x0403 << 0x6001;
        QTest::newRow("lower case") << "usb\\vid_0483&pid_5740" << 0x0483 << 0x5740;
        QTest::newRow("no USB ids") << "ACPI\\PNP0501" << -1 << -1;
        QTest::newRow("vendor only") << "USB\\VID_0483" << 0x0483 << -1;
        QTest::newRow("too few digits") << "USB\\VID_483&PID_5740" << -1 << 0x5740;
        QTest::newRow("inside a longer word") << "USB\\XVID_0483&PID_57401" << -1 << -1;
        QTest::newRow("empty") << "" << -1 << -1;
    }
    void usb_ids_from_hardware_id() {
        QFETCH(QString, id);
        QFETCH(int, vid);
        QFETCH(int, pid);
        const auto ids = vport::usb_ids_from_hardware_id(id);
        QCOMPARE(ids.vid.value_or(-1), vid);
        QCOMPARE(ids.pid.value_or(-1), pid);
    }

    // A board's USB serial number, from the instance id Windows keeps for it; a made-up one
    // (with "&" in it) is no serial.
    void usb_serial_from_instance_id_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("serial");
        QTest::newRow("a board") << "USB\\VID_0483&PID_5740\\3A0039A5C2"
                                 << "3A0039A5C2";
        QTest::newRow("no serial of its own") << "USB\\VID_0483&PID_5740\\5&2C8E7D4A&0&2"
                                              << "";
        QTest::newRow("not USB") << "ACPI\\PNP0501\\1"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void usb_serial_from_instance_id() {
        QFETCH(QString, id);
        QTEST(vport::usb_serial_from_instance_id(id), "serial");
    }

    // The board last seen is found on its port still, else by its serial under another name;
    // another board now on its old port is not it.
    void a_board_is_found_by_port_then_serial_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("at");
        QTest::newRow("on its port") << "COM3"
                                     << "3A00" << 0;
        QTest::newRow("renumbered") << "COM5"
                                    << "77FF" << 1;
        QTest::newRow("another board on its old port") << "COM3"
                                                       << "77FF" << 1;
        QTest::newRow("serial not told, by port") << "COM8"
                                                  << "" << 2;
        QTest::newRow("gone") << "COM5"
                              << "0000" << -1;
    }
    void a_board_is_found_by_port_then_serial() {
        QFETCH(QString, device);
        QFETCH(QString, serial);
        const QList<PortInfo> now{
            {QStringLiteral("COM3"), QStringLiteral("VOREN One"), true, QStringLiteral("3A00")},
            {QStringLiteral("COM9"), QStringLiteral("VOREN One"), true, QStringLiteral("77FF")},
            {QStringLiteral("COM8"), QStringLiteral("serial"), false}};
        QTEST(vport::find_board(now, device, serial), "at");
    }

    void labels() {
        const auto list = vport::scan_ports(
            FakePorts({port("COM4", false, QString()), port("COM7", true, "VOREN One")}));
        QCOMPARE(list[0].text(), QStringLiteral("COM7  \u2014  VOREN One  \u2605"));
        QCOMPARE(list[1].description, QStringLiteral("serial port"));
        QCOMPARE(list[1].text(), QStringLiteral("COM4  \u2014  serial port"));
    }

    void announced_boards_are_checked() {
        const QString dir = vport::announce_dir();
        QVERIFY(!dir.isEmpty());
        QVERIFY(QDir().mkpath(dir));
        QTemporaryDir devs;
        const QString live_dev = devs.filePath("ttySIM0");
        const QString other_dev = devs.filePath("ttyOTHER");
        write_file(live_dev, "");
        write_file(other_dev, "");

        // A process that has ended: this test program, asked only for its list.
        QProcess gone;
        gone.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
        QVERIFY(gone.waitForFinished());
        const qint64 dead_pid = gone.processId() ? gone.processId() : 0x7ffffff0;
        const qint64 me = QCoreApplication::applicationPid();

        write_file(dir + "/good.json", announcement(live_dev, me));
        write_file(dir + "/foreign.json", announcement(other_dev, me, 0x1234, 0x5678));
        write_file(dir + "/broken.json", "{\"device\": ");
        write_file(dir + "/dead.json", announcement(live_dev, dead_pid));
        write_file(dir + "/missing.json", announcement(devs.filePath("ttyGONE"), me));
        write_file(dir + "/nopid.json", R"({"device": ")" + live_dev.toUtf8() + R"("})");
        write_file(dir + "/notes.txt", announcement(live_dev, me));

        const auto found = vport::announced_ports(dir);
        QCOMPARE(devices(found), (QStringList{other_dev, live_dev})); // foreign.json, good.json
        QVERIFY(!found[0].ours);
        QVERIFY(found[1].ours);
        QCOMPARE(found[1].description, QStringLiteral("VOREN One (simulated)"));

        // The machine's own list carries them, the board first.
        const auto all = vport::scan_ports();
        QCOMPARE(all.first().device, live_dev);
        QVERIFY(all.first().ours);
        QVERIFY(devices(all).contains(other_dev));
        QVERIFY(!devices(all).contains(devs.filePath("ttyGONE")));
    }

    // The Windows port's reading of its pending read. An event seen before its read ended is
    // not a lost board; reads that keep ending empty are one, and a byte between them is not.
    void a_pending_read_is_judged_by_how_it_ended_data() {
        QTest::addColumn<bool>("ended");
        QTest::addColumn<bool>("incomplete");
        QTest::addColumn<int>("want");
        QTest::newRow("ended") << true << false << int(vport::ReadEnd::Done);
        QTest::newRow("not ended yet") << false << true << int(vport::ReadEnd::NotYet);
        QTest::newRow("refused") << false << false << int(vport::ReadEnd::Failed);
    }
    void a_pending_read_is_judged_by_how_it_ended() {
        QFETCH(bool, ended);
        QFETCH(bool, incomplete);
        QFETCH(int, want);
        QCOMPARE(int(vport::read_end(ended, incomplete)), want);
    }
    void reads_that_keep_ending_empty_mean_the_board_is_gone() {
        vport::EmptyReads empties;
        for (int i = 1; i < vport::EmptyReads::LIMIT; ++i)
            QVERIFY2(!empties.gone_after(0), qPrintable(QString::number(i)));
        QVERIFY(!empties.gone_after(1)); // a byte starts the count again
        for (int i = 1; i < vport::EmptyReads::LIMIT; ++i)
            QVERIFY(!empties.gone_after(0));
        QVERIFY(empties.gone_after(0));
    }
    // A cancelled operation that never ends (a driver slow to honour the
    // cancel) is given up on within the bound, not waited for.
    void a_cancelled_operation_is_waited_for_only_so_long() {
#ifdef Q_OS_WIN
        QVERIFY(vport::settle(nullptr, 0));
        HANDLE ended = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        QVERIFY(vport::settle(&ended, 1));
        QElapsedTimer took;
        took.start();
        QVERIFY(!vport::settle(&never, 1));
        QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
        const HANDLE both[] = {ended, never};
        QVERIFY(!vport::settle(both, 2));
        CloseHandle(ended);
        CloseHandle(never);
#else
        QSKIP("the Windows port's wait");
#endif
    }

    // A port another program holds names that program: found by the open files of the
    // system's processes, by the device's real path or a link to it; nothing when nobody has it.
    void the_program_that_holds_a_port_is_named() {
#ifdef Q_OS_LINUX
        // Not inherited by the holder, which would then hold both ends like a simulated board.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(master >= 0);
        QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
        const QString device = QString::fromLocal8Bit(::ptsname(master));
        QVERIFY(!vport::find_holder(device).has_value());

        QProcess holder;
        holder.setStandardInputFile(device);
        holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(holder.waitForStarted());
        QTemporaryDir tmp;
        const QString link = tmp.filePath(QStringLiteral("by-id-voren"));
        QVERIFY(QFile::link(device, link));
        for (const QString& asked : {device, link}) {
            const auto found = vport::find_holder(asked);
            QVERIFY2(found.has_value(), qPrintable(asked));
            QCOMPARE(found->program, QStringLiteral("sleep"));
            QCOMPARE(found->pid, holder.processId());
        }
        QCOMPARE(vport::refusal_text(QStringLiteral("/dev/ttyACM0"),
                                     vport::SerialPort::OpenFault::Held,
                                     vport::find_holder(device)),
                 QStringLiteral("/dev/ttyACM0 is held by sleep (process %1) \u2014 close it there, "
                                "or stop its connection to the board.")
                     .arg(holder.processId()));
        holder.kill();
        holder.waitForFinished();
        ::close(master);
#else
        QSKIP("the processes' open files are looked up on Linux");
#endif
    }

    // A simulated board keeps its own end of the pseudo-terminal and the device open: it is
    // the board, not the program holding it, which is named however the processes are listed;
    // alone, the board's process is still named rather than nobody.
    void the_far_end_of_a_pseudo_terminal_is_not_its_holder() {
#ifdef Q_OS_LINUX
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
        const QString device = QString::fromLocal8Bit(::ptsname(master));
        const int slave = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY);
        QVERIFY(slave >= 0);
        // The board: a process of its own with both ends, started before the holder.
        const pid_t board = ::fork();
        QVERIFY(board >= 0);
        if (board == 0) {
            for (;;)
                ::pause();
        }
        ::close(slave);
        ::close(master);
        const auto alone = vport::find_holder(device);
        QVERIFY(alone.has_value());
        QCOMPARE(alone->pid, qint64(board));

        QProcess holder;
        holder.setStandardInputFile(device);
        holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(holder.waitForStarted());
        const auto found = vport::find_holder(device);
        ::kill(board, SIGKILL);
        ::waitpid(board, nullptr, 0);
        QVERIFY(found.has_value());
        QCOMPARE(found->program, QStringLiteral("sleep"));
        QCOMPARE(found->pid, holder.processId());
        holder.kill();
        holder.waitForFinished();
#else
        QSKIP("the processes' open files are looked up on Linux");
#endif
    }

    // Windows' lookup over recorded answers: which handle is the port's, whose process it is,
    // never this one's, a running telemetry host as the likely holder where the handles do
    // not tell, and nothing at all once the budget is spent.
    void the_holder_is_told_by_the_handle_table_data() {
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<QString>("holder");

        const QString serial0 = QStringLiteral("\\Device\\Serial0");
        Answers base;
        base.entries = {entry(SELF, 4), entry(200, 0x40), entry(200, 0x44), entry(300, 0x10)};
        base.port_names = {{{200, 0x40}, QStringLiteral("\\Device\\Serial1")},
                           {{300, 0x10}, serial0}};
        base.programs = {{200, "terminal.exe"}, {300, "SimHub.exe"}};
        base.running = {
            {4, "System"}, {SELF, "vorenctl.exe"}, {200, "terminal.exe"}, {300, "SimHub.exe"}};
        QTest::newRow("the port's handle names its process") << base << "SimHub.exe 300";

        Answers a = base;
        a.port_names[{300, 0x10}] = QStringLiteral("\\DEVICE\\SERIAL0");
        QTest::newRow("names compared without case") << a << "SimHub.exe 300";

        a = base;
        a.names = QStringList{QStringLiteral("\\Device\\USBSER000"), serial0};
        QTest::newRow("any of the port's names") << a << "SimHub.exe 300";

        a = base;
        a.port_names = {{{200, 0x40}, QStringLiteral("\\Device\\Serial1")}};
        a.running = {{200, "terminal.exe"}};
        QTest::newRow("another port's handle is not it") << a << "-";

        a = base;
        a.port_names = {{{SELF, 4}, serial0}, {{200, 0x44}, serial0}};
        QTest::newRow("this process's handle is passed over") << a << "terminal.exe 200";

        a.entries = {entry(SELF, 4), entry(SELF, 8)};
        a.port_names = {{{SELF, 8}, serial0}};
        a.running = {{SELF, "SimHubTest.exe"}};
        QTest::newRow("this process is never named, not even as likely") << a << "-";

        a = base;
        a.entries = {entry(SELF, 4), entry(200, 0x44, 12), entry(300, 0x10)};
        a.port_names = {{{200, 0x44}, serial0}, {{300, 0x10}, serial0}};
        QTest::newRow("only files are asked") << a << "SimHub.exe 300";

        a.marker = 0;
        QTest::newRow("without the marker every handle is asked") << a << "terminal.exe 200";

        // A pipe's read end (0x120189) and write end (0x120196) are never duplicated.
        a = base;
        a.entries = {entry(SELF, 4), entry(200, 0x44, FILE_TYPE, 0x120189),
                     entry(200, 0x48, FILE_TYPE, 0x120196), entry(300, 0x10)};
        a.port_names = {{{200, 0x44}, serial0}, {{200, 0x48}, serial0}, {{300, 0x10}, serial0}};
        QTest::newRow("only handles open both ways are asked") << a << "SimHub.exe 300";

        a = base;
        a.entries = {entry(SELF, 4), entry(400, 0x10), entry(300, 0x10)};
        QTest::newRow("a process that tells nothing is passed over") << a << "SimHub.exe 300";

        a = base;
        a.programs.clear();
        QTest::newRow("its program not told") << a << "process 300 300";

        a = base;
        a.refused = true;
        QTest::newRow("table refused, SimHub runs") << a << "~SimHub.exe 300";

        a = base;
        a.names.clear();
        QTest::newRow("no name for the port, SimHub runs") << a << "~SimHub.exe 300";

        a = base;
        a.port_names.clear();
        a.running = {{200, "terminal.exe"}, {310, "simhub.exe"}};
        QTest::newRow("no handle is the port's, SimHub runs") << a << "~simhub.exe 310";

        a.running = {{200, "terminal.exe"}, {310, "NotSimHub.exe"}, {320, "Sim Hub.exe"}};
        QTest::newRow("only a name that begins with SimHub") << a << "-";

        a = base;
        a.refused = true;
        a.running = {{200, "terminal.exe"}};
        QTest::newRow("table refused, no telemetry host") << a << "-";

        a = base;
        a.each_ms = 1;
        QTest::newRow("within the budget") << a << "SimHub.exe 300";

        a = base;
        a.table_ms = 1200;
        QTest::newRow("the table took too long") << a << "-";

        a = base;
        a.entries.clear();
        for (quint64 h = 0x100; h < 0x100 + 400; h += 4)
            a.entries << entry(200, h);
        a.entries << entry(300, 0x10);
        a.each_ms = 10;
        QTest::newRow("the walk took too long, SimHub runs") << a << "-";

        a = base;
        a.each_ms = 240; // names, three asked, then the program: past 1000 ms
        QTest::newRow("found only after the budget") << a << "-";

        a = base;
        a.refused = true;
        a.each_ms = 500; // the names, then the snapshot: past 1000 ms
        QTest::newRow("the snapshot came too late") << a << "-";
    }
    void the_holder_is_told_by_the_handle_table() {
        QFETCH(Answers, answers);
        PlayedSystem system(answers);
        QTEST(said(vport::find_holder_in(system, QStringLiteral("COM7"), 1000)), "holder");
        for (const auto& [pid, handle] : system.asked) {
            QVERIFY2(pid != SELF, "this process's handles are not asked");
            for (const vport::HandleEntry& e : answers.entries) {
                if (e.pid != pid || e.handle != handle)
                    continue;
                QVERIFY2(answers.marker == 0 || e.type == FILE_TYPE, "only files are asked");
                QVERIFY2((e.access & 3) == 3, "only handles open both ways are asked");
            }
        }
    }

    // A holder found is named with its process; one only likely, as likely.
    void the_refusal_names_the_holder_data() {
        QTest::addColumn<bool>("likely");
        QTest::addColumn<QString>("text");
        QTest::newRow("seen") << false
                              << "COM7 is held by SimHub.exe (process 4242) \u2014 close it "
                                 "there, or stop its connection to the board.";
        QTest::newRow("likely") << true
                                << "COM7 is probably held by SimHub.exe (process 4242) \u2014 "
                                   "close it there, or stop its connection to the board.";
    }
    void the_refusal_names_the_holder() {
        QFETCH(bool, likely);
        QTEST(vport::refusal_text(QStringLiteral("COM7"), vport::SerialPort::OpenFault::Held,
                                  vport::Holder{QStringLiteral("SimHub.exe"), 4242, likely}),
              "text");
    }

    // Where the holder cannot be told, what may hold it is said as before; another user's
    // program is said without the process, which could not be looked into.
    void what_a_refused_open_says_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("program"); // "-": no holder found
        QTest::addColumn<QString>("starts");
        QTest::newRow("held, holder unknown") << int(vport::SerialPort::OpenFault::Held) << "-"
                                              << "COM7 is open in another program.";
        QTest::newRow("held by another user")
            << int(vport::SerialPort::OpenFault::Held) << ""
            << "COM7 is held by a program of another user \u2014 close it there";
        QTest::newRow("missing") << int(vport::SerialPort::OpenFault::Missing) << "-"
                                 << "COM7 does not exist: no device by that name is there";
        QTest::newRow("not allowed, whoever holds it")
            << int(vport::SerialPort::OpenFault::NotAllowed) << "sleep"
            << "You are not allowed to open COM7.";
    }
    void what_a_refused_open_says() {
        QFETCH(int, fault);
        QFETCH(QString, program);
        QFETCH(QString, starts);
        std::optional<vport::Holder> holder;
        if (program != QLatin1String("-"))
            holder = vport::Holder{program, 4242};
        const QString text = vport::refusal_text(QStringLiteral("COM7"),
                                                 vport::SerialPort::OpenFault(fault), holder);
        QVERIFY2(text.startsWith(starts), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestPorts)
#include "tst_ports.moc"
