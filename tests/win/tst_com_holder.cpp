// Who holds the COM port, asked of the system for real: a program of ours
// (voren-hold-port) opens the simulated board's port exclusively, as a
// telemetry host does while its device is connected, and the lookup finds it
// in the system's handle table (wine 8.0 gives the table, lets its handles be
// duplicated and names the port's file by its Unix path: the holder's handle
// and one of our own name the same object). Where no handle is the port's,
// a running program named SimHub… is named as the likely holder.
#include "holder.h"
#include "link.h"
#include "link_watch.h"
#include "serial_port.h"
#include "sim_control.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString hold_port_program() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/voren-hold-port.exe");
}

// Starts `program` holding `port` ("-": nothing) and waits until it says so.
bool start_holding(QProcess& p, const QString& program, const QString& port) {
    p.start(program, {port});
    if (!p.waitForStarted(10000))
        return false;
    const QByteArray said =
        port == QLatin1String("-") ? QByteArray("running") : "holding " + port.toLatin1();
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    while (!out.contains(said) && waited.elapsed() < 10000) {
        p.waitForReadyRead(200);
        out += p.readAllStandardOutput();
    }
    return out.contains(said);
}

void stop(QProcess& p) {
    p.closeWriteChannel();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
    }
}

// The refusal Windows gives a second open of a port that is held. Wine opens
// it (a second exclusive open succeeds there), so the link is given a port
// that refuses as Windows would; the holder and the lookup are real.
class RefusedPort final : public vport::SerialPort {
public:
    bool open(const QString&) override { return false; }
    OpenFault open_fault() const override { return OpenFault::Held; }
    QString error_text() const override { return QStringLiteral("Access is denied"); }
    bool is_open() const override { return false; }
    void close() override {}
    bool write(const QByteArray&) override { return false; }
    qint64 output_left() const override { return 0; }
    Wait wait_output(int) override { return Wait::Failed; }
    void clear_output() override {}
    QByteArray read_all() override { return {}; }
};

} // namespace

class TestComHolder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        SIMCTL_REQUIRE();
        QVERIFY2(QFileInfo::exists(hold_port_program()), qPrintable(hold_port_program()));
    }

    void a_port_nobody_holds_has_no_holder() {
        QCOMPARE(vport::find_holder(simctl::port()).has_value(), false);
    }

    void the_program_that_holds_the_port_is_named() {
        QProcess holder;
        QVERIFY(start_holding(holder, hold_port_program(), simctl::port()));
        QElapsedTimer took;
        took.start();
        const auto found = vport::find_holder(simctl::port());
        const qint64 ms = took.elapsed();
        QVERIFY2(found.has_value(), "the holder's handle was not found");
        QCOMPARE(found->program, QStringLiteral("voren-hold-port.exe"));
        QCOMPARE(found->pid, holder.processId());
        QVERIFY(!found->likely);
        QVERIFY2(ms <= vport::HOLDER_BUDGET_MS + 100, qPrintable(QString::number(ms)));

        // Through the link, as the window and vorenctl open a port.
        vlink::Link link([] { return std::make_unique<RefusedPort>(); });
        const QString error = error_of([&] {
            try {
                link.open(simctl::port());
            } catch (const vlink::Busy&) {
                throw;
            } catch (const std::exception& e) {
                throw std::runtime_error(std::string("not Busy: ") + e.what());
            }
        });
        QCOMPARE(error,
                 QStringLiteral("%1 is held by voren-hold-port.exe (process %2) \u2014 close "
                                "it there, or stop its connection to the board.")
                     .arg(simctl::port())
                     .arg(holder.processId()));

        stop(holder);
        QCOMPARE(vport::find_holder(simctl::port()).has_value(), false);
    }

    // Where no handle is the port's (here: nobody holds it), a running SimHub is the likely
    // holder, found in the system's process snapshot.
    void a_running_simhub_is_the_likely_holder() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString simhub = dir.filePath(QStringLiteral("SimHub.exe"));
        QVERIFY(QFile::copy(hold_port_program(), simhub));
        QProcess host;
        QVERIFY(start_holding(host, simhub, QStringLiteral("-")));
        const auto found = vport::find_holder(simctl::port());
        QVERIFY(found.has_value());
        QCOMPARE(found->program, QStringLiteral("SimHub.exe"));
        QCOMPARE(found->pid, host.processId());
        QVERIFY(found->likely);

        // The one that holds it is named, not the one that may.
        QProcess holder;
        QVERIFY(start_holding(holder, hold_port_program(), simctl::port()));
        const auto seen = vport::find_holder(simctl::port());
        QVERIFY(seen.has_value());
        QCOMPARE(seen->pid, holder.processId());
        QVERIFY(!seen->likely);
        stop(holder);

        vlink::Link link([] { return std::make_unique<RefusedPort>(); });
        const QString error = error_of([&] { link.open(simctl::port()); });
        QCOMPARE(error, QStringLiteral("%1 is probably held by SimHub.exe (process %2) \u2014 "
                                       "close it there, or stop its connection to the board.")
                            .arg(simctl::port())
                            .arg(host.processId()));
        stop(host);
    }
};

QTEST_GUILESS_MAIN(TestComHolder)
#include "tst_com_holder.moc"
