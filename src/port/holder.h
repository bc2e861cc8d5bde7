// Who holds a serial port that would not open: the program and its process,
// looked up in what the system says about its processes' open files.
#pragma once

#include <QString>

#include <optional>

namespace vport {

struct Holder {
    QString program; // empty when it belongs to a user whose processes cannot be looked into
    qint64 pid = 0;
    // Not seen holding the port: a running program known to hold such ports
    // (a telemetry host), named where the system would not tell who has it.
    bool likely = false;
    bool other_user() const { return program.isEmpty(); }
};

// How long a lookup may take before it gives up and tells nothing.
inline constexpr int HOLDER_BUDGET_MS = 1000;

// The process, other than this one, that has `device` open; nothing when none
// is found, when this system cannot be asked, or when looking takes longer
// than `budget_ms`. A process that cannot be looked into (another user's)
// counts only when no other holder is found. On Windows, where the system
// does not tell (or tells no one holds it), a running telemetry host is named
// as the likely holder.
std::optional<Holder> find_holder(const QString& device, int budget_ms = HOLDER_BUDGET_MS);

// "held by {program} (process {pid})", "probably held by …" for a likely
// holder, or "held by a program of another user".
QString holder_said(const Holder& holder);

// A holder's name when the system tells its process but not its program:
// "process {pid}".
QString unnamed_process(qint64 pid);

} // namespace vport
