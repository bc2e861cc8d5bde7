// What a snapshot after Save costs: `save` alone against the snapshot the tool then takes and
// keeps (`hello`, `cfg.list`, the rig's five reads, the file written whole), both against the
// simulated board over its pseudo-terminal. Prints the medians and their ratio per run.
//
//     build/dev/bench/bench_snapshot [rounds] [runs]
#include "link.h"
#include "session.h"
#include "sim.h"
#include "snapshots.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    for (int run = 0; run < runs; ++run) {
        boardsim::Sim::Options o;
        o.announce = false;
        boardsim::Sim sim(o);
        sim.start();
        vlink::Link link;
        vlink::greet(link, sim.device());
        QTemporaryDir dir;
        const snapshots::Store store(dir.path());
        std::vector<double> save_ms, snap_ms;
        for (int i = 0; i < rounds; ++i) {
            // Each round changes a setting, so every snapshot is a new file.
            link.request(ctl::verb::CFG_SET, {QStringLiteral("gearbox"), QStringLiteral("timeout"),
                                              QString::number(i % 2 ? 5 : 10)});
            QElapsedTimer t;
            t.start();
            vlink::save(link, false);
            save_ms.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            store.keep(snapshots::take(link, snapshots::reason::SAVE));
            snap_ms.push_back(t.nsecsElapsed() / 1e6);
        }
        const double s = median(save_ms), n = median(snap_ms);
        std::printf("run %d: save %.3f ms, snapshot after it %.3f ms (median of %d): %.2fx the "
                    "save, save + snapshot %.2fx\n",
                    run + 1, s, n, rounds, n / s, (s + n) / s);
        vlink::leave(link);
    }
    return 0;
}
