#include "holder_lookup.h"

namespace vport {

bool is_telemetry_host(const QString& program) {
    return program.startsWith(QLatin1String("SimHub"), Qt::CaseInsensitive);
}

namespace {

// The type index of a file's handle: the marker's own entry says it.
std::optional<int> file_type(const HandleTable& table, qint64 self) {
    if (table.file_marker == 0)
        return std::nullopt;
    for (const HandleEntry& e : table.entries)
        if (e.pid == self && e.handle == table.file_marker)
            return e.type;
    return std::nullopt;
}

} // namespace

std::optional<Holder> find_holder_in(HandleSystem& system, const QString& port, int budget_ms) {
    const auto over = [&] { return system.elapsed_ms() > budget_ms; };
    const qint64 self = system.self();

    const QStringList names = system.device_names(port);
    if (over())
        return std::nullopt;
    // Without a name for the port no handle can be told to be its own.
    if (!names.isEmpty()) {
        const std::optional<HandleTable> table = system.handles();
        if (over())
            return std::nullopt;
        if (table) {
            // Without the marker every handle is asked, not only files.
            const std::optional<int> file = file_type(*table, self);
            for (const HandleEntry& e : table->entries) {
                if (over())
                    return std::nullopt;
                // This program's own hold (a connection still letting go) is
                // nobody else's, and its handles are never asked.
                if (e.pid == self || (file && e.type != *file) ||
                    (e.access & READ_AND_WRITE_DATA) != READ_AND_WRITE_DATA)
                    continue;
                const std::optional<QString> name = system.port_name_of(e.pid, e.handle);
                if (!name || !names.contains(*name, Qt::CaseInsensitive))
                    continue;
                const QString program = system.program(e.pid);
                if (over())
                    return std::nullopt;
                return Holder{program.isEmpty() ? unnamed_process(e.pid) : program, e.pid};
            }
        }
    }

    // Not told: a telemetry host that runs is the likely holder.
    const QList<RunningProgram> running = system.running();
    if (over())
        return std::nullopt;
    for (const RunningProgram& p : running)
        if (p.pid != self && is_telemetry_host(p.program))
            return Holder{p.program, p.pid, true};
    return std::nullopt;
}

} // namespace vport
