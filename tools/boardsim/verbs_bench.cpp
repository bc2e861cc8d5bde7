// The test bench's side of the board: the `pad` verb that reports which
// inputs are down, and the service shell the console hands the port to.
#include "verbs.h"

#include <QStringDecoder>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace boardsim {

namespace {

// The access code that hands the stream to the shell.
const QString HANDOVER = QStringLiteral("K7ZU_WO_TRB");
// _redraw goes back to the start of the row with a bare CR and prints this again, so it must stay
// on one row: a line break in it would leave a stale row behind at every redraw.
const QByteArray PROMPT = "voren> ";
// The reply to a key that has nothing to do, such as a backspace at the start of the line or an up
// arrow at the oldest entry.
const QByteArray BELL = "\a";
// Lines kept for the up arrow and the `history` command; _enter drops the oldest when a new one
// goes over this count.
constexpr int HISTORY_MAX = 50;

// No prefix and no padding: 0 gives "0" and 255 gives "FF". The `pad` verb and the `buttons`
// command both use it, so the same inputs read the same in either.
QString hex(std::uint64_t v) {
    return QString::number(v, 16).toUpper();
}

// The answer has no rows, only four closing fields: pad and aux in hexadecimal, the hat in
// decimal, then 1 or 0 for live axes.
Answer pad(const QStringList&, State& st) {
    const Buttons& b = st.buttons;
    return Answer::okay({hex(b.pad), hex(b.aux), QString::number(b.hat),
                         b.axes_live ? QStringLiteral("1") : QStringLiteral("0")});
}

// The edited line is kept as whole code points and becomes UTF-8 only on its way out. In a QString
// a character beyond 16 bits takes two units, and a cursor step or a backspace could then split
// it.
QByteArray utf8(const std::u32string& s) {
    return QString::fromUcs4(s.data(), qsizetype(s.size())).toUtf8();
}

std::u32string ucs4(const QString& s) {
    const QList<uint> points = s.toUcs4();
    return std::u32string(points.cbegin(), points.cend());
}

// ---------------------------------------------------------------- commands

struct Command {
    QString brief;  // one line for `help`
    QString detail; // what `help <name>` says it does to the hardware
    // The state is const here, so a command can report on the board but not change it. The text
    // carries no closing line break, since _enter adds one; an empty text prints nothing.
    std::function<QString(const QStringList& args, const State& st)> run;
};

QString yes_no(bool on) {
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// Built at the first call and then shared. The map is sorted, so the help list and the completion
// choices come out in name order. `help` and `history` have functions that return nothing because
// _run answers both itself, with this table and the shell's own lines; their entries are there for
// the lookup, the help text and completion.
const std::map<QString, Command>& commands() {
    static const std::map<QString, Command> table = {
        {QStringLiteral("help"),
         {QStringLiteral("this list, or what one command does"),
          QStringLiteral("Prints text. Touches nothing."),
          [](const QStringList&, const State&) { return QString(); }}},
        {QStringLiteral("version"),
         {QStringLiteral("firmware, hardware and the board's id"),
          QStringLiteral("Reads the board's identity. Touches nothing."),
          [](const QStringList&, const State& st) {
              // The four texts go into one arg call, so a percent sign and digit inside one of
              // them is not taken for the next placeholder.
              return QStringLiteral("%1\r\nhardware %2, protocol %3\r\nid %4")
                  .arg(st.identity.firmware, st.identity.hardware, st.identity.proto,
                       st.identity.uid);
          }}},
        {QStringLiteral("telem"),
         {QStringLiteral("the last telemetry line, field by field"),
          QStringLiteral("Shows what the game (or the test bench) last told the cluster. "
                         "Touches nothing."),
          [](const QStringList&, const State& st) {
              return QStringLiteral("%1\r\n%2\r\nlink %3, %4 lines")
                  .arg(st.telemetry.choices(), st.telemetry.gauges(),
                       link_word(st.telemetry.link(Clock::now())))
                  .arg(st.telemetry.lines);
          }}},
        {QStringLiteral("buttons"),
         {QStringLiteral("which inputs are down"),
          QStringLiteral("Reads the input report, as `pad` does. Touches nothing."),
          [](const QStringList&, const State& st) {
              return QStringLiteral("pad %1  aux %2  hat %3  axes %4")
                  .arg(hex(st.buttons.pad), hex(st.buttons.aux))
                  .arg(st.buttons.hat)
                  .arg(st.buttons.axes_live ? QStringLiteral("live") : QStringLiteral("parked"));
          }}},
        {QStringLiteral("rails"),
         {QStringLiteral("the connector's supply rails"),
          QStringLiteral("Reads the rails' state. It does not switch them: the host's hold "
                         "does that."),
          [](const QStringList&, const State& st) {
              return QStringLiteral("12V %1  5V %2  hold %3  vdda %4 mV")
                  .arg(yes_no(st.rails.v12_on), yes_no(st.rails.v5_on), yes_no(st.rails.hold))
                  .arg(st.rails.vdda_mv);
          }}},
        {QStringLiteral("echo"),
         {QStringLiteral("print the rest of the line"),
          QStringLiteral("Prints text. Touches nothing."),
          [](const QStringList& args, const State&) { return args.join(QLatin1Char(' ')); }}},
        {QStringLiteral("history"),
         {QStringLiteral("the lines entered so far"),
          QStringLiteral("Prints text. Touches nothing."),
          [](const QStringList&, const State&) { return QString(); }}},
        {QStringLiteral("clear"),
         {QStringLiteral("clear the screen"),
          QStringLiteral("Clears the terminal. Touches nothing."),
          [](const QStringList&, const State&) { return QStringLiteral("\x1b[2J\x1b[H"); }}},
        {QStringLiteral("exit"),
         {QStringLiteral("how to leave the shell"), QStringLiteral("Prints text. Touches nothing."),
          [](const QStringList&, const State&) {
              return QStringLiteral("Close the session in VOREN Link to give the port back.");
          }}},
    };
    return table;
}

// ---------------------------------------------------------------- the shell

// A line editor in the manner of a small embedded shell: it echoes what is
// typed and redraws the prompt line in place (CR, prompt, text, ESC[K, then
// the cursor moved back) for every edit that is not a plain append.
class Shell {
public:
    // Ends with the prompt, which matches the empty line a new shell starts with, so the first key
    // can be echoed straight after it.
    QByteArray banner(const State& st) const {
        return "\r\n\x1b[1m" + st.identity.firmware.toUtf8() +
               " service shell\x1b[0m\r\nType help for the list. Closing the session in VOREN "
               "Link gives the port back.\r\n" +
               PROMPT;
    }

    // Takes the host's bytes; true when the host took the stream back, with
    // `in` then holding what follows the take-back line.
    bool take(QByteArray& in, const State& st, QByteArray& out) {
        // What was held back last time comes first, so a take-back line cut between two pieces is
        // whole again before the search.
        QByteArray data = _tail + in;
        _tail.clear();
        in.clear();
        // The host takes the stream back with a bare "V1" line. Keys never
        // send a line feed (Enter is CR alone), so "V1" CR LF cannot be typed.
        qsizetype stop = -1;
        qsizetype skip = 0;
        // Both line endings are tried and the earliest match wins. With "help\rV1\r\nVL;1;hello"
        // stop is 5 and skip is 4: the shell runs "help\r" and `in` is left with "VL;1;hello".
        for (const QByteArray& end : {QByteArray("V1\r\n"), QByteArray("V1\n")}) {
            const qsizetype at = data.indexOf(end);
            if (at >= 0 && (stop < 0 || at < stop)) {
                stop = at;
                skip = end.size();
            }
        }
        if (stop < 0) {
            // The take-back line cut in two: keep its start for the next piece.
            for (const QByteArray& start : {QByteArray("V1\r"), QByteArray("V1")}) {
                if (data.size() > 1 && data.endsWith(start)) {
                    // Held bytes are neither echoed nor edited yet. If the next piece does not
                    // complete the take-back line, they are typed as ordinary keys in front of it.
                    _tail = data.right(start.size());
                    data.chop(start.size());
                    break;
                }
            }
        }
        // Keys that came before the take-back line still count, so a command entered just ahead of
        // it runs and its output goes out first.
        const QByteArray keys = stop >= 0 ? data.left(stop) : data;
        for (char c : keys)
            _byte(static_cast<unsigned char>(c), st, out);
        if (stop < 0)
            return false;
        in = data.mid(stop + skip);
        out += "\r\n";
        return true;
    }

private:
    void _byte(unsigned char c, const State& st, QByteArray& out) {
        // An open escape sequence gets the byte before any key is considered; otherwise the "[A"
        // of an up arrow would be typed into the line.
        if (!_esc.isEmpty()) {
            _escape(c, out);
            return;
        }
        if (c >= 0x80) {
            // The decoder remembers an unfinished character between calls. For "é" the byte C3
            // gives an empty string and A9 then gives the letter, so nothing is inserted until the
            // character is complete.
            const QString s = _decoder.decode(QByteArrayView(reinterpret_cast<const char*>(&c), 1));
            for (char32_t p : ucs4(s))
                _insert(p, out);
            return;
        }
        switch (c) {
        case 0x1B:
            _esc = "\x1b";
            return;
        case '\r':
            _enter(st, out);
            return;
        case '\n':
            return; // a terminal that ends lines with CR LF
        case 0x08:
        case 0x7F:
            // Terminals send either 08 or 7F for backspace. At the start of the line there is
            // nothing to the left, and lowering the unsigned cursor from 0 would wrap it round.
            if (_cur == 0) {
                out += BELL;
                return;
            }
            _line.erase(--_cur, 1);
            _redraw(out);
            return;
        case '\t':
            _complete(out);
            return;
        case 0x15: // Ctrl+U
            _line.clear();
            _cur = 0;
            _redraw(out);
            return;
        case 0x03: // Ctrl+C
            out += "^C\r\n" + PROMPT;
            _line.clear();
            _cur = 0;
            // Ends a walk through the history too, so the next up arrow starts again at the newest
            // line.
            _browse = -1;
            return;
        case 0x01: // Ctrl+A
            _cur = 0;
            _redraw(out);
            return;
        case 0x05: // Ctrl+E
            _cur = _line.size();
            _redraw(out);
            return;
        default:
            // Control codes without a case of their own are dropped silently; printable ASCII goes
            // into the line.
            if (c >= 0x20)
                _insert(c, out);
            return;
        }
    }

    // Collects one sequence over several calls: ESC, then "[" or "O", then parameter bytes up to a
    // final byte from 40 to 7E. The Delete key, ESC [ 3 ~, is acted on at its "~" with seq holding
    // "3~". A complete sequence that matches none of the keys is swallowed without a sound.
    void _escape(unsigned char c, QByteArray& out) {
        _esc += char(c);
        if (_esc.size() == 2) {
            if (c != '[' && c != 'O')
                _esc.clear(); // a sequence this shell does not know
            return;
        }
        if (c < 0x40 || c > 0x7E) {
            // A sequence that never gets its final byte is given up after 16 bytes, so it cannot
            // swallow the keys that follow for good.
            if (_esc.size() > 16)
                _esc.clear();
            return;
        }
        const QByteArray seq = _esc.mid(2);
        _esc.clear();
        if (seq == "A")
            _history(-1, out);
        else if (seq == "B")
            _history(+1, out);
        else if (seq == "C")
            _move(_cur < _line.size() ? _cur + 1 : _cur, out);
        else if (seq == "D")
            _move(_cur > 0 ? _cur - 1 : 0, out);
        else if (seq == "H" || seq == "1~")
            _move(0, out);
        else if (seq == "F" || seq == "4~")
            _move(_line.size(), out);
        else if (seq == "3~") {
            if (_cur < _line.size()) {
                _line.erase(_cur, 1);
                _redraw(out);
            } else {
                out += BELL;
            }
        }
    }

    void _insert(char32_t c, QByteArray& out) {
        _line.insert(_cur, 1, c);
        ++_cur;
        if (_cur == _line.size())
            out += utf8(std::u32string(1, c)); // a plain append is a plain echo
        else
            _redraw(out);
    }

    // Callers pass the present position when a step is not possible, so an arrow at either end
    // rings here instead of redrawing.
    void _move(std::size_t to, QByteArray& out) {
        if (to == _cur) {
            out += BELL;
            return;
        }
        _cur = to;
        _redraw(out);
    }

    void _redraw(QByteArray& out) const {
        out += "\r" + PROMPT + utf8(_line) + "\x1b[K";
        // The cursor stands after the text, so it goes back by the characters to its right: "help"
        // with _cur at 1 sends ESC[3D. At the end nothing is sent, because terminals read a count
        // of 0 as 1.
        if (_line.size() > _cur)
            out += "\x1b[" + QByteArray::number(qulonglong(_line.size() - _cur)) + "D";
    }

    // A step of -1 goes to an older line, +1 to a newer one. With three lines kept, up gives index
    // 2, then 1; down gives 2, then 3, which is past the end and brings the draft back. Down with
    // no walk begun, and up at index 0, only ring.
    void _history(int step, QByteArray& out) {
        const int n = int(_past.size());
        if (n == 0 || (step > 0 && _browse < 0) || (step < 0 && _browse == 0)) {
            out += BELL;
            return;
        }
        if (_browse < 0) {
            // Saved only when a walk begins, so further steps do not overwrite what was being
            // typed. Edits to a recalled line change _line, not _past, and the next step replaces
            // them.
            _draft = _line;
            _browse = n - 1;
        } else {
            _browse += step;
        }
        if (_browse >= n) {
            _browse = -1;
            _line = _draft;
        } else {
            _line = _past[std::size_t(_browse)];
        }
        _cur = _line.size();
        _redraw(out);
    }

    void _complete(QByteArray& out) {
        const std::u32string head = _line.substr(0, _cur);
        if (head.find(U' ') != std::u32string::npos || _cur != _line.size()) {
            out += BELL; // only the command's name completes
            return;
        }
        const QString word = QString::fromUcs4(head.data(), qsizetype(head.size()));
        QStringList found;
        for (const auto& [name, cmd] : commands())
            if (name.startsWith(word))
                found.append(name);
        if (found.isEmpty()) {
            out += BELL;
            return;
        }
        // Cut back until each match starts with it; an empty string starts any name, so the loop
        // ends. "he" leaves only help and becomes "help " with a blank, ready for an argument. "h"
        // matches help and history, whose common part is "h" again, so the line stays and the two
        // names are listed.
        QString common = found.first();
        for (const QString& f : found)
            while (!f.startsWith(common))
                common.chop(1);
        if (found.size() == 1)
            common += QLatin1Char(' ');
        if (common.size() > word.size()) {
            _line = ucs4(common);
            _cur = _line.size();
            _redraw(out);
            return;
        }
        out += "\r\n" + found.join(QStringLiteral("  ")).toUtf8() + "\r\n";
        _redraw(out);
    }

    void _enter(const State& st, QByteArray& out) {
        out += "\r\n";
        // simplified() trims the ends and turns each run of whitespace into one blank, which lets
        // _run split on single blanks without getting empty words. `echo a   b` therefore prints
        // "a b".
        const QString text = QString::fromUcs4(_line.data(), qsizetype(_line.size())).simplified();
        _line.clear();
        _cur = 0;
        _browse = -1;
        if (!text.isEmpty()) {
            // The line is stored before it runs, so `history` lists itself. A line equal to the
            // one just before it is not stored twice.
            if (_past.empty() ||
                QString::fromUcs4(_past.back().data(), qsizetype(_past.back().size())) != text)
                _past.push_back(ucs4(text));
            if (_past.size() > HISTORY_MAX)
                _past.erase(_past.begin());
            QString said = _run(text, st);
            if (!said.isEmpty()) {
                // `clear` ends by putting the cursor at the top left; a line break after it would
                // push the prompt down a row.
                if (!said.endsWith(QLatin1String("\x1b[H")))
                    said += QStringLiteral("\r\n");
                out += said.toUtf8();
            }
        }
        out += PROMPT;
    }

    QString _run(const QString& text, const State& st) const {
        QStringList words = text.split(QLatin1Char(' '));
        // The caller passes only text that is not empty, so there is a first word to take. Names
        // are matched exactly, case included.
        const QString name = words.takeFirst();
        const auto& table = commands();
        const auto it = table.find(name);
        if (it == table.end())
            return QStringLiteral("%1: no such command (try help)").arg(name);
        if (name == QLatin1String("help")) {
            if (!words.isEmpty()) {
                const auto one = table.find(words.first());
                if (one == table.end())
                    return QStringLiteral("help: no command %1").arg(words.first());
                return one->first + QStringLiteral(": ") + one->second.brief +
                       QStringLiteral("\r\n") + one->second.detail;
            }
            QStringList lines;
            // The longest name has 7 letters, so a width of 9 leaves at least two blanks before
            // the brief.
            for (const auto& [n, cmd] : table)
                lines.append(n.leftJustified(9) + cmd.brief);
            return lines.join(QStringLiteral("\r\n"));
        }
        if (name == QLatin1String("history")) {
            QStringList lines;
            int i = 1;
            // The number goes in first and the entered text last, so a "%1" that was typed is
            // printed as it stands.
            for (const auto& l : _past)
                lines.append(QStringLiteral("%1  %2").arg(i++, 3).arg(
                    QString::fromUcs4(l.data(), qsizetype(l.size()))));
            return lines.join(QStringLiteral("\r\n"));
        }
        return it->second.run(words, st);
    }

    std::u32string _line;
    // Position in code points, from 0 to _line.size(); the latter means after the last character.
    std::size_t _cur = 0;
    // Oldest first, with blanks already simplified.
    std::vector<std::u32string> _past;
    int _browse = -1; // index into _past while walking it, else -1
    std::u32string _draft;
    // The sequence so far, its ESC included; empty when no sequence is open.
    QByteArray _esc;
    // "V1" or "V1\r" held back from the last piece, else empty.
    QByteArray _tail;
    QStringDecoder _decoder{QStringDecoder::Utf8};
};

// Setting st.raw starts the session and clearing it ends it. The function stored there must be
// copyable, so it holds the shell by shared pointer and its copies work on the same line and
// history.
bool handover(const QString& line, State& st, QByteArray& out) {
    if (line != HANDOVER)
        return false;
    auto shell = std::make_shared<Shell>();
    out = shell->banner(st);
    st.raw = [shell](QByteArray& in, State& state) -> QByteArray {
        // Kept alive here: handing back clears the function that holds it.
        const std::shared_ptr<Shell> keep = shell;
        // Recorded before take() empties `in`, so the record also has the take-back line and what
        // follows it. Only the newest RAW_IN_MAX bytes are kept.
        state.raw_in += in;
        if (state.raw_in.size() > State::RAW_IN_MAX)
            state.raw_in.remove(0, state.raw_in.size() - State::RAW_IN_MAX);
        // A separate buffer from handover's `out`, which is a reference that may be gone by the
        // time this function runs.
        QByteArray out;
        if (keep->take(in, state, out))
            state.raw = nullptr; // last: nothing of this function is used after it
        return out;
    };
    return true;
}

} // namespace

void add_bench_verbs(VerbTable& t) {
    t[QStringLiteral("pad")] = pad;
}

std::vector<LineHandler> default_line_handlers() {
    return {handover};
}

} // namespace boardsim
