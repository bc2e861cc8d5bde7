// Serial ports as Qt's serial-port module lists them (Linux, macOS).
#include "native_ports.h"

#include <QSerialPortInfo>

namespace vport {

QList<NativePort> native_ports() {
    QList<NativePort> out;
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts()) {
        NativePort n;
        n.device = p.systemLocation();
        n.description = p.description();
        if (p.hasVendorIdentifier())
            n.usb_vid = p.vendorIdentifier();
        if (p.hasProductIdentifier())
            n.usb_pid = p.productIdentifier();
        n.serial = p.serialNumber();
        out.append(n);
    }
    return out;
}

} // namespace vport
