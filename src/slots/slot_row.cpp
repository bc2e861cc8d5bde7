/*
 * Lays out the frame common to slot rows and gives subclasses the means to fill the body from top
 * to bottom. The constructor builds the heading and then an empty column, to which place()
 * appends. A row with a choice calls place_choice() first and then note_for() whenever the value
 * in force may have changed.
 */
#include "slot_row.h"

#include "dpi.h"
#include "theme.h"
#include "widgets.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace slots {

QLabel* label(QWidget* parent, const QString& role, const QString& text) {
    auto* l = new QLabel(text, parent);
    // QLabel otherwise guesses the format, and text that looks like markup would be rendered
    // instead of shown as it is.
    l->setTextFormat(Qt::PlainText);
    theme::set_role(l, role);
    return l;
}

QLabel* wrapped(QWidget* parent, const QString& role, const QString& text, int wrap) {
    return new widgets::Wrapped(parent, role, text, dpi::pad(wrap));
}

SlotRow::SlotRow(QWidget* parent, Owner& owner, const QString& title, const QString& subtitle)
    : QFrame(parent), _owner(owner) {
    theme::set_role(this, "Panel");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(1, 1);

    _dot = new widgets::Dot(this, QStringLiteral("good"));
    auto* dot_box = new QVBoxLayout();
    dot_box->setContentsMargins(0, dpi::pad(4), dpi::pad(12), 0);
    dot_box->addWidget(_dot, 0, Qt::AlignTop);
    dot_box->addStretch(1);
    // The dot's cell spans the title and subtitle rows, and the stretch under it keeps the dot
    // level with the title.
    grid->addLayout(dot_box, 0, 0, 2, 1);

    auto* head = new QHBoxLayout();
    head->setContentsMargins(0, 0, 0, 0);
    _title = label(this, "Head", title);
    _remove = new QPushButton(QCoreApplication::translate("slots", "Remove"), this);
    theme::set_role(_remove, "Danger");
    _remove->setCursor(Qt::PointingHandCursor);
    head->addWidget(_title);
    head->addStretch(1);
    head->addWidget(_remove);
    grid->addLayout(head, 0, 1);

    auto* sub = wrapped(this, "PanelMuted", subtitle, 600);
    sub->setContentsMargins(0, dpi::pad(2), 0, 0);
    grid->addWidget(sub, 1, 1);

    _body = new QFrame(this);
    theme::set_role(_body, "Panel");
    _column = new QVBoxLayout(_body);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    grid->addItem(new QSpacerItem(0, dpi::pad(10), QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 0);
    grid->addWidget(_body, 3, 0, 1, 2);

    // remove() is virtual and is called at the click, when the subclass is fully built, so the
    // subclass's version runs.
    connect(_remove, &QPushButton::clicked, this, [this] { remove(); });
}

QString SlotRow::name() const {
    return _title->text();
}

void SlotRow::_space(int gap) {
    // The first item gets no space above it, whatever gap was asked for, so the body starts flush.
    if (gap > 0 && _column->count() > 0)
        _column->addSpacing(dpi::pad(gap));
}

void SlotRow::place(QWidget* w, int gap) {
    _space(gap);
    _column->addWidget(w);
}

void SlotRow::place(QLayout* l, int gap) {
    _space(gap);
    _column->addLayout(l);
}

widgets::Segment* SlotRow::place_choice(const QList<Choice>& choices,
                                        std::function<void(const QString&)> picked) {
    // Kept because note_for() looks up the notes later, when the caller's list is gone.
    _choices = choices;
    widgets::Segment::Options options;
    for (const Choice& c : choices)
        options.append({c.label, c.value});
    auto* choice = new widgets::Segment(_body, options, std::move(picked));
    place(choice, 0);
    _note = wrapped(_body, "PanelMuted", {}, 600);
    place(_note, 6);
    return choice;
}

// Needs place_choice() to have run, since _note is null until then. The text starts empty, so a
// value that matches no choice ends up hiding the label.
void SlotRow::note_for(const QString& value) {
    QString text;
    for (const Choice& c : _choices)
        if (c.value == value)
            text = c.note;
    _note->setText(text);
    _note->setVisible(!text.isEmpty());
}

} // namespace slots
