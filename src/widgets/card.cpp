/*
 * Builds the framed and text pieces that pages are made of. A Card stacks a title, an optional
 * wrapping subtitle and a body whose grid the caller fills. A Readout lays out captioned values
 * with state dots once, in its constructor, and files them by key; later updates go through that
 * key and leave the layout alone. The free functions make a wrapping note and a fixed-height text
 * box, and disable a widget after moving the focus off it.
 */
#include "widgets.h"

#include "dpi.h"
#include "theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace widgets {

namespace {
QLabel* label(QWidget* parent, const QString& role, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    // Plain text keeps a value such as "<b>" literal; QLabel would otherwise guess whether it
    // holds markup.
    l->setTextFormat(Qt::PlainText);
    theme::set_role(l, role);
    return l;
}

} // namespace

Wrapped::Wrapped(QWidget* parent, const QString& role, const QString& text, int wrap)
    : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    theme::set_role(this, role);
    setWordWrap(true);
    setMaximumWidth(wrap);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// The layout may offer more width than the label can take. At a limit of 560 and an offer of 900
// the label stays 560 wide, so the height must be worked out for 560 or the last lines would be
// cut off.
int Wrapped::heightForWidth(int w) const {
    return QLabel::heightForWidth(std::min(w, maximumWidth()));
}

Card::Card(QWidget* parent, const QString& title, const QString& subtitle) : QFrame(parent) {
    theme::set_role(this, "Card");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(dpi::margins(16, 12, 16, 14));
    col->setSpacing(0);
    _title = label(this, "Head", title);
    col->addWidget(_title, 0, Qt::AlignLeft);
    if (!subtitle.isEmpty()) {
        _subtitle = new Wrapped(this, "PanelMuted", subtitle, dpi::pad(520));
        col->addSpacing(dpi::pad(2));
        // No alignment: an aligned label gets its one-line width and wraps into too few lines.
        col->addWidget(_subtitle);
    }
    col->addSpacing(dpi::pad(12));
    _body = new QFrame(this);
    theme::set_role(_body, "Panel");
    _grid = new QGridLayout(_body);
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setColumnStretch(1, 1);
    col->addWidget(_body, 1);
}

Readout::Readout(QWidget* parent, const Keys& keys, int columns) : QFrame(parent) {
    theme::set_role(this, "Panel");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    const int n = static_cast<int>(keys.size());
    const int c = std::max(1, columns);
    // Entries fill one group from top to bottom before the next, so this is n / c rounded up: 5
    // entries in 2 groups give (5 + 1) / 2 = 3 rows, and entry 3 lands in group 1, row 0, that is
    // grid columns 3 and 4.
    const int per = std::max(1, (n + c - 1) / c);
    for (int i = 0; i < n; ++i) {
        const auto& [key, text] = keys[i];
        const int group = i / per;
        const int row = i % per;
        auto* caption = label(this, "PanelMuted", text);
        caption->setContentsMargins(0, dpi::pad(2), dpi::pad(14), dpi::pad(2));
        auto* holder = new QFrame(this);
        theme::set_role(holder, "Panel");
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, dpi::pad(2), dpi::pad(26), dpi::pad(2));
        line->setSpacing(dpi::pad(7));
        auto* dot = new Dot(holder, "muted", "panel");
        auto* value = label(holder, "Value", QStringLiteral("—"));
        line->addWidget(dot, 0, Qt::AlignVCenter);
        line->addWidget(value, 1);
        grid->addWidget(caption, row, group * 3);
        grid->addWidget(holder, row, group * 3 + 1);
        grid->setColumnStretch(group * 3 + 1, 1);
        _values.insert(key, value);
        _dots.insert(key, dot);
        _captions.insert(key, caption);
    }
}

// An unknown key is ignored. Value and dot are filed under the same key in the constructor, so a
// found value means its dot exists too.
void Readout::set(const QString& key, const QString& text, const QString& colour) {
    QLabel* value = _values.value(key);
    if (value == nullptr) {
        return;
    }
    value->setText(text);
    _dots.value(key)->set(colour);
}

void Readout::blank() {
    for (auto it = _values.cbegin(); it != _values.cend(); ++it) {
        set(it.key(), QStringLiteral("—"), "muted");
    }
}

QLabel* hint(QWidget* parent, const QString& text) {
    return new Wrapped(parent, "PanelMuted", text, dpi::pad(560));
}

QPlainTextEdit* mono_text(QWidget* parent, int lines) {
    auto* t = new QPlainTextEdit(parent);
    theme::set_role(t, "Mono");
    t->setLineWrapMode(QPlainTextEdit::NoWrap);
    t->setFrameShape(QFrame::NoFrame);
    const theme::Theme* th = theme::of(parent);
    const QFont font = th != nullptr ? th->MONO : t->font();
    t->setFont(font);
    const QFontMetrics fm(font);
    const int frame = 2 * dpi::px(1) + 2 * dpi::pad(8);
    const int doc = 2 * static_cast<int>(t->document()->documentMargin());
    // Height of the text rows plus the room the frame and the document margin take on both sides;
    // a count below one still gives one row.
    t->setFixedHeight(std::max(1, lines) * fm.lineSpacing() + frame + doc);
    return t;
}

void set_enabled_in_place(QWidget* w, bool enabled, QWidget* rest) {
    // The window's focus widget, not only one with the focus now: a box just
    // closed over the window gives the focus back to it a moment later.
    if (!enabled && w->window() && w->window()->focusWidget() == w) {
        // A rest widget that is hidden or disabled is passed over for the parent. This has to come
        // before setEnabled below, as Qt hands the focus of a widget being disabled to the next
        // one in the tab chain.
        QWidget* to = rest && rest->isEnabled() && rest->isVisible() ? rest : w->parentWidget();
        if (to)
            to->setFocus(Qt::OtherFocusReason);
    }
    w->setEnabled(enabled);
}

} // namespace widgets
