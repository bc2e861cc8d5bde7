// The window's everyday flow against the simulated board: changes not saved
// yet, the question before losing them, the keyboard, names for screen
// readers, and giving up a connect.
#include "devices_page.h"
#include "live_page.h"
#include "page.h"
#include "preset_card.h"
#include "presets.h"
#include "setting_row.h"
#include "settings_page.h"
#include "sim_window.h"
#include "theme.h"
#include "update_page.h"
#include "widgets.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// Drives the application window against a simulated board and checks both what the user would see
// and which lines the board received. The board is started before and stopped after every test
// row, while each test calls open() itself, so that it can first tell the simulator to fail or
// stay silent. Dialogs are scripted: a test sets the answer or file in `dialogs` before the action
// that asks, then reads the recorded boxes. Much of the window's work finishes later through the
// event loop, so checks on it poll with a time limit, and a plain check means the effect must
// already be there.
class TestFlow : public QObject, SimWindow {
    Q_OBJECT

    QTemporaryDir tmp;

    // Gives null when no button has this object name. Callers use the result directly, so the
    // names passed here must stay in step with the object names set in the window.
    QPushButton* button(const char* name) const {
        return w->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Compares the whole third field of each line, counted between semicolons: in `a;b;cfg.list`
    // that is `cfg.list`. It looks at everything the simulator has recorded, so a test that cares
    // about one action only has to call clear_received() before it.
    bool sent(const QString& verb) const {
        for (const auto& l : sim->received())
            if (l.section(QLatin1Char(';'), 2, 2) == verb)
                return true;
        return false;
    }
    pages::DevicesPage* devices() const {
        return static_cast<pages::DevicesPage*>(w->page(QStringLiteral("My setup")));
    }

    // The three kinds of change a page reports; each returns how it is listed.
    QString make_change(const QString& kind) {
        if (kind == QLatin1String("setting")) {
            // The wait's result is dropped because a QVERIFY cannot be used in a function that
            // returns a value.
            auto* settings = static_cast<pages::SettingsPage*>(w->page(QStringLiteral("Settings")));
            (void)QTest::qWaitFor(
                [&] { return settings->row(QStringLiteral("led brightness")) != nullptr; }, 5000);
            // If the row never appeared, nothing is sent and the text is still returned. The
            // caller then fails on its own check, which prints the window's message and changes,
            // instead of crashing here on a null row.
            if (settings->row(QStringLiteral("led brightness")))
                settings->row(QStringLiteral("led brightness"))->send(QStringLiteral("high"));
            // The caller looks for this text as a whole entry of w->changes(), not as part of one,
            // so it has to match the window's wording exactly. The same holds for the other two
            // kinds.
            return QStringLiteral("Status light = high");
        }
        if (kind == QLatin1String("part")) {
            devices()->pick(QStringLiteral("knob"), QStringLiteral("3"), QStringLiteral("can1"));
            return QStringLiteral("knob set — Save and restart to bind it.");
        }
        // Applying asks what is fitted as the page last loaded it.
        (void)QTest::qWaitFor([&] { return devices()->loads() > 0; }, 10000);
        // The preset takes the user's route: it is written to a file, the scripted file dialog
        // hands that path to load_file(), and use() then asks for confirmation. The answer
        // therefore has to be set before use() is called. The preset's name, `Two`, comes back in
        // the text of the change.
        presets::Preset p;
        p.name = QStringLiteral("Two");
        p.parts = {{QStringLiteral("knob"), 3, QString(), QString()}};
        presets::save(p, tmp.filePath(QStringLiteral("two.json")));
        dialogs.file = tmp.filePath(QStringLiteral("two.json"));
        devices()->preset_card()->load_file();
        dialogs.answer = QStringLiteral("Use this preset");
        devices()->preset_card()->use();
        return QStringLiteral("Two applied");
    }

    // Clicks and visibility checks need a window that is really on screen, hence the wait before
    // connecting. A QVERIFY that fails here leaves only this helper: the connect is skipped and
    // the calling test runs on, already marked as failed.
    void connect_shown() {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        connect_ok();
    }

private Q_SLOTS:
    void init() { start_board(); }
    void cleanup() { stop(); }

    // Crosses the three kinds of change with the three ways of clearing them, nine rows in all,
    // named like `part, save and restart`.
    void modified_mark_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("clear");
        for (const char* change : {"setting", "part", "preset"})
            for (const char* clear : {"save", "save and restart", "board lost"})
                QTest::addRow("%s, %s", change, clear) << change << clear;
    }
    void modified_mark() {
        QFETCH(QString, change);
        QFETCH(QString, clear);
        open();
        connect_shown();
        // `[*]` is Qt's placeholder: windowTitle() returns it as it stands, and Qt draws an
        // asterisk there only while the window is marked modified. Without it in the title, the
        // mark would have nowhere to show.
        QCOMPARE(w->windowTitle(), QStringLiteral("VOREN Link 1.0.2[*]"));
        QVERIFY(!w->isWindowModified());
        QCOMPARE(theme::role_of(button("save")), QString());
        // Put in first so that there is an older entry to compare with when the tooltip's order is
        // checked below.
        w->changed(QStringLiteral("an earlier change"));
        const QString what = make_change(change);
        QTRY_VERIFY2_WITH_TIMEOUT(w->changes().contains(what),
                                  qPrintable(w->message() + " | " + w->changes().join(" | ")),
                                  10000);
        QVERIFY(w->isWindowModified());
        QCOMPARE(theme::role_of(button("save")), QStringLiteral("Accent"));
        // The tooltip lists what changed, newest first.
        const QString tip = button("save")->toolTip();
        // indexOf() gives -1 for text that is missing, and -1 would pass the `<` comparison, so
        // presence is checked separately before the order.
        QVERIFY2(tip.indexOf(what) >= 0 && tip.indexOf(what) < tip.indexOf("an earlier change"),
                 qPrintable(tip));

        // Losing the board has to clear the mark just as a save does, since the unsaved changes
        // are gone with it.
        if (clear == QLatin1String("board lost"))
            sim->vanish();
        else
            w->save(clear == QLatin1String("save and restart"));
        // Polled because the mark goes only once the board has answered the save or the window has
        // noticed the loss.
        QTRY_VERIFY_WITH_TIMEOUT(!w->isWindowModified(), 5000);
        QVERIFY(w->changes().isEmpty());
        QCOMPARE(theme::role_of(button("save")), QString());
        QVERIFY(!button("save")->toolTip().contains(what));
    }

    void refused_save_keeps_the_mark() {
        // Has to be set before the save below, which the board is to refuse in part.
        sim->set_save_fail(QStringLiteral("outputs"));
        open();
        connect_ok();
        w->changed(QStringLiteral("x = 1"));
        w->save(false);
        // Waiting for the refusal's message matters: before the answer arrives the mark is still
        // set anyway, and the last check would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(w->message().startsWith(QStringLiteral("Some settings")), 5000);
        QVERIFY(w->isWindowModified());
    }

    void question_before_losing_changes_data() {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("answer");
        for (const char* when : {"disconnect", "close", "update"})
            for (const char* answer : {"Save", "Don't save", "Cancel"})
                QTest::addRow("%s, %s", when, answer) << when << answer;
    }
    void question_before_losing_changes() {
        QFETCH(QString, when);
        QFETCH(QString, answer);
        open();
        connect_shown();
        auto* update = static_cast<pages::UpdatePage*>(w->page(QStringLiteral("Update")));
        // The temporary home and the explicitly empty list of drive bases give the update page
        // nothing of the real machine to work with.
        pages::UpdateSeams seams;
        seams.home = tmp.path();
        seams.drive_bases = QStringList{};
        update->set_seams(seams);
        dialogs.file = tmp.filePath(QStringLiteral("any.rfu"));
        // Creates an empty file, closed again at the end of the statement, so that the path handed
        // to choose() exists. Its contents do not matter, as the update is refused at its own
        // question.
        QFile(dialogs.file).open(QIODevice::WriteOnly);
        update->choose();
        dialogs.answer_ok = false; // the update's own question is answered no

        w->changed(QStringLiteral("led brightness = high"));
        // Drops what the connect sent, so that the check for `save` at the end sees only lines
        // caused by this row.
        sim->clear_received();
        dialogs.answer = answer;
        if (when == QLatin1String("disconnect"))
            QTest::mouseClick(button("connect"), Qt::LeftButton);
        else if (when == QLatin1String("close"))
            w->close();
        else
            update->run_update();

        // The question comes up inside the click, the close() or the run_update() call itself, so
        // the box is read without waiting. It must also be the first one, ahead of the update's
        // own question.
        QCOMPARE(dialogs.boxes.first().kind, QStringLiteral("choice"));
        QCOMPARE(dialogs.boxes.first().text,
                 QStringLiteral("The board has changes that are not saved yet. Save them to the "
                                "board first?"));
        QCOMPARE(dialogs.offered, (QStringList{QStringLiteral("Save"), QStringLiteral("Don't save"),
                                               QStringLiteral("Cancel")}));
        // Save and Don't save both let the action continue; only Cancel stops it.
        const bool goes_on = answer != QLatin1String("Cancel");
        if (answer == QLatin1String("Save"))
            QVERIFY(sim->wait_received(
                [](const QString& l) { return l.endsWith(QStringLiteral(";save")); }));
        // What happens next has happened once an update asks its own question or the link closes.
        const auto went_on = [&] {
            // An update shows two boxes when it continues: the unsaved changes question, then its
            // own, which is answered no. After Cancel there is just the first, so the count stays
            // at 1.
            if (when == QLatin1String("update"))
                return dialogs.boxes.size() == 2;
            return !w->link().is_open();
        };
        if (goes_on) {
            QTRY_VERIFY_WITH_TIMEOUT(went_on(), 5000);
        } else {
            // That something does not happen can only be seen by giving it time, so the event loop
            // runs for a moment before the link and the mark are checked to be untouched.
            QTest::qWait(300);
            QVERIFY(!went_on());
            QVERIFY(w->link().is_open());
            QVERIFY(w->isWindowModified());
        }
        if (when == QLatin1String("update") && goes_on)
            QCOMPARE(dialogs.boxes.at(1).title, QStringLiteral("Update the board"));
        if (when == QLatin1String("close"))
            QCOMPARE(w->isVisible(), !goes_on);
        // sent() compares the whole verb, so this fails on a plain `save` that reached the board
        // after Don't save or Cancel.
        if (answer != QLatin1String("Save"))
            QVERIFY(!sent(QStringLiteral("save")));
    }

    void nothing_unsaved_asks_nothing() {
        open();
        connect_shown();
        // With nothing to ask about, the disconnect is complete when the click returns, which is
        // why the next check does not wait.
        QTest::mouseClick(button("connect"), Qt::LeftButton);
        QVERIFY(!w->link().is_open());
        QVERIFY(dialogs.boxes.isEmpty());
    }

    // Pages other than the first build their widgets when first opened; what connect loaded
    // for them meanwhile is there when they open, and their beats ran without them.
    void pages_opened_late_show_what_connect_loaded() {
        open();
        // Finds a page by walking page_list() and comparing titles, so that the lookup leaves the
        // page unbuilt, as the checks below require. Gives null for an unknown title.
        const auto unbuilt = [&](const QString& title) -> pages::Page* {
            for (pages::Page* p : w->page_list())
                if (p->title() == title)
                    return p;
            return nullptr;
        };
        auto* devices = static_cast<pages::DevicesPage*>(unbuilt(QStringLiteral("My setup")));
        auto* settings = static_cast<pages::SettingsPage*>(unbuilt(QStringLiteral("Settings")));
        auto* live = static_cast<pages::LivePage*>(unbuilt(QStringLiteral("Test bench")));
        QVERIFY(devices && settings && live);
        connect_shown();
        QVERIFY(QTest::qWaitFor([&] { return devices->loads() > 0; }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return sent(QStringLiteral("cfg.list")); }, 10000));
        QVERIFY(live->pad_polling());
        // Has to come before the first select(), which builds the page it opens. The casts give
        // the three pages one common type for the loop.
        for (auto* p : {static_cast<pages::Page*>(devices), static_cast<pages::Page*>(settings),
                        static_cast<pages::Page*>(live)})
            QVERIFY2(!p->built(), qPrintable(p->title()));

        // The count must be the same after the page opens: it draws what was already loaded and
        // does not load again.
        const int loads = devices->loads();
        w->select(QStringLiteral("My setup"));
        QVERIFY(devices->built());
        QVERIFY(!devices->rows().isEmpty() || !devices->slot_rows().isEmpty());
        QCOMPARE(devices->loads(), loads);
        // The list was asked for at connect; a page built before its answer
        // arrives draws it when it does.
        w->select(QStringLiteral("Settings"));
        QTRY_VERIFY_WITH_TIMEOUT(settings->row(QStringLiteral("led brightness")) != nullptr, 10000);
        w->select(QStringLiteral("Test bench"));
        QVERIFY(live->built());
        QVERIFY(live->pad_polling());

        // The update sequence reports from the first connect; the page draws the latest
        // report when it opens.
        auto* update = unbuilt(QStringLiteral("Update"));
        QVERIFY(update && !update->built());
        w->disconnect_board();
        QVERIFY(!update->built());
        w->select(QStringLiteral("Update"));
        QVERIFY(update->built());
        // The label can be looked up only now, since the page's widgets do not exist until it is
        // opened.
        auto* state = update->findChild<QLabel*>(QStringLiteral("update_state"));
        QVERIFY(state);
        QCOMPARE(state->text(), QStringLiteral("no board — the updater drive still works"));
    }

    // The page in front sits in Tab's walk after the rail and before the action bar, in its own
    // order, even when it was built, or its rows drawn, after the window.
    void late_pages_tab_after_the_rail() {
        open();
        connect_shown();
        // Key presses move the focus only in an active window; being exposed is not enough.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // The settings rows are drawn from the connect's load, after the page was built.
        auto* settings = static_cast<pages::SettingsPage*>(w->page(QStringLiteral("Settings")));
        QVERIFY(QTest::qWaitFor(
            [&] { return settings->row(QStringLiteral("led brightness")) != nullptr; }, 10000));
        for (const QString& title : {QStringLiteral("Settings"), QStringLiteral("Update")}) {
            w->select(title);
            QWidget* item = nullptr;
            // Update is the rail's last item, so one Tab from it must enter the page in front.
            for (auto* c : w->findChild<QWidget*>(QStringLiteral("rail"))->findChildren<QWidget*>())
                if (c->accessibleName() == QLatin1String("Update"))
                    item = c;
            QVERIFY(item);
            item->setFocus();
            QList<QWidget*> walked;
            // The limit ends a walk that never leaves the page. The focus is then still inside it,
            // and the check for `history` fails instead of the test hanging.
            for (int i = 0; i < 60; ++i) {
                // The key goes to whatever has the focus now, because each Tab moves it on.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QWidget* f = QApplication::focusWidget();
                if (!w->front()->isAncestorOf(f))
                    break;
                walked.append(f);
            }
            QVERIFY2(!walked.isEmpty(), qPrintable(title));
            // The loop stops at the first widget outside the page, and this is where the action
            // bar has to take over.
            QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("history"));
            if (title == QLatin1String("Update")) {
                const auto at = [&](const char* name) { return walked.indexOf(button(name)); };
                QVERIFY(at("refresh_releases") >= 0);
                // Together with the check above this also proves that `look_again` was reached: a
                // missing widget has index -1, which cannot be greater than an index of 0 or more.
                QVERIFY(at("refresh_releases") < at("look_again"));
            }
        }
    }

    void keyboard() {
        open();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // Ctrl+1 … Ctrl+7 pick the pages in the order the rail draws them (Traffic after
        // Console), and each rail item's tooltip names its keys.
        const QStringList titles{"General", "My setup", "Settings", "Test bench",
                                 "Console", "Traffic",  "Update"};
        auto* rail_box = w->findChild<QWidget*>(QStringLiteral("rail"));
        // Counting down makes each press after the first move to another page, so a shortcut that
        // does nothing is noticed. For i = 6 the key is Ctrl+7, the page Update and the tooltip
        // `Update (Ctrl+7)`; the last round is Ctrl+1 for General.
        for (int i = titles.size() - 1; i >= 0; --i) {
            QTest::keyClick(w.get(), Qt::Key(Qt::Key_1 + i), Qt::ControlModifier);
            QCOMPARE(w->front()->title(), titles[i]);
            QWidget* shown = nullptr;
            for (auto* c : rail_box->findChildren<QWidget*>())
                if (c->accessibleName() == titles[i])
                    shown = c;
            QVERIFY(shown);
            QCOMPARE(shown->toolTip(), QStringLiteral("%1 (Ctrl+%2)").arg(titles[i]).arg(i + 1));
        }
        // Rail items take focus and Space picks the focused one.
        auto* rail = w->findChild<QWidget*>(QStringLiteral("rail"));
        QWidget* item = nullptr;
        for (auto* c : rail->findChildren<QWidget*>())
            if (c->accessibleName() == QLatin1String("Settings"))
                item = c;
        QVERIFY(item);
        QVERIFY(item->focusPolicy() & Qt::TabFocus);
        QVERIFY(item->toolTip().contains(QStringLiteral("Ctrl+3")));
        item->setFocus();
        QTest::keyClick(item, Qt::Key_Space);
        QCOMPARE(w->front()->title(), QStringLiteral("Settings"));
        // Tab leaves it for the next item.
        QTest::keyClick(item, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Test bench"));
        // The first Tab goes from Test bench to Console, the second to Traffic; only where the
        // second lands is checked.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Traffic"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Update"));

        // F5 rescans while nothing is connected, and only then.
        w->say(QStringLiteral("something else"));
        // The message was set to a marker text just before, so a rescan shows by replacing it.
        // Once connected, the same marker has to survive F5.
        QTest::keyClick(w.get(), Qt::Key_F5);
        QCOMPARE(w->message(), QStringLiteral("1 VOREN board found."));
        QVERIFY(button("rescan")->toolTip().contains(QStringLiteral("F5")));
        connect_ok();
        w->say(QStringLiteral("something else"));
        QTest::keyClick(w.get(), Qt::Key_F5);
        QCOMPARE(w->message(), QStringLiteral("something else"));
        // Ctrl+S saves.
        sim->clear_received();
        // Nothing was changed in this test, so the shortcut has to send a save even when no change
        // is waiting.
        QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(sim->wait_received(
            [](const QString& l) { return l.endsWith(QStringLiteral(";save")); }));
        QVERIFY(button("save")->toolTip().contains(QStringLiteral("Ctrl+S")));
    }

    void every_control_has_a_name() {
        open();
        connect_shown();
        make_change(QStringLiteral("part")); // rows on My setup
        // Gives the new rows time to be drawn, so that their controls are part of the walk.
        QTest::qWait(500);
        QStringList nameless;
        const auto walk = [&](QWidget* top) {
            // The search goes through all levels and also returns children that live in separate
            // windows, such as a drop-down's popup, which is why the window is compared below.
            for (QWidget* c : top->findChildren<QWidget*>()) {
                const bool control =
                    qobject_cast<QAbstractButton*>(c) || qobject_cast<QComboBox*>(c) ||
                    qobject_cast<QAbstractSlider*>(c) || qobject_cast<QAbstractSpinBox*>(c) ||
                    qobject_cast<QLineEdit*>(c) || qobject_cast<widgets::Dot*>(c) ||
                    (c->focusPolicy() & Qt::TabFocus);
                // Scroll bars and a drop-down's own list belong to their holders.
                if (!control || c->window() != w.get() || qobject_cast<QScrollBar*>(c))
                    continue;
                // The line edit inside a spin box or a drop-down is named by its holder.
                if (qobject_cast<QLineEdit*>(c) &&
                    (qobject_cast<QAbstractSpinBox*>(c->parentWidget()) ||
                     qobject_cast<QComboBox*>(c->parentWidget())))
                    continue;
                // On Linux a drop-down's accessible name is only its current value.
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c);
                // Other controls are asked through their accessible interface, which for a button
                // without a name of its own falls back to its label. A plain text button therefore
                // passes, while one with only an icon needs a name.
                const QString name = qobject_cast<QComboBox*>(c) || !a ? c->accessibleName()
                                                                       : a->text(QAccessible::Name);
                // Collected instead of failing at once, so that one run reports every nameless
                // control with its class, object name and parent.
                if (name.trimmed().isEmpty())
                    nameless.append(QStringLiteral("%1 %2 in %3")
                                        .arg(QString::fromLatin1(c->metaObject()->className()),
                                             c->objectName(),
                                             c->parentWidget()
                                                 ? QString::fromLatin1(
                                                       c->parentWidget()->metaObject()->className())
                                                 : QString()));
            }
        };
        // Pages build their widgets when first opened, so each is opened once before the single
        // walk over the whole window.
        for (const char* title :
             {"General", "My setup", "Settings", "Test bench", "Console", "Update", "Traffic"}) {
            w->select(QString::fromLatin1(title));
            QTest::qWait(50);
        }
        walk(w.get());
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral("\n"))));
        // The top bar's controls say what they do as well.
        for (const char* name : {"connect", "rescan"})
            QVERIFY(!QAccessible::queryAccessibleInterface(button(name))
                         ->text(QAccessible::Description)
                         .isEmpty());
        auto* box = w->findChild<QComboBox*>(QStringLiteral("port_box"));
        QCOMPARE(box->accessibleName(), QStringLiteral("Serial port"));
        QVERIFY(
            !QAccessible::queryAccessibleInterface(box)->text(QAccessible::Description).isEmpty());
    }

    void cancel_while_the_board_stays_silent() {
        // Set before connecting, so that the attempt hangs waiting for an answer and there is
        // something to cancel.
        sim->set_drop_replies(true);
        open();
        w->connect_board();
        // One button serves all three states, and its text tells them apart: Connect, Cancel while
        // an attempt runs, and Disconnect.
        auto* b = button("connect");
        QCOMPARE(b->text(), QStringLiteral("Cancel"));
        QVERIFY(b->isEnabled());
        QTest::qWait(200);
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(!w->link().is_open());
        QCOMPARE(b->text(), QStringLiteral("Connect"));
        QCOMPARE(w->message(), QStringLiteral("Connecting cancelled."));
        QVERIFY(!w->identity());
        // The attempt ended at once: a new one is not queued behind a `hello` still waiting.
        sim->set_drop_replies(false);
        w->connect_board();
        // The short limit is the point of this check: an attempt held up by the cancelled one
        // would not be done in time.
        QTRY_VERIFY_WITH_TIMEOUT(w->identity().has_value(), 1500);
        // Leaves time for a late failure of the cancelled attempt to surface. It must neither
        // raise a box nor close the new link.
        QTest::qWait(3500);
        QVERIFY(dialogs.boxes.isEmpty());
        QVERIFY(w->link().is_open());
        QCOMPARE(b->text(), QStringLiteral("Disconnect"));
    }
};

// Provides main() with an application object and runs the private slots as tests. The moc file is
// included after it because a Q_OBJECT class declared in a .cpp needs its generated code in the
// same file.
QTEST_MAIN(TestFlow)
#include "test_flow.moc"
