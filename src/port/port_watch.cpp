/*
 * Turns device events and changes in the announcement folder into one delayed `changed` signal.
 * The event sources all restart the same single-shot timer, so a burst is reported once, after it
 * has gone quiet. Where no device event source can be set up, a repeating timer emits `changed`
 * instead, whether or not anything happened. start() builds the sources and stop() drops them, so
 * a stopped watch can be started again.
 */
#include "port_watch.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

#ifdef VOREN_UDEV
#include <libudev.h>
#endif
#ifdef Q_OS_WIN
#include "device_events_win.h"
#endif

namespace vport {

namespace {

#ifdef VOREN_UDEV
// The tty subsystem's add and remove events. With udevd running they come
// after its rules have made the device node; in a container without it, the
// kernel's own events are all there is.
class UdevMonitor {
public:
    UdevMonitor() {
        _udev = udev_new();
        if (!_udev)
            return;
        const char* source =
            QFileInfo::exists(QStringLiteral("/run/udev/control")) ? "udev" : "kernel";
        _mon = udev_monitor_new_from_netlink(_udev, source);
        if (!_mon || udev_monitor_filter_add_match_subsystem_devtype(_mon, "tty", nullptr) < 0 ||
            udev_monitor_enable_receiving(_mon) < 0) {
            // Leaves `_mon` null, so fd() answers -1 and start() falls back to the timed rescan.
            close();
        }
    }
    ~UdevMonitor() { close(); }
    UdevMonitor(const UdevMonitor&) = delete;
    UdevMonitor& operator=(const UdevMonitor&) = delete;

    int fd() const { return _mon ? udev_monitor_get_fd(_mon) : -1; }
    // Takes every event waiting (the socket does not block).
    void drain() {
        while (udev_device* dev = udev_monitor_receive_device(_mon))
            udev_device_unref(dev);
    }

private:
    // The monitor goes before the context it was made from. Clearing both pointers lets the
    // destructor call this again after a failed constructor.
    void close() {
        if (_mon)
            udev_monitor_unref(_mon);
        if (_udev)
            udev_unref(_udev);
        _mon = nullptr;
        _udev = nullptr;
    }
    udev* _udev = nullptr;
    udev_monitor* _mon = nullptr;
};
#endif

class SystemWatch : public PortWatch {
public:
    SystemWatch(QString announce, QObject* parent) : PortWatch(parent), _dir(std::move(announce)) {
        // Each start() of a running timer begins the wait anew: events at 0, 100 and 140 ms give
        // one `changed` at about 290 ms.
        _settle.setSingleShot(true);
        _settle.setInterval(WATCH_SETTLE_MS);
        connect(&_settle, &QTimer::timeout, this, &PortWatch::changed);
        _rescan.setInterval(WATCH_RESCAN_MS);
        connect(&_rescan, &QTimer::timeout, this, &PortWatch::changed);
    }
    // Members are destroyed in reverse order of declaration, which would close the udev socket
    // while its notifier still watches it; stop() lets the notifier go first.
    ~SystemWatch() override { stop(); }

    void start() override {
        if (_on)
            return;
        _on = true;
        // Counts device events only: the folder watch below tells nothing of real boards, so it
        // does not replace the rescan.
        bool events = false;
#ifdef VOREN_UDEV
        _udev = std::make_unique<UdevMonitor>();
        if (_udev->fd() >= 0) {
            _notifier = std::make_unique<QSocketNotifier>(_udev->fd(), QSocketNotifier::Read);
            connect(_notifier.get(), &QSocketNotifier::activated, this, [this] {
                // The notifier keeps firing while the socket has unread data, so the queue is
                // emptied even though the events' contents are not used.
                _udev->drain();
                _settle.start();
            });
            events = true;
        } else {
            _udev.reset();
        }
#elif defined(Q_OS_WIN)
        _devices = std::make_unique<DeviceEvents>([this] { _settle.start(); });
        events = _devices->listening();
        if (!events)
            _devices.reset();
#endif
        if (!events)
            _rescan.start();
        // The folder is made here so a board announced later is seen: a watch
        // cannot be set on a folder that does not exist yet.
        if (!_dir.isEmpty() && QDir().mkpath(_dir)) {
            _files = std::make_unique<QFileSystemWatcher>(QStringList{_dir});
            connect(_files.get(), &QFileSystemWatcher::directoryChanged, this,
                    [this] { _settle.start(); });
        }
    }

    void stop() override {
        _on = false;
        _files.reset();
        _notifier.reset();
#ifdef VOREN_UDEV
        _udev.reset();
#elif defined(Q_OS_WIN)
        _devices.reset();
#endif
        // Drops a report still waiting out its delay, so none follows a stop.
        _settle.stop();
        _rescan.stop();
    }

    bool watching() const override {
        return _on;
    }

private:
    QString _dir;
    bool _on = false;
    QTimer _settle;
    QTimer _rescan;
    std::unique_ptr<QFileSystemWatcher> _files;
    std::unique_ptr<QSocketNotifier> _notifier;
#ifdef VOREN_UDEV
    std::unique_ptr<UdevMonitor> _udev;
#elif defined(Q_OS_WIN)
    std::unique_ptr<DeviceEvents> _devices;
#endif
};

} // namespace

std::unique_ptr<PortWatch> system_port_watch(const QString& announce, QObject* parent) {
    return std::make_unique<SystemWatch>(announce, parent);
}

} // namespace vport
