/*
 * Builds a device in the Ports class step by step: created, given its hardware id and friendly
 * name, registered, then given its interface and its PortName value. The constructor stops at the
 * first failure and leaves the reason in the error text instead of throwing. What the destructor
 * undoes depends on how far that got and on whether keep() was called.
 */
#include "registered_port.h"

// clang-format off
#include <initguid.h>
#include <windows.h>
#include <devguid.h>
#include <setupapi.h>
// clang-format on
#include "device_events_win.h"

#include <vector>

namespace {

// Reads the thread's last error, so it has to run straight after the failing call, before another
// system call can change it.
QString failed(const char* step) {
    return QStringLiteral("%1 failed with system error %2")
        .arg(QLatin1String(step))
        .arg(GetLastError());
}

std::wstring wide(const QString& s) {
    return s.toStdWString();
}

} // namespace

struct RegisteredPort::Device {
    HDEVINFO set = INVALID_HANDLE_VALUE;
    SP_DEVINFO_DATA info{};
    // True while the destructor has a device to remove.
    bool registered = false;
};

RegisteredPort::RegisteredPort(const QString& port_name, const QString& hardware_id,
                               const QString& friendly_name, Interface with,
                               const QString& instance_id)
    : _d(std::make_unique<Device>()) {
    _d->set = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr);
    if (_d->set == INVALID_HANDLE_VALUE) {
        _error = failed("SetupDiCreateDeviceInfoList");
        return;
    }
    // The installer checks this size, so it must be set before the structure is first passed in.
    _d->info.cbSize = sizeof _d->info;
    const std::wstring instance = wide(instance_id);
    // A given id is used whole; with none, VORENTEST is only the stem and DICD_GENERATE_ID has the
    // system add a unique instance part.
    const bool generated = instance.empty();
    if (!SetupDiCreateDeviceInfoW(_d->set, generated ? L"VORENTEST" : instance.c_str(),
                                  &GUID_DEVCLASS_PORTS, nullptr, nullptr,
                                  generated ? DICD_GENERATE_ID : 0, &_d->info)) {
        _error = failed("SetupDiCreateDeviceInfo");
        return;
    }
    // A hardware id is a list of texts, each ended, the list ended once more.
    std::wstring ids = wide(hardware_id);
    // Both ends are counted in the size passed on: the 21 characters of USB\VID_0483&PID_5740
    // become 23, or 46 bytes.
    ids.push_back(L'\0');
    ids.push_back(L'\0');
    if (!SetupDiSetDeviceRegistryPropertyW(_d->set, &_d->info, SPDRP_HARDWAREID,
                                           reinterpret_cast<const BYTE*>(ids.c_str()),
                                           DWORD(ids.size() * sizeof(wchar_t)))) {
        _error = failed("setting the hardware id");
        return;
    }
    const std::wstring friendly = wide(friendly_name);
    if (!SetupDiSetDeviceRegistryPropertyW(_d->set, &_d->info, SPDRP_FRIENDLYNAME,
                                           reinterpret_cast<const BYTE*>(friendly.c_str()),
                                           DWORD((friendly.size() + 1) * sizeof(wchar_t)))) {
        _error = failed("setting the friendly name");
        return;
    }
    if (!SetupDiRegisterDeviceInfo(_d->set, &_d->info, 0, nullptr, nullptr, nullptr)) {
        _error = failed("SetupDiRegisterDeviceInfo");
        return;
    }
    // Set before the remaining steps, so that a failure in one of them still has the device
    // removed.
    _d->registered = true;
    if (with == Interface::ComPort &&
        !SetupDiCreateDeviceInterfaceW(_d->set, &_d->info, &vport::COMPORT_INTERFACE, nullptr, 0,
                                       nullptr)) {
        _error = failed("SetupDiCreateDeviceInterface");
        return;
    }
    HKEY key = SetupDiCreateDevRegKeyW(_d->set, &_d->info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr,
                                       nullptr);
    // This call reports failure with INVALID_HANDLE_VALUE, not null.
    if (key == INVALID_HANDLE_VALUE) {
        _error = failed("SetupDiCreateDevRegKey");
        return;
    }
    const std::wstring name = wide(port_name);
    const LSTATUS set =
        RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                       DWORD((name.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    // Registry calls return their error code directly, so failed(), which asks for the last error,
    // does not fit here.
    if (set != ERROR_SUCCESS)
        _error = QStringLiteral("writing PortName failed with system error %1").arg(set);
}

void RegisteredPort::keep() {
    _d->registered = false;
}

RegisteredPort::~RegisteredPort() {
    // Removal works through the set, so it comes before the set is freed; after keep() only the
    // set goes.
    if (_d->registered)
        SetupDiRemoveDevice(_d->set, &_d->info);
    if (_d->set != INVALID_HANDLE_VALUE)
        SetupDiDestroyDeviceInfoList(_d->set);
}
