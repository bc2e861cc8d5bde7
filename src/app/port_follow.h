// While no board is connected, the port box follows the hardware: boards
// plugged in or pulled out are listed or dropped as they come and go. On top
// of that, two connects the user asked for without pressing Connect: after
// "Save and restart" the same board is connected again when it comes back,
// and with auto_connect on a board of ours that appears is connected at once.
// The telemetry host usually holds the port while a game runs, so nothing
// else ever connects by itself.
#pragma once

#include "link.h"
#include "port_watch.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QTimer;

namespace app {

class App;

inline constexpr int RECONNECT_WAIT_S = 20;

class PortFollow : public QObject {
    Q_OBJECT
public:
    // `watch` null: the system's. `wait_ms` 0: RECONNECT_WAIT_S.
    PortFollow(App& app, vport::PortWatch* watch, bool auto_connect, int wait_ms);
    ~PortFollow() override;

    // The window's lifecycle, told as it happens.
    void started(); // after the first scan
    void connecting();
    void connected();
    void connect_failed();
    void disconnected();
    void user_disconnected(); // the user's own Disconnect, before it runs
    void restart_asked();     // the board agreed to save and restart
    void joined();            // someone else asked for the connect under way too

    // The connect under way was started here, not by the user.
    bool automatic() const { return _why != Why::none; }
    // Waiting for a restarted board to come back.
    bool waiting() const { return !_restart_device.isEmpty(); }

private:
    enum class Why { none, reconnect, auto_connect };

    void _follow(bool on);
    void _look();
    void _connect_to(const vport::PortInfo& port, Why why);
    void _give_up();
    void _end_wait();

    App& _app;
    std::unique_ptr<vport::PortWatch> _own;
    vport::PortWatch* _watch = nullptr;
    bool _auto = false;
    bool _following = false;
    // The devices listed at the last look: a board not among them appeared.
    QStringList _known;
    Why _why = Why::none;
    QString _asked_device;   // the board asked to restart, until it has gone
    QString _restart_device; // the board waited for, while waiting
    QString _asked_serial;   // their USB serial numbers, when told
    QString _restart_serial;
    QTimer* _deadline = nullptr;
};

} // namespace app
