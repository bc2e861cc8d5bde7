// How much the link adds to one exchange, and whether an idle link costs
// anything.
//
//   floor      a bare write of one request line and a read of one reply line
//              over a pseudo-terminal, answered by a minimal peer thread
//   link+peer  Link::request("io") against the same minimal peer
//   link+sim   Link::request("io") against the simulated board
//   rec off    link+peer with the traffic recorder switched off, to set
//              against link+peer (recorder on, as always in the program)
//
// Then, with the link connected to the simulated board and nothing to say,
// every thread's context switches over two seconds; and the main thread's
// over two seconds of its event loop, without and with the port watch that
// a window keeps while not connected.
#include "link.h"
#include "port_watch.h"
#include "pty_pair.h"
#include "sim.h"
#include "worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int WARMUP = 200;
constexpr int ROUNDS = 3000;
constexpr int BLOCK = 50;
constexpr int IDLE_S = 2;

// What the minimal peer answers: an `io` reply of the usual size.
const QByteArray IO_FIELDS = ";ok;1;41;1203;0;;1500;0;0\r\n";

double median_us(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double percentile_us(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Answers every request line on the pair's board side until it hangs up.
class MinimalPeer {
public:
    explicit MinimalPeer(PtyPair& pty) : _pty(pty) {
        _thread = std::thread([this] {
            for (;;) {
                const QByteArray line = _pty.read_line(200);
                if (_stop)
                    return;
                if (!line.startsWith("VL;"))
                    continue;
                const QByteArray seq = line.split(';').value(1);
                _pty.write("VR;" + seq + IO_FIELDS);
            }
        });
    }
    ~MinimalPeer() {
        _stop = true;
        _thread.join();
    }

private:
    PtyPair& _pty;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

struct ThreadSample {
    QString name;
    long long switches = 0;
};

// Voluntary plus involuntary context switches of every thread of this
// process, by thread id.
std::map<QString, ThreadSample> sample_threads() {
    std::map<QString, ThreadSample> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ThreadSample s;
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            s.name = QString::fromUtf8(comm.readAll()).trimmed();
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") ||
                line.startsWith("nonvoluntary_ctxt_switches:"))
                s.switches += line.split(':').value(1).trimmed().toLongLong();
        }
        out[tid] = s;
    }
    return out;
}

// The median of the quietest block: on a shared machine the overall median
// moves with everyone else's load, this one much less.
double quiet_us(const std::vector<double>& us) {
    double best = 1e300;
    for (size_t at = 0; at + BLOCK <= us.size(); at += BLOCK)
        best = std::min(best, median_us(std::vector<double>(us.begin() + long(at),
                                                            us.begin() + long(at + BLOCK))));
    return best;
}

void report(const char* what, const std::vector<double>& us) {
    std::printf("%-10s median %7.1f us   p90 %7.1f us   p99 %7.1f us   quietest block %7.1f us\n",
                what, median_us(us), percentile_us(us, 0.9), percentile_us(us, 0.99), quiet_us(us));
}

// The main thread's context switches while its event loop runs `IDLE_S`
// seconds with nothing but what is already set up on it.
long long event_loop_switches() {
    const QString main_tid = QString::number(QCoreApplication::applicationPid());
    long long before = 0;
    long long after = 0;
    QTimer::singleShot(0, [&] { before = sample_threads()[main_tid].switches; });
    QTimer::singleShot(IDLE_S * 1000, [&] {
        after = sample_threads()[main_tid].switches;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    return after - before;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);

    // All three are set up at once and measured in alternating blocks, so a
    // busy moment on a shared machine hits each of them alike.
    PtyPair floor_pty;
    const int host = floor_pty.open_device_raw();
    auto floor_peer = std::make_unique<MinimalPeer>(floor_pty);
    QByteArray buffer;
    auto floor_once = [&](int i) {
        PtyPair::write_fd(host, "VL;" + QByteArray::number(i % 9999 + 1) + ";io\r\n");
        if (PtyPair::read_line_fd(host, buffer, 2000).isNull())
            throw std::runtime_error("the minimal peer did not answer");
    };

    PtyPair peer_pty;
    auto peer = std::make_unique<MinimalPeer>(peer_pty);
    vlink::Link peer_link;
    peer_link.open(peer_pty.device());
    auto peer_once = [&](int) { peer_link.request(ctl::verb::IO); };

    boardsim::Sim::Options options;
    options.announce = false;
    boardsim::Sim sim(options);
    const auto before_sim = sample_threads();
    sim.start();
    std::map<QString, QString> roles; // thread id to what it is, for the idle table
    for (const auto& [tid, s] : sample_threads())
        if (!before_sim.count(tid))
            roles[tid] = QStringLiteral("simulated board");
    vlink::Link link;
    link.open(sim.device());
    auto sim_once = [&](int) { link.request(ctl::verb::IO); };

    std::vector<double> floor_us, peer_us, sim_us, off_us;
    for (int i = 0; i < WARMUP; ++i) {
        floor_once(i);
        peer_once(i);
        sim_once(i);
    }
    auto timed = [](auto& once, int i, std::vector<double>& into) {
        const auto t0 = Clock::now();
        once(i);
        into.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    };
    for (int block = 0; block < ROUNDS / BLOCK; ++block) {
        for (int i = 0; i < BLOCK; ++i)
            timed(floor_once, i, floor_us);
        for (int i = 0; i < BLOCK; ++i)
            timed(peer_once, i, peer_us);
        for (int i = 0; i < BLOCK; ++i)
            timed(sim_once, i, sim_us);
        peer_link.set_recording(false);
        for (int i = 0; i < BLOCK; ++i)
            timed(peer_once, i, off_us);
        peer_link.set_recording(true);
    }
    // The minimal peers stop before the idle count.
    peer_link.close();
    floor_peer.reset();
    peer.reset();

    std::printf("Round trip of one exchange (request line out, one reply line back):\n");
    report("floor", floor_us);
    report("link+peer", peer_us);
    report("link+sim", sim_us);
    report("rec off", off_us);
    std::printf("(%d rounds each, in alternating blocks of %d)\n", ROUNDS, BLOCK);
    std::printf("ratio link+sim / floor:  %.2f median, %.2f quietest block\n",
                median_us(sim_us) / median_us(floor_us), quiet_us(sim_us) / quiet_us(floor_us));
    std::printf("ratio link+peer / floor: %.2f median, %.2f quietest block\n",
                median_us(peer_us) / median_us(floor_us), quiet_us(peer_us) / quiet_us(floor_us));

    std::printf("ratio recorder on / off (link+peer): %.3f median, %.3f quietest block\n",
                median_us(peer_us) / median_us(off_us), quiet_us(peer_us) / quiet_us(off_us));
    std::printf("traffic record %zu bytes, full ring of %d: %zu bytes\n",
                sizeof(vlink::TrafficRecord), vlink::TRAFFIC_CAPACITY,
                sizeof(vlink::TrafficRecord) * size_t(vlink::TRAFFIC_CAPACITY));

    // Idle: connected, a worker waiting, nothing to do.
    for (const auto& [tid, s] : sample_threads())
        if (s.name == QLatin1String("voren-link io"))
            roles[tid] = QStringLiteral("link I/O");
    const auto before_worker = sample_threads();
    QObject window;
    vlink::Worker worker(&window);
    for (const auto& [tid, s] : sample_threads())
        if (!before_worker.count(tid))
            roles[tid] = QStringLiteral("worker");
    roles[QString::number(QCoreApplication::applicationPid())] = QStringLiteral("main (asleep)");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto before = sample_threads();
    std::this_thread::sleep_for(std::chrono::seconds(IDLE_S));
    const auto after = sample_threads();
    std::printf("\nContext switches per thread over %d s of an idle connected link:\n", IDLE_S);
    for (const auto& [tid, s] : after) {
        auto was = before.find(tid);
        const long long delta = s.switches - (was == before.end() ? 0 : was->second.switches);
        std::printf("  %-8s %-16s %-16s %lld\n", qPrintable(tid), qPrintable(s.name),
                    qPrintable(roles.count(tid) ? roles[tid] : QStringLiteral("?")), delta);
    }

    // The window's idle loop is the main thread's; the watch lives there.
    const long long bare = event_loop_switches();
    auto watch = vport::system_port_watch();
    watch->start();
    const long long watched = event_loop_switches();
    std::printf("\nMain thread's context switches over %d s of an idle event loop:\n", IDLE_S);
    std::printf("  without the port watch %lld\n  with the port watch    %lld\n", bare, watched);
    watch->stop();

    worker.stop();
    link.close();
    return 0;
}
