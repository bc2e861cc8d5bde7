/*
 * Checks the shared widgets and their theme from outside: each test builds a few widgets, drives
 * them through their setters or through simulated mouse, key and wheel events, then reads back
 * text, role, palette colour or grabbed pixels. One dark theme is applied to the application
 * before the first test and stays in force, so expected colours come mostly from theme::DARK. A
 * test that applies another theme must put the dark one back, because later tests rely on it.
 * Table-driven tests take their rows from the slot of the same name ending in _data. The wheel
 * tests share a small set of helpers that send notches to controls inside a scrolling page.
 */
#include "dpi.h"
#include "theme.h"
#include "widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

using widgets::Readout;

// Qt Test runs the private slots in the order they are declared, with initTestCase first. A slot
// ending in _data is not a test of its own: it fills the table for the slot it is named after,
// which then runs once per row.
class TestWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void pick_family_data();
    void pick_family();
    void label_roles_data();
    void label_roles();
    void set_role_repolishes();
    void frame_roles();
    void slider_shows_its_focus();
    void segment_shows_its_focus();

    void dot_colour_data();
    void dot_colour();
    void dot_follows_its_window_theme();
    void dead_theme_is_withdrawn();
    void toast_say();
    void toast_cuts_what_does_not_fit();
    void toast_history();

    void readout_layout_data();
    void readout_layout();
    void readout_set_and_blank();

    void metric_kinds_data();
    void metric_kinds();
    void metric_unit();
    void metric_grid();

    void segment();

    void wheel_scrolls_page_not_value_data();
    void wheel_scrolls_page_not_value();
    void wheel_outside_a_page_is_left_alone();
    void wheel_after_area_destroyed();

private:
    // Holds the application's theme for the whole run. A theme that is destroyed is withdrawn from
    // the application, as dead_theme_is_withdrawn shows, so this one has to live as long as the
    // tests do.
    std::unique_ptr<theme::Theme> _dark;
};

void TestWidgets::initTestCase() {
    _dark = std::make_unique<theme::Theme>(true);
    _dark->apply(qApp);
}

void TestWidgets::pick_family_data() {
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("expected");
    // The order of theme::FAMILIES decides, not the order of the installed list: "DejaVu Sans" is
    // installed first here, yet "Inter" is the answer.
    QTest::newRow("first wanted wins") << QStringList{"DejaVu Sans", "Inter"} << "Inter";
    QTest::newRow("case ignored, installed spelling kept")
        << QStringList{"segoe ui", "Inter"} << "segoe ui";
    QTest::newRow("last resort") << QStringList{"Arial", "DejaVu Sans"} << "DejaVu Sans";
    QTest::newRow("none installed") << QStringList{"Arial", "Times"} << "";
    // Names are compared whole. "DejaVu Sans Mono" begins with a wanted family but is a different
    // font, so the result is empty.
    QTest::newRow("no prefix match") << QStringList{"DejaVu Sans Mono"} << "";
}

void TestWidgets::pick_family() {
    QFETCH(QStringList, installed);
    QFETCH(QString, expected);
    QCOMPARE(theme::pick_family(installed, theme::FAMILIES), expected);
}

// Each row pins how one role looks under the dark theme. The colour column is a key into
// theme::DARK, not a colour, and mono chooses which of the theme's two font families is expected.
void TestWidgets::label_roles_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("mono");
    QTest::newRow("Panel") << "Panel"
                           << "text" << 10 << false << false;
    QTest::newRow("PanelMuted") << "PanelMuted"
                                << "muted" << 9 << false << false;
    QTest::newRow("PanelWarn") << "PanelWarn"
                               << "warn" << 10 << false << false;
    QTest::newRow("Head") << "Head"
                          << "text" << 10 << true << false;
    QTest::newRow("Value") << "Value"
                           << "text" << 10 << false << true;
    QTest::newRow("Bad") << "Bad"
                         << "bad" << 10 << false << true;
    QTest::newRow("BarTitle") << "BarTitle"
                              << "text" << 15 << true << false;
    QTest::newRow("Brand") << "Brand"
                           << "accent" << 13 << true << false;
    QTest::newRow("BigGood") << "BigGood"
                             << "good" << 19 << true << true;
    QTest::newRow("Caption") << "Caption"
                             << "muted" << 8 << false << false;
    QTest::newRow("Faint") << "Faint"
                           << "muted" << 9 << false << false;
}

void TestWidgets::label_roles() {
    QFETCH(QString, role);
    QFETCH(QString, colour);
    QFETCH(int, points);
    QFETCH(bool, bold);
    QFETCH(bool, mono);
    QLabel l("x");
    theme::set_role(&l, role);
    // A style sheet reaches a widget's palette and font only when the widget is polished, which
    // normally happens on first show. This label is never shown, so without this call the checks
    // would read the defaults.
    l.ensurePolished();
    QCOMPARE(l.palette().color(QPalette::WindowText), QColor(theme::DARK[colour]));
    QCOMPARE(l.font().pointSize(), points);
    QCOMPARE(l.font().bold(), bold);
    QCOMPARE(l.font().family(), mono ? _dark->MONO.family() : _dark->FONT.family());
}

void TestWidgets::set_role_repolishes() {
    QLabel l("x");
    theme::set_role(&l, "PanelGood");
    l.ensurePolished();
    QCOMPARE(l.palette().color(QPalette::WindowText), QColor(theme::DARK["good"]));
    // The label is already polished, and Qt does not look at property selectors again by itself
    // when a property changes. No second ensurePolished follows, so the new colour can only come
    // from set_role restyling the label.
    theme::set_role(&l, "PanelBad");
    QCOMPARE(theme::role_of(&l), QString("PanelBad"));
    QCOMPARE(l.palette().color(QPalette::WindowText), QColor(theme::DARK["bad"]));
}

void TestWidgets::frame_roles() {
    // Frames are drawn from the style sheet: grab them and look at the pixels.
    QWidget window;
    window.resize(200, 100);
    auto* card = new widgets::Card(&window, "Title");
    card->setGeometry(0, 0, 200, 100);
    const QImage img = card->grab().toImage();
    // The samples are taken halfway down, clear of the corners: x = 0 is on the card's left border
    // and x = 3 is already past it, in the fill.
    QCOMPARE(img.pixelColor(0, 50).rgb(), QColor(theme::DARK["border"]).rgb());
    QCOMPARE(img.pixelColor(3, 50).rgb(), QColor(theme::DARK["panel"]).rgb());

    // The window is also this widget's parent, so it must be declared after the window. Locals are
    // destroyed in reverse order, and the child then leaves its parent before the parent deletes
    // its children.
    QWidget plain(&window); // a plain widget takes a frame role as well as a QFrame does
    theme::set_role(&plain, "Bar");
    plain.setGeometry(0, 0, 20, 20);
    QCOMPARE(plain.grab().toImage().pixelColor(10, 10).rgb(), QColor(theme::DARK["panel"]).rgb());
}

void TestWidgets::slider_shows_its_focus() {
    // With the keyboard alone, the handle is the only sign of where the arrows will act.
    QWidget window;
    auto* col = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("before"), &window);
    auto* slider = new QSlider(Qt::Horizontal, &window);
    // The slider keeps its starting value of 0, the minimum, which puts the handle at the left end
    // where the pixel is read.
    slider->setRange(0, 4);
    slider->setFixedWidth(200);
    col->addWidget(before);
    col->addWidget(slider);
    window.show();
    window.activateWindow();
    // A widget only reports focus while its window is active, so the hasFocus checks below would
    // fail without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The handle sits at the left end, its border one pixel in, past the groove's.
    const auto edge = [slider] {
        const QImage img = slider->grab().toImage();
        return img.pixelColor(1, img.height() / 2).rgb();
    };
    before->setFocus();
    QTRY_VERIFY(before->hasFocus());
    QCOMPARE(edge(), QColor(theme::DARK["muted"]).rgb());
    // Tab goes to the next widget in the focus chain, which follows creation order here: first the
    // button, then the slider. The focus thus arrives as it would for a keyboard user.
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(slider->hasFocus());
    QCOMPARE(edge(), QColor(theme::DARK["accent"]).rgb());
}

void TestWidgets::segment_shows_its_focus() {
    // The chosen segment is filled with the accent, so a ring of that colour would vanish on it.
    QWidget window;
    auto* col = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("before"), &window);
    auto* seg =
        new widgets::Segment(&window, {{"Off", "off"}, {"On", "on"}}, [](const QString&) {});
    // Turns "on" into the filled segment and leaves "off" plain, so the loop below checks the ring
    // on both backgrounds.
    seg->set(QStringLiteral("on"));
    col->addWidget(before);
    col->addWidget(seg);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    for (const QString& value : {QStringLiteral("on"), QStringLiteral("off")}) {
        QPushButton* b = seg->button(value);
        // Reads the outermost left column at mid height, where the ring is drawn. The button is
        // grabbed anew on each call, so the same lambda serves before and after the focus change.
        const auto edge = [b] {
            const QImage img = b->grab().toImage();
            return img.pixelColor(0, img.height() / 2).rgb();
        };
        // Taken before the focus moves, to be compared once the ring is drawn. A ring that widened
        // the border would change the size and shift the neighbours.
        const QSize size = b->size();
        before->setFocus();
        QTRY_VERIFY(before->hasFocus());
        QVERIFY2(edge() != QColor(theme::DARK["text"]).rgb(), qPrintable(value));
        b->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(b->hasFocus());
        QVERIFY2(edge() == QColor(theme::DARK["text"]).rgb(), qPrintable(value));
        QCOMPARE(b->size(), size); // the ring takes no room: nothing moves
    }
}

void TestWidgets::dot_colour_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QColor>("expected");
    // The expected colours are written out instead of being read from theme::DARK, so a change to
    // these palette entries makes the rows fail.
    QTest::newRow("muted") << "muted" << QColor("#989fab");
    QTest::newRow("good") << "good" << QColor("#48b585");
    QTest::newRow("warn") << "warn" << QColor("#d9a441");
    QTest::newRow("bad") << "bad" << QColor("#da7272");
    QTest::newRow("another palette role") << "accent" << QColor("#3f6fd0");
    // A kind that is not in the palette gives a fixed grey, not an error, and the empty kind is
    // treated the same way. The dot still returns the kind it was given.
    QTest::newRow("unknown kind") << "purple" << QColor("#888888");
    QTest::newRow("empty kind") << "" << QColor("#888888");
}

void TestWidgets::dot_colour() {
    QFETCH(QString, kind);
    QFETCH(QColor, expected);
    QWidget window;
    auto* dot = new widgets::Dot(&window, "good");
    dot->set(kind);
    QCOMPARE(dot->kind(), kind);
    QCOMPARE(dot->colour(), expected);
    // What is painted: the circle's middle in the kind's colour, the corner in the background.
    const QImage img = dot->grab().toImage();
    QCOMPARE(img.pixelColor(img.width() / 2, img.height() / 2).rgb(), expected.rgb());
    // No background role was passed to the constructor, and the corner comes out in the "panel"
    // colour. The next test passes "bg" and expects that colour instead.
    QCOMPARE(img.pixelColor(0, 0).rgb(), QColor(theme::DARK["panel"]).rgb());
}

void TestWidgets::dot_follows_its_window_theme() {
    // Declared before the window so that it outlives the window and the dot that look it up.
    theme::Theme light(false);
    QWidget window;
    theme::attach(&window, &light);
    auto* holder = new QWidget(&window);
    auto* dot = new widgets::Dot(holder, "good", "bg");
    // The dot has no theme of its own and neither does its holder. The lookup has to climb from
    // dot to holder to window, and the theme found there wins over the application's dark one.
    QCOMPARE(theme::of(dot), &light);
    QCOMPARE(dot->colour(), QColor(theme::LIGHT["good"]));
    const QImage img = dot->grab().toImage();
    QCOMPARE(img.pixelColor(0, 0).rgb(), QColor(theme::LIGHT["bg"]).rgb());

    QWidget other; // no theme of its own: the application's
    QCOMPARE(theme::of(&other), _dark.get());
}

void TestWidgets::dead_theme_is_withdrawn() {
    QWidget window;
    auto* dot = new widgets::Dot(&window, "good");
    {
        // The inner block sets this theme's lifetime: it replaces the dark theme on the
        // application, then dies at the closing brace while the dot is still alive.
        theme::Theme light(false);
        light.apply(qApp);
        QCOMPARE(theme::of(dot), &light);
        QCOMPARE(dot->colour(), QColor(theme::LIGHT["good"]));
    }
    // The application must not keep a pointer to the destroyed theme, and it does not go back to
    // the dark theme applied earlier either. The lookup gives null until another theme is applied.
    QCOMPARE(theme::of(dot), nullptr);
    QCOMPARE(dot->colour(), QColor(theme::DARK["good"])); // the window's palette by default
    // Puts the shared theme back. Without this line the tests that follow would run with no
    // application theme.
    _dark->apply(qApp);
    QCOMPARE(theme::of(dot), _dark.get());
}

void TestWidgets::toast_say() {
    widgets::Toast toast;
    QCOMPARE(toast.text(), QString());
    QCOMPARE(toast.dot()->kind(), QString("muted"));
    toast.say("Saved.", "good");
    QCOMPARE(toast.text(), QString("Saved."));
    QCOMPARE(toast.dot()->kind(), QString("good"));
    // With no kind given the dot goes to muted. The "good" of the report before is not carried
    // over.
    toast.say("Disconnected.");
    QCOMPARE(toast.text(), QString("Disconnected."));
    QCOMPARE(toast.dot()->kind(), QString("muted"));
    QCOMPARE(theme::role_of(&toast), QString("Panel"));
}

void TestWidgets::toast_cuts_what_does_not_fit() {
    widgets::Toast toast;
    toast.resize(320, 40);
    toast.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toast));
    // 22 characters plus 300 make a line of 322, far more than a bar 320 pixels wide can show.
    const QString text = QStringLiteral("The board went away — ") + QString(300, QLatin1Char('x'));
    toast.say(text, "bad");
    // The full text and the visible text are kept apart: text() returns what was said, shown()
    // what fits and ends in an ellipsis. The tooltip carries the full text while the line is cut.
    QCOMPARE(toast.text(), text);
    QVERIFY2(toast.shown().endsWith(QStringLiteral("…")), qPrintable(toast.shown()));
    QVERIFY(toast.shown().size() < text.size());
    QCOMPARE(toast.label()->toolTip(), text);
    // It never asks the bar for the room the whole text would take.
    QVERIFY(toast.minimumSizeHint().width() < 320);
    // More room shows more of it.
    const int narrow = toast.shown().size();
    toast.resize(700, 40);
    // Waits with the event loop running, so the layout has time to pass the new width on to the
    // label and the text can be cut again.
    QTRY_VERIFY(toast.shown().size() > narrow);
    // A text that fits is shown whole, with no tooltip.
    toast.say("Saved.", "good");
    QCOMPARE(toast.shown(), QString("Saved."));
    QCOMPARE(toast.label()->toolTip(), QString());
}

void TestWidgets::toast_history() {
    widgets::Toast toast;
    QDateTime now(QDate(2024, 5, 1), QTime(9, 0, 0));
    // The clock reads the local variable by reference, so moving `now` forward sets the time
    // stamped on the next report.
    toast.set_clock([&now] { return now; });
    // Report i is stamped i seconds after 09:00:00, and odd numbers are good, even ones bad.
    // Report 205 is therefore good at 09:03:25, and report 6 bad at 09:00:06.
    for (int i = 1; i <= 205; ++i) {
        now = now.addSecs(1);
        toast.say(QStringLiteral("report %1").arg(i), i % 2 ? "good" : "bad");
    }
    // The newest 200 stay, oldest first; the line shows the last.
    QCOMPARE(toast.history().size(), widgets::Toast::HISTORY_MAX);
    QCOMPARE(toast.history().first().text, QString("report 6"));
    QCOMPARE(toast.history().last().text, QString("report 205"));
    QCOMPARE(toast.text(), QString("report 205"));

    toast.resize(600, 40);
    toast.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toast));
    // The panel does not exist until it is first opened, so callers must expect null here.
    QVERIFY(!toast.history_panel());
    // A click on the line opens the panel, newest first, with time and kind.
    QTest::mouseClick(toast.label(), Qt::LeftButton);
    widgets::History* panel = toast.history_panel();
    QVERIFY(panel && panel->isVisible());
    QListWidget* list = panel->list();
    QCOMPARE(list->count(), widgets::Toast::HISTORY_MAX);
    // The list runs opposite to history(): row r shows report 205 - r, so the last row, 199, shows
    // report 6. The kind is padded to a common width, which is why "bad" is followed by one more
    // space than "good".
    QCOMPARE(list->item(0)->text(), QString("09:03:25  good   report 205"));
    QCOMPARE(list->item(1)->text(), QString("09:03:24  bad    report 204"));
    QCOMPARE(list->item(list->count() - 1)->text(), QString("09:00:06  bad    report 6"));

    // Ctrl+C copies the selected lines, top to bottom, and only those.
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    // Makes row 1 current without selecting it. A copy that went by the current row would then
    // pick up report 204, which must not appear.
    list->setCurrentRow(1, QItemSelectionModel::NoUpdate);
    // Empties the clipboard first, so text left from earlier cannot satisfy the comparison.
    QApplication::clipboard()->clear();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             QString("09:03:25  good   report 205\n09:03:23  good   report 203"));

    // A report made while it is open joins it at the top; the button opens it too.
    now = now.addSecs(1);
    toast.say("Saved.", "good");
    QCOMPARE(list->item(0)->text(), QString("09:03:26  good   Saved."));
    panel->hide();
    QTest::mouseClick(toast.history_button(), Qt::LeftButton);
    // The pointer taken at the first opening is checked again: hiding the panel keeps it, and the
    // button shows the same one.
    QVERIFY(panel->isVisible());
}

void TestWidgets::readout_layout_data() {
    QTest::addColumn<int>("keys");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QList<int>>("groups"); // group of each entry in order
    QTest::addColumn<QList<int>>("rows");
    // Entries run down one group before the next begins, and a group holds keys / columns rounded
    // up. Five in two gives 3 and 2. Four in three gives two per group, so the third group stays
    // empty.
    QTest::newRow("six in two") << 6 << 2 << QList<int>{0, 0, 0, 1, 1, 1}
                                << QList<int>{0, 1, 2, 0, 1, 2};
    QTest::newRow("five in two") << 5 << 2 << QList<int>{0, 0, 0, 1, 1}
                                 << QList<int>{0, 1, 2, 0, 1};
    QTest::newRow("four in three") << 4 << 3 << QList<int>{0, 0, 1, 1} << QList<int>{0, 1, 0, 1};
    QTest::newRow("one column") << 3 << 1 << QList<int>{0, 0, 0} << QList<int>{0, 1, 2};
    QTest::newRow("fewer keys than groups") << 2 << 3 << QList<int>{0, 1} << QList<int>{0, 0};
}

void TestWidgets::readout_layout() {
    QFETCH(int, keys);
    QFETCH(int, columns);
    QFETCH(QList<int>, groups);
    QFETCH(QList<int>, rows);
    Readout::Keys list;
    for (int i = 0; i < keys; ++i) {
        list.append({QString("k%1").arg(i), QString("Caption %1").arg(i)});
    }
    Readout r(nullptr, list, columns);
    auto* grid = qobject_cast<QGridLayout*>(r.layout());
    QVERIFY(grid != nullptr);
    for (int i = 0; i < keys; ++i) {
        const QString key = QString("k%1").arg(i);
        int row, col, rs, cs;
        grid->getItemPosition(grid->indexOf(r.caption(key)), &row, &col, &rs, &cs);
        QCOMPARE(row, rows[i]);
        // Each group takes three grid columns: the caption in column 3g, the value in 3g + 1, and
        // 3g + 2 left between groups. With six keys in two groups, k3 has its caption in column 3
        // and its value in column 4.
        QCOMPARE(col, groups[i] * 3);
        // The value with its dot sits in the group's second column.
        QWidget* holder = r.value(key)->parentWidget();
        QCOMPARE(r.dot(key)->parentWidget(), holder);
        grid->getItemPosition(grid->indexOf(holder), &row, &col, &rs, &cs);
        QCOMPARE(row, rows[i]);
        QCOMPARE(col, groups[i] * 3 + 1);
        // The value's column takes the spare width, so captions stay next to their values.
        QCOMPARE(grid->columnStretch(col), 1);
    }
}

void TestWidgets::readout_set_and_blank() {
    Readout r(nullptr, {{"v12", "12 V"}, {"v5", "5 V"}});
    QCOMPARE(r.value("v12")->text(), QString("—"));
    QCOMPARE(r.dot("v12")->kind(), QString("muted"));

    r.set("v12", "12.0 V", "good");
    r.set("v5", "4.2 V", "bad");
    QCOMPARE(r.value("v12")->text(), QString("12.0 V"));
    QCOMPARE(r.dot("v12")->kind(), QString("good"));
    // The state is the dot's alone: the value keeps its role.
    QCOMPARE(theme::role_of(r.value("v5")), QString("Value"));

    r.set("nope", "x", "bad"); // not held: nothing changes
    QCOMPARE(r.value("v12")->text(), QString("12.0 V"));
    QCOMPARE(r.dot("v12")->kind(), QString("good"));
    QCOMPARE(r.value("v5")->text(), QString("4.2 V"));

    // Blanking resets the text and the dot of every entry, including one last set to bad, but the
    // entries stay and can be set again.
    r.blank();
    for (const char* k : {"v12", "v5"}) {
        QCOMPARE(r.value(k)->text(), QString("—"));
        QCOMPARE(r.dot(k)->kind(), QString("muted"));
    }
}

void TestWidgets::metric_kinds_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("role");
    QTest::newRow("muted") << "muted"
                           << "Big";
    QTest::newRow("good") << "good"
                          << "BigGood";
    QTest::newRow("warn") << "warn"
                          << "BigWarn";
    QTest::newRow("bad") << "bad"
                         << "BigBad";
    // "accent" is a palette role, which a Dot would accept, but there is no big role for it, so
    // the value stays plain.
    QTest::newRow("other") << "accent"
                           << "Big";
}

void TestWidgets::metric_kinds() {
    QFETCH(QString, kind);
    QFETCH(QString, role);
    widgets::Metric m(nullptr, "Oil temp", "°C");
    // The capitals are in the label's text itself, not added when it is drawn, so text() returns
    // them.
    QCOMPARE(m.caption()->text(), QString("OIL TEMP"));
    QCOMPARE(theme::role_of(m.caption()), QString("Caption"));
    m.set("131", kind);
    QCOMPARE(m.value()->text(), QString("131"));
    QCOMPARE(theme::role_of(m.value()), role);
    m.set("90"); // no kind: back to plain
    QCOMPARE(theme::role_of(m.value()), QString("Big"));
}

// The unit argument has three meanings: left out it keeps the present unit, a text replaces it,
// and an empty string clears it.
void TestWidgets::metric_unit() {
    widgets::Metric m(nullptr, "Speed", "km/h");
    QCOMPARE(theme::role_of(m.unit()), QString("Unit"));
    m.set("12", "good");
    QCOMPARE(m.unit()->text(), QString("km/h")); // absent: left alone
    m.set("7", "good", QString("mph"));
    QCOMPARE(m.unit()->text(), QString("mph"));
    m.blank();
    QCOMPARE(m.value()->text(), QString("—"));
    QCOMPARE(theme::role_of(m.value()), QString("Big"));
    QCOMPARE(m.unit()->text(), QString("mph")); // blank keeps the unit
    m.set("7", "muted", QString());
    QCOMPARE(m.unit()->text(), QString()); // empty clears it
}

void TestWidgets::metric_grid() {
    widgets::MetricGrid g(
        nullptr, {{"a", "A", "V"}, {"b", "B", ""}, {"c", "C", ""}, {"d", "D", ""}, {"e", "E", "%"}},
        3);
    auto* grid = qobject_cast<QGridLayout*>(g.layout());
    int row, col, rs, cs;
    // Metrics fill row by row, unlike Readout's entries. "e" has index 4, and with three columns
    // that is row 4 / 3 = 1 and column 4 % 3 = 1; "c" has index 2, so row 0 and column 2.
    grid->getItemPosition(grid->indexOf(g.metric("e")), &row, &col, &rs, &cs);
    QCOMPARE(row, 1);
    QCOMPARE(col, 1);
    grid->getItemPosition(grid->indexOf(g.metric("c")), &row, &col, &rs, &cs);
    QCOMPARE(row, 0);
    QCOMPARE(col, 2);

    g.set("a", "12.1", "warn");
    g.set("zz", "9", "bad"); // not held: ignored
    QCOMPARE(g.metric("a")->value()->text(), QString("12.1"));
    QCOMPARE(theme::role_of(g.metric("a")->value()), QString("BigWarn"));
    for (const char* k : {"b", "c", "d", "e"}) {
        QCOMPARE(g.metric(k)->value()->text(), QString("—"));
    }
    g.blank();
    QCOMPARE(g.metric("a")->value()->text(), QString("—"));
    QCOMPARE(theme::role_of(g.metric("a")->value()), QString("Big"));
    QCOMPARE(g.metric("a")->unit()->text(), QString("V"));
}

void TestWidgets::segment() {
    // Declared before the segment because the callback holds a reference to it and must not
    // outlive it.
    QStringList called;
    widgets::Segment s(nullptr, {{"Off", "off"}, {"Drive", "drive"}, {"Sweep", "sweep"}},
                       [&called](const QString& v) { called << v; });
    // A press is reported in two ways, through the callback and through this signal. Both are
    // checked to fire exactly once.
    QSignalSpy picked(&s, &widgets::Segment::picked);
    QVERIFY(!s.get().has_value());
    for (const char* v : {"off", "drive", "sweep"}) {
        QCOMPARE(theme::role_of(s.button(v)), QString("Seg"));
    }

    // A press reports the choice and shows nothing: the owner decides.
    QTest::mouseClick(s.button("drive"), Qt::LeftButton);
    QCOMPARE(called, QStringList{"drive"});
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toString(), QString("drive"));
    QCOMPARE(theme::role_of(s.button("drive")), QString("Seg"));
    // A press alone leaves get() empty. Code that wants the pressed segment lit has to call set()
    // itself when the choice is reported.
    QVERIFY(!s.get().has_value());

    s.set("sweep");
    QCOMPARE(s.get(), std::optional<QString>("sweep"));
    QCOMPARE(theme::role_of(s.button("sweep")), QString("SegOn"));
    QCOMPARE(theme::role_of(s.button("off")), QString("Seg"));

    s.set("drive");
    QCOMPARE(theme::role_of(s.button("drive")), QString("SegOn"));
    QCOMPARE(theme::role_of(s.button("sweep")), QString("Seg"));

    // An unknown value is stored and returned as it is, but it lights no button and puts out the
    // one that was lit. get() can therefore hold a value that no button shows.
    s.set("reverse"); // matches no option
    QCOMPARE(s.get(), std::optional<QString>("reverse"));
    for (const char* v : {"off", "drive", "sweep"}) {
        QCOMPARE(theme::role_of(s.button(v)), QString("Seg"));
    }
}

namespace {

// Sends one wheel notch to `w` at its middle, as Qt delivers it to the widget under the pointer.
void wheel(QWidget* w, int delta) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    // Qt counts 120 units of angle per wheel notch, negative for scrolling down. The pixel delta
    // is left empty, so only the angle can be acted on.
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns, so callers can check the scroll bar on the next line
    // without waiting.
    QApplication::sendEvent(w, &e);
}

// Reads the one number the wheel would change: a slider's or spin box's value, or a combo box's
// index. `w` must be one of the controls make_control builds, since what is neither slider nor
// combo box is taken for a spin box.
int value_of(QWidget* w) {
    if (auto* s = qobject_cast<QSlider*>(w)) {
        return s->value();
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        return c->currentIndex();
    }
    return qobject_cast<QSpinBox*>(w)->value();
}

// Each control starts in the middle of its range, 50 of 0 to 100 or index 1 of 3, so a wheel step
// in either direction would show as a change. A kind other than "slider" or "combo" gives a spin
// box.
QWidget* make_control(const QString& kind, QWidget* parent) {
    if (kind == "slider") {
        auto* s = new QSlider(Qt::Horizontal, parent);
        s->setRange(0, 100);
        s->setValue(50);
        return s;
    }
    if (kind == "combo") {
        auto* c = new QComboBox(parent);
        c->addItems({"a", "b", "c"});
        c->setCurrentIndex(1);
        return c;
    }
    auto* s = new QSpinBox(parent);
    s->setRange(0, 100);
    s->setValue(50);
    return s;
}

// A window whose page area holds a card with `control`, `content_height` tall.
struct Page {
    // Owns everything else here through Qt's parent links. `scroll` and `control` only point into
    // it and are dead once the window is destroyed.
    QWidget window;
    widgets::Scroll scroll{};
    QWidget* control = nullptr;

    Page(const QString& kind, int content_height) {
        window.resize(400, 300);
        auto* col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        scroll = widgets::scrollable(&window);
        col->addWidget(scroll.area);
        auto* card = new widgets::Card(scroll.content, "Card");
        control = make_control(kind, card->body());
        card->grid()->addWidget(control, 0, 1);
        // The fixed height decides whether there is anything to scroll. The window is 300 tall, so
        // a card of 2000 overflows it and one of 100 fits.
        card->setFixedHeight(content_height);
        scroll.content->layout()->addWidget(card);
        window.show();
    }
};

} // namespace

void TestWidgets::wheel_scrolls_page_not_value_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("slider") << "slider";
    QTest::newRow("combo box") << "combo";
    QTest::newRow("spin box") << "spin";
}

void TestWidgets::wheel_scrolls_page_not_value() {
    QFETCH(QString, kind);
    Page page(kind, 2000);
    QVERIFY(QTest::qWaitForWindowExposed(&page.window));
    QScrollBar* bar = page.scroll.area->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // One step is a tenth of the visible height, rounded down; a viewport 300 high would give 30.
    // It is read only after the window is exposed, when the layout has its final size.
    const int unit = page.scroll.area->viewport()->height() / 10;
    const int before = value_of(page.control);

    wheel(page.control, -120);
    // With a step of 30, the bar goes 30, 60, back to 30, then 60 again for the triple delta.
    QCOMPARE(bar->value(), unit);
    wheel(page.control, -120);
    QCOMPARE(bar->value(), 2 * unit);
    wheel(page.control, 120);
    QCOMPARE(bar->value(), unit);
    // A large delta is still one unit.
    wheel(page.control, -360);
    QCOMPARE(bar->value(), 2 * unit);
    // A touchpad's small deltas add up to one unit per notch's worth.
    wheel(page.control, -40);
    wheel(page.control, -40);
    // Two deltas of -40 make -80, short of a notch, so nothing moves yet. The third reaches -120
    // and moves the page by one step.
    QCOMPARE(bar->value(), 2 * unit);
    wheel(page.control, -40);
    QCOMPARE(bar->value(), 3 * unit);
    QCOMPARE(value_of(page.control), before);

    // A page shorter than its view does not move; the value still stays.
    Page short_page(kind, 100);
    QVERIFY(QTest::qWaitForWindowExposed(&short_page.window));
    QCOMPARE(short_page.scroll.area->verticalScrollBar()->maximum(), 0);
    wheel(short_page.control, -120);
    QCOMPARE(short_page.scroll.area->verticalScrollBar()->value(), 0);
    // `before` was read from the first page's control, but holds here too because make_control
    // starts each kind at the same value.
    QCOMPARE(value_of(short_page.control), before);
}

void TestWidgets::wheel_outside_a_page_is_left_alone() {
    Page page("slider", 2000);
    auto* outside = new QSlider(Qt::Horizontal, &page.window);
    outside->setRange(0, 100);
    outside->setValue(50);
    // Puts the slider in the same window but beside the scroll area, not in its content, so
    // sharing a window with a page must not be enough to be found.
    page.window.layout()->addWidget(outside);
    QVERIFY(QTest::qWaitForWindowExposed(&page.window));
    QCOMPARE(widgets::scroller_for(outside), nullptr);

    wheel(outside, 120);
    QVERIFY(outside->value() != 50); // the slider handles its own wheel
    QCOMPARE(page.scroll.area->verticalScrollBar()->value(), 0);

    // The page's own scroll bar is not its content either.
    QCOMPARE(widgets::scroller_for(page.scroll.area->verticalScrollBar()), nullptr);
}

void TestWidgets::wheel_after_area_destroyed() {
    // Created before the other page so that its area is entered first, and held by pointer so that
    // it can be destroyed while the second page lives on.
    auto earlier = std::make_unique<Page>("spin", 2000);
    Page page("slider", 2000);
    QCOMPARE(widgets::scroller_for(earlier->control), earlier->scroll.area);
    earlier.reset();
    // The entry made first is gone and does not stand in the way of the live one.
    QCOMPARE(widgets::scroller_for(page.control), page.scroll.area);
    QVERIFY(QTest::qWaitForWindowExposed(&page.window));
    // Finding the area is not the whole check: a real notch must still scroll the surviving page
    // by one step after the other is gone.
    wheel(page.control, -120);
    QCOMPARE(page.scroll.area->verticalScrollBar()->value(),
             page.scroll.area->viewport()->height() / 10);
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestWidgets)
#include "test_widgets.moc"
