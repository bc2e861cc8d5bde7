#include "console_page.h"

#include "dialogs.h"
#include "dpi.h"
#include "theme.h"
#include "widgets.h"

#include <algorithm>
#include <utility>

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace pages {

namespace {
using theme::BAD;
using theme::GOOD;
using theme::MUTED;
using theme::WARN;

// The key a person calls Control. Qt reports the Command key as Control on
// macOS and the Control key as Meta.
#ifdef Q_OS_MACOS
constexpr Qt::KeyboardModifier CONTROL = Qt::MetaModifier;
#else
constexpr Qt::KeyboardModifier CONTROL = Qt::ControlModifier;
#endif

// The text view's height when the window leaves room for it; it may shrink
// to this many lines in a small window.
constexpr int VIEW_LINES = 24;
constexpr int VIEW_MIN_LINES = 8;

} // namespace

const QMap<int, QByteArray> KEYS = {
    {Qt::Key_Return, QByteArray("\r")},        {Qt::Key_Enter, QByteArray("\r")},
    {Qt::Key_Backspace, QByteArray("\b")},     {Qt::Key_Delete, QByteArray("\x1b[3~")},
    {Qt::Key_Up, QByteArray("\x1b[A")},        {Qt::Key_Down, QByteArray("\x1b[B")},
    {Qt::Key_Right, QByteArray("\x1b[C")},     {Qt::Key_Left, QByteArray("\x1b[D")},
    {Qt::Key_Tab, QByteArray("\t")},           {Qt::Key_Home, QByteArray("\x1b[H")},
    {Qt::Key_End, QByteArray("\x1b[F")},       {Qt::Key_PageUp, QByteArray("\x1b[5~")},
    {Qt::Key_PageDown, QByteArray("\x1b[6~")},
};

QByteArray key_bytes(const QKeyEvent& event) {
    // The table comes first, so Enter with Control held still sends CR.
    const auto fixed = KEYS.constFind(event.key());
    if (fixed != KEYS.cend())
        return fixed.value();
    const Qt::KeyboardModifiers mods = event.modifiers();
    bool control = mods.testFlag(CONTROL);
#ifdef Q_OS_WIN
    // AltGr arrives as Control and Alt together; what it types ("@" on a
    // German keyboard) is a character, not a Control combination.
    if (control && mods.testFlag(Qt::AltModifier) && !event.text().isEmpty() &&
        event.text().at(0).unicode() >= 32)
        control = false;
#endif
    if (control) {
        if (event.key() == Qt::Key_U)
            return QByteArray("\x15");
        if (event.key() == Qt::Key_C)
            return QByteArray("\x03");
        return {};
    }
    const QString text = event.text();
    if (text.isEmpty() || text.at(0).unicode() < 32)
        return {};
    // A lone surrogate cannot be encoded; Qt writes a replacement for it.
    return text.toUtf8();
}

QByteArray paste_bytes(const QString& text, qsizetype* full) {
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u == u'\r' || u == u'\n') {
            // Enter is CR alone; the shell would take the LF of a CR LF as a second key.
            clean += QLatin1Char('\r');
            if (u == u'\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (u == u'\t' || (u >= 32 && u != 0x7F && !(u >= 0x80 && u < 0xA0))) {
            clean += text.at(i);
        }
        // Other controls (C0, DEL, C1) would be commands to the shell, not text.
    }
    QByteArray bytes = clean.toUtf8();
    if (full != nullptr)
        *full = bytes.size();
    if (bytes.size() > PASTE_MAX) {
        qsizetype cut = PASTE_MAX;
        // A byte 10xxxxxx continues a character: cut before the character it belongs to.
        while (cut > 0 && (static_cast<uchar>(bytes.at(cut)) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    return bytes;
}

void ConsolePage::build() {
    auto* page = static_cast<QVBoxLayout*>(layout());

    auto* card = new widgets::Card(
        this, tr("Service console"),
        tr("While this is open the board gives its whole port to the shell, so the "
           "other tabs cannot reach it. Close the session to get them back."));
    QWidget* body = card->body();
    auto* col = new QVBoxLayout();
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    card->grid()->addLayout(col, 0, 0, 1, 2);
    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    _open = new QPushButton(tr("Open session"), body);
    _open->setObjectName(QStringLiteral("open_session"));
    theme::set_role(_open, "Accent");
    _close = new QPushButton(tr("Close session"), body);
    _close->setObjectName(QStringLiteral("close_session"));
    _close->setEnabled(false);
    _dot = new widgets::Dot(body, MUTED);
    _state = new QLabel(tr("closed"), body);
    _state->setTextFormat(Qt::PlainText);
    theme::set_role(_state, "Panel");
    connect(_open, &QPushButton::clicked, this, [this] { open_session(); });
    connect(_close, &QPushButton::clicked, this, [this] { close_session(); });
    row->addWidget(_open);
    row->addSpacing(dpi::pad(8));
    row->addWidget(_close);
    row->addSpacing(dpi::pad(16));
    row->addWidget(_dot, 0, Qt::AlignVCenter);
    row->addSpacing(dpi::pad(7));
    row->addWidget(_state);
    row->addStretch(1);
    col->addLayout(row);
    col->addSpacing(dpi::pad(10));
    col->addWidget(widgets::hint(body, tr("Type `help` for the list, or `help "
                                          "<command>` for what one of them will do "
                                          "to the hardware.")));
    page->addWidget(card);
    page->addSpacing(dpi::pad(12));

    auto* frame = new QFrame(this);
    theme::set_role(frame, "Card");
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(dpi::margins(14, 12));
    inner->setSpacing(0);
    _view = widgets::mono_text(frame, VIEW_LINES);
    _view->setObjectName(QStringLiteral("console_view"));
    _view->setAccessibleName(tr("Service console"));
    // What the board's shell writes, as it writes it.
    _view->setProperty("their_words", true);
    // Tall when there is room, never so tall that a small window cannot hold it.
    const int tall = _view->height();
    const int line = _view->fontMetrics().lineSpacing();
    _view->setMinimumHeight(tall - (VIEW_LINES - VIEW_MIN_LINES) * line);
    _view->setMaximumHeight(QWIDGETSIZE_MAX);
    _view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _view->setReadOnly(true);
    _view->setUndoRedoEnabled(false);
    // Keys reach the board, not the view: only the shell's echo shows a key.
    // Keyboard selection is never reached (the filter takes every key); it is
    // what makes a read-only view draw its caret, which marks the shell's cursor.
    _view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _view->setFocusPolicy(Qt::StrongFocus);
    _view->setAttribute(Qt::WA_InputMethodEnabled, false);
    _view->setTabChangesFocus(false);
    _view->installEventFilter(this);
    // Mouse events go to the viewport, not to the view itself.
    _view->viewport()->installEventFilter(this);
    inner->addWidget(_view, 1);
    inner->addSpacing(dpi::pad(10));
    auto* foot = new QHBoxLayout();
    foot->setSpacing(0);
    foot->addWidget(
        widgets::hint(frame, tr("Click the window and type. Arrows walk the board's "
                                "own history, Tab completes a command, Ctrl+U clears "
                                "the line — all of it happens on the board. F6 (Shift+F6) "
                                "takes the keyboard on to the window.")),
        4);
    // The hint stops at its wrap width; the buttons stand together at the right.
    foot->addStretch(1);
    _save_btn = new QPushButton(tr("Save session…"), frame);
    _save_btn->setObjectName(QStringLiteral("save_session"));
    connect(_save_btn, &QPushButton::clicked, this, [this] { _save(); });
    foot->addWidget(_save_btn, 0, Qt::AlignBottom);
    foot->addSpacing(dpi::pad(8));
    _clear_btn = new QPushButton(tr("Clear"), frame);
    _clear_btn->setObjectName(QStringLiteral("clear"));
    connect(_clear_btn, &QPushButton::clicked, this, [this] { _clear(); });
    foot->addWidget(_clear_btn, 0, Qt::AlignRight | Qt::AlignBottom);
    inner->addLayout(foot);
    page->addWidget(frame, 1);
}

bool ConsolePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _view) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Every key belongs to the shell, also those a shortcut would take.
            event->accept();
            return true;
        case QEvent::KeyPress:
            _key(*static_cast<QKeyEvent*>(event));
            return true;
        case QEvent::KeyRelease:
            return true;
        default:
            break;
        }
    } else if (watched == _view->viewport()) {
        const auto type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseButtonDblClick) {
            _view->setFocus(Qt::MouseFocusReason);
            if (static_cast<QMouseEvent*>(event)->button() != Qt::MiddleButton)
                return Page::eventFilter(watched, event);
            // The middle button pastes the clipboard, the same text as Ctrl+Shift+V, so what
            // reaches the shell never depends on which way the user pasted.
            if (type == QEvent::MouseButtonRelease)
                _paste(QGuiApplication::clipboard()->text());
            return true;
        }
    }
    return Page::eventFilter(watched, event);
}

// ---------------------------------------------------------------- session

bool ConsolePage::holds_port() const {
    return _opening || (link().is_open() && link().console_holds());
}

void ConsolePage::open_session() {
    if (!link().is_open()) {
        say(tr("Connect to a board first."), WARN);
        return;
    }
    if (_opening || link().console_holds())
        return;
    // The hook runs on the link's thread; the screen is only touched here.
    QPointer<ConsolePage> self(this);
    vlink::Worker* worker = &app().worker();
    link().on_console = [self, worker](const QString& text) {
        worker->post([self, text] {
            if (self)
                self->_write(text);
        });
    };
    // On the worker, behind the jobs already queued: the loads a connect
    // started finish first, and a poll queued later ends with the console's
    // message instead of handing its answer to the shell.
    _opening = true;
    app().holds_changed();
    const quint64 ask = ++_ask;
    _open->setEnabled(false);
    _state->setText(tr("opening — waiting for the board's answers"));
    auto* lk = &link();
    call([lk] { lk->console_open(); },
         [self, ask] {
             if (self)
                 self->_opened(ask);
         },
         [self, ask](const std::exception& e) {
             if (self)
                 self->_open_failed(ask, first_line(QString::fromUtf8(e.what())));
         });
}

void ConsolePage::_opened(quint64 ask) {
    if (ask != _ask) {
        // The page was left, or the board changed, while the port was asked for.
        link().console_close_async();
        return;
    }
    _opening = false;
    _dot->set(WARN);
    _state->setText(tr("open — the other tabs are waiting"));
    _open->setEnabled(false);
    _close->setEnabled(true);
    app().holds_changed();
    _view->setFocus(Qt::OtherFocusReason);
    say(tr("The console has the port."), WARN);
}

void ConsolePage::_open_failed(quint64 ask, const QString& error) {
    if (ask != _ask)
        return;
    _opening = false;
    _closed_look();
    say(error, BAD);
}

void ConsolePage::close_session() {
    // Queued to the link's thread, never written here: a board that stopped
    // reading must not hold the window. The stream is the protocol's from
    // now on whatever that write meets (a board whose cable went takes the
    // stream back by itself); a session still opening is cancelled.
    link().console_close_async();
    _closed_look();
    say(tr("The port is back."), GOOD);
}

void ConsolePage::_closed_look() {
    app().holds_changed();
    _dot->set(MUTED);
    _state->setText(tr("closed"));
    _open->setEnabled(true);
    _close->setEnabled(false);
}

void ConsolePage::on_hidden() {
    // The console never stays open behind another page, nor opens behind one.
    const bool opening = std::exchange(_opening, false);
    ++_ask;
    if (link().is_open() && link().console_holds())
        close_session();
    else if (opening && built())
        _closed_look();
    else if (opening)
        app().holds_changed();
}

void ConsolePage::on_disconnect() {
    // The window has already taken the port back from the shell.
    _opening = false;
    ++_ask;
    if (built())
        _closed_look();
}

// ---------------------------------------------------------------- keys and text

void ConsolePage::_key(const QKeyEvent& event) {
    // Reading back, copying and pasting belong to the window, whether or not the shell is open.
    // Plain Control letters stay the shell's: Shift makes these the window's own.
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    const Qt::KeyboardModifiers control_shift = Qt::ControlModifier | Qt::ShiftModifier;
    const int key = event.key();
    // A shell never needs F6, and the view keeps every other key: without this one way out, a
    // keyboard user could not leave the console.
    if (key == Qt::Key_F6 && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
        focusNextPrevChild(mods == Qt::NoModifier);
        return;
    }
    if (mods == Qt::ShiftModifier && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        _view->verticalScrollBar()->triggerAction(key == Qt::Key_PageUp
                                                      ? QAbstractSlider::SliderPageStepSub
                                                      : QAbstractSlider::SliderPageStepAdd);
        return;
    }
    if (mods == control_shift && key == Qt::Key_C) {
        _copy();
        return;
    }
    if ((mods == control_shift && key == Qt::Key_V) ||
        (mods == Qt::ShiftModifier && key == Qt::Key_Insert)) {
        _paste(QGuiApplication::clipboard()->text());
        return;
    }
    // While the port is asked for the board still reads lines: a key would be garbage to it.
    if (_opening || link().stream() != vlink::Link::Stream::Console)
        return;
    _send(key_bytes(event));
}

void ConsolePage::_copy() {
    if (_view->textCursor().hasSelection())
        _view->copy();
}

void ConsolePage::_paste(const QString& text) {
    if (_opening || link().stream() != vlink::Link::Stream::Console)
        return; // as a key would: nothing reaches a shell that does not have the port
    qsizetype full = 0;
    const QByteArray bytes = paste_bytes(text, &full);
    if (bytes.isEmpty())
        return;
    _send(bytes);
    static_assert(PASTE_MAX == 4 * 1024, "the message names the size");
    if (full > bytes.size())
        say(tr("Pasted only the first 4 KB of the clipboard's text."), WARN);
}

void ConsolePage::_send(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    QPointer<ConsolePage> self(this);
    vlink::Worker* worker = &app().worker();
    link().write_async(bytes, [self, worker, burst = _key_errors](const QString& error) {
        if (error.isEmpty())
            return;
        worker->post([self, burst, error] {
            if (self)
                self->_key_failed(burst, error);
        });
    });
}

void ConsolePage::_key_failed(quint64 burst, const QString& error) {
    if (burst != _key_errors)
        return; // typed before an error that has been shown already
    ++_key_errors;
    say(first_line(error), BAD);
}

void ConsolePage::_write(const QString& text) {
    _screen.feed(text);
    // A burst of output arrives as many chunks in one turn of the event
    // loop; drawing 2000 lines for each would lag behind the shell.
    if (_draw_pending)
        return;
    _draw_pending = true;
    QTimer::singleShot(0, this, [this] {
        _draw_pending = false;
        _draw();
    });
}

void ConsolePage::_draw() {
    QScrollBar* vbar = _view->verticalScrollBar();
    QScrollBar* hbar = _view->horizontalScrollBar();
    // A person reading back stays where they are; otherwise the view follows the shell.
    const bool follow = vbar->value() >= vbar->maximum();
    const int was_v = vbar->value();
    const int was_h = hbar->value();

    const quint64 top = _screen.top();
    const int count = _screen.row() + 1;
    const quint64 shown_end = _shown_top + static_cast<quint64>(_shown);
    int dropped = 0;
    if (top >= shown_end) {
        // Nothing the view holds is on the screen any more (a clear, or a flood of output).
        _view->setPlainText(_screen.text());
    } else {
        // Lines the screen has let go of leave the top; the view's last line is the only one
        // the screen may have changed since; lines after it are new. Everything else stays as
        // it is, and so does a selection in it.
        QTextDocument* doc = _view->document();
        QTextCursor c(doc);
        c.beginEditBlock();
        dropped = static_cast<int>(top - _shown_top);
        if (dropped > 0) {
            c.movePosition(QTextCursor::Start);
            c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, dropped);
            c.removeSelectedText();
        }
        const int last = static_cast<int>(shown_end - 1 - top);
        const QTextBlock block = doc->lastBlock();
        const QString now = _screen.line(last);
        const QString was = block.text();
        if (now != was) {
            qsizetype same = 0;
            while (same < now.size() && same < was.size() && now.at(same) == was.at(same))
                ++same;
            if (same > 0 && now.at(same - 1).isHighSurrogate())
                --same; // never half a character
            c.setPosition(block.position() + static_cast<int>(same));
            c.setPosition(block.position() + static_cast<int>(was.size()), QTextCursor::KeepAnchor);
            c.insertText(now.mid(same));
        }
        if (last + 1 < count) {
            QString more;
            for (int i = last + 1; i < count; ++i) {
                more += QLatin1Char('\n');
                more += _screen.line(i);
            }
            c.movePosition(QTextCursor::End);
            c.insertText(more);
        }
        c.endEditBlock();
    }
    _shown_top = top;
    _shown = count;

    // The caret sits where the shell's cursor is, unless it holds a person's selection.
    if (!_view->textCursor().hasSelection()) {
        const QTextBlock last = _view->document()->lastBlock();
        const QString line = last.text();
        int units = 0;
        for (int points = 0; points < _screen.col() && units < line.size(); ++points)
            units += (line.at(units).isHighSurrogate() && units + 1 < line.size()) ? 2 : 1;
        QTextCursor c(last);
        c.setPosition(last.position() + units);
        _view->setTextCursor(c);
    }
    if (follow) {
        vbar->setValue(vbar->maximum());
        if (!_view->textCursor().hasSelection())
            _view->ensureCursorVisible();
    } else {
        // The same text stays in sight: lines that left the top take the view up with them.
        vbar->setValue(std::max(0, was_v - dropped));
        hbar->setValue(was_h);
    }
}

void ConsolePage::_clear() {
    _screen.clear();
    _draw();
}

void ConsolePage::_save() {
    const QString path =
        app().dialogs().save_file(this, tr("Save session"), QStringLiteral("voren-session.txt"),
                                  tr("Text files (*.txt)"), QStringLiteral("txt"));
    if (path.isEmpty())
        return;
    // Written whole or not at all: a failed save leaves an earlier file as it was.
    QByteArray data = _screen.text().toUtf8();
    data += '\n';
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        say(tr("Could not save the session — %1.").arg(file.errorString()), BAD);
        return;
    }
    say(tr("Saved the session to %1.").arg(QFileInfo(path).fileName()), GOOD);
}

} // namespace pages
