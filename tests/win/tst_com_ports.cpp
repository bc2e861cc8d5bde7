// The port list on Windows: ports the device installer knows, the board's
// marked by its USB ids and listed first.
#include "native_ports.h"
#include "ports.h"
#include "registered_port.h"

#include <QtTest>

#include <optional>

namespace {

std::optional<vport::NativePort> native(const QString& device) {
    for (const vport::NativePort& p : vport::native_ports())
        if (p.device == device)
            return p;
    return std::nullopt;
}

} // namespace

class TestComPorts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_board_is_found_by_its_usb_ids() {
        // COM3 sorts before COM8 as text: only the mark can put the board first.
        RegisteredPort plain(QStringLiteral("COM3"), QStringLiteral("ACPI\\PNP0501"),
                             QStringLiteral("Communications Port (COM3)"));
        RegisteredPort board(QStringLiteral("COM8"),
                             QStringLiteral("USB\\VID_0483&PID_5740&REV_0200"),
                             QStringLiteral("USB Serial Device (COM8)"));
        QVERIFY2(plain.error().isEmpty(), qPrintable(plain.error()));
        QVERIFY2(board.error().isEmpty(), qPrintable(board.error()));

        const auto b = native(QStringLiteral("COM8"));
        QVERIFY(b);
        QCOMPARE(b->description, QStringLiteral("USB Serial Device (COM8)"));
        QCOMPARE(b->usb_vid, std::optional<int>(vport::USB_VID));
        QCOMPARE(b->usb_pid, std::optional<int>(vport::USB_PID));
        const auto p = native(QStringLiteral("COM3"));
        QVERIFY(p);
        QCOMPARE(p->usb_vid, std::optional<int>());

        const QList<vport::PortInfo> listed = vport::scan_ports();
        QVERIFY(listed.size() >= 2);
        QCOMPARE(listed.first().device, QStringLiteral("COM8"));
        QVERIFY(listed.first().ours);
        QCOMPARE(listed.first().text(), QStringLiteral("COM8  —  USB Serial Device (COM8)  ★"));
        bool plain_listed = false;
        for (const vport::PortInfo& l : listed)
            if (l.device == QLatin1String("COM3"))
                plain_listed = !l.ours;
        QVERIFY(plain_listed);
    }

    // Some ports register in the Ports class without the COM port interface; the list still
    // has them, and a port that has both is listed once.
    void ports_without_the_interface_are_listed_once() {
        RegisteredPort bare(QStringLiteral("COM5"), QStringLiteral("BTHENUM\\{00001101}"),
                            QStringLiteral("Standard Serial over Bluetooth link (COM5)"),
                            RegisteredPort::Interface::None);
        RegisteredPort board(QStringLiteral("COM8"), QStringLiteral("USB\\VID_0483&PID_5740"),
                             QStringLiteral("USB Serial Device (COM8)"));
        QVERIFY2(bare.error().isEmpty(), qPrintable(bare.error()));
        QVERIFY2(board.error().isEmpty(), qPrintable(board.error()));
        const auto bt = native(QStringLiteral("COM5"));
        QVERIFY(bt);
        QCOMPARE(bt->description, QStringLiteral("Standard Serial over Bluetooth link (COM5)"));
        QStringList devices;
        for (const vport::NativePort& p : vport::native_ports())
            devices << p.device;
        QCOMPARE(devices.count(QStringLiteral("COM5")), 1);
        QCOMPARE(devices.count(QStringLiteral("COM8")), 1);
    }

    // Unplugged: the device installer forgets it, and so does the list.
    void a_removed_device_leaves_the_list() {
        {
            RegisteredPort board(QStringLiteral("COM8"), QStringLiteral("USB\\VID_0483&PID_5740"),
                                 QStringLiteral("USB Serial Device (COM8)"));
            QVERIFY2(board.error().isEmpty(), qPrintable(board.error()));
            QVERIFY(native(QStringLiteral("COM8")));
        }
        QVERIFY(!native(QStringLiteral("COM8")));
    }
};

QTEST_GUILESS_MAIN(TestComPorts)
#include "tst_com_ports.moc"
