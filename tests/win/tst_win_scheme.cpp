// The window on Windows following the apps' light or dark setting while it runs: the registry
// value changes, the system's change message goes round the windows, and the window redraws in
// the other palette. Needs the real window system (the message reaches real windows only).
#include "app.h"
#include "fake_dialogs.h"
#include "look.h"

#include <QApplication>
#include <QtTest>

#include <qt_windows.h>

namespace {

const wchar_t* const PERSONALIZE =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
const wchar_t* const VALUE = L"AppsUseLightTheme";

// What the Settings app does when the user picks a mode: the value, then the message to every
// top-level window naming the area that changed.
void system_says(const wchar_t* area) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(area),
                        SMTO_ABORTIFHUNG, 2000, &result);
}

bool set_apps_light(bool light) {
    const DWORD value = light ? 1 : 0;
    return RegSetKeyValueW(HKEY_CURRENT_USER, PERSONALIZE, VALUE, REG_DWORD, &value,
                           sizeof value) == ERROR_SUCCESS;
}

} // namespace

class TestWinScheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { RegDeleteKeyValueW(HKEY_CURRENT_USER, PERSONALIZE, VALUE); }

    void the_window_follows_the_apps_mode_while_it_runs() {
        QVERIFY(set_apps_light(true));
        FakeDialogs dialogs;
        FixedPorts ports;
        app::Seams seams; // no scheme given: the window asks Windows itself
        seams.dialogs = &dialogs;
        seams.ports = &ports;
        seams.settings = std::make_shared<const vsettings::ToolSettings>(); // theme=system
        app::App w(seams);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        look::shows(w, theme::LIGHT);
        if (QTest::currentTestFailed())
            return;

        // Another area's change (here the environment) is not the colours' change.
        QVERIFY(set_apps_light(false));
        system_says(L"Environment");
        QTest::qWait(200);
        look::shows(w, theme::LIGHT);
        if (QTest::currentTestFailed())
            return;

        system_says(L"ImmersiveColorSet");
        QTRY_COMPARE(look::rail(w), QColor(theme::DARK["panel"]).rgb());
        look::shows(w, theme::DARK);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(set_apps_light(true));
        system_says(L"ImmersiveColorSet");
        QTRY_COMPARE(look::rail(w), QColor(theme::LIGHT["panel"]).rgb());
        look::shows(w, theme::LIGHT);
    }
};

QTEST_MAIN(TestWinScheme)
#include "tst_win_scheme.moc"
