// My setup's Snapshots card against the simulated board: the list with what changed between
// snapshots, the differences from the board now, the restore with its check (a board that keeps
// a value while it answers ok, a run cut short), damaged files, taking one by hand, the keyboard.
#include "rig.h"

#include "snapshot_card.h"
#include "snapshots.h"
#include "theme.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>

using pages::SnapshotCard;

namespace {

const QString ALL_HELD = QStringLiteral(R"(^Restored: \d+ items, the board holds all of them\.$)");

QString brightness(boardsim::Sim& sim) {
    QString v;
    sim.with_state(
        [&](boardsim::State& st) { v = st.working.setting("led", "brightness")->value; });
    return v;
}

void set_brightness(boardsim::Sim& sim, const QString& value) {
    sim.with_state(
        [&](boardsim::State& st) { st.working.setting("led", "brightness")->value = value; });
}

} // namespace

class TestSnapshotCard : public QObject {
    Q_OBJECT

    std::unique_ptr<Rig> rig;
    // Each case keeps its snapshots in a data folder of its own.
    std::unique_ptr<QTemporaryDir> data;
    QByteArray was_data;

    pages::DevicesPage* page() const { return rig->page(); }
    SnapshotCard* card() const { return page()->snapshot_card(); }
    QString uid() const { return rig->w->identity()->uid; }
    // What a label of the card says, when the card shows it (the gate may hide the whole page).
    QString text_shown(QLabel* l) const { return l->isVisibleTo(card()) ? l->text() : QString(); }

    // Connects and waits until the card has listed the board's snapshots.
    bool connect() {
        if (!rig->connect())
            return false;
        return QTest::qWaitFor([&] { return card()->listings() > 0; }, 5000);
    }

    // Runs `f`, then waits for the list to be read again and to hold `n` snapshots.
    template <class F> bool listed_after(F f, int n) {
        const int before = card()->listings();
        f();
        return QTest::qWaitFor(
            [&] { return card()->listings() > before && card()->steps().size() == n; }, 8000);
    }

    // Chooses a snapshot in the list and waits for its differences from the board now.
    bool chosen(const QString& id) {
        const int before = card()->comparisons();
        if (!card()->choose(id))
            return false;
        return QTest::qWaitFor(
            [&] { return card()->comparisons() > before && card()->restore_button()->isEnabled(); },
            8000);
    }

    bool saved() {
        rig->w->save(false);
        return QTest::qWaitFor(
            [&] {
                return rig->message() ==
                       QStringLiteral("Saved. A device change needs a restart to bind.");
            },
            8000);
    }

    // Presses Restore, answers the question with `answer` and, when it restores, waits for the
    // outcome.
    bool restored(const QString& answer = QStringLiteral("Restore")) {
        rig->dialogs.answer = answer;
        const int before = card()->restores();
        click(card()->restore_button());
        if (answer != QStringLiteral("Restore"))
            return true;
        return QTest::qWaitFor([&] { return card()->restores() > before; }, 15000);
    }

private Q_SLOTS:
    void init() {
        data = std::make_unique<QTemporaryDir>();
        was_data = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data->path().toLocal8Bit());
        rig = std::make_unique<Rig>();
        rig->open();
        page()->load_builtins(data->path() + QStringLiteral("/none"));
    }
    void cleanup() {
        rig.reset();
        qputenv("XDG_DATA_HOME", was_data);
        data.reset();
    }

    // Save, a change, Save again: the list says what changed; the older one shows what differs
    // from the board now, and restoring it puts the value back, checked, as an unsaved change.
    void save_change_restore_round_trip() {
        QVERIFY(connect());
        QVERIFY(card()->steps().isEmpty());
        QVERIFY(
            text_shown(card()->hint()).startsWith(QStringLiteral("No snapshots of this board")));
        QVERIFY(!card()->restore_button()->isEnabled());
        QCOMPARE(card()->restore_button()->toolTip(),
                 QStringLiteral("Choose a snapshot in the list first"));

        QVERIFY(listed_after([&] { QVERIFY(saved()); }, 1));
        const QString first = card()->steps()[0].entry.id;
        QCOMPARE(card()->list()->topLevelItem(0)->text(1), QStringLiteral("save"));
        QCOMPARE(card()->list()->topLevelItem(0)->text(2),
                 QStringLiteral("the first one: nothing to compare"));

        set_brightness(*rig->sim, "high");
        QVERIFY(listed_after([&] { QVERIFY(saved()); }, 2));
        QCOMPARE(card()->steps()[1].entry.id, first);
        QCOMPARE(card()->list()->topLevelItem(0)->text(2),
                 QStringLiteral("Status light medium → high"));

        // Then (the snapshot) → now (the board), in the Settings page's words.
        QVERIFY(chosen(first));
        QCOMPARE(text_shown(card()->differences()), QStringLiteral("Status light medium → high"));
        QCOMPARE(text_shown(card()->differences_title()),
                 QStringLiteral("Snapshot %1 (then → the board now)").arg(first));

        // Asked first, in the restore's direction; a No sends nothing.
        const int sets = rig->count("cfg.set");
        QVERIFY(restored(QStringLiteral("Cancel")));
        QCOMPARE(rig->dialogs.boxes.size(), 1);
        QCOMPARE(rig->dialogs.boxes[0].title, QStringLiteral("Restore this snapshot"));
        QVERIFY2(rig->dialogs.boxes[0].text.contains(
                     QStringLiteral("This changes:\nStatus light high → medium\n")),
                 qPrintable(rig->dialogs.boxes[0].text));
        QCOMPARE(rig->dialogs.offered, (QStringList{"Restore", "Cancel"}));
        QTest::qWait(100);
        QCOMPARE(rig->count("cfg.set"), sets);
        QVERIFY(rig->w->changes().isEmpty());

        QVERIFY(restored());
        QVERIFY2(QRegularExpression(ALL_HELD).match(rig->message()).hasMatch(),
                 qPrintable(rig->message()));
        QCOMPARE(rig->kind(), QStringLiteral("good"));
        QCOMPARE(brightness(*rig->sim), QStringLiteral("medium"));
        QCOMPARE(rig->w->changes(), QStringList{QStringLiteral("Snapshot %1 restored").arg(first)});
        QVERIFY(rig->w->isWindowModified());
        // The account stays on the card; the board as it was is the newest snapshot already.
        QCOMPARE(text_shown(card()->outcome()), rig->message());
        const QString account = text_shown(card()->account());
        QVERIFY2(account.contains(QStringLiteral("Settings set: Status light = medium")),
                 qPrintable(account));
        QVERIFY2(account.contains(QStringLiteral("The board as it was is already kept as snapshot "
                                                 "%1.")
                                      .arg(card()->steps()[0].entry.id)),
                 qPrintable(account));
        // Read again: the chosen one now matches the board.
        QTRY_COMPARE_WITH_TIMEOUT(
            text_shown(card()->differences()),
            QStringLiteral("No differences: the board holds what this snapshot holds."), 8000);
        QCOMPARE(card()->chosen(), first);
    }

    // A board that answers ok and keeps its value is caught by the read-back, on the message
    // line and on the card.
    void sticky_setting_is_reported() {
        QVERIFY(connect());
        QVERIFY(listed_after([&] { click(card()->take_button()); }, 1));
        const QString id = card()->steps()[0].entry.id;
        set_brightness(*rig->sim, "high");
        rig->sim->set_sticky("led brightness");
        QVERIFY(chosen(id));
        QVERIFY(restored());
        const QString held = QStringLiteral("Status light: asked medium, the board holds high");
        QVERIFY2(rig->message().startsWith(QStringLiteral("Restored ")),
                 qPrintable(rig->message()));
        QVERIFY2(rig->message().endsWith(
                     QStringLiteral("; the board holds 1 of them differently: ") + held),
                 qPrintable(rig->message()));
        QCOMPARE(rig->kind(), QStringLiteral("warn"));
        QCOMPARE(theme::role_of(card()->outcome()), QStringLiteral("PanelWarn"));
        QCOMPARE(text_shown(card()->account()).section(QLatin1Char('\n'), 0, 0), held);
        QCOMPARE(brightness(*rig->sim), QStringLiteral("high"));
        // The board answered ok: as far as it says, it holds a change.
        QCOMPARE(rig->w->changes().size(), 1);
    }

    // The board stops answering half-way: what went before stays in the account, the run is
    // said to have stopped, and the change is counted.
    void restore_cut_short_keeps_its_account() {
        QVERIFY(connect());
        QVERIFY(listed_after([&] { click(card()->take_button()); }, 1));
        const QString id = card()->steps()[0].entry.id;
        set_brightness(*rig->sim, "high");
        QVERIFY(chosen(id));
        // Answered only after the window's wait has run out.
        rig->sim->set_verb_delay_ms("cfg.set", 3500);
        QVERIFY(restored());
        QVERIFY2(rig->message().contains(QStringLiteral("stopped at Status light: ")),
                 qPrintable(rig->message()));
        QCOMPARE(rig->kind(), QStringLiteral("bad"));
        QCOMPARE(theme::role_of(card()->outcome()), QStringLiteral("PanelBad"));
        QVERIFY(text_shown(card()->account()).contains(QStringLiteral("stopped at Status light")));
        QCOMPARE(rig->w->changes(), QStringList{QStringLiteral("Snapshot %1 restored").arg(id)});
    }

    // A file that does not read is listed as such, with why, and cannot be restored.
    void damaged_file_is_listed_and_not_restorable() {
        QVERIFY(connect());
        QVERIFY(listed_after([&] { click(card()->take_button()); }, 1));
        const QString good = card()->steps()[0].entry.id;
        const QString folder = snapshots::Store().folder(uid());
        {
            QFile f(QDir(folder).filePath(QStringLiteral("29991231-235959.json")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"format\": 1, \"board\":");
        }
        QVERIFY(listed_after([&] { card()->refresh(); }, 2));
        QTreeWidgetItem* row = card()->list()->topLevelItem(0);
        QCOMPARE(row->text(1), QStringLiteral("damaged"));
        QVERIFY2(row->text(2).startsWith(QStringLiteral("This file does not read (not valid JSON")),
                 qPrintable(row->text(2)));
        QCOMPARE(card()->list()->topLevelItem(1)->text(1), QStringLiteral("by hand"));

        QVERIFY(card()->choose(QStringLiteral("29991231-235959")));
        QVERIFY(!card()->restore_button()->isEnabled());
        QVERIFY2(card()->restore_button()->toolTip().startsWith(
                     QStringLiteral("This snapshot's file does not read: not valid JSON")),
                 qPrintable(card()->restore_button()->toolTip()));
        QCOMPARE(text_shown(card()->differences_title()),
                 QStringLiteral("Snapshot 29991231-235959 does not read"));
        card()->restore();
        QVERIFY(rig->dialogs.boxes.isEmpty());
        // The good one still restores.
        QVERIFY(chosen(good));
    }

    // By hand, with a note; the same board twice is kept once; a board that refuses is said.
    void take_by_hand() {
        QVERIFY(connect());
        card()->note_edit()->setText(QStringLiteral("before the race"));
        QVERIFY(listed_after([&] { click(card()->take_button()); }, 1));
        const QString id = card()->steps()[0].entry.id;
        QCOMPARE(rig->message(), QStringLiteral("Snapshot %1 taken.").arg(id));
        QCOMPARE(rig->kind(), QStringLiteral("good"));
        QCOMPARE(card()->list()->topLevelItem(0)->text(1),
                 QStringLiteral("by hand — before the race"));
        QVERIFY(card()->note_edit()->text().isEmpty());

        QVERIFY(listed_after([&] { click(card()->take_button()); }, 1));
        QCOMPARE(rig->message(),
                 QStringLiteral("The board is as in snapshot %1; nothing new to keep.").arg(id));
        QCOMPARE(rig->kind(), QStringLiteral("good"));

        rig->sim->set_refuse("cfg.list", "flash busy");
        click(card()->take_button());
        QTRY_COMPARE_WITH_TIMEOUT(rig->kind(), QStringLiteral("bad"), 8000);
        QVERIFY2(rig->message().startsWith(QStringLiteral("The snapshot could not be taken: ")),
                 qPrintable(rig->message()));
        QVERIFY(rig->message().contains(QStringLiteral("flash busy")));
        QVERIFY(card()->take_button()->isEnabled());
    }

    // Tab goes list → note → take → restore; the arrow keys choose; every control has a name;
    // without a board the card says so and offers nothing.
    void keyboard_names_and_no_board() {
        QVERIFY(connect());
        QVERIFY(listed_after([&] { click(card()->take_button()); }, 1));
        set_brightness(*rig->sim, "low");
        QVERIFY(listed_after([&] { click(card()->take_button()); }, 2));

        rig->w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig->w.get()));
        card()->list()->setFocus();
        QTRY_VERIFY(card()->list()->hasFocus());
        const int before = card()->comparisons();
        QTest::keyClick(card()->list(), Qt::Key_Down);
        QTest::keyClick(card()->list(), Qt::Key_Down);
        QCOMPARE(card()->chosen(), card()->steps()[1].entry.id);
        QTRY_VERIFY_WITH_TIMEOUT(card()->comparisons() > before, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(card()->restore_button()->isEnabled(), 8000);
        QCOMPARE(text_shown(card()->differences()), QStringLiteral("Status light medium → low"));
        for (QWidget* next : {static_cast<QWidget*>(card()->note_edit()),
                              static_cast<QWidget*>(card()->take_button()),
                              static_cast<QWidget*>(card()->restore_button())}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        for (QWidget* w :
             {static_cast<QWidget*>(card()->list()), static_cast<QWidget*>(card()->note_edit()),
              static_cast<QWidget*>(card()->take_button()),
              static_cast<QWidget*>(card()->restore_button())})
            QVERIFY2(!w->accessibleName().isEmpty(), w->metaObject()->className());

        rig->w->disconnect_board();
        QCOMPARE(text_shown(card()->hint()), QStringLiteral("Not connected."));
        QVERIFY(!card()->list()->isVisibleTo(card()));
        QVERIFY(!card()->take_button()->isEnabled());
        QCOMPARE(card()->restore_button()->toolTip(), QStringLiteral("Connect a board first"));
    }
};

QTEST_MAIN(TestSnapshotCard)
#include "test_snapshot_card.moc"
