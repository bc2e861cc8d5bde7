// The apps' light or dark setting of Windows, read from the user's registry and read again when
// the system says it changed (WM_SETTINGCHANGE naming "ImmersiveColorSet").
#include "scheme.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QSettings>

#include <qt_windows.h>

namespace theme {

namespace {

const QString PERSONALIZE = QStringLiteral(
    R"(HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize)");

Scheme read_registry() {
    const QSettings key(PERSONALIZE, QSettings::NativeFormat);
    const QVariant light = key.value(QStringLiteral("AppsUseLightTheme"));
    if (!light.isValid())
        return Scheme::none;
    return light.toInt() == 0 ? Scheme::dark : Scheme::light;
}

class RegistryScheme : public SchemeSource, public QAbstractNativeEventFilter {
public:
    RegistryScheme() : _scheme(read_registry()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~RegistryScheme() override {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    Scheme current() const override { return _scheme; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_SETTINGCHANGE || msg->lParam == 0)
            return false;
        const auto* area = reinterpret_cast<const wchar_t*>(msg->lParam);
        if (QString::fromWCharArray(area) != QLatin1String("ImmersiveColorSet"))
            return false;
        // Every top-level window gets the message: read once per change, and restyle the
        // window outside the system's message handling.
        QMetaObject::invokeMethod(
            this,
            [this] {
                const Scheme now = read_registry();
                if (now == _scheme)
                    return;
                _scheme = now;
                Q_EMIT changed();
            },
            Qt::QueuedConnection);
        return false; // Qt handles the message as well
    }

private:
    Scheme _scheme;
};

} // namespace

std::unique_ptr<SchemeSource> windows_scheme() {
    return std::make_unique<RegistryScheme>();
}

} // namespace theme
