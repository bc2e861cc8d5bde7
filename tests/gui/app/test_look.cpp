// The palette the window draws: the settings' choice, or the desktop's while the choice is left
// to it, followed as the desktop changes its mind without a restart.
#include "app.h"
#include "fake_dialogs.h"
#include "look.h"
#include "scheme.h"

#include <QListWidget>
#include <QTest>

#include <memory>

using theme::Scheme;
using vsettings::ThemeChoice;

Q_DECLARE_METATYPE(ThemeChoice)
Q_DECLARE_METATYPE(Scheme)

class TestLook : public QObject {
    Q_OBJECT

    FakeDialogs dialogs;
    FixedPorts ports;

private Q_SLOTS:
    void follows_the_choice_data() {
        QTest::addColumn<ThemeChoice>("choice");
        QTest::addColumn<Scheme>("desktop");
        QTest::addColumn<Scheme>("then");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("dark_then");
        QTest::newRow("dark, whatever the desktop says")
            << ThemeChoice::dark << Scheme::light << Scheme::none << true << true;
        QTest::newRow("light, whatever the desktop says")
            << ThemeChoice::light << Scheme::dark << Scheme::dark << false << false;
        QTest::newRow("system: nothing said is dark, then light")
            << ThemeChoice::system << Scheme::none << Scheme::light << true << false;
        QTest::newRow("system: light, then dark")
            << ThemeChoice::system << Scheme::light << Scheme::dark << false << true;
        QTest::newRow("system: light, then no preference")
            << ThemeChoice::system << Scheme::light << Scheme::none << false << true;
    }
    void follows_the_choice() {
        QFETCH(ThemeChoice, choice);
        QFETCH(Scheme, desktop);
        QFETCH(Scheme, then);
        QFETCH(bool, dark);
        QFETCH(bool, dark_then);
        // Declared before the window, which is given a pointer to it: locals are destroyed in
        // reverse order, so the window goes first.
        theme::PlainScheme scheme(desktop);
        vsettings::ToolSettings settings;
        settings.theme = choice;
        app::Seams seams;
        seams.dialogs = &dialogs;
        seams.ports = &ports;
        seams.settings = std::make_shared<const vsettings::ToolSettings>(settings);
        seams.scheme = &scheme;
        app::App w(seams);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A check that fails inside the helper returns from the helper alone, so the test asks
        // currentTestFailed() before it goes on.
        look::shows(w, dark ? theme::DARK : theme::LIGHT);
        if (QTest::currentTestFailed())
            return;
        scheme.set(then);
        look::shows(w, dark_then ? theme::DARK : theme::LIGHT);
        if (QTest::currentTestFailed())
            return;
        // Every page, built late or not, comes up in the palette in force.
        for (pages::Page* p : w.page_list()) {
            w.select(p->title());
            p->ensure_built();
            const QImage img = p->grab().toImage();
            // The bottom right pixel stands for the page's background. In the row from light to
            // dark it must be DARK's "bg", even on a page first built after the change.
            QCOMPARE(img.pixelColor(img.width() - 1, img.height() - 1).rgb(),
                     QColor((dark_then ? theme::DARK : theme::LIGHT)["bg"]).rgb());
        }
    }

    // The message history, open while the desktop switches, repaints its lines' marks.
    void an_open_history_takes_the_new_palette() {
        theme::PlainScheme scheme(Scheme::dark);
        app::Seams seams;
        seams.dialogs = &dialogs;
        seams.ports = &ports;
        seams.settings = std::make_shared<const vsettings::ToolSettings>();
        seams.scheme = &scheme;
        app::App w(seams);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* toast = w.findChild<widgets::Toast*>();
        toast->say(QStringLiteral("All held."), QStringLiteral("good"));
        widgets::History* panel = toast->show_history();
        QListWidgetItem* item = panel->list()->item(0);
        QVERIFY(item);
        item->setSelected(true);
        // Fetches the icon afresh on each call and reads its middle pixel, so the same lambda
        // serves before and after the switch.
        const auto mark = [&] {
            const QIcon icon = item->icon();
            const QImage img = icon.pixmap(icon.availableSizes().value(0)).toImage();
            return img.pixelColor(img.width() / 2, img.height() / 2).rgb();
        };
        QCOMPARE(mark(), QColor(theme::DARK["good"]).rgb());
        scheme.set(Scheme::light);
        QCOMPARE(mark(), QColor(theme::LIGHT["good"]).rgb());
        // The item has to be repainted in place: a rebuilt list would lose the selection.
        QVERIFY(item->isSelected());
    }
};

QTEST_MAIN(TestLook)
#include "test_look.moc"
