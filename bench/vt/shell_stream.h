// A shell session as the board's service shell writes it, made the same way
// on every run: a prompt, keys echoed one by one, line edits redrawn in place
// (CR, prompt, the line, ESC[K, then the cursor walked back with ESC[nD),
// backspaces, Tab completions, history recalls, and the answers: lines with
// tab-separated columns, ended by CR LF. Each benchmark feeds these bytes.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace bench {

inline QByteArray shell_stream(qsizetype at_least) {
    static const char* const commands[] = {"status",   "rails", "help",    "history", "dev list",
                                           "cfg list", "io",    "version", "log 40",  "can stats"};
    static const char* const words[] = {"ok",       "12.1 V", "5.02 V",  "good",  "off",
                                        "can1",     "can2",   "cluster", "knob",  "lever",
                                        "500 kbit", "0x1A4",  "—",       "98 °C", "idle"};
    const QByteArray prompt = "voren> ";
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    QByteArray out = "\r\nVOREN One service shell\r\n" + prompt;
    while (out.size() < at_least) {
        const QByteArray cmd = commands[next(std::size(commands))];
        QByteArray line;
        auto redraw = [&](qsizetype cursor) {
            out += "\r" + prompt + line + "\x1b[K";
            if (cursor < line.size())
                out += "\x1b[" + QByteArray::number(line.size() - cursor) + "D";
        };
        switch (next(4)) {
        case 0: // typed with a slip, then rubbed out
            for (char c : cmd.left(cmd.size() - 1)) {
                line += c;
                out += c;
            }
            line += 'x';
            out += 'x';
            line.chop(1);
            redraw(line.size());
            line += cmd.right(1);
            out += cmd.right(1);
            break;
        case 1: // a few letters, then Tab completes the rest
            line = cmd.left(2);
            out += line;
            line = cmd;
            redraw(line.size());
            break;
        case 2: // the last line recalled from history, the cursor walked left and back
            line = cmd;
            redraw(line.size());
            for (qsizetype cur = line.size() - 1; cur >= line.size() - 3 && cur >= 0; --cur)
                out += "\x1b[D";
            out += "\x1b[3C";
            break;
        default: // typed straight
            line = cmd;
            out += cmd;
            break;
        }
        out += "\r\n";
        const auto rows = 2 + next(12);
        for (std::uint32_t r = 0; r < rows; ++r) {
            out += "  " + QByteArray::number(r + 1);
            for (std::uint32_t c = 0, cols = 2 + next(4); c < cols; ++c)
                out += QByteArray("\t") + words[next(std::size(words))];
            out += "\r\n";
        }
        out += prompt;
    }
    return out;
}

} // namespace bench
