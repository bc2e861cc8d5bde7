// The simulated board a Windows test talks to: a Linux `voren-sim` whose
// pseudo-terminal wine maps onto a COM port, and whose control file this
// test appends orders to (see `voren-sim --control`). scripts/windows test
// starts it and names both in the environment.
#pragma once

#include <QFile>
#include <QString>
#include <QTest>

namespace simctl {

// The COM port mapped onto the simulator, "COM7".
inline QString port() {
    return qEnvironmentVariable("VOREN_TEST_COM");
}

// The simulator's device link as a Windows path: there while the board is.
inline QString device() {
    return qEnvironmentVariable("VOREN_TEST_SIM_DEVICE");
}

// Appends one order; the simulator looks every 50 ms.
inline bool order(const char* line) {
    QFile f(qEnvironmentVariable("VOREN_TEST_CONTROL"));
    if (!f.open(QIODevice::Append))
        return false;
    return f.write(QByteArray(line) + '\n') > 0;
}

// Fails the test at once when the script did not set the simulator up,
// rather than letting every check fail on its own.
#define SIMCTL_REQUIRE()                                                                           \
    do {                                                                                           \
        if (simctl::port().isEmpty() || simctl::device().isEmpty() ||                              \
            qEnvironmentVariableIsEmpty("VOREN_TEST_CONTROL"))                                     \
            QFAIL("VOREN_TEST_COM, _SIM_DEVICE and _CONTROL name the simulated board: run this "   \
                  "through scripts/windows test");                                                 \
    } while (false)

} // namespace simctl
