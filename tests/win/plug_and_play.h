// Plays Windows' plug and play for the simulated board behind its COM port:
// while the simulator's device exists the port is registered with the device
// installer, and each arrival or removal is told to the port watch's window,
// as a USB board's driver and the device manager do on a real machine. Under
// wine nothing else would ever make the port come and go.
#pragma once

#include "registered_port.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class PlugAndPlay : public QObject {
public:
    // `device`: the simulator's device link as a Windows path (Z:\…).
    PlugAndPlay(QString com, QString device);
    bool present() const { return bool(_port); }
    // Registration failures, if any; empty while all went well.
    QString error() const { return _error; }

private:
    void _look();
    QString _com;
    QString _device;
    QString _error;
    QTimer _timer;
    std::unique_ptr<RegisteredPort> _port;
};
