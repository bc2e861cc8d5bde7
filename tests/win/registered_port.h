// A serial port registered with Windows' device installer the way a USB
// board's driver registers one, so the port list has something real to find
// where no device is plugged in (wine lists no ports of its own). Removed
// again when the fixture goes.
#pragma once

#include <QString>

#include <memory>

class RegisteredPort {
public:
    // `hardware_id` as the system gives it: "USB\VID_0483&PID_5740&REV_0200".
    // Most drivers also give the port the COM port interface; some adapters,
    // virtual and Bluetooth ports register in the Ports class alone.
    // `instance_id` is the device's own ("USB\VID_0483&PID_5740\{serial}" for a
    // USB device with a serial number); empty: one made up under ROOT.
    enum class Interface { ComPort, None };
    RegisteredPort(const QString& port_name, const QString& hardware_id,
                   const QString& friendly_name, Interface with = Interface::ComPort,
                   const QString& instance_id = {});
    ~RegisteredPort();
    RegisteredPort(const RegisteredPort&) = delete;
    RegisteredPort& operator=(const RegisteredPort&) = delete;

    // Empty when the device is registered; else which step failed and why.
    QString error() const { return _error; }
    // Leaves the device registered after the fixture goes, for a program
    // started later (the installed window).
    void keep();

private:
    struct Device;
    std::unique_ptr<Device> _d;
    QString _error;
};
