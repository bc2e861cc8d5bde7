/*
 * Turns Windows' device-change messages into calls of one callback. The constructor makes the
 * window, ties it to the object and then asks for notifications; `_proc` passes what
 * `is_port_change` accepts to `_changed`. A step that fails ends the setup with the later handles
 * null, which `listening()` reports and the destructor skips.
 */
#include "device_events_win.h"

namespace vport {

bool is_port_change(WPARAM event, const DEV_BROADCAST_HDR* header) {
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE)
        return false;
    if (!header)
        return false;
    if (header->dbch_devicetype == DBT_DEVTYP_PORT)
        return true;
    if (header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE)
        return false;
    // Only the type check above makes this cast valid: the header is the common start of several
    // larger structures.
    const auto* iface = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
    return IsEqualGUID(iface->dbcc_classguid, COMPORT_INTERFACE);
}

DeviceEvents::DeviceEvents(std::function<void()> changed) : _changed(std::move(changed)) {
    // Registered once per process; the window finds itself through its user data.
    static const ATOM registered = [] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = &DeviceEvents::_proc;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = DEVICE_EVENTS_CLASS;
        return RegisterClassExW(&c);
    }();
    // A failed registration is kept as zero in the static, so later objects do not try again.
    if (!registered)
        return;
    _hwnd = CreateWindowExW(0, DEVICE_EVENTS_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    if (!_hwnd)
        return;
    // Set before registering, so the first notification already finds its object; messages sent
    // during creation find null, hence the check in `_proc`.
    SetWindowLongPtrW(_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = COMPORT_INTERFACE;
    _notify = RegisterDeviceNotificationW(_hwnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

DeviceEvents::~DeviceEvents() {
    // The notification goes first, while the window it targets still exists.
    if (_notify)
        UnregisterDeviceNotification(_notify);
    if (_hwnd)
        DestroyWindow(_hwnd);
}

LRESULT CALLBACK DeviceEvents::_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_DEVICECHANGE &&
        is_port_change(wparam, reinterpret_cast<const DEV_BROADCAST_HDR*>(lparam))) {
        auto* self = reinterpret_cast<DeviceEvents*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && self->_changed)
            self->_changed();
        return TRUE;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

} // namespace vport
