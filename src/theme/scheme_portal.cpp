// The desktop's light or dark preference on Linux: the XDG desktop portal's appearance setting
// over the session bus, which every desktop that has one (GNOME, KDE, others through their
// portal back end) keeps current and announces when it changes. Qt 6.4 offers no colour scheme
// of its own, so the tool asks the portal itself. GNOME's settings stand in where the portal
// says nothing.
#include "scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace theme {

namespace {

const QString SERVICE = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PATH = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SETTINGS = QStringLiteral("org.freedesktop.portal.Settings");
const QString APPEARANCE = QStringLiteral("org.freedesktop.appearance");
const QString COLOR_SCHEME = QStringLiteral("color-scheme");

// The window starts in the palette the desktop asked for, so it waits for the first answer;
// a portal still starting answers later, and the window follows then.
constexpr int ASK_MS = 500;

// `Read` wraps the value in one variant more than `ReadOne`; a signal's value comes in one.
Scheme scheme_in(QVariant v) {
    while (v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = qvariant_cast<QDBusVariant>(v).variant();
    bool ok = false;
    const uint value = v.toUInt(&ok);
    return ok ? portal_scheme(value) : Scheme::none;
}

QDBusMessage read_call(const QString& method) {
    QDBusMessage m = QDBusMessage::createMethodCall(SERVICE, PATH, SETTINGS, method);
    m << APPEARANCE << COLOR_SCHEME;
    return m;
}

bool unknown_method(const QString& error) {
    return error == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod");
}

// Whether this session names a bus: a desktop always does. Without one, Qt's D-Bus library
// would try to start a bus of its own (tens of milliseconds at every start) only to find no
// portal on it; and without a desktop session there is no desktop preference to read.
bool session_bus_named() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

class PortalScheme : public SchemeSource {
    Q_OBJECT
public:
    PortalScheme() {
        if (!session_bus_named())
            return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected()) {
            // The slot is matched by its parameters' type names, which Qt knows only once the
            // type is registered: the first connect in a process would fail otherwise.
            qRegisterMetaType<QDBusVariant>();
            bus.connect(SERVICE, PATH, SETTINGS, QStringLiteral("SettingChanged"), this,
                        SLOT(_setting_changed(QString, QString, QDBusVariant)));
            _portal = _ask(bus);
        }
        if (_portal == Scheme::none)
            _ask_gnome_once();
    }

    Scheme current() const override { return _portal != Scheme::none ? _portal : _gnome; }

private Q_SLOTS:
    void _setting_changed(const QString& where, const QString& key, const QDBusVariant& value) {
        if (where == APPEARANCE && key == COLOR_SCHEME)
            _portal_said(scheme_in(value.variant()));
    }

private:
    Scheme _ask(QDBusConnection& bus) {
        QDBusMessage reply = bus.call(read_call(QStringLiteral("ReadOne")), QDBus::Block, ASK_MS);
        // Portals before version 2 of the interface have only `Read`.
        if (reply.type() == QDBusMessage::ErrorMessage && unknown_method(reply.errorName()))
            reply = bus.call(read_call(QStringLiteral("Read")), QDBus::Block, ASK_MS);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            return scheme_in(reply.arguments().constFirst());
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
            _ask_later(bus);
        return Scheme::none;
    }

    // The portal did not answer in time (it may have been started by the question): its
    // answer is taken when it comes.
    void _ask_later(QDBusConnection& bus) {
        auto* watch =
            new QDBusPendingCallWatcher(bus.asyncCall(read_call(QStringLiteral("ReadOne"))), this);
        connect(watch, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    const QDBusMessage reply = w->reply();
                    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                        _portal_said(scheme_in(reply.arguments().constFirst()));
                });
    }

    void _portal_said(Scheme scheme) {
        const Scheme before = current();
        _portal = scheme;
        if (_portal == Scheme::none)
            _ask_gnome_once();
        if (current() != before)
            Q_EMIT changed();
    }

    // GNOME's interface settings, read once (they come with no change signal of their own)
    // and without waiting: a process at every start would cost the window more than the rest
    // of its palette, so the window starts dark and turns light if GNOME says so.
    void _ask_gnome_once() {
        if (_gnome_asked)
            return;
        _gnome_asked = true;
        const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
        if (gsettings.isEmpty())
            return;
        auto* p = new QProcess(this);
        connect(p, &QProcess::finished, this, [this, p](int code, QProcess::ExitStatus status) {
            p->deleteLater();
            if (status != QProcess::NormalExit || code != 0)
                return;
            const Scheme before = current();
            _gnome = gnome_scheme(QString::fromUtf8(p->readAllStandardOutput()));
            if (current() != before)
                Q_EMIT changed();
        });
        connect(p, &QProcess::errorOccurred, p, [p](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                p->deleteLater();
        });
        p->start(gsettings, {QStringLiteral("list-recursively"),
                             QStringLiteral("org.gnome.desktop.interface")});
    }

    Scheme _portal = Scheme::none;
    Scheme _gnome = Scheme::none;
    bool _gnome_asked = false;
};

} // namespace

std::unique_ptr<SchemeSource> portal_scheme_source() {
    return std::make_unique<PortalScheme>();
}

} // namespace theme

#include "scheme_portal.moc"
