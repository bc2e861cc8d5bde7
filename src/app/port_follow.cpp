#include "port_follow.h"

#include "app.h"
#include "theme.h"

#include <QTimer>

#include <algorithm>

namespace app {

namespace {

QStringList devices(const QList<vport::PortInfo>& ports) {
    QStringList out;
    for (const auto& p : ports)
        out.append(p.device);
    return out;
}

QStringList texts(const QList<vport::PortInfo>& ports) {
    QStringList out;
    for (const auto& p : ports)
        out.append(p.label());
    return out;
}

} // namespace

PortFollow::PortFollow(App& app, vport::PortWatch* watch, bool auto_connect, int wait_ms)
    : QObject(&app), _app(app), _auto(auto_connect) {
    if (!watch) {
        _own = vport::system_port_watch();
        watch = _own.get();
    }
    _watch = watch;
    connect(_watch, &vport::PortWatch::changed, this, &PortFollow::_look);
    _deadline = new QTimer(this);
    _deadline->setSingleShot(true);
    _deadline->setInterval(wait_ms > 0 ? wait_ms : RECONNECT_WAIT_S * 1000);
    connect(_deadline, &QTimer::timeout, this, &PortFollow::_give_up);
}

// A watch of its own stops with it; one given by a test may already be gone.
PortFollow::~PortFollow() = default;

void PortFollow::_follow(bool on) {
    _following = on;
    if (on)
        _watch->start();
    else
        _watch->stop();
}

void PortFollow::started() {
    _known = devices(_app.port_list());
    _follow(true);
    if (!_auto)
        return;
    QList<vport::PortInfo> ours;
    for (const auto& p : _app.port_list()) {
        if (p.ours)
            ours.append(p);
    }
    // With two boards, the one used last; without one, there is no telling
    // which one the user meant.
    const int last = vport::find_board(ours, {}, _app.remembered_board());
    if (ours.size() == 1 || last >= 0)
        _connect_to(ours.at(std::max(last, 0)), Why::auto_connect);
}

void PortFollow::connecting() {
    _follow(false);
}

void PortFollow::connected() {
    const Why why = std::exchange(_why, Why::none);
    _end_wait();
    _follow(false);
    const auto& id = _app.identity();
    // A warning from the connect (a newer board, rails not held) says more.
    if (!id || _app.message_kind() != theme::GOOD)
        return;
    if (why == Why::reconnect)
        _app.say(tr("Reconnected to %1 after its restart.").arg(id->text()), theme::GOOD);
    else if (why == Why::auto_connect)
        _app.say(tr("Connected to %1 — auto-connect is on.").arg(id->text()), theme::GOOD);
}

void PortFollow::connect_failed() {
    // A failed reconnect was reported once, by the connect; trying again
    // would only take the port from whoever holds it, or report it again.
    if (std::exchange(_why, Why::none) == Why::reconnect)
        _end_wait();
    _known = devices(_app.scan_ports());
    _follow(true);
}

void PortFollow::disconnected() {
    _why = Why::none;
    _end_wait();
    const QString back = std::exchange(_asked_device, QString());
    _restart_serial = std::exchange(_asked_serial, QString());
    // What came and went while connected was not followed: catch up without
    // a word, so the message of the disconnect stays.
    const auto now = _app.scan_ports();
    _known = devices(now);
    if (texts(now) != texts(_app.port_list()))
        _app.list_ports(false, now);
    _follow(true);
    if (back.isEmpty())
        return;
    _restart_device = back;
    _app.say(tr("Waiting for the board to come back from its restart…"));
    _deadline->start();
    // A board that restarts quickly may be back already.
    QTimer::singleShot(0, this, &PortFollow::_look);
}

void PortFollow::user_disconnected() {
    _asked_device.clear();
    _asked_serial.clear();
    _end_wait();
}

void PortFollow::restart_asked() {
    _asked_device.clear();
    _asked_serial.clear();
    const QString chosen = _app.port_var();
    for (const auto& p : _app.port_list()) {
        if (!chosen.isEmpty() && p.label() == chosen) {
            _asked_device = p.device;
            _asked_serial = p.serial;
        }
    }
}

void PortFollow::joined() {
    // The connect is now the other asker's as well: its outcome is theirs to
    // tell, and a restart's wait ends with it like any connect of theirs.
    if (std::exchange(_why, Why::none) == Why::reconnect)
        _end_wait();
}

void PortFollow::_look() {
    if (!_following || _app.link().is_open())
        return;
    const auto now = _app.scan_ports();
    QList<vport::PortInfo> appeared;
    for (const auto& p : now) {
        if (!_known.contains(p.device))
            appeared.append(p);
    }
    _known = devices(now);
    if (texts(now) != texts(_app.port_list()))
        _app.list_ports(!waiting(), now);
    if (waiting()) {
        // The board that restarts may come back under another name (Windows
        // renumbers a COM port on another socket): known by its serial too.
        const int back = vport::find_board(now, _restart_device, _restart_serial);
        if (back >= 0)
            _connect_to(now.at(back), Why::reconnect);
        return;
    }
    if (!_auto)
        return;
    for (const auto& p : appeared) {
        if (p.ours) {
            _connect_to(p, Why::auto_connect);
            return;
        }
    }
}

void PortFollow::_connect_to(const vport::PortInfo& port, Why why) {
    if (_app.connecting() || _app.identity())
        return;
    // As the update does when its board is back: list, choose, connect.
    if (!texts(_app.port_list()).contains(port.label()))
        _app.list_ports(false);
    _app.set_port_var(port.label());
    _why = why;
    if (why == Why::reconnect)
        _deadline->stop(); // it is back; how the connect ends is for the connect to say
    _app.connect_board();
}

void PortFollow::_give_up() {
    if (!waiting() || _app.link().is_open())
        return;
    _end_wait();
    _app.say(tr("The board did not come back within %1 s of its restart — plug it in and press "
                "Connect.")
                 .arg(RECONNECT_WAIT_S),
             theme::WARN);
}

void PortFollow::_end_wait() {
    _restart_device.clear();
    _restart_serial.clear();
    _deadline->stop();
}

} // namespace app
