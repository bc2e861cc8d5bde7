// Who holds a port, as Windows is asked: the decision over the system's
// answers, apart from the calls that get them, so it is tested with recorded
// answers on any system. The calls themselves are in holder_win.cpp.
//
// The port's device object is named ("\Device\Serial0"); every handle of
// every other process that is a file opened for reading and writing is asked
// its object's name (the system's side answers only for character devices),
// and the first whose name is the port's is the holder. Asking duplicates the
// handle, and under wine 8 closing the duplicate of a pipe's end that another
// process was reading made that read end (its program, waiting on standard
// input, quit): handles open one way only are never asked. Where the system
// refuses the handle table, or no handle is the port's, a running telemetry
// host is named as the likely holder. The whole lookup tells nothing once it
// has taken longer than its budget.
#pragma once

#include "holder.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vport {

// One entry of the system's handle table.
struct HandleEntry {
    qint64 pid = 0;
    quint64 handle = 0;
    int type = 0;       // the index of its object's type
    quint32 access = 0; // what the handle was granted
};

// A file handle granted these (FILE_READ_DATA, FILE_WRITE_DATA) can be a
// port a program talks over; one granted only one of them (a pipe's end) is
// never asked.
inline constexpr quint32 READ_AND_WRITE_DATA = 0x1 | 0x2;

struct HandleTable {
    QList<HandleEntry> entries;
    // A handle of this process to a file, open while the table was taken:
    // its entry tells which type index is a file's. 0: none.
    quint64 file_marker = 0;
};

// A process as the system's process snapshot lists it.
struct RunningProgram {
    qint64 pid = 0;
    QString program; // its image's base name: "SimHub.exe"
};

// What the lookup asks the system. Each answer may take its time; the lookup
// looks at the clock after each one.
class HandleSystem {
public:
    virtual ~HandleSystem() = default;
    virtual qint64 self() const = 0;
    // Milliseconds since the lookup began.
    virtual qint64 elapsed_ms() const = 0;
    // The names the system gives `port`'s device object; empty when none.
    virtual QStringList device_names(const QString& port) = 0;
    // Every open handle of every process; nothing when the system refuses.
    virtual std::optional<HandleTable> handles() = 0;
    // The object name of process `pid`'s `handle` when it is a file on a
    // character device that could be a port; nothing when it is something
    // else or cannot be looked into.
    virtual std::optional<QString> port_name_of(qint64 pid, quint64 handle) = 0;
    // The base name of the program running as `pid`; empty when not told.
    virtual QString program(qint64 pid) = 0;
    virtual QList<RunningProgram> running() = 0;
};

// The programs known to hold a board's port while they run: telemetry hosts.
// SimHub is the one our documents name; its programs are known by that name at the start of theirs.
bool is_telemetry_host(const QString& program);

// The holder of `port` other than this process, told by `system` within
// `budget_ms`; see the top of this file.
std::optional<Holder> find_holder_in(HandleSystem& system, const QString& port, int budget_ms);

} // namespace vport
