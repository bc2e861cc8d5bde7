// The telemetry cadence as the board sees it: the real window drives the
// simulated board from the Test bench with every gauge sweeping, and the
// simulator stamps each telemetry line the moment it reads it.
//
//   bench_cadence [seconds] [runs]     defaults: 20 s, 3 runs
//
// Prints, per run, lines per second and the p50/p99/max gap between two
// lines, then the median of each over the runs. The goal is a game's steady
// 50 lines a second.
#include "app.h"
#include "live_page.h"
#include "sim.h"
#include "telem.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Offers the window one port, the simulated board's, so ports on the machine stay out of the run.
struct OnePort : vport::PortSource {
    explicit OnePort(QString device) : device(std::move(device)) {}
    QList<vport::PortInfo> ports() const override {
        return {{device, QStringLiteral("VOREN One (simulated)"), true}};
    }
    QString device;
};

struct Figures {
    double per_s = 0, p50_ms = 0, p99_ms = 0, max_ms = 0;
    size_t lines = 0;
};

// The value at rank p of a sorted copy: the index is p times the size, cut down, and held to the
// last element. With 1000 gaps, p = 0.99 reads index 990. `v` must not be empty.
double at(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// For an even count this is the upper of the two middle values: of four, index 2.
double median(std::vector<double> v) {
    return at(std::move(v), 0.5);
}

// Spins the event loop until `done` or `ms` pass.
bool wait_for(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// One run with its own board and window; the figures cover only the lines stamped between the two
// toggles and shortly after.
Figures one_run(int seconds) {
    boardsim::Sim::Options o;
    o.announce = false;
    boardsim::Sim sim(o);
    std::mutex m;
    std::vector<Clock::time_point> stamps;
    // Room for 60 lines a second plus 100, so 1300 for 20 s: at the goal of 50 a second the vector
    // does not reallocate while stamping.
    stamps.reserve(size_t(seconds) * 60 + 100);
    sim.set_line_hook([&](const QString& line) {
        if (!line.startsWith(QLatin1String("V1;")))
            return;
        // Taken before the lock, so a wait for the mutex does not shift the stamp.
        const auto now = Clock::now();
        std::lock_guard g(m);
        stamps.push_back(now);
    });
    sim.start();

    // Declared before the window, which gets a pointer to it through the seams, and so destroyed
    // after it.
    OnePort ports(sim.device());
    app::Seams seams;
    seams.ports = &ports;
    seams.settings = std::make_shared<const vsettings::ToolSettings>();
    app::App w(seams);
    w.show();
    w.connect_board();
    if (!wait_for([&] { return w.identity().has_value(); }, 10000)) {
        std::fprintf(stderr, "bench_cadence: the simulated board did not connect\n");
        std::exit(1);
    }
    w.select(QStringLiteral("Test bench"));
    auto* bench = static_cast<pages::LivePage*>(w.page(QStringLiteral("Test bench")));
    for (const telem::Gauge& g : telem::GAUGES)
        bench->sweep(g.key)->setChecked(true);
    wait_for([] { return false; }, 500);

    {
        // Drops whatever was stamped before the measured stretch.
        std::lock_guard g(m);
        stamps.clear();
    }
    bench->toggle();
    wait_for([] { return false; }, seconds * 1000);
    bench->toggle();
    wait_for([] { return false; }, 200);
    w.quit();

    std::vector<Clock::time_point> got;
    {
        std::lock_guard g(m);
        got = stamps;
    }
    Figures f;
    f.lines = got.size();
    // Fewer than two lines give no gap and no span to divide by; only the count is filled in.
    if (got.size() < 2)
        return f;
    std::vector<double> gaps;
    for (size_t i = 1; i < got.size(); ++i)
        gaps.push_back(std::chrono::duration<double, std::milli>(got[i] - got[i - 1]).count());
    const double span_s = std::chrono::duration<double>(got.back() - got.front()).count();
    // n lines bound n - 1 gaps: 1001 lines across 20 s are 50 a second.
    f.per_s = double(got.size() - 1) / span_s;
    f.p50_ms = at(gaps, 0.5);
    f.p99_ms = at(gaps, 0.99);
    f.max_ms = *std::max_element(gaps.begin(), gaps.end());
    return f;
}

} // namespace

int main(int argc, char** argv) {
    // Must precede the QApplication, which picks its platform when constructed; a value already
    // set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    // Text that is not a number parses as 0 and becomes 1.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    std::vector<double> per_s, p50, p99, mx;
    std::printf("%-6s %8s %10s %9s %9s %9s\n", "run", "lines", "lines/s", "p50 ms", "p99 ms",
                "max ms");
    for (int r = 1; r <= runs; ++r) {
        const Figures f = one_run(seconds);
        std::printf("%-6d %8zu %10.2f %9.2f %9.2f %9.2f\n", r, f.lines, f.per_s, f.p50_ms, f.p99_ms,
                    f.max_ms);
        std::fflush(stdout);
        per_s.push_back(f.per_s);
        p50.push_back(f.p50_ms);
        p99.push_back(f.p99_ms);
        mx.push_back(f.max_ms);
    }
    // Each column's median is taken by itself, so this row need not match any single run.
    std::printf("%-6s %8s %10.2f %9.2f %9.2f %9.2f\n", "median", "", median(per_s), median(p50),
                median(p99), median(mx));
    return 0;
}
