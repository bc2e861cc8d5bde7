// A 200 KB burst of shell output to the Console page, from the first byte
// written at the simulated board's end of the port to the first paint of the
// view that shows the burst's last line; beside it, in the same run, the
// simplest console one could write: the same bytes written into a second
// pseudo-terminal, read through a bare QSerialPort, each chunk decoded and added
// at the end of a bare QPlainTextEdit, timed to the same first paint; and the
// floor: the same bytes read from that port and dropped, to the last byte. One
// warm-up run each is not counted; the runs alternate; medians are printed.
//
//   bench_console [runs, default 10] [kilobytes, default 200]
//
// Run it with a display (xvfb-run -a) or QT_QPA_PLATFORM=offscreen.
#include "app.h"
#include "console_page.h"
#include "pty_pair.h"
#include "sim.h"

#include "../startup/fake_ports.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const auto n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Lines of shell output, then the marker line and the prompt after it.
QByteArray burst(qsizetype bytes, const QByteArray& marker) {
    QByteArray out;
    for (int i = 0; out.size() < bytes; ++i)
        out += "  " + QByteArray::number(i) + "\tcan1\t0x1A4\t8 bytes\t12.1 V\tgood\tidle\r\n";
    return out + marker + "\r\nvoren> ";
}

// The line before the last one in the view (the last is the prompt).
bool shows(QPlainTextEdit* view, const QString& marker) {
    const QTextDocument* doc = view->document();
    return doc->blockCount() >= 2 && doc->findBlockByNumber(doc->blockCount() - 2).text() == marker;
}

// Time from `start()` until the first paint of `view` once it shows `marker`.
struct PaintClock : QObject {
    QPlainTextEdit* view;
    QString marker;
    QElapsedTimer clock;
    double done = -1;
    explicit PaintClock(QPlainTextEdit* v) : view(v) { view->viewport()->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && done < 0 && clock.isValid() && shows(view, marker))
            done = double(clock.nsecsElapsed()) / 1e6;
        return false;
    }
    double wait(const std::function<void()>& send, const QString& m) {
        marker = m;
        done = -1;
        clock.start();
        send();
        QElapsedTimer limit;
        limit.start();
        while (done < 0 && limit.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        clock.invalidate();
        return done;
    }
};

bool wait_for(const std::function<bool()>& ok, int ms) {
    QElapsedTimer t;
    t.start();
    while (!ok() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return ok();
}

} // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const qsizetype size = (argc > 2 ? std::max(1, std::atoi(argv[2])) : 200) * 1024;

    boardsim::Sim::Options o;
    o.announce = false;
    boardsim::Sim board(o);
    board.start();
    PtyPair bare_wire;

    bench::OnePort ports(board.device());
    app::Seams seams;
    seams.ports = &ports;
    seams.settings = std::make_shared<const vsettings::ToolSettings>();
    app::App w(seams);
    w.resize(1120, 760);
    w.show();
    w.select(QStringLiteral("Console"));
    w.connect_board();
    if (!wait_for([&] { return w.identity().has_value(); }, 10000)) {
        std::fprintf(stderr, "bench_console: the window did not connect\n");
        return 1;
    }
    auto* page = qobject_cast<pages::ConsolePage*>(w.page(QStringLiteral("Console")));
    page->open_session();
    if (!wait_for([&] { return page->view()->toPlainText().contains(QStringLiteral("voren> ")); },
                  10000)) {
        std::fprintf(stderr, "bench_console: the shell did not answer\n");
        return 1;
    }

    // The bare console: its own window of the same size, on the second board's port.
    QPlainTextEdit bare;
    bare.setReadOnly(true);
    bare.resize(1120, 760);
    bare.show();
    QSerialPort port(bare_wire.device());
    port.setBaudRate(115200);
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "bench_console: cannot open %s\n", qPrintable(bare_wire.device()));
        return 1;
    }
    QStringDecoder decode(QStringDecoder::Utf8);
    // The floor, in runs of its own: the last byte of the burst read from the port, with no
    // view at all.
    bool draw = true;
    qsizetype expected = 0, got = 0;
    double read_ms = -1;
    std::vector<double> floor_ms;
    PaintClock* bare_clock_p = nullptr;
    QObject::connect(&port, &QSerialPort::readyRead, &bare, [&] {
        const QByteArray chunk = port.readAll();
        got += chunk.size();
        if (got >= expected && read_ms < 0 && bare_clock_p && bare_clock_p->clock.isValid())
            read_ms = double(bare_clock_p->clock.nsecsElapsed()) / 1e6;
        if (!draw)
            return;
        QTextCursor end(bare.document());
        end.movePosition(QTextCursor::End);
        end.insertText(QString(decode(chunk)).remove(QLatin1Char('\r')));
        bare.ensureCursorVisible();
    });

    PaintClock app_clock(page->view());
    PaintClock bare_clock(&bare);
    bare_clock_p = &bare_clock;
    std::vector<double> app_ms, bare_ms;
    std::thread writer;
    for (int i = -1; i < runs; ++i) {
        const QByteArray marker = "end of burst " + QByteArray::number(i);
        const QByteArray bytes = burst(size, marker);
        auto on_app = [&] {
            page->clear_button()->click();
            QCoreApplication::processEvents();
            app_ms.push_back(
                app_clock.wait([&] { board.send_raw(bytes); }, QString::fromLatin1(marker)));
        };
        auto on_bare = [&] {
            bare.clear();
            QCoreApplication::processEvents();
            expected = bytes.size();
            got = 0;
            read_ms = -1;
            bare_ms.push_back(
                bare_clock.wait([&] { writer = std::thread([&] { bare_wire.write(bytes); }); },
                                QString::fromLatin1(marker)));
            writer.join();
            // The floor: the same bytes again, read and dropped.
            draw = false;
            expected = bytes.size();
            got = 0;
            read_ms = -1;
            bare_clock.clock.start();
            writer = std::thread([&] { bare_wire.write(bytes); });
            wait_for([&] { return read_ms >= 0; }, 30000);
            writer.join();
            bare_clock.clock.invalidate();
            draw = true;
            floor_ms.push_back(read_ms);
        };
        if (i % 2 != 0) {
            on_app();
            on_bare();
        } else {
            on_bare();
            on_app();
        }
        if (i < 0) { // warm-up
            if (app_ms.back() >= 0 && bare_ms.back() >= 0) {
                app_ms.clear();
                bare_ms.clear();
                floor_ms.clear();
                continue;
            }
        }
        if (app_ms.back() < 0 || bare_ms.back() < 0) {
            std::fprintf(stderr, "bench_console: run %d never showed its last line (%s)\n", i,
                         app_ms.back() < 0 ? "Console page" : "bare console");
            auto* d = page->view()->document();
            std::fprintf(stderr, "the view's last two lines: \"%s\" \"%s\"\n",
                         qPrintable(d->findBlockByNumber(d->blockCount() - 2).text()),
                         qPrintable(d->lastBlock().text()));
            return 1;
        }
    }
    const double a = median(app_ms), b = median(bare_ms);
    std::printf("burst: %lld bytes, %d runs each, alternating\n", static_cast<long long>(size),
                runs);
    std::printf("Console page:        median %8.1f ms  (min %.1f, max %.1f)\n", a,
                *std::min_element(app_ms.begin(), app_ms.end()),
                *std::max_element(app_ms.begin(), app_ms.end()));
    std::printf("bare port + editor:  median %8.1f ms  (min %.1f, max %.1f)\n", b,
                *std::min_element(bare_ms.begin(), bare_ms.end()),
                *std::max_element(bare_ms.begin(), bare_ms.end()));
    std::printf("ratio: %.2fx\n", a / b);
    std::printf("floor, last byte read from the bare port: median %.1f ms (Console page %.2fx)\n",
                median(floor_ms), a / median(floor_ms));
    page->close_session();
    return 0;
}
