// The port watch on Windows: the device manager's arrivals and removals of
// serial ports reach `changed`, once per burst, and nothing else does; a
// watch with nothing to report runs nothing.
#include "device_events_win.h"
#include "port_watch.h"

#include <QSignalSpy>
#include <QtTest>

// clang-format off
#include <initguid.h>
#include <usbiodef.h>
// clang-format on

namespace {

// The braces zero every other field, so the device name stays empty: what is_port_change answers
// for it can rest on the event, the device type and the class GUID alone.
DEV_BROADCAST_DEVICEINTERFACE_W interface_of(const GUID& g) {
    DEV_BROADCAST_DEVICEINTERFACE_W b{};
    b.dbcc_size = sizeof b;
    b.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    b.dbcc_classguid = g;
    return b;
}

// Stops at the common header and leaves out the fields that a full port or volume message carries
// after it. A reader may use no more than the size and the type.
DEV_BROADCAST_HDR header_of(DWORD type) {
    DEV_BROADCAST_HDR h{};
    h.dbch_size = sizeof h;
    h.dbch_devicetype = type;
    return h;
}

// A message-only window is found only by searching under HWND_MESSAGE. The result is null while no
// window of the class exists, which the test uses to see start and stop take effect.
HWND events_window() {
    return FindWindowExW(HWND_MESSAGE, nullptr, vport::DEVICE_EVENTS_CLASS, nullptr);
}

// SendMessageW returns once the window has handled the message, so `what` may point to a local of
// the caller, and several calls are handled in the order they are made.
void deliver(WPARAM event, const void* what) {
    SendMessageW(events_window(), WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(what));
}

} // namespace

class TestComWatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void which_events_are_ports_data() {
        QTest::addColumn<int>("event");
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("port");
        QTest::newRow("a COM port interface arrives")
            << int(DBT_DEVICEARRIVAL) << "comport" << true;
        QTest::newRow("a COM port interface leaves")
            << int(DBT_DEVICEREMOVECOMPLETE) << "comport" << true;
        QTest::newRow("a legacy port arrives") << int(DBT_DEVICEARRIVAL) << "port" << true;
        QTest::newRow("a USB device that is no port") << int(DBT_DEVICEARRIVAL) << "usb" << false;
        QTest::newRow("a drive") << int(DBT_DEVICEARRIVAL) << "volume" << false;
        QTest::newRow("asked whether a port may go")
            << int(DBT_DEVICEQUERYREMOVE) << "comport" << false;
        QTest::newRow("nodes changed, nothing said") << int(DBT_DEVNODES_CHANGED) << "" << false;
    }
    void which_events_are_ports() {
        QFETCH(int, event);
        QFETCH(QString, what);
        QFETCH(bool, port);
        const auto comport = interface_of(vport::COMPORT_INTERFACE);
        const auto usb = interface_of(GUID_DEVINTERFACE_USB_DEVICE);
        const auto legacy = header_of(DBT_DEVTYP_PORT);
        const auto volume = header_of(DBT_DEVTYP_VOLUME);
        // The casts work because the interface structure begins with the same three fields as the
        // header. Any other name, such as the empty one in the DBT_DEVNODES_CHANGED row, gives
        // null, since that event carries no data.
        const DEV_BROADCAST_HDR* header =
            what == "comport"  ? reinterpret_cast<const DEV_BROADCAST_HDR*>(&comport)
            : what == "usb"    ? reinterpret_cast<const DEV_BROADCAST_HDR*>(&usb)
            : what == "port"   ? &legacy
            : what == "volume" ? &volume
                               : nullptr;
        QCOMPARE(vport::is_port_change(WPARAM(event), header), port);
    }

    void the_watch_hears_the_device_manager() {
        auto watch = vport::system_port_watch(QString());
        QSignalSpy changed(watch.get(), &vport::PortWatch::changed);
        // No window may exist before start, or the checks after start and stop could be finding
        // another watch's window.
        QVERIFY(!events_window());
        watch->start();
        QVERIFY(events_window());

        // A board's arrival comes as several events: one look follows them.
        const auto comport = interface_of(vport::COMPORT_INTERFACE);
        const auto volume = header_of(DBT_DEVTYP_VOLUME);
        deliver(DBT_DEVICEARRIVAL, &comport);
        deliver(DBT_DEVICEARRIVAL, &comport);
        deliver(DBT_DEVICEARRIVAL, &volume);
        QTRY_COMPARE(changed.count(), 1);
        // Other devices say nothing; waiting past the timed look's period shows
        // no timer runs either.
        deliver(DBT_DEVICEARRIVAL, &volume);
        QTest::qWait(vport::WATCH_RESCAN_MS + 500);
        QCOMPARE(changed.count(), 1);
        deliver(DBT_DEVICEREMOVECOMPLETE, &comport);
        QTRY_COMPARE(changed.count(), 2);

        watch->stop();
        QVERIFY(!events_window());
        // Twice the settling time, so a look still pending when the watch stopped would have
        // raised the count by now.
        QTest::qWait(vport::WATCH_SETTLE_MS * 2);
        QCOMPARE(changed.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestComWatch)
#include "tst_com_watch.moc"
