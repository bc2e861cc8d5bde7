// The Settings page and its rows against the simulated board.
#include "choke_port.h"
#include "setting_row.h"
#include "settings_page.h"
#include "state.h"
#include "theme.h"
#include "widgets.h"

#include "../app/sim_window.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include <stdexcept>

using pages::SettingRow;
using pages::SettingsPage;

// Runs the settings page in a real application window connected to a simulated board, and checks
// both ends: what the rows show and what the board received or holds. init() starts the board
// before a test, and the test opens the window itself, so it can first change what the page is
// going to read. Many tests then wait in loaded() for the rows to arrive; others build a single
// SettingRow by hand from a ctl::Setting to get a shape the board does not list. Answers come back
// asynchronously, so results are polled with a timeout, and silence is checked by waiting a fixed
// time and looking at the lines received.
Q_DECLARE_METATYPE(SettingRow::Control)

class TestSettings : public QObject, SimWindow {
    Q_OBJECT

    SettingsPage* page = nullptr;

    // Returns without waiting for rows. Tests that build their own row, or expect a page without
    // rows, call this directly, as loaded() would hold them up or time out.
    void start_app() {
        open();
        page = qobject_cast<SettingsPage*>(w->page(QStringLiteral("Settings")));
        QVERIFY(page);
        w->select(QStringLiteral("Settings"));
        connect_ok();
    }

    // Connecting finishes before the settings have been listed, so the rows are polled for. Board
    // state that a test wants listed has to be set before this call.
    void loaded() {
        start_app();
        QTRY_VERIFY_WITH_TIMEOUT(!page->rows().isEmpty(), 5000);
    }

    // The path is the group and the name with a space between. A reload or reconnect builds new
    // rows, so look the row up again afterwards instead of keeping the old pointer. The warning
    // names the missing path before a caller goes on to use the null result.
    SettingRow* row(const QString& path) {
        SettingRow* r = page->row(path);
        if (r == nullptr)
            qWarning("no row for %s", qPrintable(path));
        return r;
    }

    // Reads the board's working values rather than the page's idea of them, and copies the string
    // out, so nothing refers to the state once the callback has returned.
    QString board_value(const QString& group, const QString& name) {
        QString v;
        sim->with_state([&](boardsim::State& s) { v = s.working.setting(group, name)->value; });
        return v;
    }

    // Compares the end of the line because the front carries a sequence number that the test does
    // not know. Earlier lines can match too, so clear the received list first where the same
    // request may already have gone out.
    bool sent(const QString& tail) {
        return sim->wait_received([&](const QString& l) { return l.endsWith(tail); }, 5000);
    }

    void click(widgets::Segment* seg, const QString& value) {
        QVERIFY(seg && seg->button(value));
        QTest::mouseClick(seg->button(value), Qt::LeftButton);
    }

    // Joins the text of every lit button, so two lit at once, say "low" and "high", give "lowhigh"
    // and fail the comparison. An empty string means that none is lit.
    static QString on_button(const widgets::Segment* seg) {
        QString on;
        for (auto* b : seg->findChildren<QPushButton*>())
            if (theme::role_of(b) == QLatin1String("SegOn"))
                on += b->text();
        return on;
    }

private Q_SLOTS:
    void init() { start_board(); }
    void cleanup() {
        // The page was looked up in the window and is not owned here, so the pointer is dropped
        // before the teardown.
        page = nullptr;
        stop();
    }

    void cards_follow_the_board() {
        loaded();
        QStringList titles;
        for (auto* c : page->cards())
            titles.append(c->title()->text());
        // "led" is a group the tool has no words for; the service card comes last.
        QCOMPARE(titles, (QStringList{"led", "Controls", "Power", "Shifter", "Service"}));
        const auto cards = page->cards();
        // A group without wording has no subtitle label at all, not an empty one, so callers must
        // check for null.
        QVERIFY(cards[0]->subtitle() == nullptr);
        QVERIFY(cards[1]->subtitle()->text().startsWith("Where every button on the rig goes."));
        // The gearbox card opens with its sub-heading, in upper case.
        auto* first = qobject_cast<QLabel*>(cards[3]->grid()->itemAtPosition(0, 0)->widget());
        QVERIFY(first);
        QCOMPARE(first->text(), QStringLiteral("GEARBOX SIMULATION"));
        QCOMPARE(theme::role_of(first), QStringLiteral("Caption"));

        // Settings a part owns belong to My setup.
        QVERIFY(page->row("gearbox lever") == nullptr);
        QVERIFY(page->row("knob wrap") == nullptr);
        // Same group as the lever above, which shows that ownership is judged for each setting and
        // not for the whole group.
        QVERIFY(page->row("gearbox sync") != nullptr);
        QVERIFY(page->empty_line()->text().isEmpty());

        // The tool's words where it has them, the board's where it has not.
        SettingRow* light = row("led brightness");
        QCOMPARE(light->title_label()->text(), QStringLiteral("Status light"));
        QVERIFY(light->paragraph()->text().startsWith("The small light on the board itself"));
        QCOMPARE(light->marked(), QStringLiteral("medium"));
        // The value in force is "medium", so the legend draws the name of "off" in the faint role.
        QCOMPARE(theme::role_of(light->legend_name("off")), QStringLiteral("Faint"));
        SettingRow* paddles = row("controls paddles");
        QCOMPARE(paddles->title_label()->text(), QStringLiteral("paddles"));
        QCOMPARE(paddles->paragraph()->text(), QStringLiteral("Which paddle shifts up"));
        QVERIFY(paddles->legend_name("swap") == nullptr);
        // A known setting without value lines has no legend either.
        QVERIFY(row("gearbox timeout")->legend_name("5") == nullptr);
        QCOMPARE(row("gearbox timeout")->title_label()->text(), QStringLiteral("Neutral delay"));

        // Gone with the board; back with the next connect.
        w->disconnect_board();
        // Disconnecting empties the page before the call returns, so no polling is needed here.
        // Filling it again after the connect does need it.
        QVERIFY(page->cards().isEmpty());
        QVERIFY(page->rows().isEmpty());
        w->connect_board();
        QTRY_COMPARE_WITH_TIMEOUT(page->cards().size(), 5, 5000);
    }

    // The rows sit on both sides of each limit. Without a scale, four choices still fit a segment
    // and five need a dropdown; with a scale, two stay a segment and three become a slider.
    void control_fits_the_shape_data() {
        QTest::addColumn<QString>("choices");
        QTest::addColumn<bool>("scale");
        QTest::addColumn<SettingRow::Control>("control");
        QTest::newRow("three, no scale") << "a b c" << false << SettingRow::Control::segment;
        QTest::newRow("four, no scale") << "a b c d" << false << SettingRow::Control::segment;
        QTest::newRow("five, no scale") << "a b c d e" << false << SettingRow::Control::dropdown;
        QTest::newRow("two, scale") << "a b" << true << SettingRow::Control::segment;
        QTest::newRow("three, scale") << "a b c" << true << SettingRow::Control::slider;
        QTest::newRow("six, scale") << "a b c d e f" << true << SettingRow::Control::slider;
        QTest::newRow("none") << "" << false << SettingRow::Control::none;
    }

    void control_fits_the_shape() {
        QFETCH(QString, choices);
        QFETCH(bool, scale);
        QFETCH(SettingRow::Control, control);
        start_app();
        ctl::Setting s;
        s.group = "test";
        s.name = "shape";
        // The second choice in each list that has choices, so its index is 1. A control that
        // merely stayed at its first entry would be caught.
        s.value = "b";
        // Without SkipEmptyParts, splitting the empty text would give one empty choice instead of
        // none, and the "none" case would not be tested.
        s.choices = choices.split(' ', Qt::SkipEmptyParts);
        s.scale = scale;
        // Lives on the stack, so it is gone when the test function returns, before cleanup() runs.
        SettingRow r(page, *page, s);
        QCOMPARE(r.control(), control);
        // These three checks together prove that the accessor of the chosen control is set and the
        // other two are null. For "none", all three must be null.
        QCOMPARE(r.slider() != nullptr, control == SettingRow::Control::slider);
        QCOMPARE(r.segment() != nullptr, control == SettingRow::Control::segment);
        QCOMPARE(r.dropdown() != nullptr, control == SettingRow::Control::dropdown);
        if (r.segment()) {
            QCOMPARE(r.segment()->findChildren<QPushButton*>().size(), s.choices.size());
            QCOMPARE(on_button(r.segment()), QStringLiteral("b"));
        }
        if (r.slider()) {
            // Slider positions are indexes into the choices: six choices give 0 to 5, and "b" sits
            // at 1.
            QCOMPARE(r.slider()->maximum(), s.choices.size() - 1);
            QCOMPARE(r.slider()->value(), 1);
        }
        if (r.dropdown())
            QCOMPARE(r.dropdown()->currentText(), QStringLiteral("b"));
    }

    // Other tests rely on these shapes, for instance on a slider for the brightness and a segment
    // for the sync. If the simulated list changes, this test points at the cause before they fail
    // in less obvious ways.
    void the_board_lists_what_each_path_needs() {
        // The simulated list itself: every shape the page draws differently is in it.
        loaded();
        QCOMPARE(row("led brightness")->control(), SettingRow::Control::slider);
        QCOMPARE(row("gearbox timeout")->control(), SettingRow::Control::slider);
        QCOMPARE(row("led colour")->control(), SettingRow::Control::dropdown);
        QCOMPARE(row("gearbox sync")->control(), SettingRow::Control::segment);
        QCOMPARE(row("controls mode")->control(), SettingRow::Control::segment);
        QVERIFY(row("board rev") && row("board can1.term"));
    }

    void slider_sends_on_release_only() {
        loaded();
        SettingRow* light = row("led brightness");
        QSlider* slider = light->slider();
        // Position 2 is "medium" and position 3 is "high"; the steps below count from here.
        QCOMPARE(slider->value(), 2);
        QCOMPARE(light->slider_label()->text(), QStringLiteral("medium"));

        // Letting go on the value already in force still sends it.
        sim->clear_received();
        // A release with no move before it. The row sends on the release itself and does not
        // compare with the confirmed value first.
        QTest::mouseRelease(slider, Qt::LeftButton);
        QVERIFY(sent("cfg.set;led;brightness;medium"));
        QTRY_COMPARE_WITH_TIMEOUT(
            w->message(), QStringLiteral("Status light = medium  ·  save to keep it."), 5000);
        QCOMPARE(w->message_kind(), QStringLiteral("good"));

        // Moving shows the value under the handle and sends nothing...
        QTest::keyPress(slider, Qt::Key_Right);
        QCOMPARE(light->slider_label()->text(), QStringLiteral("high"));
        QCOMPARE(light->marked(), QStringLiteral("high"));
        // The label and the mark follow the handle, while setting() keeps the last value the board
        // confirmed. Until the release the two may differ.
        QCOMPARE(light->setting().value, QStringLiteral("medium"));
        // ...until the key comes up.
        QTest::keyRelease(slider, Qt::Key_Right);
        QVERIFY(sent("cfg.set;led;brightness;high"));
        QTRY_COMPARE_WITH_TIMEOUT(light->setting().value, QStringLiteral("high"), 5000);
        QCOMPARE(board_value("led", "brightness"), QStringLiteral("high"));
        QCOMPARE(slider->value(), 3);
        QCOMPARE(w->message(), QStringLiteral("Status light = high  ·  save to keep it."));

        // Remembers how many lines have arrived, so that mid(before) looks at later ones only. The
        // key below is pressed and never released: the handle moves, yet no change may go out. The
        // wait gives a wrongly sent line time to arrive.
        const auto before = sim->received().size();
        QTest::keyPress(slider, Qt::Key_Left);
        QTest::qWait(200);
        QVERIFY(sim->received().mid(before).filter(QStringLiteral("cfg.set")).isEmpty());
    }

    void keys_that_do_not_move_the_slider_send_nothing() {
        // Tabbing onto the slider hands it Tab's release; a shortcut's modifier comes up there.
        loaded();
        QSlider* slider = row("led brightness")->slider();
        const auto before = sim->received().size();
        // Releases alone, without presses, as happens when the press went to another widget. The
        // row must tell keys that move a slider from the rest, or tabbing through the page would
        // send changes.
        for (const auto key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Shift, Qt::Key_Control,
                               Qt::Key_Alt, Qt::Key_Space, Qt::Key_A})
            QTest::keyRelease(slider, key);
        QTest::qWait(200);
        QVERIFY(sim->received().mid(before).filter(QStringLiteral("cfg.set")).isEmpty());
        // An unwanted change would also mark the window as having something unsaved.
        QVERIFY(!w->isWindowModified());
        QCOMPARE(slider->value(), 2);
    }

    void refusal_restores_the_confirmed_value() {
        loaded();
        // The service rows exist while their holder is hidden.
        SettingRow* rev = row("board rev");
        QVERIFY(rev);
        QVERIFY(!page->service_open());
        // isVisibleTo() asks whether the holder would show if the page did, so the check works
        // without the window being on screen.
        QVERIFY(!page->service_holder()->isVisibleTo(page));
        QCOMPARE(page->service_button()->text(), QStringLiteral("Show service settings"));
        QTest::mouseClick(page->service_button(), Qt::LeftButton);
        QVERIFY(page->service_open());
        QVERIFY(page->service_holder()->isVisibleTo(page));
        QCOMPARE(page->service_button()->text(), QStringLiteral("Hide service settings"));

        // The board refuses this value. The message joins the row's title with the board's reason,
        // and the button, the mark and setting() must all return to "auto".
        click(rev->segment(), "1.0");
        QTRY_COMPARE_WITH_TIMEOUT(
            w->message(), QStringLiteral("Hardware revision: this unit is revision 1.1"), 5000);
        QCOMPARE(w->message_kind(), QStringLiteral("bad"));
        QCOMPARE(on_button(rev->segment()), QStringLiteral("auto"));
        QCOMPARE(rev->marked(), QStringLiteral("auto"));
        QCOMPARE(rev->setting().value, QStringLiteral("auto"));
        QCOMPARE(board_value("board", "rev"), QStringLiteral("auto"));

        // Its own revision the board takes like any other row's value.
        click(rev->segment(), "1.1");
        QTRY_COMPARE_WITH_TIMEOUT(rev->setting().value, QStringLiteral("1.1"), 5000);
        QCOMPARE(rev->marked(), QStringLiteral("1.1"));

        QTest::mouseClick(page->service_button(), Qt::LeftButton);
        QVERIFY(!page->service_holder()->isVisibleTo(page));
        QCOMPARE(page->service_button()->text(), QStringLiteral("Show service settings"));
        // A reload rebuilds the card closed.
        QTest::mouseClick(page->service_button(), Qt::LeftButton);
        page->reload();
        // The old row is replaced by the reload, so rev is only compared as a pointer from here on
        // and must not be dereferenced.
        QTRY_VERIFY_WITH_TIMEOUT(page->row("board rev") != rev, 5000);
        QVERIFY(!page->service_open());
    }

    void the_board_value_is_what_shows() {
        loaded();
        click(row("gearbox mode")->segment(), "pulse");
        // The order matters: the board has to be in pulse mode before the sync is changed, because
        // that mode is what makes it answer with another value.
        QTRY_COMPARE_WITH_TIMEOUT(row("gearbox mode")->setting().value, QStringLiteral("pulse"),
                                  5000);
        // A pulsing lever cannot follow the game's gear; the board settles for another value.
        SettingRow* sync = row("gearbox sync");
        click(sync->segment(), "all");
        // "all" was clicked and the board answered "neutral". The message, the button and the mark
        // must come from the answer, not from the click.
        QTRY_COMPARE_WITH_TIMEOUT(
            w->message(), QStringLiteral("Gear readout = neutral  ·  save to keep it."), 5000);
        QCOMPARE(sync->setting().value, QStringLiteral("neutral"));
        QCOMPARE(on_button(sync->segment()), QStringLiteral("neutral"));
        QCOMPARE(sync->marked(), QStringLiteral("neutral"));
    }

    void unanswered_keeps_the_choice_until_a_refusal() {
        loaded();
        SettingRow* paddles = row("controls paddles");
        // With no reply the outcome is unknown, so the clicked button stays lit while setting()
        // keeps the last confirmed value, "swap". The longer timeout below leaves room for the
        // request to go unanswered.
        sim->set_drop_replies(true);
        click(paddles->segment(), "normal");
        QTRY_COMPARE_WITH_TIMEOUT(w->message_kind(), QStringLiteral("bad"), 8000);
        QCOMPARE(on_button(paddles->segment()), QStringLiteral("normal"));
        QCOMPARE(paddles->setting().value, QStringLiteral("swap"));

        sim->set_drop_replies(false);
        sim->set_refuse("cfg.set", "busy");
        // Clicks the button that is already lit, which must still send. This time the refusal
        // settles the matter, and the row falls back to "swap".
        click(paddles->segment(), "normal");
        // The tool has no words for this setting, so the message names it by group and name.
        QTRY_COMPARE_WITH_TIMEOUT(w->message(), QStringLiteral("controls paddles: busy"), 5000);
        QCOMPARE(on_button(paddles->segment()), QStringLiteral("swap"));
    }

    // A change cut off on its way can leave the board another value (a number
    // cut short is still a number): the row reads the board again, shows what
    // it holds, counts that as unsaved, and says so.
    void a_change_cut_off_on_its_way_is_read_again() {
        // Shared between the test and the port, so the test can still arm the cut after the
        // application has taken the port over.
        auto choke = std::make_shared<Choke>();
        // Builds the application directly instead of through open(), since the port has to come
        // from this factory.
        w = make_app({}, [choke] { return std::make_unique<ChokePort>(choke); });
        page = qobject_cast<SettingsPage*>(w->page(QStringLiteral("Settings")));
        w->select(QStringLiteral("Settings"));
        connect_ok();
        QTRY_VERIFY_WITH_TIMEOUT(!page->rows().isEmpty(), 5000);
        QCOMPARE(row("gearbox timeout")->setting().value, QStringLiteral("5"));

        // The cut falls after the first digit: "10" goes out and the board is left with "1", a
        // valid number that nobody asked for.
        choke->cut_after("cfg.set;gearbox;timeout;1");
        // Calls send() directly, so the test does not depend on which slider position stands for
        // the value.
        row("gearbox timeout")->send(QStringLiteral("10"));
        QTRY_COMPARE_WITH_TIMEOUT(
            w->message(),
            QStringLiteral("The change to Neutral delay was cut off on its way to the board, "
                           "which may hold part of it. Read again: Neutral delay = 1 s."),
            10000);
        QCOMPARE(w->message_kind(), QStringLiteral("bad"));
        // The board, the confirmed value and the shown value must agree after the second reading.
        // The change list must hold it as well, since the board now differs from what was saved.
        QCOMPARE(board_value("gearbox", "timeout"), QStringLiteral("1"));
        QCOMPARE(row("gearbox timeout")->setting().value, QStringLiteral("1"));
        QCOMPARE(row("gearbox timeout")->shown(), QStringLiteral("1"));
        QVERIFY2(w->changes().contains(QStringLiteral("Neutral delay = 1 s")),
                 qPrintable(w->changes().join(" | ")));
    }

    // A restart (or a cable wiggle) drops the board and builds the rows again once it is back:
    // the page stays scrolled where it was and the focus on the row it was on.
    void a_restart_keeps_the_place_on_the_page() {
        open();
        page = qobject_cast<SettingsPage*>(w->page(QStringLiteral("Settings")));
        // Scroll ranges and keyboard focus need a real, exposed window, and the small fixed height
        // makes the page longer than its view.
        w->resize(1000, 660);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->select(QStringLiteral("Settings"));
        connect_ok();
        QTRY_VERIFY_WITH_TIMEOUT(row("gearbox sync") != nullptr, 5000);
        auto* area = widgets::scroller_for(row("gearbox sync"));
        QVERIFY(area);
        // The range is known only once the layout has run, so it is polled. A range over 100 keeps
        // the position chosen next well away from the top.
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 100);
        // Stops 20 short of the end, so a page that jumped to the top or to the very bottom after
        // the rebuild would both be noticed.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() - 20);
        const int scrolled = area->verticalScrollBar()->value();
        row("gearbox sync")->segment()->button(QStringLiteral("all"))->setFocus();

        // What a restart does to the page: the board goes, and comes back.
        w->disconnect_board();
        connect_ok();
        QTRY_VERIFY_WITH_TIMEOUT(row("gearbox sync") != nullptr, 5000);
        // The scroll area outlives the rebuild and its pointer is used again, while the row is
        // looked up afresh. The position is polled because it can be restored only when the new
        // rows have been laid out.
        QTRY_COMPARE(area->verticalScrollBar()->value(), scrolled);
        QVERIFY(row("gearbox sync")->isAncestorOf(QApplication::focusWidget()));
    }

    void dropdown_and_values_off_the_list() {
        // Set before the page loads, so these values arrive with the list and none of them is
        // among its setting's choices.
        sim->with_state([](boardsim::State& s) {
            s.working.setting("gearbox", "timeout")->value = "7";
            s.working.setting("led", "colour")->value = "pink";
            s.working.setting("gearbox", "sync")->value = "maybe";
        });
        loaded();
        SettingRow* timeout = row("gearbox timeout");
        // A slider has no "nowhere" position, so it rests at 0 and only the label tells the real
        // value. The segment below can show the same case by lighting no button.
        QCOMPARE(timeout->slider()->value(), 0);
        QCOMPARE(timeout->slider_label()->text(), QStringLiteral("7 s"));
        SettingRow* sync = row("gearbox sync");
        QCOMPARE(on_button(sync->segment()), QString());
        QCOMPARE(sync->marked(), QString());
        SettingRow* colour = row("led colour");
        // Index -1 means no entry is chosen; the combo box then shows its placeholder, which
        // carries the board's value.
        QCOMPARE(colour->dropdown()->currentIndex(), -1);
        QCOMPARE(colour->dropdown()->placeholderText(), QStringLiteral("pink"));

        // Choosing an entry sends it at once.
        const int amber = colour->dropdown()->findText("amber");
        colour->dropdown()->setCurrentIndex(amber);
        // Qt emits activated() for a user's choice and not for setCurrentIndex(), so the test
        // emits it by hand.
        Q_EMIT colour->dropdown()->activated(amber);
        QVERIFY(sent("cfg.set;led;colour;amber"));
        QTRY_COMPARE_WITH_TIMEOUT(colour->setting().value, QStringLiteral("amber"), 5000);
        QCOMPARE(colour->dropdown()->currentText(), QStringLiteral("amber"));
    }

    void separator_never_leaves() {
        start_app();
        ctl::Setting s;
        s.group = "led";
        s.name = "brightness";
        s.value = "low";
        // The semicolon separates the fields of a request, so "a;b" would reach the board as two
        // fields.
        s.choices = {"low", "a;b"};
        SettingRow r(page, *page, s);
        QString expected;
        try {
            // Takes the expected wording from the encoder itself, so the test follows if the text
            // changes.
            ctl::encode(1, ctl::verb::CFG_SET, {"led", "brightness", "a;b"});
        } catch (const std::invalid_argument& e) {
            expected = QString::fromUtf8(e.what());
        }
        // Fails here if the encoder accepted the value; otherwise the comparison below would be
        // against an empty text.
        QVERIFY(!expected.isEmpty());
        sim->clear_received();
        click(r.segment(), "a;b");
        // Checked without polling: the refusal happens before anything is sent, so the message is
        // there when the click returns.
        QCOMPARE(w->message(), expected);
        QCOMPARE(w->message_kind(), QStringLiteral("bad"));
        QCOMPARE(on_button(r.segment()), QStringLiteral("low"));
        QTest::qWait(200);
        QVERIFY(sim->received().filter("cfg.set").isEmpty());
    }

    // The pre-check counts the widest sequence number, so a value is refused or sent the same
    // whatever number the link would give it. "VL;9999;cfg.set;led;brightness;" is 31 characters.
    void length_check_counts_the_widest_sequence_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("refusal");
        // 31 characters in front plus 127 make 158, which passes. One more makes 159, the count
        // named in the refusal, although with a one-digit sequence number the same request would
        // have only 156.
        QTest::newRow("fits with any number") << 127 << QString();
        QTest::newRow("fits only a short number")
            << 128 << QStringLiteral("request is 159 characters, over the 160 limit");
    }

    void length_check_counts_the_widest_sequence() {
        QFETCH(int, length);
        QFETCH(QString, refusal);
        start_app();
        const QString value(length, QLatin1Char('v'));
        ctl::Setting s;
        s.group = "led";
        s.name = "brightness";
        s.value = "low";
        s.choices = {"low", value};
        SettingRow r(page, *page, s);
        sim->clear_received();
        click(r.segment(), value);
        // An empty refusal marks the case that must go out whole; the checks after this block are
        // for the refused one.
        if (refusal.isEmpty()) {
            QVERIFY(sent("cfg.set;led;brightness;" + value));
            return;
        }
        QCOMPARE(w->message(), refusal);
        QCOMPARE(w->message_kind(), QStringLiteral("bad"));
        QCOMPARE(on_button(r.segment()), QStringLiteral("low"));
        QTest::qWait(200);
        QVERIFY(sim->received().filter("cfg.set").isEmpty());
    }

    void all_settings_owned_leaves_the_page_empty() {
        // Has to happen before the connect. With every setting owned by a part, the page has
        // nothing left to list.
        sim->with_state([](boardsim::State& s) {
            for (auto& setting : s.working.settings)
                setting.owner = "knob";
        });
        start_app();
        QTRY_COMPARE_WITH_TIMEOUT(page->empty_line()->text(),
                                  QStringLiteral("This firmware has no settings of its own."),
                                  5000);
        QVERIFY(page->cards().isEmpty());
        QCOMPARE(theme::role_of(page->empty_line()), QStringLiteral("Muted"));
        w->disconnect_board();
        // The line speaks about the connected firmware, so it must be cleared at once when the
        // board goes.
        QCOMPARE(page->empty_line()->text(), QString());
    }

    void failed_list_keeps_the_page() {
        loaded();
        // Set after the first list has succeeded, so only the reload fails. The five cards already
        // built must survive it, which means the page may not be cleared before a new list has
        // arrived.
        sim->set_refuse("cfg.list", "busy");
        page->reload();
        QTRY_COMPARE_WITH_TIMEOUT(w->message(), QStringLiteral("cfg.list: busy"), 5000);
        QCOMPARE(w->message_kind(), QStringLiteral("bad"));
        QCOMPARE(page->cards().size(), 5);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSettings)
#include "test_settings.moc"
