// The one bounded wait for cancelled operations of the Windows port, shared
// by close and by dropping unsent output.
#pragma once

#include <windows.h>

namespace vport {

// How long a cancelled operation may take to end before its block is left to
// the driver: a driver slow to honour the cancel must not hold the I/O thread,
// and with it disconnect and quit.
inline constexpr DWORD SETTLE_MS = 200;

// True when every one of the `count` operations whose end `events` signal has
// ended within SETTLE_MS (or there were none).
inline bool settle(const HANDLE* events, DWORD count) {
    return count == 0 || WaitForMultipleObjects(count, events, TRUE, SETTLE_MS) != WAIT_TIMEOUT;
}

} // namespace vport
