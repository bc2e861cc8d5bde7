// The simulated board: a pseudo-terminal peer that speaks the board's side of
// the control protocol from a state model. Usable in-process (tests) and as
// the `voren-sim` program. It runs on its own thread; every public member is
// safe to call from any thread.
#pragma once

#include "verbs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace boardsim {

class SimImpl;

class Sim {
public:
    struct Options {
        QString name = QStringLiteral("sim"); // announcement file name
        bool announce = true;                 // write <runtime>/voren-link/ports/<name>.json
        QString link_dir;       // where the stable device symlink lives; empty: a temp dir
        int stale_ms = 1000;    // telemetry quiet this long: "stale"
        int offline_ms = 5000;  // telemetry quiet this long: "offline"
        int io_period_ms = 100; // "V2" status lines while telemetry is live
        int reset_gap_ms = 300; // how long the port is gone after `reset`
        // `reset` restarts the board the moment it is read, its answer lost with
        // the port; otherwise the answer leaves and the port drops 50 ms later.
        bool drop_at_once = false;
        QString drive_base;         // the updater drive appears as <drive_base>/VOREN; empty: none
        int updater_step_ms = 1000; // port drop, mount, verify and restart in the updater
    };

    Sim();
    explicit Sim(Options options);
    ~Sim(); // stops, removes the symlink and the announcement

    // Opens the pseudo-terminal and starts serving. Throws std::runtime_error.
    void start();
    void stop();
    // The stable device path a host opens (a symlink to the current pty).
    QString device() const;

    // The cable is pulled: the pty closes and the device path vanishes.
    void vanish();
    // Plugged back in (new pty, same device path), as after a restart.
    void come_back();
    // Starts or stops announcing the board while its port stays up, as a
    // board plugged in or pulled out looks to a host that lists ports.
    void set_announced(bool on);
    // A full restart as `reset` does it: unsaved state lost, port drops and
    // returns after `gap_ms`.
    void restart(int gap_ms = 300);

    // The board restarts into its updater as if its button were held while
    // plugging in: the port goes and the drive mounts. False without a drive base.
    bool enter_updater();
    // The updater drive's folder while it is mounted, else empty.
    QString updater_drive() const;
    // Why the updater drive last failed to mount, else empty.
    QString updater_trouble() const;

    // Fault switches.
    void set_delay_ms(int ms);                           // every answer waits this long
    void set_verb_delay_ms(const QString& verb, int ms); // one verb waits this long (0 clears)
    void set_drop_replies(bool on);                      // answer nothing at all
    void set_refuse(const QString& verb,
                    const QString& reason = QStringLiteral("refused")); // empty reason clears
    void set_garbage(bool on);               // garbage and overlong lines between answers
    void set_proto(const QString& proto);    // the `hello` protocol version, "1.0" by default
    void set_save_fail(const QString& item); // `save` reports this item unwritten; empty clears
    void set_deaf(bool on); // read nothing from the host, as a board that hung: its writes stall
    // `cfg.set` of "group name" answers ok and keeps the old value (on), or sets it again (off);
    // "axis.set N" does the same for analog input N.
    void set_sticky(const QString& path, bool on = true);

    // Writes raw bytes to the host as they are.
    void send_raw(const QByteArray& bytes);
    // Every line received from the host, in order (CR LF stripped).
    QStringList received() const;
    void clear_received();
    // Wait (bounded) until a received line satisfies `pred`; true when one did.
    bool wait_received(const std::function<bool(const QString&)>& pred,
                       int timeout_ms = 2000) const;

    // Runs `f` with the state model locked; tests read and set the board's state.
    // `f` must not call back into the Sim.
    void with_state(const std::function<void(State&)>& f);

    // Adds or replaces a verb (see verbs.h).
    void add_verb(const QString& verb, Handler handler);
    // Adds a handler for lines that are not requests (see verbs.h).
    void add_line_handler(LineHandler handler);
    // Called on the simulator's thread, lock released, with every line received.
    void set_line_hook(std::function<void(const QString&)> hook);

private:
    std::unique_ptr<SimImpl> _d;
};

} // namespace boardsim
