/*
 * A 50 ms timer compares the device link's folder entry with whether a port is held. When they
 * differ, the port is registered or dropped first and the watch's window told second, so a list
 * read on that message already shows the change.
 */
#include "plug_and_play.h"

#include "device_events_win.h"

#include <QDir>
#include <QFileInfo>

// clang-format off
#include <windows.h>
#include <dbt.h>
// clang-format on

namespace {

void tell_the_watch(WPARAM event) {
    DEV_BROADCAST_DEVICEINTERFACE_W b{};
    b.dbcc_size = sizeof b;
    b.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    b.dbcc_classguid = vport::COMPORT_INTERFACE;
    // With no such window nothing is sent; SendMessageW returns only once the message is handled,
    // so the local `b` outlives its use.
    if (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, vport::DEVICE_EVENTS_CLASS, nullptr))
        SendMessageW(w, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&b));
}

} // namespace

PlugAndPlay::PlugAndPlay(QString com, QString device)
    : _com(std::move(com)), _device(std::move(device)) {
    connect(&_timer, &QTimer::timeout, this, &PlugAndPlay::_look);
    _timer.start(50);
    _look();
}

void PlugAndPlay::_look() {
    // The link itself, as its folder lists it: wine cannot look through it
    // at the terminal device it names.
    const QFileInfo link(_device);
    const bool there = link.dir()
                           .entryList(QDir::AllEntries | QDir::System | QDir::Hidden)
                           .contains(link.fileName());
    if (there == present())
        return;
    if (there) {
        _port = std::make_unique<RegisteredPort>(
            _com, QStringLiteral("USB\\VID_0483&PID_5740&REV_0200"),
            QStringLiteral("USB Serial Device (%1)").arg(_com));
        // A failed port still counts as present, so it is not tried again until the link goes; a
        // later success leaves this text standing.
        if (!_port->error().isEmpty())
            _error = _port->error();
        tell_the_watch(DBT_DEVICEARRIVAL);
    } else {
        _port.reset();
        tell_the_watch(DBT_DEVICEREMOVECOMPLETE);
    }
}
