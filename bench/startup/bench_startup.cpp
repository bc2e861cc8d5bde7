// Start-up cost of the window beside a bare Qt window, in the same run:
// process start to the window shown, and resident memory once shown (and, for
// VOREN Link, once connected to a simulated board and idle).
//
//   bench_startup bare              one bare QMainWindow, prints its figures
//   bench_startup app [device]      the real window; connects when a device is given
//   bench_startup compare N [dev]   runs both N times as child processes, prints medians
#include "app.h"
#include "fake_ports.h"
#include "lang.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// Seconds since this process started, from the kernel's record of its start.
double since_process_start() {
    QFile f(QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // Field 22 (starttime, in clock ticks since boot) follows the command name's ')'.
    const auto fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const double start = fields.value(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec + now.tv_nsec / 1e9 - start;
}

long rss_kb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const auto& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Waits until the window is exposed on screen, then reports.
int run_window(QWidget& w, const std::function<void(std::function<void()>)>& after_shown) {
    w.show();
    auto* timer = new QTimer(&w);
    double shown = -1;
    QObject::connect(timer, &QTimer::timeout, [&] {
        if (shown < 0 && w.windowHandle() && w.windowHandle()->isExposed()) {
            shown = since_process_start();
            timer->stop();
            after_shown([&] {
                printf("shown_s=%.4f rss_kb=%ld\n", shown, rss_kb());
                fflush(stdout);
                QApplication::quit();
            });
        }
    });
    timer->start(1);
    return QApplication::exec();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int compare(const QString& self, int n, const QString& device) {
    std::vector<double> bare_s, bare_kb, app_s, app_kb;
    auto once = [&](const QStringList& args, std::vector<double>& s, std::vector<double>& kb) {
        QProcess p;
        p.start(self, args);
        if (!p.waitForFinished(60000))
            return false;
        const auto out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        for (const auto& part : out.split(QLatin1Char(' '))) {
            if (part.startsWith(QLatin1String("shown_s=")))
                s.push_back(part.mid(8).toDouble());
            if (part.startsWith(QLatin1String("rss_kb=")))
                kb.push_back(part.mid(7).toDouble());
        }
        return true;
    };
    for (int i = 0; i < n; ++i) {
        // Interleaved so a busy moment on the machine hits both alike.
        if (!once({QStringLiteral("bare")}, bare_s, bare_kb) ||
            !once({QStringLiteral("app"), device}, app_s, app_kb)) {
            fprintf(stderr, "a run did not finish\n");
            return 1;
        }
    }
    const double bs = median(bare_s), as = median(app_s);
    const double bm = median(bare_kb) / 1024, am = median(app_kb) / 1024;
    printf("runs: %d each%s\n", n, device.isEmpty() ? "" : " (VOREN Link connected and idle)");
    printf("%-26s %10s %10s\n", "", "shown (s)", "RSS (MB)");
    printf("%-26s %10.3f %10.1f\n", "bare Qt window", bs, bm);
    printf("%-26s %10.3f %10.1f\n", "VOREN Link", as, am);
    printf("%-26s %10.2f %10.2f\n", "ratio", as / bs, am / bm);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("compare");
    if (mode == QLatin1String("compare")) {
        QCoreApplication core(argc, argv);
        const int n = argc > 2 ? atoi(argv[2]) : 10;
        const QString device = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
        return compare(QCoreApplication::applicationFilePath(), n, device);
    }
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication qapp(argc, argv);
    if (mode == QLatin1String("bare")) {
        QMainWindow w;
        w.resize(1120, 760);
        return run_window(w, [](std::function<void()> report) {
            // Same settling time as the connected window gets.
            QTimer::singleShot(1000, report);
        });
    }
    const QString device = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    bench::OnePort ports(device);
    app::Seams seams;
    seams.ports = &ports;
    seams.settings = std::make_shared<const vsettings::ToolSettings>();
    // As the program starts: the system's language (LANGUAGE=de measures German) before the window.
    const lang::Installed languages =
        lang::install(&qapp, lang::wanted(seams.settings->language), QStringLiteral(VOREN_QM_DIR));
    app::App w(seams);
    return run_window(w, [&w, device](std::function<void()> report) {
        if (device.isEmpty()) {
            QTimer::singleShot(1000, report);
            return;
        }
        w.connect_board();
        auto* poll = new QTimer(&w);
        QObject::connect(poll, &QTimer::timeout, [&w, poll, report] {
            if (w.identity()) {
                poll->stop();
                QTimer::singleShot(1000, report); // connected and idle
            }
        });
        poll->start(10);
    });
}
