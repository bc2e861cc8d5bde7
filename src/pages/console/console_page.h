// The board's service shell in a small terminal: every key goes out the
// moment it is pressed, and what comes back is drawn by the terminal model,
// so the shell's own echo, history and completion show as the shell means.
#pragma once

#include "page.h"
#include "vt.h"

#include <QByteArray>
#include <QMap>

class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace widgets {
class Dot;
}

namespace pages {

// Keys that send a fixed text, whatever the modifiers.
extern const QMap<int, QByteArray> KEYS;

// What a key sends to the shell; empty for a key that sends nothing.
QByteArray key_bytes(const QKeyEvent& event);

// The most one paste sends, in bytes. The board's shell reads every byte as a
// keystroke; a whole log pasted by mistake would keep it busy for minutes.
inline constexpr qsizetype PASTE_MAX = 4096;

// What a paste of `text` sends: every line end (CR LF, LF or CR) one CR, as
// Enter sends it; tab kept; every other character that prints nothing dropped;
// UTF-8, cut to PASTE_MAX bytes at a character's edge. `full`, when given,
// receives the size before the cut.
QByteArray paste_bytes(const QString& text, qsizetype* full = nullptr);

class ConsolePage : public Page {
    Q_OBJECT
public:
    using Page::Page;
    QString title() const override { return QStringLiteral("Console"); }
    QString label() const override { return tr("Console"); }
    bool wants_io() const override { return false; }
    bool needs_board() const override { return true; }
    bool builds_late() const override { return true; }

    void on_disconnect() override;
    void on_hidden() override;

    // Asks for the port on the worker: the shell gets it once the answers
    // the board still owes have come, and the page shows it open then.
    void open_session();
    void close_session();
    // True while the port is asked for and not given yet.
    bool opening() const { return _opening; }
    bool holds_port() const override;

    const vt::Screen& screen() const { return _screen; }
    QPlainTextEdit* view() const { return _view; }
    QPushButton* open_button() const { return _open; }
    QPushButton* close_button() const { return _close; }
    QPushButton* clear_button() const { return _clear_btn; }
    QPushButton* save_button() const { return _save_btn; }
    QLabel* state_label() const { return _state; }
    widgets::Dot* state_dot() const { return _dot; }

protected:
    void build() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _key(const QKeyEvent& event);
    void _key_failed(quint64 burst, const QString& error);
    void _send(const QByteArray& bytes);
    void _paste(const QString& text);
    void _copy();
    void _write(const QString& text);
    void _draw();
    void _clear();
    void _save();
    void _closed_look();
    void _opened(quint64 ask);
    void _open_failed(quint64 ask, const QString& error);

    vt::Screen _screen;
    QPlainTextEdit* _view = nullptr;
    QPushButton* _open = nullptr;
    QPushButton* _close = nullptr;
    QPushButton* _clear_btn = nullptr;
    QPushButton* _save_btn = nullptr;
    widgets::Dot* _dot = nullptr;
    QLabel* _state = nullptr;
    // Chunks that arrive together are drawn once, at the end of the turn.
    bool _draw_pending = false;
    // Which screen lines the view holds: from the `top()` number `_shown_top`,
    // `_shown` of them. The view is edited, not replaced, so a selection in it
    // lives through the shell's output.
    quint64 _shown_top = 0;
    int _shown = 1;
    // Keys go out without the window waiting. When the board stops reading,
    // the keys typed meanwhile fail together with one error, shown once:
    // each key carries the count of errors shown when it was typed.
    quint64 _key_errors = 0;
    bool _opening = false;
    // Bumped when the page is left or the board goes: an open asked before
    // then is not shown, and gives the port straight back.
    quint64 _ask = 0;
};

} // namespace pages
