#include "console_page.h"

#include "dpi.h"
#include "theme.h"
#include "widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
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
    {Qt::Key_Return, QByteArray("\r")},    {Qt::Key_Enter, QByteArray("\r")},
    {Qt::Key_Backspace, QByteArray("\b")}, {Qt::Key_Delete, QByteArray("\x1b[3~")},
    {Qt::Key_Up, QByteArray("\x1b[A")},    {Qt::Key_Down, QByteArray("\x1b[B")},
    {Qt::Key_Right, QByteArray("\x1b[C")}, {Qt::Key_Left, QByteArray("\x1b[D")},
    {Qt::Key_Tab, QByteArray("\t")},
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

void ConsolePage::build() {
    auto* page = static_cast<QVBoxLayout*>(layout());

    auto* card = new widgets::Card(
        this, QStringLiteral("Service console"),
        QStringLiteral("While this is open the board gives its whole port to the shell, so the "
                       "other tabs cannot reach it. Close the session to get them back."));
    QWidget* body = card->body();
    auto* col = new QVBoxLayout();
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    card->grid()->addLayout(col, 0, 0, 1, 2);
    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    _open = new QPushButton(QStringLiteral("Open session"), body);
    _open->setObjectName(QStringLiteral("open_session"));
    theme::set_role(_open, "Accent");
    _close = new QPushButton(QStringLiteral("Close session"), body);
    _close->setObjectName(QStringLiteral("close_session"));
    _close->setEnabled(false);
    _dot = new widgets::Dot(body, MUTED);
    _state = new QLabel(QStringLiteral("closed"), body);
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
    col->addWidget(widgets::hint(body, QStringLiteral("Type `help` for the list, or `help "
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
    _view->setAccessibleName(QStringLiteral("Service console"));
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
    inner->addWidget(_view, 1);
    inner->addSpacing(dpi::pad(10));
    auto* foot = new QHBoxLayout();
    foot->setSpacing(0);
    foot->addWidget(
        widgets::hint(frame, QStringLiteral("Click the window and type. Arrows walk the board's "
                                            "own history, Tab completes a command, Ctrl+U clears "
                                            "the line — all of it happens on the board.")),
        1);
    _clear_btn = new QPushButton(QStringLiteral("Clear"), frame);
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
        case QEvent::MouseButtonPress:
            _view->setFocus(Qt::MouseFocusReason);
            break;
        default:
            break;
        }
    }
    return Page::eventFilter(watched, event);
}

// ---------------------------------------------------------------- session

void ConsolePage::open_session() {
    if (!link().is_open()) {
        say(QStringLiteral("Connect to a board first."), WARN);
        return;
    }
    // The hook runs on the link's thread; the screen is only touched here.
    QPointer<ConsolePage> self(this);
    vlink::Worker* worker = &app().worker();
    link().on_console = [self, worker](const QString& text) {
        worker->post([self, text] {
            if (self)
                self->_write(text);
        });
    };
    try {
        link().console_open();
    } catch (const std::exception& e) {
        // The handover line never left: the shell does not have the port,
        // so the other pages must not be locked out by the flag.
        link().console = false;
        say(first_line(QString::fromUtf8(e.what())), BAD);
        return;
    }
    _dot->set(WARN);
    _state->setText(QStringLiteral("open — the other tabs are waiting"));
    _open->setEnabled(false);
    _close->setEnabled(true);
    _view->setFocus(Qt::OtherFocusReason);
    say(QStringLiteral("The console has the port."), WARN);
}

void ConsolePage::close_session() {
    try {
        link().console_close();
    } catch (const std::exception&) {
        // The board takes the stream back by itself when the cable goes; a
        // flag left set would only keep every other page locked out.
        link().console = false;
    }
    _closed_look();
    say(QStringLiteral("The port is back."), GOOD);
}

void ConsolePage::_closed_look() {
    _dot->set(MUTED);
    _state->setText(QStringLiteral("closed"));
    _open->setEnabled(true);
    _close->setEnabled(false);
}

void ConsolePage::on_hidden() {
    // The console never stays open behind another page.
    if (link().is_open() && link().console)
        close_session();
}

void ConsolePage::on_disconnect() {
    // The window has already taken the port back from the shell.
    _closed_look();
}

// ---------------------------------------------------------------- keys and text

void ConsolePage::_key(const QKeyEvent& event) {
    if (!link().console)
        return;
    const QByteArray bytes = key_bytes(event);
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
    _view->setPlainText(_screen.text());
    // The caret sits where the shell's cursor is, so the view scrolls to it.
    const QTextBlock last = _view->document()->lastBlock();
    const QString line = last.text();
    int units = 0;
    for (int points = 0; points < _screen.col() && units < line.size(); ++points)
        units += (line.at(units).isHighSurrogate() && units + 1 < line.size()) ? 2 : 1;
    QTextCursor c(last);
    c.setPosition(last.position() + units);
    _view->setTextCursor(c);
    _view->verticalScrollBar()->setValue(_view->verticalScrollBar()->maximum());
    _view->ensureCursorVisible();
}

void ConsolePage::_clear() {
    _screen.clear();
    _draw();
}

} // namespace pages
