// The system's own serial ports, one implementation per system; the sort and
// the marks are the shared code's (ports.cpp).
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vport {

struct NativePort {
    QString device;      // what open() takes: /dev/ttyACM0, COM7
    QString description; // the system's name for it
    std::optional<int> usb_vid;
    std::optional<int> usb_pid;
    QString serial; // the USB serial number; empty when not told
};

QList<NativePort> native_ports();

// "USB\VID_0483&PID_5740\3A0039A5C2" → "3A0039A5C2": the last part of a USB
// device's instance id, when it is the device's own serial number (Windows
// makes one up with "&" in it for a device without).
QString usb_serial_from_instance_id(const QString& id);

// "USB\VID_0483&PID_5740&REV_0200" → 0x0483, 0x5740; either is absent when
// the text does not carry it.
struct UsbIds {
    std::optional<int> vid;
    std::optional<int> pid;
};
UsbIds usb_ids_from_hardware_id(const QString& id);

} // namespace vport
