#include "serial_port.h"

namespace vport {

QString refusal_text(const QString& device, SerialPort::OpenFault fault,
                     const std::optional<Holder>& holder) {
    if (fault == SerialPort::OpenFault::Held && holder)
        return QStringLiteral(
                   "%1 is %2 \u2014 close it there, or stop its connection to the board.")
            .arg(device, holder_said(*holder));
    // Said as held, a port that is not there sends the user looking for a
    // program that does not exist.
    if (fault == SerialPort::OpenFault::Missing)
        return QStringLiteral("%1 does not exist: no device by that name is there \u2014 plug the "
                              "board in, or choose its port again (its name may have changed).")
            .arg(device);
    if (fault == SerialPort::OpenFault::NotAllowed)
        return QStringLiteral("You are not allowed to open ") + device +
               QStringLiteral(". On Linux, add your user to the dialout group (sudo usermod -aG "
                              "dialout $USER), then log out and back in.");
    return device + QStringLiteral(" is open in another program.\n\nSimHub holds the port while "
                                   "its device is connected \u2014 stop it there (or close SimHub) "
                                   "and try again.");
}

} // namespace vport
