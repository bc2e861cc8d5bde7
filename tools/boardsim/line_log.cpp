#include "line_log.h"

#include "sim.h"

#include <cstdio>

namespace boardsim {

LineLog::LineLog(Sim& sim, bool all_lines, const std::atomic<int>& held)
    : _sim(sim), _all_lines(all_lines), _held(held) {}

void LineLog::take(const QString& line) {
    const bool telemetry = line.startsWith(QLatin1String("V1;"));
    // The Test bench asks `pad` ten times a second: only the presses are news.
    const bool poll = line.startsWith(QLatin1String("VL;")) && line.endsWith(QLatin1String(";pad"));
    if (_all_lines || (!telemetry && !poll)) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    }
    // A `pad` asked during a press is the host reading it.
    if (const int now = _held.load(); poll && now != 0 && now != _told_held) {
        _told_held = now;
        std::printf("voren-sim: the host read press %d\n", now);
        std::fflush(stdout);
    }
    if (!telemetry)
        return;
    // Printed when a choice, a bit or the held button changes, and at most
    // once a second for gauges alone, so a sweep does not flood the log.
    QString choices;
    QString gauges;
    _sim.with_state([&](State& st) {
        choices = st.telemetry.choices();
        gauges = st.telemetry.gauges();
    });
    const auto now = std::chrono::steady_clock::now();
    const bool settled = choices != _told_choices;
    if (!settled && (gauges == _told_gauges || now - _told_at < std::chrono::seconds(1)))
        return;
    _told_choices = choices;
    _told_gauges = gauges;
    _told_at = now;
    std::printf("telemetry: %s | %s\n", qPrintable(choices), qPrintable(gauges));
    std::fflush(stdout);
}

} // namespace boardsim
