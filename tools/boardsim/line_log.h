// voren-sim's log of what a host sends: its requests, the telemetry snapshot
// the board keeps and the presses a host was seen to read.
#pragma once

#include <QString>

#include <atomic>
#include <chrono>

namespace boardsim {

class Sim;

class LineLog {
public:
    // `all_lines` prints every telemetry line and `pad` request too. `held`
    // is the press held now (see Presser); it must outlive this.
    LineLog(Sim& sim, bool all_lines, const std::atomic<int>& held);

    // The simulator's line hook. Only the simulator's thread calls it, so
    // what it last told needs no lock; the board's state it reads under the
    // Sim's own.
    void take(const QString& line);

private:
    Sim& _sim;
    const bool _all_lines;
    const std::atomic<int>& _held;
    // The snapshot as last printed, and when.
    QString _told_choices;
    QString _told_gauges;
    std::chrono::steady_clock::time_point _told_at{};
    int _told_held = 0; // the last press a host was seen to read
};

} // namespace boardsim
