// My setup against the simulated board: loading, refresh in place, the beats,
// pick, the add form and the preset card.
#include "rig.h"

#include "add_form.h"
#include "axis_row.h"
#include "fitted.h"
#include "knob_params.h"
#include "number_box.h"
#include "preset_card.h"
#include "setting_row.h"
#include "signal_row.h"
#include "snapshots.h"
#include "strip_row.h"
#include "theme.h"
#include "widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

using pages::DevicesPage;
using pages::Fitted;

namespace {

// Cluster, rotary controller and the LIN lever fitted and bound; a pedal, a stick, one wired
// output and a strip on the connector.
void full_rig(boardsim::State& st) {
    // Maps a class to the id of the device fitted. The page draws its rows in this same order, so
    // tests that use this rig reach the cluster as rows()[0], the knob as rows()[1] and the
    // shifter as rows()[2].
    st.working.parts = {{"cluster", 1}, {"knob", 3}, {"shifter", 6}};
    // An axis is shape, minimum, centre, maximum and dead band, in millivolts. These numbers are
    // the "before" side of the preset questions further down, such as "pedal 1 max 4500 → 4450
    // mV", and the basis of the 75% reading in the connector beat test.
    st.working.axes[0] = {"pedal", 500, 2500, 4500, 0};
    st.working.axes[1] = {"stick", 400, 2500, 4600, 50};
    // Output 0 sits in group 0 and follows rpm. The other outputs get no source here, and an
    // output without one has no row on the page.
    st.working.outputs[0] = {0, "rpm", 0, 8000, 1000, 2000};
    st.working.led_count = 12;
    // Without this the knob would not read "online": a part that is picked but not yet bound shows
    // "restart to use" instead.
    st.bind_parts();
}

// Gives an empty string for a null label and for one hidden inside its window, so old text left in
// a hidden label doesn't count as shown. The window itself need not be visible for this.
QString text_of(QLabel* l) {
    return l && l->isVisibleTo(l->window()) ? l->text() : QString();
}

// QVERIFY returns from this helper only: if the file can't be opened the test is marked failed,
// but the caller carries on. The bytes are flushed and the file closed when `f` goes out of scope.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that is missing or can't be opened gives the same empty result as an empty one.
QByteArray bytes_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the private slots in the order declared, with init() and cleanup() around each case
// and, for a case with a matching _data slot, around each of its rows. The board, window and data
// folder are therefore fresh every time, while `tmp` is shared by the whole run.
class TestDevices : public QObject {
    Q_OBJECT

    std::unique_ptr<Rig> rig;
    // Files written by one case are still here for the later ones, so a new case should pick its
    // own file names. save_writes_what_is_shown, for one, checks that my-rig.json does not exist
    // yet.
    QTemporaryDir tmp;
    // Each case keeps its snapshots in a data folder of its own, never the user's.
    std::unique_ptr<QTemporaryDir> data;
    // The variable's value before the case, put back by cleanup(). If it was unset it comes back
    // set but empty, which the XDG rules treat the same way.
    QByteArray data_was;

    DevicesPage* page() const { return rig->page(); }

private Q_SLOTS:
    // The data folder is in place before the window is built, so whatever the window looks up at
    // start already goes to the temporary folder and not to the user's.
    void init() {
        data = std::make_unique<QTemporaryDir>();
        data_was = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data->path().toLocal8Bit());
        rig = std::make_unique<Rig>();
        rig->open();
        // Points at a folder that does not exist, so the preset box starts empty. Cases that count
        // its entries (0 after a bad file, 2 after two loads) depend on this.
        page()->load_builtins(tmp.path() + QStringLiteral("/none"));
    }
    // Runs after a failed case too. The rig goes first, because its destructor quits the window
    // and stops the board, and both should still see the temporary data folder. The variable is
    // then restored, and the folder is removed last.
    void cleanup() {
        rig.reset();
        qputenv("XDG_DATA_HOME", data_was);
        data.reset();
    }

    // ------------------------------------------------------------ pure rules

    void state_of_data() {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QStringList>("fields"); // "-" for no row at all
        QTest::addColumn<QString>("word");
        // The first field tells whether the part answers and the second whether it is already
        // bound. "1","0" is a part waiting for a restart, while a lone "1" reads as if the second
        // field were there and set.
        QTest::newRow("waits for restart") << "knob" << QStringList{"1", "0"} << "restart to use";
        QTest::newRow("bound and answering") << "knob" << QStringList{"1", "1"} << "online";
        QTest::newRow("one field") << "knob" << QStringList{"1"} << "online";
        QTest::newRow("silent") << "knob" << QStringList{"0", "1"} << "no answer";
        QTest::newRow("empty row") << "knob" << QStringList{} << "no answer";
        QTest::newRow("no row") << "knob" << QStringList{"-"} << "ready";
        // The same fields read "online" for the knob. The class decides here, not the data.
        QTest::newRow("cluster never reports") << "cluster" << QStringList{"1", "1"} << "ready";
    }
    void state_of() {
        QFETCH(QString, cls);
        QFETCH(QStringList, fields);
        QFETCH(QString, word);
        pages::Health h;
        // The "-" mark is needed because an empty list is a case of its own: a row without fields
        // reads "no answer", while no row at all reads "ready". For "-" the map stays empty.
        if (fields != QStringList{"-"})
            h.insert(cls, fields);
        QCOMPARE(pages::state_of(cls, h), word);
    }

    // The second half of each pair is a list of part words joined by "+". The shifter is matched
    // through the word "lever", so a class name and its word can differ, as "knob+lever" gives
    // volume to both knob and shifter. A class whose word is in no entry gets an empty list.
    void groups_for_follows_part_words() {
        const pages::Served served = {{"volume", "knob+lever"}, {"horn", "wheel"}};
        QCOMPARE(pages::groups_for("knob", served), QStringList{"volume"});
        QCOMPARE(pages::groups_for("shifter", served), QStringList{"volume"});
        QCOMPARE(pages::groups_for("wheel", served), QStringList{"horn"});
        QVERIFY(pages::groups_for("cluster", served).isEmpty());
    }

    // ------------------------------------------------------------ loading

    void reload_draws_parts_settings_and_slots() {
        // The state is set before connecting, so the first load already reads this rig and no
        // second one is needed.
        rig->sim->with_state(full_rig);
        QVERIFY(rig->connect());
        const auto rows = page()->rows();
        QCOMPARE(rows.size(), 3);
        QVERIFY(!page()->empty_hint()->isVisibleTo(page()));

        Fitted* cluster = rows[0];
        QCOMPARE(cluster->dev().id, 1);
        // The cluster was bound by full_rig too, yet it stays "ready" with a muted dot, because
        // health is never shown for that class.
        QCOMPARE(cluster->state_label()->text(), QStringLiteral("ready"));
        QCOMPARE(cluster->dot()->kind(), QStringLiteral("muted"));
        QVERIFY(cluster->pair_segment());
        QCOMPARE(cluster->pair_segment()->get(), std::optional<QString>("can1"));
        QVERIFY(cluster->setting_rows().isEmpty());

        Fitted* knob = rows[1];
        QCOMPARE(knob->state_label()->text(), QStringLiteral("online"));
        QCOMPARE(theme::role_of(knob->state_label()), QStringLiteral("PanelGood"));
        QCOMPARE(knob->dot()->kind(), QStringLiteral("good"));
        QCOMPARE(knob->drives_label()->text(),
                 QStringLiteral("drives your dashboard's menus, volume, play / pause"));
        QCOMPARE(knob->setting_rows().size(), 1);
        QCOMPARE(knob->setting_rows()[0]->setting().path(), QStringLiteral("knob wrap"));
        QVERIFY(knob->knob_params());
        // full_rig sets neither of these numbers. They are the simulated board's own defaults as
        // read by the load, so a change of those defaults shows up here.
        QCOMPARE(knob->knob_params()->speed_box()->number(), 28);
        QCOMPARE(knob->knob_params()->deadband_box()->number(), 2);

        // The lever is on LIN: no pair to choose. Its parts come from another car.
        Fitted* lever = rows[2];
        QVERIFY(!lever->pair_segment());
        QCOMPARE(lever->setting_rows()[0]->setting().path(), QStringLiteral("gearbox lever"));
        QCOMPARE(lever->drives_label()->text(),
                 QStringLiteral("drives track skip, scrolling, while nothing is running"));
        // Read through text_of, so the check also fails if the label holds the right text but is
        // hidden. Only the opening words are compared, as the details of the clash may follow.
        QVERIFY(text_of(lever->clash_label())
                    .startsWith(QStringLiteral("Your parts are from two different cars")));

        // Outputs, then the strip, then the inputs.
        const auto slots_ = page()->slot_rows();
        // Four rows: the one output that has a source, the strip, and two axes. Giving a second
        // output a source makes it five, as the refresh test does.
        QCOMPARE(slots_.size(), 4);
        QVERIFY(qobject_cast<slots::SignalRow*>(slots_[0]));
        QCOMPARE(qobject_cast<slots::StripRow*>(slots_[1])->count_box()->number(), 12);
        QCOMPARE(qobject_cast<slots::AxisRow*>(slots_[2])->channel(), 0);
        QCOMPARE(qobject_cast<slots::AxisRow*>(slots_[3])->channel(), 1);
        QCOMPARE(page()->min_span(), 300);
        // The list comes from the board's answer to servo.srcs. When that request is refused it is
        // empty, as the next case shows.
        QCOMPARE(page()->sources().size(), 8);
    }

    // Two refusals that a load survives. connect() still returns true because the load count goes
    // up, unlike a refused cfg.list, which leaves the page as it was.
    void failed_sources_and_refused_knob_still_load() {
        rig->sim->with_state(full_rig);
        rig->sim->set_refuse("servo.srcs");
        rig->sim->set_refuse("knob.get");
        QVERIFY(rig->connect());
        QVERIFY(page()->sources().isEmpty());
        // A refusal tells nothing about the knob: its block is left out rather than showing
        // numbers the board never gave, and the part's row is still drawn.
        QCOMPARE(page()->rows()[1]->dev().cls_, QStringLiteral("knob"));
        // Both levels are checked: the page holds no knob data, and the row has not built a block
        // for it.
        QVERIFY(!page()->knob());
        QVERIFY(!page()->rows()[1]->knob_params());
        // With no list from the board an output offers only what it follows now.
        auto* out = qobject_cast<slots::SignalRow*>(page()->slot_rows()[0]);
        // The single entry is the output's current source, rpm. Without it the box would have
        // nothing to show for an output that is in use.
        QCOMPARE(out->follows()->count(), 1);
        QCOMPARE(out->follows()->currentText(), QStringLiteral("rpm"));
    }

    void refused_load_keeps_page_and_reports() {
        rig->sim->with_state(full_rig);
        QVERIFY(rig->connect());
        // A copy of the row pointers. Comparing it with rows() at the end proves that the very
        // same widgets are still in place, not equal new ones.
        const auto before = page()->rows();
        rig->sim->set_refuse("cfg.list", "flash busy");
        page()->reload();
        // Waits for the message and not for the load count, since the report is what a refused
        // load is expected to bring.
        QTRY_COMPARE_WITH_TIMEOUT(rig->message(), QStringLiteral("cfg.list: flash busy"), 5000);
        QCOMPARE(rig->kind(), QStringLiteral("bad"));
        QCOMPARE(page()->rows(), before);
    }

    void nothing_fitted_and_disconnect() {
        // The simulated board starts with a cluster fitted, so the parts have to be cleared to get
        // an empty page.
        rig->sim->with_state([](boardsim::State& st) { st.working.parts.clear(); });
        QVERIFY(rig->connect());
        QVERIFY(page()->rows().isEmpty());
        QCOMPARE(page()->empty_hint()->text(),
                 QStringLiteral("Nothing fitted. Add the parts you have below."));
        QVERIFY(page()->empty_hint()->isVisibleTo(page()));

        // There is no wait after this call: the hint, the rows and both beats must have changed by
        // the time it returns.
        rig->w->disconnect_board();
        QCOMPARE(page()->empty_hint()->text(), QStringLiteral("Not connected."));
        QVERIFY(page()->rows().isEmpty() && page()->slot_rows().isEmpty());
        QCOMPARE(page()->health_beat(), DevicesPage::Beat::stopped);
        QCOMPARE(page()->connector_beat(), DevicesPage::Beat::stopped);
    }

    // Covers both ways a reload can end. When the fitted parts and slots have the same shape, the
    // widgets are kept and only their contents change; when the shape differs, the rows are built
    // anew and the scroll position is restored.
    void refresh_in_place_keeps_widgets_scroll_and_typing() {
        rig->sim->with_state(full_rig);
        QVERIFY(rig->connect());
        const auto row_list = page()->rows();
        // A QPointer turns null when its object is destroyed, so the same list can prove first
        // that the rows were kept and later that they were really deleted.
        const QList<QPointer<Fitted>> rows(row_list.begin(), row_list.end());
        const auto slot_list = page()->slot_rows();
        const QList<QPointer<slots::SlotRow>> slot_rows(slot_list.begin(), slot_list.end());
        auto* strip = qobject_cast<slots::StripRow*>(slot_list[1]);
        auto* bar = page()->scroll_area()->verticalScrollBar();
        // The range is known only once the layout has settled, hence the retry. A range above 400
        // puts the middle well away from both ends, so a view that jumped to the top or bottom
        // would be noticed.
        QTRY_VERIFY(bar->maximum() > 400);
        bar->setValue(bar->maximum() / 2);
        const int at = bar->value();
        // Setting the text of the inner line edit does not send editingFinished, so this stands
        // for a number still being typed. The reload must not overwrite it with the board's 12.
        strip->count_box()->findChild<QLineEdit*>()->setText(QStringLiteral("77"));

        // Health changes but nothing fitted does: the rows stay and show the news.
        rig->sim->with_state([](boardsim::State& st) { st.health["knob"].answers = false; });
        QVERIFY(rig->reload());
        QCoreApplication::processEvents();
        QCOMPARE(page()->rows()[1]->state_label()->text(), QStringLiteral("no answer"));
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows[i].data(), page()->rows()[i]);
        for (int i = 0; i < slot_rows.size(); ++i)
            QCOMPARE(slot_rows[i].data(), page()->slot_rows()[i]);
        QCOMPARE(strip->count_box()->text(), QStringLiteral("77"));
        QCOMPARE(bar->value(), at);

        // A new shape rebuilds the rows and puts the view back where it was.
        rig->sim->with_state([](boardsim::State& st) { st.working.outputs[1].source = "speed"; });
        QVERIFY(rig->reload());
        // The old widgets are destroyed, not merely taken off the page, so `strip` must not be
        // used from here on.
        QVERIFY(!rows[0] && !slot_rows[0]);
        // Outputs 0 and 1, the strip and the two axes.
        QCOMPARE(page()->slot_rows().size(), 5);
        // Retried because the new rows have to be laid out before the bar can go back. Two steps
        // of rounding are allowed.
        QTRY_VERIFY(qAbs(bar->value() - at) <= 2);
    }

    // ------------------------------------------------------------ beats

    void beats_run_once_each_and_stop_when_hidden() {
        rig->sim->with_state(full_rig);
        // My setup is in front before the connect, so on_shown comes twice.
        QVERIFY(rig->connect());
        QTRY_VERIFY(page()->health_beat() != DevicesPage::Beat::stopped);
        QVERIFY(page()->connector_beat() != DevicesPage::Beat::stopped);
        // Lets the requests made around the connect pass, so the counts taken next measure the
        // steady beats only.
        QTest::qWait(300);
        const int status0 = rig->count("status"), axes0 = rig->count("axis.list");
        QTest::qWait(2000);
        // One beat each: at most one status a second and one axis.list per 150 ms.
        QVERIFY2(rig->count("status") - status0 <= 3,
                 qPrintable(QString::number(rig->count("status") - status0)));
        QVERIFY(rig->count("status") - status0 >= 1);
        // 2000 ms at 150 ms apiece is about 13 requests, so 15 leaves a little room, while a
        // doubled beat would reach about 26.
        QVERIFY(rig->count("axis.list") - axes0 <= 15);
        QVERIFY(rig->count("servo.list") > 1); // a signal row is on screen too

        // Hidden while a health job is out: its answer comes back to a stopped beat.
        rig->sim->set_verb_delay_ms("status", 600);
        // The page is hidden only once the beat is waiting for its answer. Hiding it between two
        // requests would not test the late answer at all.
        QTRY_COMPARE_WITH_TIMEOUT(page()->health_beat(), DevicesPage::Beat::asking, 3000);
        rig->w->select(QStringLiteral("Settings"));
        QCOMPARE(page()->health_beat(), DevicesPage::Beat::stopped);
        QCOMPARE(page()->connector_beat(), DevicesPage::Beat::stopped);
        const int status1 = rig->count("status");
        // Longer than the 600 ms the answer is held back plus a full one-second beat, so a beat
        // wrongly restarted by the late answer would have time to send another status and change
        // the count.
        QTest::qWait(1600);
        QCOMPARE(page()->health_beat(), DevicesPage::Beat::stopped);
        QCOMPARE(rig->count("status"), status1);
        rig->sim->set_verb_delay_ms("status", 0);

        // Back in front: one of each again.
        rig->w->select(QStringLiteral("My setup"));
        // Checked without a retry: showing the page starts the beats at once. The request itself
        // takes a moment, so the next line waits for it.
        QVERIFY(page()->health_beat() != DevicesPage::Beat::stopped);
        QTRY_VERIFY(rig->count("status") > status1);
    }

    void health_beat_shows_a_part_falling_silent() {
        rig->sim->with_state(full_rig);
        QVERIFY(rig->connect());
        const auto before = page()->loads();
        rig->sim->with_state([](boardsim::State& st) { st.health["knob"].answers = false; });
        // Nothing asks for a reload here, so only the health beat can bring the news. With one
        // status a second, 3000 ms leaves room for more than one try.
        QTRY_COMPARE_WITH_TIMEOUT(page()->rows()[1]->state_label()->text(),
                                  QStringLiteral("no answer"), 3000);
        QCOMPARE(page()->rows()[1]->dot()->kind(), QStringLiteral("bad"));
        QCOMPARE(page()->loads(), before); // the beat never reloads
    }

    void connector_beat_moves_the_bar() {
        rig->sim->with_state(full_rig);
        // Holds channel 0 at a fixed voltage in place of the moving one, so that an exact reading
        // can be compared.
        rig->sim->with_state([](boardsim::State& st) {
            st.analog[0].moving = false;
            st.analog[0].fixed_mv = 1000;
        });
        QVERIFY(rig->connect());
        auto* axis = qobject_cast<slots::AxisRow*>(page()->slot_rows()[2]);
        QTRY_COMPARE(axis->axis().now_mv, 1000);
        rig->sim->with_state([](boardsim::State& st) { st.analog[0].fixed_mv = 3500; });
        // The new voltage reaches the row through the connector beat alone. The next check shows
        // that the row was updated and not replaced.
        QTRY_COMPARE_WITH_TIMEOUT(axis->axis().now_mv, 3500, 3000);
        QCOMPARE(page()->slot_rows()[2], axis);
        // The pedal runs from 500 to 4500 mV, so 3500 mV is (3500 - 500) / (4500 - 500) = 3000 /
        // 4000 = 75%.
        QVERIFY(axis->reading_line()->text().startsWith(QStringLiteral("3500 mV  ·   75%")));
    }

    // ------------------------------------------------------------ pick

    void pick_pair_remove_and_refusal() {
        QVERIFY(rig->connect());
        // Used for the one click only. The load that follows may build new rows, so the later
        // checks fetch the row from the page again.
        Fitted* cluster = page()->rows()[0];
        // The other pair: sent, and the highlight waits for the redraw.
        QVERIFY(rig->loaded_after([&] { click(cluster->pair_segment()->button("can2")); }));
        QVERIFY(rig->got("dev.pick;cluster;1;can2"));
        QCOMPARE(rig->message(), QStringLiteral("cluster set — Save and restart to bind it."));
        QCOMPARE(rig->kind(), QStringLiteral("good"));
        QCOMPARE(page()->rows()[0]->pair_segment()->get(), std::optional<QString>("can2"));

        rig->sim->set_refuse("dev.pick", "locked");
        const int loads = page()->loads();
        // A plain click and not loaded_after, because a refused pick brings no load and the wait
        // would run out.
        click(page()->rows()[0]->remove_button());
        QTRY_COMPARE(rig->message(), QStringLiteral("cluster: locked"));
        QCOMPARE(rig->kind(), QStringLiteral("bad"));
        // Taking a part off uses the same verb as fitting one, with "off" for the device id and
        // "def" for the pair.
        QVERIFY(rig->got("dev.pick;cluster;off;def"));
        // Gives an unwanted reload time to arrive before the load count is compared.
        QTest::qWait(200);
        QCOMPARE(page()->loads(), loads);
    }

    void picked_part_waits_for_restart_and_clashes_show_on_both() {
        QVERIFY(rig->connect());
        QVERIFY(rig->loaded_after([&] { page()->pick("knob", "3", "can1"); }));
        // The pick changes the board's working setup only. Nothing binds the part in this case, so
        // it waits for a restart.
        QCOMPARE(page()->rows()[1]->state_label()->text(), QStringLiteral("restart to use"));
        QCOMPARE(page()->rows()[1]->dot()->kind(), QStringLiteral("warn"));
        // The wheel shares the knob's pair and a message id: the board's note and both bullets.
        QVERIFY(rig->loaded_after([&] { page()->pick("wheel", "7", "can1"); }));
        QCOMPARE(rig->message(), QStringLiteral("wheel set — Save and restart to bind it. "
                                                "(clashes with Aldera rotary controller)"));
        const auto rows = page()->rows();
        // The cluster the board starts with, then the knob and the wheel just picked.
        QCOMPARE(rows.size(), 3);
        const QString bullet = QStringLiteral("•  Aldera rotary controller and Aldera "
                                              "multifunction wheel both send message 0x5C1");
        QVERIFY(text_of(rows[1]->clash_label()).startsWith(bullet));
        QVERIFY(text_of(rows[2]->clash_label()).startsWith(bullet));
        // The cluster has no part in this clash. text_of gives the empty string both for a hidden
        // label and for one without text.
        QCOMPARE(text_of(rows[0]->clash_label()), QString());
    }

    // ------------------------------------------------------------ add form

    void add_form_offers_free_kinds_and_parts() {
        QVERIFY(rig->connect());
        auto* add = page()->add_form();
        click(add->add_button());
        QVERIFY(add->is_open());
        QVERIFY(!add->add_button()->isEnabled());
        // Part classes come first, then the three kinds that go on the connector. The cluster is
        // missing because the board already has one, and each class can be fitted once.
        QCOMPARE(add->_free_classes(),
                 (QStringList{"knob", "shifter", "wheel", "analog", "signal", "led"}));
        QCOMPARE(add->class_seg()->button("knob")->text(), QStringLiteral("Rotary controller"));
        QCOMPARE(add->class_seg()->button("analog")->text(), QStringLiteral("Analog input"));
        // The first free class is chosen when the form opens, so the form is never shown without a
        // kind while one is free.
        QCOMPARE(add->kind(), std::optional<QString>("knob"));
        QCOMPARE(add->what_caption()->text(), QStringLiteral("WHICH ONE"));
        QCOMPARE(add->device_box()->itemText(0),
                 QStringLiteral("Aldera rotary controller  (id 3)"));
        QVERIFY(add->bus_seg()->isVisibleTo(add));
        QCOMPARE(add->bus_seg()->get(), std::optional<QString>("can1"));
        add->device_box()->setCurrentIndex(1); // pair 2
        // Choosing a device moves the pair to the one that device is listed with. The pair is not
        // kept from the device chosen before.
        QCOMPARE(add->bus_seg()->get(), std::optional<QString>("can2"));

        // A part on LIN is never asked for a pair.
        click(add->class_seg()->button("shifter"));
        add->device_box()->setCurrentIndex(1);
        QVERIFY(!add->bus_seg()->isVisibleTo(add));
        QVERIFY(!add->pin_caption()->isVisibleTo(add));
        QVERIFY(rig->loaded_after([&] { click(add->confirm_button()); }));
        // With no pair to ask for, the request carries "def" in its place.
        QVERIFY(rig->got("dev.pick;shifter;6;def"));
        QVERIFY(!add->is_open());

        // Nothing selected: the form stays open and says so.
        click(add->add_button());
        // An index of -1 is how a combo box says that nothing is selected.
        add->device_box()->setCurrentIndex(-1);
        click(add->confirm_button());
        QCOMPARE(rig->message(), QStringLiteral("Pick which one you have."));
        QCOMPARE(rig->kind(), QStringLiteral("warn"));
        QVERIFY(add->is_open());
        click(add->cancel_button());
        QVERIFY(!add->is_open() && add->add_button()->isEnabled());
    }

    void add_slots_send_their_verbs() {
        QVERIFY(rig->connect());
        auto* add = page()->add_form();

        // Two free inputs: the pin is asked; the second one gets a stick.
        click(add->add_button());
        click(add->class_seg()->button("analog"));
        QCOMPARE(add->what_caption()->text(), QStringLiteral("WHAT IS ON THE PIN"));
        QCOMPARE(add->pin_caption()->text(), QStringLiteral("WHICH PIN"));
        QCOMPARE(add->chan_box()->count(), 2);
        add->chan_box()->setCurrentIndex(1);
        add->slot_box()->setCurrentIndex(1);
        QVERIFY(rig->loaded_after([&] { click(add->confirm_button()); }));
        // Channels count from 0 in the request and from 1 on screen, so channel 1 here is "Analog
        // in 2" in the message below.
        QVERIFY(rig->got("axis.set;1;stick"));
        QCOMPARE(rig->message(), QStringLiteral("Analog in 2 fitted as a stick."));

        // One free input left: no pin question, and that one is fitted.
        click(add->add_button());
        click(add->class_seg()->button("analog"));
        QVERIFY(!add->pin_caption()->isVisibleTo(add));
        QVERIFY(rig->loaded_after([&] { click(add->confirm_button()); }));
        // Nothing was chosen in the form this time: the channel is the one still free, and a pedal
        // is the first kind offered for a pin.
        QVERIFY(rig->got("axis.set;0;pedal"));

        // A PWM gauge on the second output: its group's waveform first, then the output.
        click(add->add_button());
        click(add->class_seg()->button("signal"));
        add->chan_box()->setCurrentIndex(1);
        add->slot_box()->setCurrentIndex(1);
        QVERIFY(rig->loaded_after([&] { click(add->confirm_button()); }));
        // The group and the output have separate numbers. The output at index 1 belongs to group
        // 0, so this request names 0 and the one after it names 1.
        QVERIFY(rig->got("servo.group;0;pwm;1000"));
        QVERIFY(rig->got("servo.set;1;rpm;0;8000;0;1000"));
        QCOMPARE(rig->message(), QStringLiteral("Signal out 2 fitted as a PWM output. Set what it "
                                                "follows, then Save."));

        // A refused group sends no output and leaves the form closed.
        rig->sim->set_refuse("servo.group", "busy");
        click(add->add_button());
        click(add->class_seg()->button("signal"));
        click(add->confirm_button());
        QVERIFY(!add->is_open());
        QTRY_COMPARE(rig->message(), QStringLiteral("servo.group: busy"));
        QCOMPARE(rig->kind(), QStringLiteral("bad"));
        // The one servo.set is the PWM output added above. The refused group must not have added a
        // second.
        QCOMPARE(rig->count("servo.set"), 1);
        rig->sim->set_refuse("servo.group", {});

        click(add->add_button());
        click(add->class_seg()->button("led"));
        QVERIFY(rig->loaded_after([&] { click(add->confirm_button()); }));
        // Eight is only a starting length. The message asks the user to set the real one.
        QVERIFY(rig->got("led.set;8"));
        QCOMPARE(rig->message(), QStringLiteral("Shift light fitted, 8 LEDs. Set the real length, "
                                                "then Save."));
        // The one output fitted above comes first, so the strip is at index 1. value() gives null
        // for a missing index where operator[] would assert.
        QVERIFY(qobject_cast<slots::StripRow*>(page()->slot_rows().value(1)));
    }

    void add_button_when_everything_is_fitted() {
        // Fills every place the form can offer: a device for each of the four part classes, both
        // inputs, all outputs and the strip. A single free place would keep the button enabled.
        rig->sim->with_state([](boardsim::State& st) {
            st.working.parts = {{"cluster", 1}, {"knob", 3}, {"shifter", 5}, {"wheel", 8}};
            st.working.axes[0].shape = st.working.axes[1].shape = "pedal";
            // Only the use of each output is filled in. Its group is carried over, so the outputs
            // stay in the groups the board gave them.
            for (auto& o : st.working.outputs)
                o = {o.group, "rpm", 0, 8000, 1000, 2000};
            st.working.led_count = 8;
        });
        QVERIFY(rig->connect());
        auto* add = page()->add_form();
        QVERIFY(!add->add_button()->isEnabled());
        QCOMPARE(add->add_button()->text(), QStringLiteral("Every kind is already fitted"));
    }

    void reload_reopens_an_open_form() {
        QVERIFY(rig->connect());
        auto* add = page()->add_form();
        click(add->add_button());
        click(add->class_seg()->button("led"));
        // Frees the cluster class while the form is open with another kind chosen, so the list of
        // free kinds it shows is out of date.
        rig->sim->with_state([](boardsim::State& st) { st.working.parts.erase("cluster"); });
        QVERIFY(rig->reload());
        QVERIFY(add->is_open());
        // The form is opened anew and not kept as it was: the choice of "led" is gone and the
        // first free class, now the cluster, is selected.
        QCOMPARE(add->kind(), std::optional<QString>("cluster"));
    }

    // ------------------------------------------------------------ preset card

    void bad_preset_files_show_a_box_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // A format number above the one understood gets advice to update, not a complaint about
        // the file.
        QTest::newRow("newer") << QByteArray(R"({"voren_preset": 2, "parts": []})")
                               << "made by a newer version of this app (format 2); update VOREN "
                                  "Link to open it";
        QTest::newRow("marker as text")
            << QByteArray(R"({"voren_preset": "1", "parts": []})") << "not a VOREN preset file";
        // The marker is right here, so the file counts as a preset and the message can name what
        // it lacks.
        QTest::newRow("no parts") << QByteArray(R"({"voren_preset": 1, "axes": []})")
                                  << "the file lists no parts";
        // JSON that parses but is no object has no place for a marker, and gets a message of its
        // own.
        QTest::newRow("not an object") << QByteArray("[1, 2]") << "That file is not a preset.";
    }
    void bad_preset_files_show_a_box() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const QString path = tmp.filePath("bad.json");
        write(path, bytes);
        rig->dialogs.file = path;
        // Loading touches no board, so it needs no connection (the gate hides the button).
        page()->preset_card()->load_file();
        QCOMPARE(rig->dialogs.boxes.size(), 1);
        QCOMPARE(rig->dialogs.boxes[0].kind, QStringLiteral("error"));
        QCOMPARE(rig->dialogs.boxes[0].title, QStringLiteral("Preset"));
        QCOMPARE(rig->dialogs.boxes[0].text, text);
        // A file that could not be loaded must leave no entry behind. The box was empty to begin
        // with because init() loads no built-in presets.
        QCOMPARE(page()->preset_card()->box()->count(), 0);
    }

    void load_twice_and_use_the_selected_one() {
        QVERIFY(rig->connect());
        // The board is kept before each apply, in a data folder of this case's own.
        QTemporaryDir data;
        const QByteArray was = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        // The guard restores the variable even when a failed check leaves the case early. It is
        // declared after `data`, so it runs before that folder is removed.
        const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", was); });
        auto* card = page()->preset_card();
        // Nothing selected: nothing to press.
        QVERIFY(!card->use_button()->isEnabled());
        rig->dialogs.answer = QStringLiteral("Use this preset");

        presets::Preset a;
        a.name = "Loom";
        a.sku = "VL-100";
        a.note = "First.";
        // A preset part is class, device id, name and pair.
        a.parts = {{"knob", 4, "Kestrel touch controller", "can2"}};
        presets::save(a, tmp.filePath("a.json"));
        presets::Preset b = a;
        b.note = "Second.";
        // The name differs from the one in use for knob 3, which must not matter, since the
        // request carries class, id and pair only. The pedalbox is a class the board does not
        // know.
        b.parts = {{"knob", 3, "Old name", "can1"}, {"pedalbox", 9, "", ""}};
        b.leds = 10;
        presets::save(b, tmp.filePath("b.json"));

        rig->dialogs.file = tmp.filePath("a.json");
        click(card->load_button());
        rig->dialogs.file = tmp.filePath("b.json");
        click(card->load_button());
        QCOMPARE(card->box()->count(), 2);
        // Both presets have the same name and sku, so their entries read alike. Only the row
        // number tells them apart, and the checks below prove that the chosen row is the one
        // applied.
        QCOMPARE(card->box()->itemText(0), card->box()->itemText(1));
        QCOMPARE(card->box()->currentIndex(), 1);
        QCOMPARE(card->hint()->text(), QStringLiteral("Second."));
        QCOMPARE(rig->message(),
                 QStringLiteral("Loaded VL-100 — Loom.  Use this preset to apply it."));

        // The second one: a renamed part goes through, an unknown class fails, the strip is set.
        QVERIFY(rig->loaded_after([&] { click(card->use_button()); }));
        QVERIFY(rig->got("dev.pick;knob;3;can1"));
        QVERIFY(rig->got("led.set;10"));
        // One failed item does not end the run: the knob and the strip are still sent. The failure
        // is what the message reports, though, and it makes the outcome bad.
        QCOMPARE(rig->message(), QStringLiteral("pedalbox 9: this firmware has no pedalbox"));
        QCOMPARE(rig->kind(), QStringLiteral("bad"));
        QCOMPARE(page()->rows()[1]->dev().id, 3);

        card->box()->setCurrentIndex(0);
        QCOMPARE(card->hint()->text(), QStringLiteral("First."));
        QVERIFY(rig->loaded_after([&] { click(card->use_button()); }));
        QCOMPARE(rig->message(),
                 QStringLiteral("VL-100 — Loom: 1 part set.  Save, then restart the board."));
        QCOMPARE(rig->kind(), QStringLiteral("good"));
        // One snapshot before each of the two applies, the first holding the board untouched.
        const auto kept = snapshots::Store().list(page()->app().identity()->uid);
        QCOMPARE(int(kept.size()), 2);
        for (const auto& k : kept)
            QCOMPARE(k.reason, snapshots::reason::BEFORE_APPLY);
        // The list has the newest snapshot first, so last() is the one made before the first
        // apply. It must hold no knob, whereas the second, taken after knob 3 was fitted, would.
        const auto first = snapshots::Store().load(kept.last().file);
        QVERIFY(std::none_of(first.state.rig.parts.cbegin(), first.state.rig.parts.cend(),
                             [](const auto& part) { return part.cls_ == QLatin1String("knob"); }));
    }

    // "Use this preset" is offered for a chosen preset only, and not again while one is under
    // way; a board that cannot be read first gets nothing applied.
    void use_is_offered_for_a_choice_and_once_at_a_time() {
        QVERIFY(rig->connect());
        auto* card = page()->preset_card();
        QCOMPARE(card->box()->currentIndex(), -1);
        QVERIFY(!card->use_button()->isEnabled());
        QCOMPARE(card->use_button()->toolTip(), QStringLiteral("Choose a preset first."));

        presets::Preset p;
        p.name = "Loom";
        p.parts = {{"knob", 3, "Aldera rotary controller", ""}};
        presets::save(p, tmp.filePath("loom.json"));
        rig->dialogs.file = tmp.filePath("loom.json");
        click(card->load_button());
        QVERIFY(card->use_button()->isEnabled());
        QCOMPARE(card->use_button()->toolTip(), QString());

        // Starts as true, so the check below fails if the question never runs the hook.
        bool offered_while_asked = true;
        // Runs while the question is up, the only moment at which the button can be seen disabled
        // in between. The case sets no answer, so the question counts as cancelled.
        rig->dialogs.on_box = [&](const FakeDialogs::Box&) {
            offered_while_asked = card->use_button()->isEnabled();
        };
        click(card->use_button());
        QTRY_COMPARE(rig->dialogs.boxes.size(), 1);
        QVERIFY(!offered_while_asked);
        QVERIFY(card->use_button()->isEnabled()); // cancelled: offered again

        // The board is read before the question is asked, and a refusal at that point ends the
        // attempt. The box count further down therefore stays at 1.
        rig->sim->set_refuse("axis.list", "busy");
        click(card->use_button());
        QTRY_COMPARE(rig->kind(), QStringLiteral("bad"));
        QCOMPARE(rig->message(), QStringLiteral("Nothing applied: the board could not be read "
                                                "first: the board refused axis.list: busy"));
        QCOMPARE(rig->dialogs.boxes.size(), 1);
        QVERIFY(card->use_button()->isEnabled());

        card->box()->setCurrentIndex(-1);
        QVERIFY(!card->use_button()->isEnabled());
        QCOMPARE(card->use_button()->toolTip(), QStringLiteral("Choose a preset first."));
    }

    // Before anything is sent the question lists, in words, what the preset changes on the
    // board as it is; Cancel leaves the board, the window and the snapshots as they were.
    void use_asks_first_and_cancel_sends_nothing_data() {
        QTest::addColumn<QByteArray>("preset");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("more"); // the line that counts what is not listed
        using L = QStringList;
        // One preset is changed from row to row, so a field keeps its value until a row sets it
        // again. dump() turns it into bytes at once, which keeps the earlier rows as they were.
        presets::Preset p;
        p.name = "Loom";
        // full_rig has no wheel, so this is an addition. The parts and axes the preset leaves out
        // get no line: a preset changes what it names and takes nothing else off.
        p.parts = {{"wheel", 7, "Aldera multifunction wheel", ""}};
        QTest::newRow("part added")
            << presets::dump(p) << L{"Aldera multifunction wheel fitted"} << QString();
        // The board's cluster is 1 on can1. The change of device is listed as one line, and the
        // move to can2 adds none of its own.
        p.parts = {{"cluster", 2, "Kestrel K3 cluster", "can2"}};
        QTest::newRow("part taken off for another")
            << presets::dump(p) << L{"cluster Aldera A4 cluster → Kestrel K3 cluster"} << QString();
        // Knob 3 is already fitted, so it gives no line, and only the pedal's maximum is left to
        // report.
        p.parts = {{"knob", 3, "Aldera rotary controller", ""}};
        p.axes = {{0, "pedal", 500, 2500, 4450, 0}};
        QTest::newRow("calibration end")
            << presets::dump(p) << L{"pedal 1 max 4500 → 4450 mV"} << QString();
        // The wheel has no name here, so its line falls back to class and id: "wheel 7 fitted".
        p.parts = {{"cluster", 2, "Kestrel K3 cluster", ""}, {"wheel", 7, "", ""}};
        p.axes = {{0, "pedal", 600, 2400, 4400, 10}, {1, "stick", 300, 2600, 4700, 60}};
        // The eleventh change, taking off the 12-LED strip. Two parts and four values on each of
        // two axes make 10 listed lines, so this one is only counted, as "… and 1 more".
        p.leds = 0;
        QTest::newRow("a long list is cut") << presets::dump(p)
                                            << L{"cluster Aldera A4 cluster → Kestrel K3 cluster",
                                                 "wheel 7 fitted",
                                                 "pedal 1 min 500 → 600 mV",
                                                 "pedal 1 centre 2500 → 2400 mV",
                                                 "pedal 1 max 4500 → 4400 mV",
                                                 "pedal 1 dead band 0 → 10 mV",
                                                 "stick 2 min 400 → 300 mV",
                                                 "stick 2 centre 2500 → 2600 mV",
                                                 "stick 2 max 4600 → 4700 mV",
                                                 "stick 2 dead band 50 → 60 mV"}
                                            << QStringLiteral("… and 1 more");
    }
    void use_asks_first_and_cancel_sends_nothing() {
        QFETCH(QByteArray, preset);
        QFETCH(QStringList, lines);
        QFETCH(QString, more);
        rig->sim->with_state(full_rig);
        QVERIFY(rig->connect());
        write(tmp.filePath("asked.json"), preset);
        rig->dialogs.file = tmp.filePath("asked.json");
        click(page()->preset_card()->load_button());
        // No answer has been set for the dialogs, so the question ends as Cancel.
        click(page()->preset_card()->use_button());
        QTRY_COMPARE(rig->dialogs.boxes.size(), 1);
        const auto& box = rig->dialogs.boxes[0];
        QCOMPARE(box.kind, QStringLiteral("choice"));
        QCOMPARE(box.title, QStringLiteral("Use this preset"));
        QCOMPARE(rig->dialogs.offered, (QStringList{"Use this preset", "Cancel"}));
        QStringList listed;
        // A bullet and two spaces are three characters, which mid(3) cuts off. The remaining lines
        // of the question are passed over here and looked at below.
        for (const QString& line : box.text.split('\n'))
            if (line.startsWith(QStringLiteral("•  ")))
                listed << line.mid(3);
        QCOMPARE(listed, lines);
        QCOMPARE(box.text.contains(QStringLiteral("\n… and ")), !more.isEmpty());
        if (!more.isEmpty())
            QVERIFY2(box.text.contains('\n' + more + '\n'), qPrintable(box.text));

        // Time for a stray request to reach the board before the counts are read. The verbs in the
        // loop are the ones that change the setup; reading the board for the question is allowed.
        QTest::qWait(200);
        for (const char* verb : {"dev.pick", "axis.set", "servo.set", "servo.group", "led.set"})
            QVERIFY2(rig->count(verb) == 0, verb);
        QVERIFY(rig->w->changes().isEmpty());
        QVERIFY(snapshots::Store().list(rig->w->identity()->uid).isEmpty());
    }

    // Agreed to, the apply goes as before and the board read back holds all of it; the same
    // preset again finds nothing to change and asks nothing.
    void use_applies_and_reads_back_clean() {
        rig->sim->with_state(full_rig);
        QVERIFY(rig->connect());
        presets::Preset p;
        p.name = "Swap";
        p.sku = "VL-7";
        p.parts = {{"cluster", 2, "Kestrel K3 cluster", "can2"}};
        p.axes = {{0, "pedal", 500, 2500, 4450, 0}};
        presets::save(p, tmp.filePath("swap.json"));
        rig->dialogs.file = tmp.filePath("swap.json");
        auto* card = page()->preset_card();
        click(card->load_button());
        rig->dialogs.answer = QStringLiteral("Use this preset");
        QVERIFY(rig->loaded_after([&] { click(card->use_button()); }));
        QCOMPARE(rig->dialogs.boxes.size(), 1);
        QCOMPARE(rig->message(),
                 QStringLiteral("VL-7 — Swap: 2 parts set.  Save, then restart the board."));
        QCOMPARE(rig->kind(), QStringLiteral("good"));
        int max_mv = 0;
        // Copies the value out through the callback, the same way the state is changed elsewhere.
        rig->sim->with_state([&](boardsim::State& st) { max_mv = st.working.axes[0].max_mv; });
        QCOMPARE(max_mv, 4450);
        QCOMPARE(rig->w->changes(), QStringList{"VL-7 — Swap applied"});

        const int picks = rig->count("dev.pick");
        // The preset is now what the board holds, so the comparison finds no difference. There is
        // no load to wait for, and the message alone tells that the press has been dealt with.
        click(card->use_button());
        QTRY_COMPARE(rig->message(),
                     QStringLiteral("Nothing to change: the board already holds VL-7 — Swap."));
        QCOMPARE(rig->dialogs.boxes.size(), 1);
        QCOMPARE(rig->count("dev.pick"), picks);
        QVERIFY(card->use_button()->isEnabled());
    }

    // The board answers ok and holds something else, or cannot be read back: said line by
    // line after the apply's own, which is then no longer good news.
    void read_back_names_what_the_board_does_not_hold_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("said");
        // A sticky setting is acknowledged with ok but keeps its old value, so only reading the
        // board back can reveal it.
        QTest::newRow("calibration kept") << "sticky"
                                          << "pedal 1 max: asked 4450 mV, the board holds 4500 mV";
        QTest::newRow("not read back") << "refused"
                                       << "The board could not be read back after "
                                          "the apply: the board refused servo.list: "
                                          "busy";
    }
    void read_back_names_what_the_board_does_not_hold() {
        QFETCH(QString, fault);
        QFETCH(QString, said);
        rig->sim->with_state(full_rig);
        QVERIFY(rig->connect());
        // The message line keeps just the latest text, so the reports are collected as they come
        // to let their order be checked.
        QList<QPair<QString, QString>> reports;
        connect(rig->w.get(), &app::App::said, this, [&](const QString& text, const QString& kind) {
            reports.append({text, kind});
        });
        // The sticky fault can be set up front, as it touches only the write. Refusing servo.list
        // from the start would already stop the read made before the question, and nothing would
        // be applied.
        if (fault == QLatin1String("sticky"))
            rig->sim->set_sticky("axis.set 0");
        else // once the board has been read for the question
            rig->dialogs.on_box = [&](const FakeDialogs::Box&) {
                rig->sim->set_refuse("servo.list", "busy");
            };
        presets::Preset p;
        p.name = "Pedal";
        p.parts = {{"knob", 3, "Aldera rotary controller", ""}};
        p.axes = {{0, "pedal", 500, 2500, 4450, 0}};
        presets::save(p, tmp.filePath("pedal.json"));
        rig->dialogs.file = tmp.filePath("pedal.json");
        click(page()->preset_card()->load_button());
        rig->dialogs.answer = QStringLiteral("Use this preset");
        // Taken before the press, so a load that comes back while the reports are awaited still
        // counts.
        const int loads = page()->loads();
        click(page()->preset_card()->use_button());
        const QPair<QString, QString> read_back{said, "warn"};
        QTRY_VERIFY_WITH_TIMEOUT(reports.contains(read_back), 8000);
        QVERIFY(rig->got("axis.set;0;pedal;500;2500;4450;0"));
        // This same sentence is "good" after a clean apply. Here it is "warn", because what was
        // read back does not confirm it.
        const QPair<QString, QString> all_set{"Pedal: 2 parts set.  Save, then restart the board.",
                                              "warn"};
        QCOMPARE(reports.indexOf(read_back), reports.indexOf(all_set) + 1);
        // Needed beside the check above: indexOf gives -1 for a missing entry, and -1 + 1 = 0
        // would match a read-back report in first place.
        QVERIFY(reports.indexOf(all_set) >= 0);
        // Said last, it stays on the message line once the page has read the board again.
        if (fault == QLatin1String("sticky")) {
            // Waited for in this row only. In the other one servo.list is still refused when the
            // page reads the board again.
            QVERIFY(rig->settled(loads));
            QCOMPARE(rig->message(), said);
            QCOMPARE(rig->kind(), QStringLiteral("warn"));
        }
    }

    void silent_board_stops_apply_once() {
        QVERIFY(rig->connect());
        presets::Preset p;
        p.name = "Two";
        p.parts = {{"knob", 3, "", ""}, {"wheel", 7, "", ""}};
        presets::save(p, tmp.filePath("two.json"));
        rig->dialogs.file = tmp.filePath("two.json");
        click(page()->preset_card()->load_button());
        rig->dialogs.answer = QStringLiteral("Use this preset");
        const int loads = page()->loads();
        // Longer than the window waits for an answer, so the board counts as silent and not as
        // slow.
        rig->sim->set_verb_delay_ms("dev.pick", 5000);
        click(page()->preset_card()->use_button());
        QTRY_COMPARE_WITH_TIMEOUT(rig->kind(), QStringLiteral("bad"), 8000);
        // The preset has two parts but only the first was sent. Silence ends the run, while a
        // refused item lets it go on.
        QCOMPARE(rig->count("dev.pick"), 1);
        // No part was acknowledged, so there is nothing new on the board to show and no load is
        // made.
        QCOMPARE(page()->loads(), loads);
    }

    // The board stops answering half-way through a preset: what it took is on it, unsaved, so
    // the window marks the change, says where the run stopped and shows the board as it is.
    void apply_stopped_part_way_is_recorded() {
        QVERIFY(rig->connect());
        QVERIFY(rig->w->changes().isEmpty());
        // Asks the page afresh on each call, since the load in between may replace the rows.
        auto knob_shown = [&] {
            for (const Fitted* row : page()->rows())
                if (row->dev().cls_ == "knob" && row->dev().id == 3)
                    return true;
            return false;
        };
        QVERIFY(!knob_shown());
        presets::Preset p;
        p.name = "Half";
        p.parts = {{"knob", 3, "", ""}};
        // Index 1 is "signal group 2" on screen. The items go in the order part, group, strip, so
        // the run stops at the second of three: "1 of 3 items set".
        p.groups = {{1, "servo", 15000}};
        p.leds = 9;
        presets::save(p, tmp.filePath("half.json"));
        rig->dialogs.file = tmp.filePath("half.json");
        click(page()->preset_card()->load_button());
        rig->dialogs.answer = QStringLiteral("Use this preset");
        // Answered only after the window's wait has run out.
        rig->sim->set_verb_delay_ms("servo.group", 3500);
        // The press has to end in a load even though the run fails, because the knob was taken.
        // The 8000 ms wait inside leaves room for the group's missing answer.
        QVERIFY(rig->loaded_after([&] { click(page()->preset_card()->use_button()); }));
        QCOMPARE(rig->w->changes(), QStringList{"Half applied"});
        QVERIFY(rig->w->isWindowModified());
        QCOMPARE(rig->message(), QStringLiteral("stopped at signal group 2: the board did not "
                                                "answer `servo.group`; 1 of 3 items set"));
        QCOMPARE(rig->kind(), QStringLiteral("bad"));
        // The strip comes after the group that got no answer, so it must never have been sent.
        QCOMPARE(rig->count("led.set"), 0);
        // The reload shows the part the board took.
        QVERIFY(knob_shown());
    }

    void builtins_come_from_the_folder() {
        presets::Preset p;
        p.name = "Shipped";
        p.sku = "VL-200";
        p.parts = {{"cluster", 1, "Aldera A4 cluster", "can1"}};
        // Saving does not create missing folders, as the last step of the next case shows, so this
        // one has to exist first.
        QDir(tmp.path()).mkpath("shipped");
        presets::save(p, tmp.filePath("shipped/vl-200.json"));
        page()->load_builtins(tmp.filePath("shipped"));
        QCOMPARE(page()->preset_card()->box()->count(), 1);
        QCOMPARE(page()->preset_card()->box()->itemText(0), QStringLiteral("VL-200 — Shipped"));
        // Built-in presets are offered without one being chosen, so none can be applied before the
        // user picks it.
        QCOMPARE(page()->preset_card()->box()->currentIndex(), -1);
    }

    void save_writes_what_is_shown() {
        rig->sim->with_state([](boardsim::State& st) { st.working.parts.clear(); });
        QVERIFY(rig->connect());
        const QString path = tmp.filePath("my-rig.json");
        rig->dialogs.file = path;
        click(page()->preset_card()->save_button());
        QCOMPARE(rig->message(), QStringLiteral("Nothing fitted to save."));
        QCOMPARE(rig->kind(), QStringLiteral("bad"));
        QVERIFY(!QFile::exists(path));

        // A strip alone is enough to save: the rule is that something is fitted, not that a part
        // is.
        rig->sim->with_state([](boardsim::State& st) { st.working.led_count = 8; });
        // What gets saved is what the page shows, so the strip has to be loaded before the button
        // is pressed.
        QVERIFY(rig->reload());
        click(page()->preset_card()->save_button());
        QCOMPARE(rig->message(),
                 QStringLiteral("Saved 0 parts and 1 on the connector to my-rig.json."));
        const auto back = presets::load(path);
        // The preset takes its name from the file, without the suffix.
        QCOMPARE(back.name, QStringLiteral("my-rig"));
        QCOMPARE(back.leds, 8);
        // A saved preset joins the list but is not selected, unlike one that was loaded.
        QCOMPARE(page()->preset_card()->box()->count(), 1);
        QCOMPARE(page()->preset_card()->box()->currentIndex(), -1);

        // The dialog adds ".json" to a bare name itself, so its question about replacing a file
        // is about the file written; the page writes exactly the name the dialog gives back.
        QCOMPARE(rig->dialogs.last_suffix, QStringLiteral("json"));
        presets::save(presets::Preset{}, tmp.filePath("plain.json"));
        const QByteArray kept = bytes_of(tmp.filePath("plain.json"));
        rig->dialogs.file = tmp.filePath("plain");
        click(page()->preset_card()->save_button());
        QVERIFY(QFile::exists(tmp.filePath("plain")));
        QCOMPARE(bytes_of(tmp.filePath("plain.json")), kept);
        // A folder that cannot be written shows the box and adds nothing.
        rig->dialogs.file = tmp.filePath("missing/dir/x.json");
        click(page()->preset_card()->save_button());
        QCOMPARE(rig->dialogs.boxes.size(), 1);
        QCOMPARE(rig->dialogs.boxes[0].title, QStringLiteral("Preset"));
        // The entries for my-rig and plain. The failed save added none.
        QCOMPARE(page()->preset_card()->box()->count(), 2);
    }

    // The real save dialog (Qt's own under the offscreen platform): "rig" typed where rig.json
    // exists makes the dialog itself ask about rig.json. Declining leaves the dialog open.
    void save_dialog_asks_about_the_file_written() {
        presets::save(presets::Preset{}, tmp.filePath("rig.json"));
        QStringList asked;
        bool accepted = false;
        int steady = 0;
        // save_file blocks in the dialog's own event loop, so the answers have to come from a
        // timer that fires inside it.
        QTimer answer;
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, [&] {
            // The question opens on top of the file dialog and is then the active modal widget, so
            // one lookup tells which of the two to answer.
            QWidget* top = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(top)) {
                asked << box->text();
                box->button(QMessageBox::No)->click();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(top)) {
                // The name was accepted and the question answered with No, which leaves the file
                // dialog open. Rejecting it is what lets save_file return.
                if (accepted) {
                    dialog->reject();
                    return;
                }
                // Typed into the name field as a user would. The dialog puts its default name
                // back once it has read the folder, which on a busy machine can be after the
                // first typing: only a name that has stayed for a few ticks is accepted.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                auto* model = dialog->findChild<QFileSystemModel*>();
                QVERIFY(name && model);
                // The folder holds at least rig.json, so no rows means that the model has not read
                // it yet.
                if (model->rowCount(model->index(tmp.path())) == 0)
                    return; // the folder is still being read
                if (name->text() != QStringLiteral("rig")) {
                    name->setText(QStringLiteral("rig"));
                    steady = 0;
                    return;
                }
                // At 20 ms a tick, the name must stay unchanged for about a tenth of a second. If
                // the dialog puts its default name back, the count starts again.
                if (++steady < 5)
                    return;
                accepted = true;
                // Queued, so this timer is free to answer the question the dialog asks.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
        });
        answer.start();
        pages::QtDialogs real;
        const QString got =
            real.save_file(nullptr, QStringLiteral("Save this rig"), tmp.filePath("my-rig.json"),
                           QStringLiteral("VOREN preset (*.json)"), QStringLiteral("json"));
        answer.stop();
        // A rejected dialog gives back an empty name, which tells the page that nothing is to be
        // written.
        QCOMPARE(got, QString());
        // Exactly one question: the dialog asked about replacing the file, and declining did not
        // make it ask again.
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].startsWith(QStringLiteral("rig.json")), qPrintable(asked[0]));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestDevices)
#include "test_devices.moc"
