// Serial ports as Windows' device installer lists them: every present device
// with a COM port interface or in the Ports class, its port name from the
// device's registry key, the friendly name as its description and the USB ids
// from its hardware id.
#include "native_ports.h"

// clang-format off
#include <windows.h>
#include <setupapi.h>
// clang-format on
#include "device_events_win.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vport {

namespace {

// A registry property as text; a list of texts (hardware ids) joins with "\n".
QString property(HDEVINFO set, SP_DEVINFO_DATA* info, DWORD which) {
    DWORD type = 0;
    DWORD size = 0;
    SetupDiGetDeviceRegistryPropertyW(set, info, which, &type, nullptr, 0, &size);
    if (size == 0)
        return {};
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
    if (!SetupDiGetDeviceRegistryPropertyW(set, info, which, &type,
                                           reinterpret_cast<BYTE*>(buffer.data()), size, nullptr))
        return {};
    if (type == REG_MULTI_SZ) {
        QStringList parts;
        for (const wchar_t* p = buffer.data(); *p; p += wcslen(p) + 1)
            parts << QString::fromWCharArray(p);
        return parts.join(QLatin1Char('\n'));
    }
    return QString::fromWCharArray(buffer.data());
}

QString port_name(HDEVINFO set, SP_DEVINFO_DATA* info) {
    HKEY key = SetupDiOpenDevRegKey(set, info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    wchar_t name[256] = {};
    DWORD size = sizeof name - sizeof(wchar_t);
    DWORD type = 0;
    QString out;
    if (RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ)
        out = QString::fromWCharArray(name);
    RegCloseKey(key);
    return out;
}

// GUID_DEVCLASS_PORTS, spelled out for the same reason as the interface's.
constexpr GUID PORTS_CLASS = {
    0x4D36E978L, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// The device's instance id ("USB\\VID_…&PID_…\\{serial}"); empty when not told.
QString instance_id(HDEVINFO set, SP_DEVINFO_DATA* info) {
    wchar_t buf[512];
    DWORD needed = 0;
    if (!SetupDiGetDeviceInstanceIdW(set, info, buf, DWORD(std::size(buf)), &needed))
        return {};
    return QString::fromWCharArray(buf);
}

// Adds the present devices of `set` that have a port name and are not listed yet.
void collect(HDEVINFO set, QList<NativePort>& out) {
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
        NativePort p;
        p.device = port_name(set, &info);
        // The Ports class also holds the printer ports.
        if (p.device.isEmpty() || p.device.startsWith(QLatin1String("LPT"), Qt::CaseInsensitive))
            continue;
        const bool listed = std::any_of(out.cbegin(), out.cend(), [&](const NativePort& q) {
            return q.device.compare(p.device, Qt::CaseInsensitive) == 0;
        });
        if (listed)
            continue;
        p.description = property(set, &info, SPDRP_FRIENDLYNAME);
        if (p.description.isEmpty())
            p.description = property(set, &info, SPDRP_DEVICEDESC);
        const UsbIds ids = usb_ids_from_hardware_id(property(set, &info, SPDRP_HARDWAREID));
        p.usb_vid = ids.vid;
        p.usb_pid = ids.pid;
        p.serial = usb_serial_from_instance_id(instance_id(set, &info));
        out.append(p);
    }
}

} // namespace

QList<NativePort> native_ports() {
    QList<NativePort> out;
    // Most drivers give their ports the COM port interface; some adapters,
    // virtual and Bluetooth ports register in the Ports class alone, and the
    // tool never hides a port.
    const std::pair<const GUID*, DWORD> sources[] = {
        {&COMPORT_INTERFACE, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE},
        {&PORTS_CLASS, DIGCF_PRESENT},
    };
    for (const auto& [guid, flags] : sources) {
        HDEVINFO set = SetupDiGetClassDevsW(guid, nullptr, nullptr, flags);
        if (set == INVALID_HANDLE_VALUE)
            continue;
        collect(set, out);
        SetupDiDestroyDeviceInfoList(set);
    }
    return out;
}

} // namespace vport
