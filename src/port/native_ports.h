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
};

QList<NativePort> native_ports();

// "USB\VID_0483&PID_5740&REV_0200" → 0x0483, 0x5740; either is absent when
// the text does not carry it.
struct UsbIds {
    std::optional<int> vid;
    std::optional<int> pid;
};
UsbIds usb_ids_from_hardware_id(const QString& id);

} // namespace vport
