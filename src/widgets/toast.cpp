/*
 * Shows the latest report as one line cut to the room available and keeps earlier ones for a popup
 * list. say() records a report, shows it and withdraws any action left from the one before, so
 * offer() has to follow the say() it belongs to. The full text stays in the toast and is cut
 * afresh whenever the label's size or font changes. The popup holds no reports of its own: the
 * toast hands it the whole history each time it opens, and again on a new report while it is
 * visible.
 */
#include "widgets.h"

#include "dpi.h"
#include "theme.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace widgets {

namespace {

// A filled circle in a kind's colour, for the panel's lines.
QIcon kind_icon(const QWidget* w, const QString& kind) {
    const int size = dpi::px(Dot::SIZE);
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::colour_of(w, kind));
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    return QIcon(pm);
}

// The message kinds as the history names them; another kind is shown as it is.
const char* const KINDS[] = {
    QT_TRANSLATE_NOOP("widgets::History", "muted"),
    QT_TRANSLATE_NOOP("widgets::History", "good"),
    QT_TRANSLATE_NOOP("widgets::History", "warn"),
    QT_TRANSLATE_NOOP("widgets::History", "bad"),
};

QString kind_word(const QString& kind) {
    for (const char* k : KINDS)
        if (kind == QLatin1String(k))
            return History::tr(k);
    return kind;
}

// The kinds' column is as wide as their longest word, so the texts line up.
int kind_width() {
    // Counted in characters, and never below 5, the length of "muted".
    int widest = 5;
    for (const char* k : KINDS)
        widest = std::max(widest, int(History::tr(k).size()));
    return widest;
}

} // namespace

Toast::Toast(QWidget* parent)
    : QFrame(parent), _clock([] { return QDateTime::currentDateTime(); }) {
    theme::set_role(this, "Panel");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(dpi::margins(14, 7));
    row->setSpacing(0);
    _dot = new Dot(this, "muted");
    _label = new QLabel(this);
    theme::set_role(_label, "Panel");
    _label->setTextFormat(Qt::PlainText);
    // The line takes the width the bar gives it and never asks for more: a long
    // text is cut to fit instead of widening the window.
    _label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _label->setMinimumWidth(0);
    // The label changes width on its own when the action button appears or goes, so its events are
    // watched and not those of the toast.
    _label->installEventFilter(this);
    _label->setCursor(Qt::PointingHandCursor);
    auto* history_btn = new QToolButton(this);
    history_btn->setAutoRaise(true);
    _history_btn = history_btn;
    _history_btn->setObjectName(QStringLiteral("history"));
    _history_btn->setText(tr("History"));
    _history_btn->setFocusPolicy(Qt::TabFocus);
    _history_btn->setToolTip(tr("Earlier messages of this run"));
    _history_btn->setAccessibleName(tr("Message history"));
    _history_btn->setAccessibleDescription(tr("Lists the messages of this run, newest first"));
    connect(_history_btn, &QToolButton::clicked, this, [this] { show_history(); });
    auto* offer_btn = new QToolButton(this);
    offer_btn->setAutoRaise(true);
    _offer_btn = offer_btn;
    _offer_btn->setObjectName(QStringLiteral("message_action"));
    _offer_btn->setAccessibleName(tr("Act on the message"));
    _offer_btn->setFocusPolicy(Qt::TabFocus);
    _offer_btn->hide();
    connect(_offer_btn, &QToolButton::clicked, this, [this] {
        // What it acts on belongs to the report beside it; a copy outlives a new report.
        if (const auto act = _offered)
            act();
    });
    row->addWidget(_dot, 0, Qt::AlignVCenter);
    row->addSpacing(dpi::pad(9));
    row->addWidget(_label, 1);
    row->addWidget(_offer_btn, 0, Qt::AlignVCenter);
    row->addSpacing(dpi::pad(9));
    row->addWidget(_history_btn, 0, Qt::AlignVCenter);
    setAccessibleName(tr("Message line"));
}

void Toast::say(const QString& text, const QString& kind) {
    _offered = {};
    _offer_btn->hide();
    _text = text;
    _dot->set(kind);
    _history.append({_clock(), kind, text});
    // Drops the oldest from the front, so the newest HISTORY_MAX reports remain.
    if (_history.size() > HISTORY_MAX)
        _history.remove(0, _history.size() - HISTORY_MAX);
    _fit();
    if (_panel && _panel->isVisible())
        _panel->fill(_history);
}

void Toast::offer(const QString& label, std::function<void()> act) {
    _offered = std::move(act);
    _offer_btn->setText(label);
    _offer_btn->setAccessibleName(label);
    // The history button stays where it is; the line gives up the room.
    _offer_btn->show();
}

QString Toast::shown() const {
    return _label->text();
}

void Toast::_fit() {
    const QString cut =
        _label->fontMetrics().elidedText(_text, Qt::ElideRight, _label->contentsRect().width());
    _label->setText(cut);
    // The tooltip is set only when something was cut; a screen reader gets the full text either
    // way.
    _label->setToolTip(cut == _text ? QString() : _text);
    _label->setAccessibleName(_text);
}

bool Toast::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _label &&
        (event->type() == QEvent::Resize || event->type() == QEvent::FontChange ||
         event->type() == QEvent::StyleChange))
        _fit();
    return QFrame::eventFilter(watched, event);
}

// The label passes its clicks up, so this covers the text as well as the frame around it. A
// release outside the toast opens nothing.
void Toast::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        show_history();
    QFrame::mouseReleaseEvent(event);
}

// Builds the panel at the first call and reuses it; it is filled before it is shown, since say()
// skips a hidden panel.
History* Toast::show_history() {
    if (!_panel) {
        _panel = new History(this);
        _panel->setWindowFlag(Qt::Popup);
    }
    _panel->fill(_history);
    // Above the line, as wide as it, inside the screen.
    const int h = dpi::px(280);
    const int w = std::max(width(), dpi::px(480));
    // The panel's lower edge sits on the top of the line: with a height of 280 and the line at y
    // 900 it starts at 620.
    QPoint at = mapToGlobal(QPoint(0, -h));
    if (const QScreen* s = screen()) {
        const QRect r = s->availableGeometry();
        // On a screen from 0 to 1919 a panel 480 wide starts at 1439 at the latest, so a line at x
        // 1500 moves it left. The inner std::max keeps the upper bound from falling below the
        // lower one when the panel is larger than the screen, which std::clamp does not allow.
        at.setX(std::clamp(at.x(), r.left(), std::max(r.left(), r.right() - w)));
        at.setY(std::clamp(at.y(), r.top(), std::max(r.top(), r.bottom() - h)));
    }
    _panel->setGeometry(QRect(at, QSize(w, h)));
    _panel->show();
    _panel->list()->setFocus();
    return _panel;
}

History::History(QWidget* parent) : QFrame(parent) {
    theme::set_role(this, "Card");
    setObjectName(QStringLiteral("history_panel"));
    setAccessibleName(tr("Message history"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(dpi::margins(10, 8));
    col->setSpacing(dpi::pad(6));
    auto* head = new QLabel(tr("Messages of this run, newest first"), this);
    theme::set_role(head, "PanelMuted");
    col->addWidget(head);
    _list = new QListWidget(this);
    _list->setObjectName(QStringLiteral("history_list"));
    _list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    _list->setAccessibleName(tr("Messages"));
    _list->setAccessibleDescription(tr("Ctrl+C copies the selected lines"));
    _list->setUniformItemSizes(true);
    _list->setWordWrap(false);
    if (const theme::Theme* t = theme::of(parent))
        _list->setFont(t->MONO);
    _list->installEventFilter(this);
    col->addWidget(_list, 1);
}

// The kind is padded to the common width, so "bad" takes five places like "muted" when the words
// are untranslated; a longer kind is not cut and pushes its text to the right. All three arguments
// go in at one go, so a "%1" inside a message stays as written.
QString History::line(const Report& r) {
    return QStringLiteral("%1  %2  %3")
        .arg(r.at.toString(QStringLiteral("HH:mm:ss")),
             kind_word(r.kind).leftJustified(kind_width()), r.text);
}

// Rebuilds the list from nothing, so a selection does not survive it. Reports come oldest first
// and are walked backwards to put the newest on top.
void History::fill(const QList<Report>& reports) {
    _list->clear();
    for (auto it = reports.crbegin(); it != reports.crend(); ++it) {
        auto* item = new QListWidgetItem(kind_icon(this, it->kind), line(*it), _list);
        item->setToolTip(it->text);
        // Kept with the item so that changeEvent can paint the icon again without the report.
        item->setData(KIND, it->kind);
    }
}

void History::changeEvent(QEvent* event) {
    // The icons are pictures painted in the palette of their time: painted again when the
    // palette changes under an open panel, keeping the lines and what is selected.
    if (event->type() == QEvent::StyleChange) {
        for (int i = 0; i < _list->count(); ++i) {
            QListWidgetItem* item = _list->item(i);
            item->setIcon(kind_icon(this, item->data(KIND).toString()));
        }
    }
    QFrame::changeEvent(event);
}

// Goes by list order, newest first, not by the order in which lines were selected.
QString History::selected_text() const {
    QStringList lines;
    for (int i = 0; i < _list->count(); ++i) {
        if (_list->item(i)->isSelected())
            lines.append(_list->item(i)->text());
    }
    return lines.join(QLatin1Char('\n'));
}

// With nothing selected the clipboard keeps what it has.
void History::copy() const {
    const QString text = selected_text();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

bool History::eventFilter(QObject* watched, QEvent* event) {
    // The list's own copy takes only the current line.
    if (watched == _list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copy();
        // Swallows the key, or the list would go on to copy its current line over the clipboard.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace widgets
