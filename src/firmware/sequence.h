// The update sequence: ask the board to restart into its updater, wait for
// the updater drive, copy the package onto it, wait for the board's port to
// come back, and hand the reconnection to the owner. It survives the port
// going away on the way, and each step also works when the previous one was
// done by hand (the button held while plugging in, a file manager's copy).
#pragma once

#include "backup.h"
#include "link.h"
#include "ports.h"
#include "presets.h"
#include "worker.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace firmware {

inline constexpr int DRIVE_WAIT_S = 45;
inline constexpr int PORT_WAIT_S = 60;
inline constexpr int POLL_MS = 1500;
// The board's port closes by itself once it restarts; this is the owner's own
// disconnect after an accepted `dfu`.
inline constexpr int DFU_DISCONNECT_MS = 600;

// The update's steps as the user is shown them, in order.
QStringList stage_names();

inline const QString WATCH_DRIVE = QStringLiteral("drive");
inline const QString WATCH_PORT = QStringLiteral("port");

// What tests (and a command line) replace. Left empty, the real thing.
struct Seams {
    QString home;      // the folder that holds "VOREN firmware"
    QString snapshots; // the snapshot store's root; empty: the user's data folder
    std::optional<QStringList> drive_bases; // folders searched for the updater drive
    QList<QSslCertificate> extra_cas;       // trusted besides the system's authorities
    std::function<qint64()> clock_ms;       // a monotonic clock in milliseconds
};

// How the sequence reports and what it asks of its owner. Every call comes on
// the thread that owns the sequence; an empty hook is skipped. Kinds are
// "muted", "good", "warn" and "bad".
struct Hooks {
    // One line for the user.
    std::function<void(const QString& text, const QString& kind)> say;
    // The state indicator: a dot kind (nothing: keep it) and a few words.
    std::function<void(const std::optional<QString>& dot, const QString& state)> state;
    // One sentence about where the sequence stands.
    std::function<void(const QString& text)> steps;
    // The drive as last looked for (nothing: not mounted).
    std::function<void(const std::optional<QString>& drive)> drive;
    // The package chosen, as shown: name, size, and its SHA-256 once known.
    std::function<void(const QString& text)> package;
    // A copy's progress in percent while it runs; -1 once it has ended.
    std::function<void(int percent)> copy_progress;
    // Which of `stage_names()` the update is at; -1 once it has ended, for
    // better or worse.
    std::function<void(int stage)> stage;
    // What can be pressed may have changed (`can_update`, `can_copy`).
    std::function<void()> changed;
    // The question before the board is asked to restart; empty answers yes.
    std::function<bool()> confirm;
    // The rig could not be saved before the update (`why`): true goes on
    // without it. Empty: the update does not start.
    std::function<bool(const QString& why)> go_on_without_backup;
    // The board is back and its rig was held against the one saved before the
    // update: the same, another, or not told (`check.why`); the file, and the
    // rig in it. Not called when no rig was saved.
    std::function<void(const RigCheck& check, const QString& path, const presets::Preset& rig)>
        rig_checked;
    // Let go of the board's port (the `dfu` answer's follow-up).
    std::function<void()> disconnect;
    // The machine's serial ports now; empty: `vport::scan_ports()`.
    std::function<QList<vport::PortInfo>()> scan_ports;
    // The board is back on this port: connect to it. The connection's
    // identity is then passed to `connected`.
    std::function<void(const vport::PortInfo& port)> board_back;
    // How a failed `dfu` job is reported, taken when it is asked; empty: its
    // first line as "bad".
    std::function<vlink::Fail()> fail_report;
};

class Sequence : public QObject {
    Q_OBJECT
public:
    Sequence(vlink::Link& link, vlink::Worker& worker, Hooks hooks, QObject* parent = nullptr);
    ~Sequence() override; // a transfer still running gives up

    void set_seams(Seams seams);
    const Seams& seams() const { return _seams; }

    // The package: remembered and shown at once; with `digest`, its SHA-256 is
    // computed on the worker and shown when it is back. A download has already
    // been held against the digest its catalogue publishes.
    void use(const QString& path, bool digest = true);
    const std::optional<QString>& package() const { return _path; }

    // The connected board's firmware version, serial and port, or that none
    // is connected. While an update waits for its board, a board with
    // another serial is not the one coming back: it is let go (`disconnect`),
    // its port is passed over and the wait goes on; false then.
    bool connected(const QString& image, const QString& serial = {}, const QString& device = {});
    void disconnected();

    // The updater drive now, without a word.
    std::optional<QString> find() const;
    // "Look again": reports the drive and, when idle, that it is mounted.
    std::optional<QString> look();
    // "Update the board": the whole sequence from wherever it stands.
    void run_update();
    // "Copy the package onto it": the copy and what follows.
    void copy_now();
    // The rig saved before the update that is running or ended last, if any.
    const std::optional<QString>& backup() const { return _backup_path; }

    // A `dfu` asked, a copy running or a watch waiting: one update at a time.
    bool busy() const { return _asking || _copying || !_watch.isEmpty(); }
    bool can_update() const { return _path.has_value() && !busy(); }
    bool can_copy() const { return can_update() && find().has_value(); }
    // What the sequence waits for: empty, WATCH_DRIVE or WATCH_PORT.
    const QString& watch() const { return _watch; }

    // For transfers on the worker: true once this sequence or the worker ends.
    std::function<bool()> cancelled() const;
    qint64 now_ms() const;

private:
    void _say(const QString& text, const QString& kind) const;
    void _state(const std::optional<QString>& dot, const QString& state) const;
    void _steps(const QString& text) const;
    void _stage(int stage) const;
    void _changed() const;
    void _back_up_then_ask();
    void _ask_dfu();
    void _compare_rig();
    void _copy();
    void _start_watch(const QString& name, int seconds);
    bool _expired();
    void _wait_for_drive();
    void _poll_drive();
    QList<vport::PortInfo> _ports() const;
    void _wait_for_port();
    void _poll_port();

    vlink::Link& _link;
    vlink::Worker& _worker;
    Hooks _hooks;
    Seams _seams;
    std::optional<QString> _path;
    quint64 _package_token = 0;
    QString _watch;
    qint64 _deadline = 0;
    bool _asking = false;
    bool _copying = false;
    // The last board seen, the version an update started from, and whether
    // the next connection is the board coming back from one.
    std::optional<QString> _image;
    std::optional<QString> _last_image;
    std::optional<QString> _before;
    bool _coming_back = false;
    QString _serial;
    QString _device;
    // The serial of the board being updated (empty: not known, the first
    // board back is taken), the ports not to take for it (other boards'),
    // and the one last handed to `board_back`.
    QString _expect_serial;
    QSet<QString> _passed_over;
    QString _handed;
    std::optional<QString> _backup_path;
    std::optional<presets::Preset> _backup_rig;
    std::shared_ptr<std::atomic<bool>> _abort = std::make_shared<std::atomic<bool>>(false);
    // Gone with the sequence: callbacks still queued on the worker find it so.
    std::shared_ptr<void> _life = std::make_shared<int>(0);
    QTimer* _look_timer = nullptr;
    QTimer* _disconnect_timer = nullptr;
};

// What the user reads once the board is back: the versions before (when
// known) and after.
QString back_message(const std::optional<QString>& before, const QString& after);
QString back_kind(const std::optional<QString>& before, const QString& after);

} // namespace firmware
