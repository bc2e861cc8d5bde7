// Serial ports arriving and leaving, as Windows' device manager announces
// them: a message-only window registered for the COM port interface. The
// messages come through the thread's ordinary message loop (Qt's), so
// nothing polls and nothing runs while no device comes or goes.
#pragma once

// clang-format off
#include <windows.h>
#include <dbt.h>
// clang-format on

#include <functional>

namespace vport {

// GUID_DEVINTERFACE_COMPORT, spelled out: its own header clashes with the others.
inline constexpr GUID COMPORT_INTERFACE = {
    0x86E0D1E0L, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

// The window's class name, for tests that deliver a made-up event to it.
inline constexpr wchar_t DEVICE_EVENTS_CLASS[] = L"VorenLinkDeviceEvents";

class DeviceEvents {
public:
    // `changed` runs on the creating thread for each arrival or removal of a
    // serial port; nothing else calls it.
    explicit DeviceEvents(std::function<void()> changed);
    ~DeviceEvents();
    DeviceEvents(const DeviceEvents&) = delete;
    DeviceEvents& operator=(const DeviceEvents&) = delete;

    // False when the system would not register the window: look by time then.
    bool listening() const { return _notify != nullptr; }

private:
    static LRESULT CALLBACK _proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
    std::function<void()> _changed;
    HWND _hwnd = nullptr;
    HDEVNOTIFY _notify = nullptr;
};

// Whether one WM_DEVICECHANGE is a serial port arriving or leaving; `header`
// is the message's DEV_BROADCAST_HDR, or null.
bool is_port_change(WPARAM event, const DEV_BROADCAST_HDR* header);

} // namespace vport
