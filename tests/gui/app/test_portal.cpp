// `theme=system` on Linux: the window asks the desktop portal on a session bus of the test's own
// (a private dbus-daemon) and follows its SettingChanged signal while it runs. The portal is a
// stand-in on its own connection and thread, answering ReadOne (or, as older portals, Read only).
#include "app.h"
#include "fake_dialogs.h"
#include "look.h"
#include "scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

const QString SERVICE = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PATH = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SETTINGS = QStringLiteral("org.freedesktop.portal.Settings");
const QString APPEARANCE = QStringLiteral("org.freedesktop.appearance");
const QString COLOR_SCHEME = QStringLiteral("color-scheme");

class FakePortal : public QDBusVirtualObject {
public:
    std::atomic<uint> scheme{0};
    std::atomic<bool> read_one{true};
    std::atomic<int> asked{0};

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        if (m.interface() != SETTINGS)
            return false;
        ++asked;
        const QVariantList args = m.arguments();
        const bool ours = args.size() == 2 && args[0].toString() == APPEARANCE &&
                          args[1].toString() == COLOR_SCHEME;
        const QVariant value = QVariant::fromValue(QDBusVariant(uint(scheme)));
        QDBusMessage reply;
        if (m.member() == QLatin1String("ReadOne") && read_one)
            reply = ours ? m.createReply(value) : not_found(m);
        else if (m.member() == QLatin1String("Read"))
            // Read's value comes wrapped in one variant more.
            reply = ours ? m.createReply(QVariant::fromValue(QDBusVariant(value))) : not_found(m);
        else
            reply = m.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method"));
        bus.send(reply);
        return true;
    }

private:
    static QDBusMessage not_found(const QDBusMessage& m) {
        return m.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                  QStringLiteral("no such setting"));
    }
};

} // namespace

class TestPortal : public QObject {
    Q_OBJECT

    QProcess _daemon;
    QThread _portal_thread;
    FakePortal* _portal = nullptr;
    FakeDialogs dialogs;
    FixedPorts ports;

    static QDBusConnection portal_bus() { return QDBusConnection(QStringLiteral("portal")); }

    static void say(const QString& where, const QString& key, uint value) {
        QDBusMessage signal =
            QDBusMessage::createSignal(PATH, SETTINGS, QStringLiteral("SettingChanged"));
        signal << where << key << QVariant::fromValue(QDBusVariant(value));
        QVERIFY(portal_bus().send(signal));
    }

private Q_SLOTS:
    void initTestCase() {
        _daemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address")});
        QVERIFY2(_daemon.waitForStarted(), "dbus-daemon (Debian: dbus-daemon) is needed");
        QTRY_VERIFY(_daemon.canReadLine());
        const QString address = QString::fromUtf8(_daemon.readLine()).trimmed();
        QVERIFY(!address.isEmpty());
        // The window's session bus is the test's, never the desktop's of whoever runs it.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("portal"));
        QVERIFY(bus.isConnected());
        // Its own thread: the window asks it with a blocking call from the main one.
        _portal = new FakePortal;
        _portal_thread.start();
        _portal->moveToThread(&_portal_thread);
        QVERIFY(bus.registerVirtualObject(PATH, _portal, QDBusConnection::SingleNode));
        QVERIFY(bus.registerService(SERVICE));
    }

    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        if (_portal)
            QMetaObject::invokeMethod(_portal, [p = _portal] { delete p; });
        _portal_thread.quit();
        _portal_thread.wait();
        _daemon.terminate();
        _daemon.waitForFinished();
    }

    void follows_the_portal_data() {
        QTest::addColumn<bool>("read_one");
        QTest::newRow("ReadOne") << true;
        QTest::newRow("an older portal: Read only") << false;
    }
    void follows_the_portal() {
        QFETCH(bool, read_one);
        _portal->read_one = read_one;
        _portal->scheme = 2;
        app::Seams seams;
        seams.dialogs = &dialogs;
        seams.ports = &ports;
        seams.settings = std::make_shared<const vsettings::ToolSettings>();
        auto w = std::make_unique<app::App>(seams);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(_portal->asked > 0);
        look::shows(*w, theme::LIGHT);
        if (QTest::currentTestFailed())
            return;

        _portal->scheme = 1;
        say(APPEARANCE, COLOR_SCHEME, 1);
        QTRY_COMPARE(look::rail(*w), QColor(theme::DARK["panel"]).rgb());
        look::shows(*w, theme::DARK);
        if (QTest::currentTestFailed())
            return;

        // Another setting, or the same name elsewhere, is not the colour scheme: taken for it,
        // these would turn the window light, dark and light again before the last signal,
        // which they precede on the portal's connection.
        QSignalSpy changes(w->scheme(), &theme::SchemeSource::changed);
        say(APPEARANCE, QStringLiteral("accent-color"), 2);
        say(QStringLiteral("org.gnome.desktop.interface"), COLOR_SCHEME, 1);
        say(QStringLiteral("org.gnome.desktop.interface"), COLOR_SCHEME, 2);
        _portal->scheme = 2;
        say(APPEARANCE, COLOR_SCHEME, 2);
        QTRY_COMPARE(look::rail(*w), QColor(theme::LIGHT["panel"]).rgb());
        QCOMPARE(changes.count(), 1);
        look::shows(*w, theme::LIGHT);
    }
};

QTEST_MAIN(TestPortal)
#include "test_portal.moc"
