// Registers a serial port with the device installer and leaves it there, so
// a program started afterwards (the installed window) lists it as a board:
//   voren-register-port COM7 "USB\VID_0483&PID_5740" "USB Serial Device (COM7)"
#include "registered_port.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: voren-register-port PORT HARDWARE-ID FRIENDLY-NAME\n");
        return 2;
    }
    RegisteredPort port(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                        QString::fromLocal8Bit(argv[3]));
    if (!port.error().isEmpty()) {
        std::fprintf(stderr, "voren-register-port: %s\n", qPrintable(port.error()));
        return 1;
    }
    port.keep();
    return 0;
}
