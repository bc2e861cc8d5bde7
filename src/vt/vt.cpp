#include "vt.h"

#include <algorithm>
#include <optional>

namespace vt {

namespace {

constexpr char32_t ESC = 0x1B;
constexpr char32_t REPLACEMENT = 0xFFFD;
// Counts are cut here so arithmetic on them cannot overflow; far more than
// any movement or erase mode means.
constexpr long long COUNT_MAX = 1'000'000'000;

// A parameter text read as one decimal whole number with an optional sign;
// nothing for an empty text means 0, anything else that is not such a number
// (a list "1;2", a private "?25") does not read.
std::optional<long long> count(const std::u32string& p) {
    if (p.empty())
        return 0;
    std::size_t i = 0;
    const bool neg = p[0] == U'-';
    if (p[0] == U'-' || p[0] == U'+')
        ++i;
    if (i == p.size())
        return std::nullopt;
    long long n = 0;
    for (; i < p.size(); ++i) {
        if (p[i] < U'0' || p[i] > U'9')
            return std::nullopt;
        n = std::min(COUNT_MAX, n * 10 + (p[i] - U'0'));
    }
    return neg ? -n : n;
}

// DEL and everything above the C0 controls is written, U+FFFD included.
bool printable(char32_t c) {
    return c >= 32;
}

} // namespace

Screen::Screen(int scrollback) : _scrollback(std::max(1, scrollback)) {
    _lines.emplace_back();
}

void Screen::feed(const QString& text) {
    // Decode to code points so that columns count characters, not UTF-16
    // units; a pair cut between two pieces is joined up again.
    std::u32string s;
    s.swap(_pending);
    s.reserve(s.size() + static_cast<std::size_t>(text.size()) + 1);
    qsizetype k = 0;
    if (_surrogate != 0) {
        if (!text.isEmpty() && text[0].isLowSurrogate()) {
            s.push_back(QChar::surrogateToUcs4(_surrogate, text[0].unicode()));
            k = 1;
        } else if (!text.isEmpty()) {
            s.push_back(REPLACEMENT);
        }
        if (!text.isEmpty())
            _surrogate = 0;
    }
    for (; k < text.size(); ++k) {
        const char16_t u = text[k].unicode();
        if (QChar::isHighSurrogate(u)) {
            if (k + 1 == text.size()) {
                _surrogate = u;
                break;
            }
            if (QChar::isLowSurrogate(text[k + 1].unicode())) {
                s.push_back(QChar::surrogateToUcs4(u, text[k + 1].unicode()));
                ++k;
                continue;
            }
            s.push_back(REPLACEMENT);
        } else if (QChar::isLowSurrogate(u)) {
            s.push_back(REPLACEMENT);
        } else {
            s.push_back(u);
        }
    }

    std::size_t i = 0;
    while (i < s.size()) {
        const char32_t c = s[i];
        if (c == ESC) {
            const std::size_t next = _escape(s, i);
            if (next == std::u32string::npos) {
                _pending = s.substr(i); // shorter than HELD_MAX: `_escape` says so
                return;
            }
            i = next;
        } else if (c == U'\r') {
            _col = 0;
            ++i;
        } else if (c == U'\n') {
            _newline();
            ++i;
        } else if (c == U'\b') {
            _col = std::max(0, _col - 1);
            ++i;
        } else if (c == U'\t') {
            _write(std::u32string(static_cast<std::size_t>(8 - _col % 8), U' '));
            ++i;
        } else if (printable(c)) {
            // A run at once: overwriting it whole is the same as one by one.
            std::size_t end = i + 1;
            while (end < s.size() && printable(s[end]))
                ++end;
            _write(s.substr(i, end - i));
            i = end;
        } else {
            ++i; // BEL, NUL and the other controls leave no trace
        }
    }
}

std::size_t Screen::_escape(const std::u32string& s, std::size_t i) {
    if (i + 1 >= s.size())
        return std::u32string::npos;
    if (s[i + 1] != U'[')
        return i + 2; // a two-character sequence: swallowed
    // A sequence whose final character has not come within HELD_MAX characters of its ESC is
    // garbage: holding it for ever would grow without bound. Those characters are dropped and
    // what follows is text. Counting from the ESC, not from what happens to be held, keeps the
    // screen the same wherever the transport cut the stream.
    const std::size_t end = std::min(s.size(), i + HELD_MAX);
    for (std::size_t j = i + 2; j < end; ++j) {
        if (s[j] >= 0x40 && s[j] <= 0x7E) {
            _control(s.substr(i + 2, j - (i + 2)), s[j]);
            return j + 1;
        }
    }
    return s.size() >= i + HELD_MAX ? i + HELD_MAX : std::u32string::npos;
}

void Screen::_control(const std::u32string& params, char32_t final) {
    const std::optional<long long> read = count(params);
    if (!read)
        return;
    const long long n = *read;
    std::u32string& line = _line();
    const auto col = static_cast<std::size_t>(_col);
    switch (final) {
    case U'K':
        if (n == 1) {
            line = std::u32string(col, U' ') + (line.size() > col ? line.substr(col) : U"");
        } else if (n == 2) {
            line.clear();
        } else if (line.size() > col) {
            line.resize(col);
        }
        break;
    case U'D':
        _col = static_cast<int>(std::max(0LL, _col - std::max(1LL, n)));
        break;
    case U'C':
        _col = static_cast<int>(
            std::max<long long>(_col, std::min<long long>(_col + std::max(1LL, n), COL_MAX)));
        break;
    case U'J':
        if (n == 2)
            clear();
        break;
    default:
        break; // cursor up/down, positioning, colours: swallowed
    }
}

void Screen::_write(const std::u32string& s) {
    std::u32string& line = _line();
    const auto col = static_cast<std::size_t>(_col);
    if (line.size() < col)
        line.resize(col, U' ');
    line.replace(col, std::min(s.size(), line.size() - col), s);
    _col += static_cast<int>(s.size());
}

void Screen::_newline() {
    _lines.emplace_back();
    while (static_cast<int>(_lines.size()) > _scrollback) {
        _lines.pop_front();
        ++_top;
    }
}

QString Screen::text() const {
    QString out;
    for (std::size_t i = 0; i < _lines.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('\n');
        out += QString::fromUcs4(_lines[i].data(), static_cast<qsizetype>(_lines[i].size()));
    }
    return out;
}

QString Screen::line(int i) const {
    if (i < 0 || i >= static_cast<int>(_lines.size()))
        return {};
    const std::u32string& l = _lines[static_cast<std::size_t>(i)];
    return QString::fromUcs4(l.data(), static_cast<qsizetype>(l.size()));
}

QStringList Screen::lines() const {
    QStringList out;
    for (const std::u32string& l : _lines)
        out.append(QString::fromUcs4(l.data(), static_cast<qsizetype>(l.size())));
    return out;
}

void Screen::clear() {
    _top += _lines.size();
    _lines.clear();
    _lines.emplace_back();
    _col = 0;
}

} // namespace vt
