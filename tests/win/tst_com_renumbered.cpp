// A board known by its USB serial number comes back under another COM
// number (Windows numbers a board without a serial number per socket; one
// whose driver is reinstalled, or whose number was taken meanwhile, may be
// renumbered too). The simulated board is registered with the device
// installer as a USB device whose instance id carries its serial number (its
// uid, as a real board's USB serial is), first as COM7, then, unplugged and
// put back, as COM8; scripts/windows test maps both onto the simulator.
#include "ctl.h"
#include "link.h"
#include "link_watch.h"
#include "ports.h"
#include "registered_port.h"
#include "sim_control.h"

#include <QtTest>

#include <memory>

namespace {

QString uid_on(const QString& port) {
    vlink::Link link;
    QString uid;
    const QString error = error_of([&] {
        link.open(port);
        uid = ctl::Identity::parse(link.demand(ctl::verb::HELLO)).uid;
    });
    return error.isEmpty() ? uid : QStringLiteral("(%1: %2)").arg(port, error);
}

std::unique_ptr<RegisteredPort> plug_in(const QString& port, const QString& serial) {
    return std::make_unique<RegisteredPort>(port, QStringLiteral("USB\\VID_0483&PID_5740&REV_0200"),
                                            QStringLiteral("USB Serial Device (%1)").arg(port),
                                            RegisteredPort::Interface::ComPort,
                                            QStringLiteral("USB\\VID_0483&PID_5740\\") + serial);
}

} // namespace

class TestComRenumbered : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        SIMCTL_REQUIRE();
        if (qEnvironmentVariableIsEmpty("VOREN_TEST_COM_AGAIN"))
            QFAIL("VOREN_TEST_COM_AGAIN names the simulator's second port: run this through "
                  "scripts/windows test");
    }

    void the_board_is_found_again_by_its_serial() {
        const QString first = simctl::port();
        const QString again = qEnvironmentVariable("VOREN_TEST_COM_AGAIN");
        const QString uid = uid_on(first);
        QVERIFY2(!uid.isEmpty() && !uid.startsWith(QLatin1Char('(')), qPrintable(uid));

        auto board = plug_in(first, uid);
        QVERIFY2(board->error().isEmpty(), qPrintable(board->error()));
        QList<vport::PortInfo> ports = vport::scan_ports();
        const int was = vport::find_board(ports, first, uid);
        QVERIFY(was >= 0);
        QCOMPARE(ports.at(was).device, first);
        QCOMPARE(ports.at(was).serial, uid);
        QVERIFY(ports.at(was).ours);

        // Unplugged, and back on another socket under another number.
        board.reset();
        QCOMPARE(vport::find_board(vport::scan_ports(), first, uid), -1);
        board = plug_in(again, uid);
        QVERIFY2(board->error().isEmpty(), qPrintable(board->error()));
        ports = vport::scan_ports();
        const int now = vport::find_board(ports, first, uid);
        QVERIFY(now >= 0);
        QCOMPARE(ports.at(now).device, again);
        QCOMPARE(ports.at(now).serial, uid);
        // Without its serial the board would be lost: its old port is not listed.
        QCOMPARE(vport::find_board(ports, first, QString()), -1);

        // And it is the same board that answers there.
        QCOMPARE(uid_on(ports.at(now).device), uid);
    }
};

QTEST_GUILESS_MAIN(TestComRenumbered)
#include "tst_com_renumbered.moc"
