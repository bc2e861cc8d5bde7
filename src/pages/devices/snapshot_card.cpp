/*
 * Lists the stored snapshots of the connected board, compares the chosen one with what the board
 * holds, and takes or restores snapshots. Slow work goes through _page.call as a job with one
 * handler for its result and one for its failure; the handlers hold the card by QPointer, as it
 * may be gone by then. A listing goes from refresh to _listed and _fill, and a choice from
 * _chosen_changed through _compare to _compared, whose answer opens the Restore button. _session
 * tells listing and comparison answers of an earlier connection from current ones, and _busy keeps
 * a take and a restore from overlapping. A finished restore ends in _restored, which reloads the
 * page and lists again.
 */
#include "snapshot_card.h"

#include "devices_page.h"
#include "dialogs.h"
#include "dpi.h"
#include "slot_row.h"
#include "theme.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pages {

namespace {

using snapshots::Compared;

// COLUMNS is the number of columns, not a column, so it stays last. The WHEN cell also carries the
// snapshot's id as user data, which is how a row is traced back to its step.
enum Column { WHEN, WHY, CHANGED, COLUMNS };

// Rows the list shows before it scrolls: the page scrolls around it, so it stays short.
constexpr int ROWS_SHOWN = 8;
// Differences the restore's question names before it says how many more there are.
constexpr int ASKED_LINES = 12;

// The returned function keeps a pointer to the link, not a copy, so the link has to outlive it.
presets::Board board_of(vlink::Link& link) {
    return
        [l = &link](const QString& verb, const ctl::Args& args) { return l->request(verb, args); };
}

// Why a restore sent nothing at all; the window says it in its own words.
struct NothingSent : std::runtime_error {
    // For other_board the detail is the uid found in the file; for the other two it is the first
    // line of the error that was caught.
    enum class Why { unreadable, other_board, not_kept };
    // The detail is also given to the base class, so code that knows only std::exception still has
    // something to show from what().
    NothingSent(Why w, const QString& d) : std::runtime_error(d.toStdString()), why(w), detail(d) {}
    Why why;
    QString detail;
};

// A format error carries a message of its own, shown whole or replaced when empty. For other
// errors the first line of what() is taken, read as UTF-8.
QString first_line_of(const std::exception& e) {
    if (const auto* f = dynamic_cast<const presets::FormatError*>(&e))
        return f->message().isEmpty() ? SnapshotCard::tr("not a VOREN snapshot file")
                                      : f->message();
    return first_line(QString::fromUtf8(e.what()));
}

// Shown in the user's own time zone, and to the second, so that two snapshots taken within one
// minute can be told apart.
QString when(const QDateTime& time) {
    return QLocale().toString(time.toLocalTime(), SnapshotCard::tr("d MMM yyyy, HH:mm:ss"));
}

// The reason a file gives, in the window's words.
QString why_words(const QString& reason) {
    using namespace snapshots::reason;
    if (reason == SAVE)
        return SnapshotCard::tr("save");
    if (reason == BEFORE_APPLY)
        return SnapshotCard::tr("before apply");
    if (reason == BEFORE_UPDATE)
        return SnapshotCard::tr("before update");
    if (reason == BEFORE_RESTORE)
        return SnapshotCard::tr("before restore");
    if (reason == BY_HAND)
        return SnapshotCard::tr("by hand");
    // A reason that is none of the five is shown just as the file gives it, so a file with an
    // unfamiliar reason still gets a row.
    return reason;
}

} // namespace

// Builds the card from top to bottom: hint, list, buttons, comparison, restore outcome and
// account. The list and the lower panels start hidden and are shown once there is something to put
// in them.
SnapshotCard::SnapshotCard(QWidget* parent, DevicesPage& page)
    : widgets::Card(parent, tr("Snapshots"),
                    tr("The whole board, settings and rig, as it was after each Save, before each "
                       "preset or restore, and whenever you take one. Choose one to see what "
                       "differs from the board now, or to put it back.")),
      _page(page) {
    _hint = widgets::hint(body(), tr("Not connected."));
    grid()->addWidget(_hint, 0, 0, 1, 2);

    _list = new QTreeWidget(body());
    _list->setAccessibleName(tr("Snapshots"));
    _list->setColumnCount(COLUMNS);
    _list->setHeaderLabels({tr("When"), tr("Why"), tr("What changed from the one before")});
    _list->setRootIsDecorated(false);
    // _fill measures the first row and multiplies, which holds because the rows are all of one
    // height.
    _list->setUniformRowHeights(true);
    _list->setAllColumnsShowFocus(true);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Text too long for its column is elided and can be read in the cell's tooltip. Without a bar
    // at the bottom, the fixed height worked out in _fill leaves no room for one.
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setTextElideMode(Qt::ElideRight);
    // Sized to their usual content in the font in use, and still the user's to resize.
    const QFontMetrics fm = _list->fontMetrics();
    _list->setColumnWidth(
        WHEN, fm.horizontalAdvance(when(QDateTime(QDate(2026, 9, 28), QTime(23, 59, 59)))) +
                  dpi::pad(24));
    // Measured with the reason and a short sample note, joined by the same dash that _fill puts
    // between them.
    _list->setColumnWidth(WHY, fm.horizontalAdvance(why_words(snapshots::reason::BEFORE_RESTORE) +
                                                    QStringLiteral(" — before the race")) +
                                   dpi::pad(24));
    _list->header()->setStretchLastSection(true);
    _list->setMinimumWidth(dpi::pad(560));
    _list->hide();
    grid()->addWidget(_list, 1, 0, 1, 2);
    connect(_list, &QTreeWidget::itemSelectionChanged, this, [this] { _chosen_changed(); });

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, dpi::pad(12), 0, 0);
    buttons->setSpacing(dpi::pad(8));
    _note = new QLineEdit(body());
    _note->setAccessibleName(tr("Snapshot note"));
    _note->setPlaceholderText(tr("A note for it (optional)"));
    _note->setMaxLength(200);
    _note->setMinimumWidth(dpi::pad(220));
    _take = new QPushButton(tr("Take a snapshot now"), body());
    _take->setAccessibleName(tr("Take a snapshot now"));
    _restore = new QPushButton(tr("Restore this snapshot"), body());
    _restore->setAccessibleName(tr("Restore this snapshot"));
    buttons->addWidget(_note);
    buttons->addWidget(_take);
    buttons->addWidget(_restore);
    buttons->addStretch(1);
    grid()->addLayout(buttons, 2, 0, 1, 2);
    connect(_take, &QPushButton::clicked, this, [this] { take_now(); });
    // Enter in the note does what the button does. The field stays enabled while a snapshot is
    // under way, so take_now has to check _busy itself.
    connect(_note, &QLineEdit::returnPressed, this, [this] { take_now(); });
    connect(_restore, &QPushButton::clicked, this, [this] { restore(); });

    _diff_title = slots::label(body(), "Head");
    _diff_title->setContentsMargins(0, dpi::pad(14), 0, dpi::pad(4));
    _diff_title->setAccessibleName(tr("Compared with"));
    _diff_title->hide();
    grid()->addWidget(_diff_title, 3, 0, 1, 2);
    _diff = slots::wrapped(body(), "Panel", {}, 720);
    _diff->setAccessibleName(tr("Differences from the board"));
    _diff->hide();
    grid()->addWidget(_diff, 4, 0, 1, 2);

    _outcome = slots::wrapped(body(), "PanelGood", {}, 720);
    _outcome->setContentsMargins(0, dpi::pad(14), 0, dpi::pad(4));
    _outcome->setAccessibleName(tr("Restore outcome"));
    _outcome->hide();
    grid()->addWidget(_outcome, 5, 0, 1, 2);
    _account = slots::wrapped(body(), "PanelMuted", {}, 720);
    _account->setAccessibleName(tr("Restore account"));
    _account->hide();
    grid()->addWidget(_account, 6, 0, 1, 2);

    for (auto* l : {_diff, _outcome, _account}) {
        // A snapshot's note and the board's values are shown as they are, never as markup.
        l->setTextFormat(Qt::PlainText);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // The title holds a snapshot's id, so it is kept from being read as markup too.
    _diff_title->setTextFormat(Qt::PlainText);

    // Comes last because it reads the list's selection and sets both buttons and the note, which
    // must exist by now.
    _update_buttons();
}

// ---------------------------------------------------------------- the board comes and goes

namespace {
// Both halves are needed: callers take the uid from the identity without checking it again, and
// send requests over the link.
bool connected_to(DevicesPage& page) {
    return page.app().identity().has_value() && page.link().is_open();
}
} // namespace

// Starts afresh for the board now connected. Raising _session makes answers still on their way
// stale, and the emptied list keeps another board's snapshots from showing while the new ones are
// read. Emptying it also drops the choice, and with it the comparison.
void SnapshotCard::connected() {
    ++_session;
    _have_list = false;
    _steps.clear();
    _fill();
    _outcome->hide();
    _account->hide();
    refresh();
}

// Drops the list and the comparison, and raises _session so that a listing asked for before the
// loss cannot fill the card again.
void SnapshotCard::disconnected() {
    ++_session;
    _have_list = false;
    _steps.clear();
    _fill();
    // A restore's account stays: what it did to the board is still true of it.
    _hint->setText(tr("Not connected."));
    _hint->show();
    _update_buttons();
}

// ---------------------------------------------------------------- the list

void SnapshotCard::refresh() {
    if (!connected_to(_page))
        return;
    if (_listing) {
        // One listing at a time: the one on its way asks again when it is back.
        _relist = true;
        return;
    }
    _listing = true;
    // Said only until the first listing of a connection is in; a later refresh leaves the rows on
    // screen while it reads.
    if (!_have_list) {
        _hint->setText(tr("Reading the snapshots…"));
        _hint->show();
    }
    // Copied here because the job runs off the window's thread, and the page's identity may change
    // or go before it is done.
    const QString uid = _page.app().identity()->uid;
    const quint64 session = _session;
    QPointer<SnapshotCard> self(this);
    // The flag is cleared as it is read, so several requests made during one listing lead to a
    // single further one: three calls to refresh meanwhile still give one more listing.
    const auto again = [self] {
        if (self && std::exchange(self->_relist, false))
            self->refresh();
    };
    // Every file is read to say what changed between them: off the window's thread.
    _page.call([uid] { return snapshots::Store().history(uid); },
               [self, session, again](const QList<snapshots::Step>& steps) {
                   if (!self)
                       return;
                   // Cleared for a stale answer too, and before again() runs, or refresh would
                   // just set _relist and return. When a board is swapped during a listing,
                   // connected() sets _relist, the old answer is dropped by its session number,
                   // and again() then lists the new board.
                   self->_listing = false;
                   if (session == self->_session)
                       self->_listed(steps);
                   again();
               },
               [self, session, again](const std::exception& e) {
                   if (!self)
                       return;
                   // A failure frees the way for the next listing just as an answer does. It is
                   // reported only when it belongs to the present connection.
                   self->_listing = false;
                   if (session == self->_session) {
                       const QString why =
                           tr("The snapshots could not be read: %1").arg(first_line_of(e));
                       self->_hint->setText(why);
                       self->_hint->show();
                       self->_page.say(why, theme::BAD);
                   }
                   again();
               });
}

void SnapshotCard::_listed(const QList<snapshots::Step>& steps) {
    ++_listings;
    _have_list = true;
    // The list is drawn again only when it changed: a redraw would move the user's place in it.
    const auto lines = [](const QList<snapshots::Step>& list) {
        // Five strings for each step, taken from what the rows show, so a changed note or a file
        // that became damaged counts as a change as much as a new entry does.
        QStringList out;
        for (const auto& s : list)
            out << s.entry.id << s.entry.reason << s.entry.note << s.entry.damaged << s.changed;
        return out;
    };
    const bool same = _list->topLevelItemCount() == _steps.size() && lines(steps) == lines(_steps);
    // Replaced even when the rows are left alone, so pointers got earlier from _step are no longer
    // valid after this.
    _steps = steps;
    if (!same)
        _fill();
    if (_steps.isEmpty()) {
        _hint->setText(tr("No snapshots of this board yet. One is kept at every Save, before a "
                          "preset is used, and when you take one here."));
        _hint->show();
    } else {
        _hint->hide();
    }
    // The board may have changed since the shown comparison: it is made again.
    if (!chosen().isEmpty())
        _compare();
}

// Draws the rows again from _steps and keeps the choice by id, since the row's position may have
// changed.
void SnapshotCard::_fill() {
    const QString keep = chosen();
    {
        // Clearing the list would otherwise report an empty selection, and _chosen_changed would
        // throw away a comparison that is still wanted once the row is back.
        const QSignalBlocker quiet(_list);
        _list->clear();
        QTreeWidgetItem* again = nullptr;
        for (const auto& step : _steps) {
            const snapshots::Entry& e = step.entry;
            auto* item = new QTreeWidgetItem(_list);
            item->setData(WHEN, Qt::UserRole, e.id);
            item->setText(WHEN, when(e.time));
            item->setToolTip(WHEN,
                             tr("Snapshot %1\n%2").arg(e.id, QDir::toNativeSeparators(e.file)));
            QString why;
            QString changed;
            // A damaged file still gets its row, but its reason and note are not shown.
            if (!e.damaged.isEmpty()) {
                why = tr("damaged");
                changed = tr("This file does not read (%1); it is kept as it is.").arg(e.damaged);
            } else {
                why = why_words(e.reason);
                if (!e.note.isEmpty())
                    why += QStringLiteral(" — ") + e.note;
                changed =
                    step.changed.isEmpty() ? tr("the first one: nothing to compare") : step.changed;
            }
            item->setText(WHY, why);
            item->setToolTip(WHY, why);
            item->setText(CHANGED, changed);
            item->setToolTip(CHANGED, changed);
            if (e.id == keep)
                again = item;
        }
        if (again) {
            _list->setCurrentItem(again);
            again->setSelected(true);
        }
    }
    _list->setVisible(!_steps.isEmpty());
    if (!_steps.isEmpty()) {
        // Three snapshots give a list three rows high; twenty give eight rows and a scroll bar.
        const int rows = std::min(int(_steps.size()), ROWS_SHOWN);
        // The font's height is the least a row is taken to be, in case the view gives no usable
        // size for it.
        const int row = std::max(_list->sizeHintForRow(0), _list->fontMetrics().height());
        _list->setFixedHeight(_list->header()->sizeHint().height() + rows * row +
                              2 * _list->frameWidth() + dpi::pad(2));
    }
    // With the signals blocked above, a choice that is no longer in the list has to be handled by
    // hand, so that its comparison is taken down.
    if (chosen() != keep)
        _chosen_changed();
    _update_buttons();
}

// Gives an empty string when no row is selected.
QString SnapshotCard::chosen() const {
    const auto items = _list->selectedItems();
    return items.isEmpty() ? QString() : items.first()->data(WHEN, Qt::UserRole).toString();
}

// Selecting the row sets off _chosen_changed through the list's signal, so the comparison starts
// by itself. An id that is not in the list returns false and leaves the selection as it was.
bool SnapshotCard::choose(const QString& id) {
    for (int i = 0; i < _list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = _list->topLevelItem(i);
        if (item->data(WHEN, Qt::UserRole).toString() == id) {
            _list->setCurrentItem(item);
            item->setSelected(true);
            return true;
        }
    }
    return false;
}

// The pointer leads into _steps and lasts until that list is replaced or cleared. Code that waits
// for a dialog or a job must copy what it needs first.
const snapshots::Step* SnapshotCard::_step(const QString& id) const {
    for (const auto& s : _steps)
        if (s.entry.id == id)
            return &s;
    return nullptr;
}

// ---------------------------------------------------------------- the comparison

void SnapshotCard::_chosen_changed() {
    const QString id = chosen();
    // The old comparison is forgotten before anything else, which keeps Restore disabled until
    // there is an answer for the new choice.
    _diff_now.reset();
    _compared_id.clear();
    const snapshots::Step* step = _step(id);
    if (!step) {
        _diff_title->hide();
        _diff->hide();
        _update_buttons();
        return;
    }
    if (!step->entry.damaged.isEmpty()) {
        _diff_title->setText(tr("Snapshot %1 does not read").arg(id));
        _diff->setText(tr("%1. The file is kept as it is: %2")
                           .arg(step->entry.damaged, QDir::toNativeSeparators(step->entry.file)));
        theme::set_role(_diff, "PanelBad");
    } else {
        _diff_title->setText(tr("Snapshot %1 (then → the board now)").arg(id));
        _diff->setText(tr("Reading the board to compare…"));
        theme::set_role(_diff, "PanelMuted");
        // If another comparison is running, this only leaves a request, and the reading text stays
        // up. With A under way and B chosen, A's answer is thrown away and B is then compared.
        _compare();
    }
    _diff_title->show();
    _diff->show();
    _update_buttons();
}

void SnapshotCard::_compare() {
    const QString id = chosen();
    const snapshots::Step* step = _step(id);
    if (!step || !step->entry.damaged.isEmpty() || !connected_to(_page))
        return;
    if (_comparing) {
        // One comparison at a time: the one on its way asks again when it is back.
        _recompare = true;
        return;
    }
    // Marks a comparison as under way until one of the handlers resets it.
    _comparing = id;
    // The path is copied because a new listing may replace _steps while the job runs.
    const QString file = step->entry.file;
    const quint64 session = _session;
    auto* lk = &_page.link();
    QPointer<SnapshotCard> self(this);
    _page.call(
        [lk, file] {
            Compared c;
            try {
                // The file is read before compare starts, so one that fails to read costs no
                // request to the board.
                c = snapshots::compare(board_of(*lk), snapshots::read(file).state);
            } catch (const std::exception& e) {
                // A failure here is turned into an Unknown result, so it reaches _compared and is
                // shown in the panel like other answers.
                c.result = Compared::Result::Unknown;
                c.why = first_line_of(e);
            }
            return c;
        },
        [self, session, id](const Compared& got) {
            if (!self)
                return;
            // Reset before the session is looked at, since while it holds an id _compare just
            // leaves a request and returns.
            self->_comparing.reset();
            if (session != self->_session)
                return;
            self->_compared(id, got);
        },
        [self](const std::exception& e) {
            if (!self)
                return;
            self->_comparing.reset();
            self->_recompare = false;
            self->_page.say(first_line_of(e), theme::BAD);
        });
    _update_buttons();
}

void SnapshotCard::_compared(const QString& id, const Compared& got) {
    ++_comparisons;
    // Asked again meanwhile (another choice, or the board changed): this answer is stale.
    if (std::exchange(_recompare, false) || id != chosen()) {
        _compare();
        _update_buttons();
        return;
    }
    // The id and the result are set together. The Restore button and the restore's question use
    // the result only when the id matches the present choice.
    _compared_id = id;
    _diff_now = got;
    switch (got.result) {
    case Compared::Result::Same:
        _diff->setText(tr("No differences: the board holds what this snapshot holds."));
        theme::set_role(_diff, "Panel");
        break;
    // Here "before" is the snapshot and "after" the board. Items that differ come first, then what
    // only one side has.
    case Compared::Result::Differs: {
        QStringList lines;
        for (const auto& d : got.diff.items)
            lines.append(d.text());
        for (const auto& s : got.diff.only_before)
            lines.append(tr("only in the snapshot: %1").arg(s));
        for (const auto& s : got.diff.only_after)
            lines.append(tr("only on the board: %1").arg(s));
        _diff->setText(lines.join(QLatin1Char('\n')));
        theme::set_role(_diff, "Panel");
        break;
    }
    // This result is kept as well, so Restore becomes available although the differences are
    // unknown; its question then says that they could not be read.
    case Compared::Result::Unknown: {
        const QString why = tr("The board could not be compared with it: %1").arg(got.why);
        _diff->setText(why);
        theme::set_role(_diff, "PanelBad");
        _page.say(why, theme::BAD);
        break;
    }
    }
    _update_buttons();
}

// ---------------------------------------------------------------- the buttons

void SnapshotCard::_update_buttons() {
    // For both buttons the first reason that applies is the one given, and no reason means
    // enabled. A disabled button therefore says in its tooltip what it waits for.
    const bool on = connected_to(_page);
    QString take_why;
    if (!on)
        take_why = tr("Connect a board first");
    else if (_busy)
        take_why = tr("Wait for the snapshot under way");
    widgets::set_enabled_in_place(_take, take_why.isEmpty(), _list);
    _take->setToolTip(take_why.isEmpty()
                          ? tr("Keeps every setting and the rig as they are on the board now")
                          : take_why);
    _note->setEnabled(on);

    const QString id = chosen();
    const snapshots::Step* step = _step(id);
    QString why;
    if (!on)
        why = tr("Connect a board first");
    else if (_busy)
        why = tr("Wait for the snapshot under way");
    else if (!step)
        why = tr("Choose a snapshot in the list first");
    else if (!step->entry.damaged.isEmpty())
        why = tr("This snapshot's file does not read: %1").arg(step->entry.damaged);
    else if (_compared_id != id || !_diff_now)
        why = tr("Reading the board to compare with it…");
    widgets::set_enabled_in_place(_restore, why.isEmpty(), _list);
    _restore->setToolTip(why.isEmpty() ? tr("Puts this snapshot back on the board, then checks "
                                            "what the board holds")
                                       : why);
}

// _busy is shared with restore, so neither can start while the other is under way.
void SnapshotCard::take_now() {
    if (!connected_to(_page) || _busy)
        return;
    _busy = true;
    _update_buttons();
    const QString note = _note->text().trimmed();
    auto* lk = &_page.link();
    QPointer<SnapshotCard> self(this);
    _page.call(
        [lk, note] {
            return snapshots::Store().keep(snapshots::take(*lk, snapshots::reason::BY_HAND, note));
        },
        [self](const snapshots::Kept& kept) {
            if (!self)
                return;
            self->_busy = false;
            self->_update_buttons();
            self->_page.say(kept.said(), theme::GOOD);
            // When the store already had this state and wrote nothing new, the note was not used
            // and stays in the field.
            if (kept.stored)
                self->_note->clear();
            // Brings the new snapshot into the list, and through _listed renews the comparison
            // shown.
            self->refresh();
        },
        [self, asked = lk->is_open()](const std::exception& e) {
            if (!self)
                return;
            self->_busy = false;
            self->_update_buttons();
            // A board that went away meanwhile has been reported by the window.
            if (asked && !self->_page.link().is_open())
                return;
            self->_page.say(tr("The snapshot could not be taken: %1").arg(first_line_of(e)),
                            theme::BAD);
        });
}

// Asks first, then lets the job read the file, check whose board it is from and restore it. The
// conditions are checked both before and after the question.
void SnapshotCard::restore() {
    const QString id = chosen();
    const snapshots::Step* step = _step(id);
    if (!step || !step->entry.damaged.isEmpty() || _busy || !connected_to(_page))
        return;
    // A copy, because the question below runs the event loop and a listing that arrives then
    // replaces _steps.
    const snapshots::Entry entry = step->entry;

    // What it changes: the comparison shown, turned round (the board now → the snapshot).
    QStringList lines;
    QString reading;
    if (_diff_now && _compared_id == id) {
        if (_diff_now->result == Compared::Result::Unknown)
            reading = tr("What it changes could not be read: %1").arg(_diff_now->why);
        for (const auto& d : _diff_now->diff.items)
            lines.append(snapshots::Difference{d.what, d.after, d.before, d.unit}.text());
        // What only one side has is named but not counted as a change, since the restore leaves it
        // alone.
        for (const auto& s : _diff_now->diff.only_before)
            lines.append(tr("not on this board, left alone: %1").arg(s));
        for (const auto& s : _diff_now->diff.only_after)
            lines.append(tr("not in the snapshot, left alone: %1").arg(s));
    }
    QString text = tr("Put snapshot %1 (%2, %3) back on the board?")
                       .arg(id, when(entry.time), why_words(entry.reason));
    text += QStringLiteral("\n\n");
    // An unreadable comparison must not pass for an empty one, which would claim that the board
    // already holds everything.
    if (!reading.isEmpty()) {
        text += reading;
    } else if (lines.isEmpty()) {
        text += tr("The board already holds everything in it; the restore only checks that.");
    } else {
        text += tr("This changes:") + QLatin1Char('\n') +
                cut_list(lines, ASKED_LINES).join(QLatin1Char('\n'));
    }
    text += QStringLiteral("\n\n") +
            tr("The board as it is now is kept as a snapshot first. Nothing is saved on the "
               "board until you Save.");
    const QStringList answers{tr("Restore"), tr("Cancel")};
    // The answer is the position in the list of buttons: 0 is Restore, and anything else leaves
    // the board untouched.
    if (_page.app().dialogs().choose(this, tr("Restore this snapshot"), text, answers) != 0)
        return;
    // The question ran the event loop: the board may have gone, or the choice moved.
    if (_busy || !connected_to(_page) || chosen() != id)
        return;

    // Set only after the question, so a cancelled one has nothing to undo.
    _busy = true;
    _update_buttons();
    const QString uid = _page.app().identity()->uid;
    // Noted now because a new choice or comparison may replace _diff_now before the restore is
    // done.
    const bool was_same =
        _diff_now && _compared_id == id && _diff_now->result == Compared::Result::Same;
    auto* lk = &_page.link();
    QPointer<SnapshotCard> self(this);
    _page.call(
        [lk, file = entry.file, uid] {
            snapshots::Snapshot shot;
            try {
                // The file is read afresh, as it may have changed since it was listed or compared.
                shot = snapshots::read(file);
            } catch (const std::exception& e) {
                throw NothingSent(NothingSent::Why::unreadable, first_line_of(e));
            }
            // The uid written in the file decides, so a snapshot of another board is turned down
            // before anything is sent.
            if (shot.board.uid != uid)
                throw NothingSent(NothingSent::Why::other_board, shot.board.uid);
            try {
                return snapshots::restore(*lk, shot, snapshots::Store());
            } catch (const std::exception& e) {
                // Only the snapshot of the board as it was stops a restore before it starts.
                throw NothingSent(NothingSent::Why::not_kept, first_line_of(e));
            }
        },
        [self, id, was_same](const snapshots::Restored& r) {
            if (self)
                self->_restored(id, r, was_same);
        },
        [self, id, asked = lk->is_open()](const std::exception& e) {
            if (!self)
                return;
            self->_busy = false;
            self->_update_buttons();
            if (asked && !self->_page.link().is_open())
                return;
            QString why = first_line_of(e);
            // The three failures the job names itself get a sentence saying that nothing was
            // restored; others keep their plain first line.
            if (const auto* n = dynamic_cast<const NothingSent*>(&e)) {
                switch (n->why) {
                case NothingSent::Why::unreadable:
                    why = tr("Nothing restored: snapshot %1 does not read: %2").arg(id, n->detail);
                    break;
                case NothingSent::Why::other_board:
                    why = tr("Nothing restored: snapshot %1 is of board %2, not of this one.")
                              .arg(id, n->detail);
                    break;
                case NothingSent::Why::not_kept:
                    why = tr("Nothing restored: the board as it is could not be kept first: %1")
                              .arg(n->detail);
                    break;
                }
            }
            self->_page.say(why, theme::BAD);
        });
}

void SnapshotCard::_restored(const QString& id, const snapshots::Restored& r, bool was_same) {
    _busy = false;
    ++_restores;
    // Whatever the board took is on it, unsaved, also from a run cut short; a restore that
    // found the board as the snapshot and left it so changed nothing.
    const bool sent =
        !r.set.isEmpty() || !r.rig.done.isEmpty() || r.rig.cut || !r.rig.stopped.isEmpty();
    // If the comparison showed no differences and the board still holds the snapshot afterwards,
    // the window is not marked unsaved, even when settings were sent again.
    if (sent && !(was_same && r.held()))
        _page.app().changed(tr("Snapshot %1 restored").arg(id));

    // The whole account stays on the card, so nothing of it scrolls away with the message line.
    QStringList said = r.said();
    // Taking the headline out means that positions in `said` count from the line after it, which
    // the split below relies on.
    const QString headline = said.isEmpty() ? QString() : said.takeFirst();
    const bool cut_short = !r.rig.stopped.isEmpty() || r.rig.cut;
    // Starts as good and is only made worse. A run that was cut short is bad even if the items it
    // did reach were merely refused.
    QString kind = theme::GOOD;
    if (r.check.result == Compared::Result::Unknown || cut_short)
        kind = theme::BAD;
    else if (!r.held() || !r.refused.isEmpty() || !r.rig.failed.isEmpty())
        kind = theme::WARN;
    _outcome->setText(headline);
    theme::set_role(_outcome, theme::panel_role(kind));
    _outcome->show();

    // The items the board holds differently come first, as `said` gives them.
    const int items = r.check.result == Compared::Result::Differs ? int(r.differs().size()) : 0;
    // With two differing items and three other lines in `said`, the two go first, then what was
    // set and sent, then the other three. With no differing items the first part is empty and the
    // whole of `said` follows later.
    QStringList account = said.mid(0, items);
    account.append(r.set.isEmpty()
                       ? tr("Settings set: none, the board held them as the snapshot does.")
                       : tr("Settings set: %1").arg(r.set.join(QStringLiteral(", "))));
    const int sent_items = int(r.rig.done.size());
    account.append(sent_items == 1 ? tr("Rig: 1 item sent")
                                   : tr("Rig: %1 items sent").arg(sent_items));
    if (!r.rig.unsent.isEmpty())
        account.append(tr("not sent: %1").arg(r.rig.unsent.join(QStringLiteral(", "))));
    account.append(r.rig.renamed);
    account.append(said.mid(items));
    // When the store already held this same state, no new snapshot was made and the account names
    // the existing one.
    if (r.before)
        account.append(
            r.before->stored
                ? tr("The board as it was is kept as snapshot %1.").arg(r.before->id)
                : tr("The board as it was is already kept as snapshot %1.").arg(r.before->id));
    _account->setText(account.join(QLatin1Char('\n')));
    _account->show();
    _update_buttons();

    // A board that went away has been reported by the window, and there is nothing to read.
    if (!_page.link().is_open())
        return;
    QString message = headline;
    if (r.check.result == Compared::Result::Differs)
        message += QLatin1Char(' ') + r.differs().join(QStringLiteral("; "));
    if (!r.rig.stopped.isEmpty())
        message += tr("; stopped at %1").arg(r.rig.stopped);
    _page.say(message, kind);
    // The page reads the board again, and the list is renewed to show the snapshot kept before the
    // restore. That listing also compares the chosen snapshot with the board as it is now.
    _page.reload();
    refresh();
}

} // namespace pages
