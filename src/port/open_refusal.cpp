#include "serial_port.h"

#include <QCoreApplication>

namespace vport {

QString refusal_text(const QString& device, SerialPort::OpenFault fault,
                     const std::optional<Holder>& holder) {
    // The doctor cuts these into a finding and its todo at the last " — ",
    // else at the paragraph, else after the first sentence: a translation
    // keeps that shape.
    if (fault == SerialPort::OpenFault::Held && holder)
        return QCoreApplication::translate(
                   "vport", "%1 is %2 — close it there, or stop its connection to the board.")
            .arg(device, holder_said(*holder));
    // Said as held, a port that is not there sends the user looking for a
    // program that does not exist.
    if (fault == SerialPort::OpenFault::Missing)
        return QCoreApplication::translate(
                   "vport", "%1 does not exist: no device by that name is there — plug the board "
                            "in, or choose its port again (its name may have changed).")
            .arg(device);
    if (fault == SerialPort::OpenFault::NotAllowed)
        return QCoreApplication::translate(
                   "vport", "You are not allowed to open %1. On Linux, add your user to the "
                            "dialout group (sudo usermod -aG dialout $USER), then log out and "
                            "back in.")
            .arg(device);
    return QCoreApplication::translate("vport",
                                       "%1 is open in another program.\n\nSimHub holds the port "
                                       "while its device is connected — stop it there (or close "
                                       "SimHub) and try again.")
        .arg(device);
}

} // namespace vport
