#pragma once

#include <cstddef>

#include <QString>
#include <QStringList>

#include <deque>
#include <string>

// The console's terminal model: lines of text and a cursor, fed with whatever
// the board's service shell sends. It knows just the controls the shell uses
// to redraw its prompt line in place; every other escape sequence is swallowed
// whole so it never shows up as stray characters.
namespace vt {

inline constexpr int SCROLLBACK = 2000;
// How far a single cursor-right sequence may push the cursor. The shell only
// ever moves a few columns; a corrupted count must not make the next
// character fill gigabytes of blanks.
inline constexpr int COL_MAX = 4096;
// Longest a control sequence may be, its ESC included, in characters. One whose
// final character has not come by then is dropped, so at most this many
// characters are ever held for the next feed.
constexpr std::size_t HELD_MAX = 64;

class Screen {
public:
    // `scrollback` is the most lines kept (at least one).
    explicit Screen(int scrollback = SCROLLBACK);

    // The next piece of output, cut wherever the transport cut it: an escape
    // sequence left open at the end is held and completed by the next feed.
    void feed(const QString& text);

    // The lines joined with LF, none after the last; the cursor is not marked.
    QString text() const;

    // One empty line, cursor at its start. Held text stays held, so a
    // sequence split around a clear still completes.
    void clear();

    QStringList lines() const;
    int row() const { return static_cast<int>(_lines.size()) - 1; }
    // Line `i` (0 is the oldest kept); empty text outside the screen.
    QString line(int i) const;
    // How many lines have left the screen from the top since it was made, those
    // that `clear()` removed included: line `i` is the `top() + i`-th line the
    // screen ever held. Only the last line ever changes once written, so a view
    // that remembers which lines it shows can redraw just what is new.
    quint64 top() const { return _top; }
    // In code points; may lie beyond the end of the cursor's line.
    int col() const { return _col; }
    int scrollback() const { return _scrollback; }
    // Whether an unfinished escape sequence is waiting for the next feed.
    bool holding() const { return !_pending.empty() || _surrogate != 0; }

private:
    // Returns the index after the sequence at `i`, or npos when incomplete.
    std::size_t _escape(const std::u32string& s, std::size_t i);
    void _control(const std::u32string& params, char32_t final);
    void _write(const std::u32string& s);
    void _newline();
    std::u32string& _line() { return _lines.back(); }

    std::deque<std::u32string> _lines;
    int _col = 0;
    int _scrollback;
    quint64 _top = 0;
    std::u32string _pending;
    // A high surrogate that ended the last piece, waiting for its partner.
    char16_t _surrogate = 0;
};

} // namespace vt
