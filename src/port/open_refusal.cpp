#include "serial_port.h"

namespace vport {

QString refusal_text(const QString& device, SerialPort::OpenFault fault,
                     const std::optional<Holder>& holder) {
    if (fault == SerialPort::OpenFault::Held && holder)
        return QStringLiteral(
                   "%1 is %2 \u2014 close it there, or stop its connection to the board.")
            .arg(device, holder_said(*holder));
    if (fault == SerialPort::OpenFault::NotAllowed)
        return QStringLiteral("You are not allowed to open ") + device +
               QStringLiteral(". On Linux, add your user to the dialout group (sudo usermod -aG "
                              "dialout $USER), then log out and back in.");
    return device + QStringLiteral(" is open in another program.\n\nSimHub holds the port while "
                                   "its device is connected \u2014 stop it there (or close SimHub) "
                                   "and try again.");
}

} // namespace vport
