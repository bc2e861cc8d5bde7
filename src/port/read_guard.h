// How the Windows port reads the end of its pending one-byte read. Kept
// apart from the Win32 calls so the decisions can be tried on any system.
#pragma once

namespace vport {

// What the system said when the read's event was seen.
enum class ReadEnd {
    Done,   // the read ended, with a byte or without
    NotYet, // the event came before the read it belongs to ended
    Failed, // the device refused: it is gone or broken
};

inline ReadEnd read_end(bool ended, bool incomplete) {
    if (ended)
        return ReadEnd::Done;
    return incomplete ? ReadEnd::NotYet : ReadEnd::Failed;
}

// A one-byte read with no time-out ends only when a byte came. A driver that
// ends it again and again with nothing (as some do around surprise removal)
// has lost its device: read again at once, and the I/O thread would spin.
class EmptyReads {
public:
    static constexpr int LIMIT = 16;
    // One read ended with `got` bytes; true once LIMIT reads in a row came
    // back empty.
    bool gone_after(unsigned long got) {
        if (got > 0) {
            _run = 0;
            return false;
        }
        return ++_run >= LIMIT;
    }

private:
    int _run = 0;
};

} // namespace vport
