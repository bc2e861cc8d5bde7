// The Snapshots card of My setup: the board's kept states, newest first, what
// changed between them, what differs from the board now, and the way back to
// one, checked against what the board then holds.
//
// It sits on My setup rather than on a page of its own: a snapshot holds the
// whole board, settings too, but it is the rig built on this page that takes
// hours to set up, and a page of its own would split what the board holds
// across two places.
#pragma once

#include "snapshots.h"
#include "widgets.h"

#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace pages {

class DevicesPage;

class SnapshotCard : public widgets::Card {
    Q_OBJECT
public:
    SnapshotCard(QWidget* parent, DevicesPage& page);

    // A board came: what was said about the last one goes, its list is read.
    void connected();
    // No board: the card says so; a late answer for the board that went is dropped.
    void disconnected();
    // Reads the board's list again (off the window's thread) and, with one chosen, what
    // differs from the board now.
    void refresh();

    // The two buttons.
    void take_now();
    void restore();

    // The id of the chosen snapshot; empty when none is.
    QString chosen() const;
    // Chooses the snapshot with this id; false when the list has none.
    bool choose(const QString& id);
    const QList<snapshots::Step>& steps() const { return _steps; }
    // How many listings and comparisons have come back (for tests that wait for one).
    int listings() const { return _listings; }
    int comparisons() const { return _comparisons; }
    int restores() const { return _restores; }

    QTreeWidget* list() const { return _list; }
    QLabel* hint() const { return _hint; }
    QLineEdit* note_edit() const { return _note; }
    QPushButton* take_button() const { return _take; }
    QPushButton* restore_button() const { return _restore; }
    QLabel* differences_title() const { return _diff_title; }
    QLabel* differences() const { return _diff; }
    QLabel* outcome() const { return _outcome; }
    QLabel* account() const { return _account; }

private:
    void _listed(const QList<snapshots::Step>& steps);
    void _fill();
    void _chosen_changed();
    void _compare();
    void _compared(const QString& id, const snapshots::Compared& got);
    void _restored(const QString& id, const snapshots::Restored& r, bool was_same);
    void _update_buttons();
    const snapshots::Step* _step(const QString& id) const;

    DevicesPage& _page;
    QList<snapshots::Step> _steps;
    // Bumped at every connect and disconnect: an answer for another board is dropped.
    quint64 _session = 0;
    bool _listing = false;   // a listing is on its way
    bool _relist = false;    // and another was asked for meanwhile
    bool _have_list = false; // this board's list has been read once
    // The one comparison on its way, and the snapshot whose comparison is shown.
    std::optional<QString> _comparing;
    bool _recompare = false; // and another was asked for meanwhile
    QString _compared_id;
    std::optional<snapshots::Compared> _diff_now;
    bool _busy = false; // a restore or a take is under way
    int _listings = 0;
    int _comparisons = 0;
    int _restores = 0;

    QTreeWidget* _list;
    QLabel* _hint;
    QLineEdit* _note;
    QPushButton* _take;
    QPushButton* _restore;
    QLabel* _diff_title;
    QLabel* _diff;
    QLabel* _outcome;
    QLabel* _account;
};

} // namespace pages
