// vt::Screen::feed beside libvterm, fed the same shell session (shell_stream.h)
// in the same chunk sizes. Each side gets a fresh terminal per run and every
// chunk in order; the runs of the two sides alternate, so load on the machine
// falls on both alike. Prints MB/s (median of the runs) and the ratio.
//
//   bench_vt [runs, default 9] [megabytes of stream, default 2]
//
// vt::Screen takes text, so its side includes turning each chunk of bytes into
// text with a stateful UTF-8 decoder, as the link does; libvterm reads the
// bytes itself. libvterm's screen is 24 x 80 and keeps every line scrolled off
// its top in a scrollback of the same length as vt::Screen's (2000 lines), as
// vt::Screen does; that is the ratio printed. For reference, the last column is
// libvterm keeping nothing that scrolls away (no scrollback callback).
#include "shell_stream.h"
#include "vt.h"

#include <QStringDecoder>

extern "C" {
#include <vterm.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const auto n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QString last_vt_line;
std::u32string last_vterm_line;

double run_vt(const QByteArray& stream, qsizetype chunk) {
    const auto t0 = Clock::now();
    vt::Screen screen;
    QStringDecoder decode(QStringDecoder::Utf8);
    for (qsizetype at = 0; at < stream.size(); at += chunk)
        screen.feed(decode(QByteArrayView(stream).sliced(at, std::min(chunk, stream.size() - at))));
    const double s = seconds_since(t0);
    last_vt_line = screen.lines().constLast();
    return s;
}

struct Scrollback {
    std::deque<std::u32string> lines;
};

int push_line(int cols, const VTermScreenCell* cells, void* user) {
    auto* sb = static_cast<Scrollback*>(user);
    std::u32string line;
    line.reserve(std::size_t(cols));
    for (int c = 0; c < cols; ++c)
        line.push_back(cells[c].chars[0] ? cells[c].chars[0] : U' ');
    sb->lines.push_back(std::move(line));
    if (sb->lines.size() > std::size_t(vt::SCROLLBACK))
        sb->lines.pop_front();
    return 1;
}

double run_vterm(const QByteArray& stream, qsizetype chunk, bool keep) {
    const auto t0 = Clock::now();
    Scrollback sb;
    VTerm* term = vterm_new(24, 80);
    vterm_set_utf8(term, 1);
    VTermScreen* screen = vterm_obtain_screen(term);
    VTermScreenCallbacks callbacks{};
    if (keep)
        callbacks.sb_pushline = push_line;
    vterm_screen_set_callbacks(screen, &callbacks, &sb);
    vterm_screen_reset(screen, 1);
    for (qsizetype at = 0; at < stream.size(); at += chunk)
        vterm_input_write(term, stream.constData() + at,
                          std::size_t(std::min(chunk, stream.size() - at)));
    const double s = seconds_since(t0);
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(term), &cursor);
    last_vterm_line.clear();
    for (int c = 0; c < 80; ++c) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, {cursor.row, c}, &cell);
        if (cell.chars[0])
            last_vterm_line.push_back(cell.chars[0]);
    }
    vterm_free(term);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const double mb = argc > 2 ? std::max(0.1, std::atof(argv[2])) : 2.0;
    const QByteArray stream = bench::shell_stream(qsizetype(mb * 1024 * 1024));
    const double size_mb = double(stream.size()) / (1024.0 * 1024.0);
    std::printf("stream: %lld bytes of shell session, %d runs per side and chunk size\n\n",
                static_cast<long long>(stream.size()), runs);
    std::printf("%-8s %14s %18s %8s %22s\n", "chunk", "vt::Screen", "libvterm+scrollback", "ratio",
                "libvterm, no scrollback");
    for (const qsizetype chunk : {qsizetype(64), qsizetype(256), qsizetype(4096)}) {
        std::vector<double> a, b, c;
        for (int i = 0; i < runs; ++i) {
            if (i % 2) {
                a.push_back(run_vt(stream, chunk));
                b.push_back(run_vterm(stream, chunk, true));
                c.push_back(run_vterm(stream, chunk, false));
            } else {
                c.push_back(run_vterm(stream, chunk, false));
                b.push_back(run_vterm(stream, chunk, true));
                a.push_back(run_vt(stream, chunk));
            }
        }
        const double vt_mbs = size_mb / median(a);
        const double vterm_mbs = size_mb / median(b);
        std::printf("%-8lld %9.1f MB/s %13.1f MB/s %7.2fx %17.1f MB/s\n",
                    static_cast<long long>(chunk), vt_mbs, vterm_mbs, vt_mbs / vterm_mbs,
                    size_mb / median(c));
    }
    // Both ended on the same prompt line: they read the same session.
    const QString vterm_line =
        QString::fromUcs4(last_vterm_line.data(), qsizetype(last_vterm_line.size()));
    std::printf("\nlast line: vt \"%s\", libvterm \"%s\"\n", qPrintable(last_vt_line.trimmed()),
                qPrintable(vterm_line.trimmed()));
    return last_vt_line.trimmed() == vterm_line.trimmed() ? 0 : 1;
}
