/*
 * Runs the update as a chain of steps driven by worker results and a poll timer, reporting through
 * the owner's hooks. run_update leads through the backup, the restart request, the wait for the
 * drive, the copy and the wait for the port; the owner then connects and calls connected, which
 * ends the run. An already mounted drive, or copy_now, enters at the copy. The watch name, its
 * deadline and the asking, copying and coming-back flags hold the position in the chain. Worker
 * callbacks check that the sequence still exists before touching it.
 */
#include "sequence.h"

#include "backup.h"
#include "ctl.h"
#include "transfer.h"
#include "updater_drive.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace firmware {

namespace {

// Kinds for the say and state hooks. The state hook gets an empty optional instead where none of
// them applies, as while copying.
const QString MUTED = QStringLiteral("muted");
const QString GOOD = QStringLiteral("good");
const QString WARN = QStringLiteral("warn");
const QString BAD = QStringLiteral("bad");

QString no_package() {
    return QCoreApplication::translate("firmware", "Choose or download a package first.");
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Error texts may run over several lines; the messages built here have room for one.
QString first_line(const QString& text) {
    const auto cut = text.indexOf(QLatin1Char('\n'));
    return cut < 0 ? text : text.left(cut);
}

// The sequence behind a callback that may outlive it.
struct Alive {
    // A plain pointer, to be used only after alive() has said yes. The check does not hold the
    // object, so check and use must happen on the thread that destroys the sequence.
    Sequence* seq;
    std::weak_ptr<void> life;
    bool alive() const { return !life.expired(); }
    Sequence* operator->() const { return seq; }
};

} // namespace

// The order is fixed: _stage passes indexes into this list, from 0 for saving the rig to 4 for
// connecting again, and -1 when no step is active.
QStringList stage_names() {
    return {QCoreApplication::translate("firmware", "Save the rig"),
            QCoreApplication::translate("firmware", "Restart into the updater"),
            QCoreApplication::translate("firmware", "Copy the package"),
            QCoreApplication::translate("firmware", "The board writes it"),
            QCoreApplication::translate("firmware", "Connect again")};
}

QString back_message(const std::optional<QString>& before, const QString& after) {
    if (!before || before->isEmpty())
        return QCoreApplication::translate("firmware", "The board is back on %1.").arg(after);
    if (*before == after)
        return QCoreApplication::translate("firmware",
                                           "The board is back on %1: the version did not change.")
            .arg(after);
    return QCoreApplication::translate("firmware", "Updated from %1 to %2.").arg(*before, after);
}

// An unchanged version is a warning, since the copy went through but the board runs what it ran
// before. An unknown earlier version counts as good.
QString back_kind(const std::optional<QString>& before, const QString& after) {
    return before && *before == after ? WARN : GOOD;
}

Sequence::Sequence(vlink::Link& link, vlink::Worker& worker, Hooks hooks, QObject* parent)
    : QObject(parent), _link(link), _worker(worker), _hooks(std::move(hooks)) {
    // Single shot: each poll arms the next one only if it found nothing and time remains, so a
    // finished watch leaves no timer running.
    _look_timer = new QTimer(this);
    _look_timer->setSingleShot(true);
    // One timer serves both waits. The watch is looked up when the timer fires, so a tick after
    // the watch was cleared does nothing.
    connect(_look_timer, &QTimer::timeout, this, [this] {
        if (_watch == WATCH_DRIVE)
            _poll_drive();
        else if (_watch == WATCH_PORT)
            _poll_port();
    });
    _disconnect_timer = new QTimer(this);
    _disconnect_timer->setSingleShot(true);
    connect(_disconnect_timer, &QTimer::timeout, this, [this] {
        if (_hooks.disconnect)
            _hooks.disconnect();
    });
}

Sequence::~Sequence() {
    // Tells a hash or copy still running on the worker to give up. The flag is held by the
    // callables from cancelled() as well, so they can read it after the sequence is gone.
    _abort->store(true);
}

void Sequence::set_seams(Seams seams) {
    _seams = std::move(seams);
}

std::function<bool()> Sequence::cancelled() const {
    // The worker stops first when its owner closes, long before the sequence
    // itself goes; either way a transfer in flight gives up.
    return [abort = _abort, worker = &_worker] { return abort->load() || worker->stopped(); };
}

// A steady clock, so that setting the system time neither cuts a wait short nor stretches it.
qint64 Sequence::now_ms() const {
    if (_seams.clock_ms)
        return _seams.clock_ms();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Sequence::_say(const QString& text, const QString& kind) const {
    if (_hooks.say)
        _hooks.say(text, kind);
}
void Sequence::_state(const std::optional<QString>& dot, const QString& state) const {
    if (_hooks.state)
        _hooks.state(dot, state);
}
void Sequence::_steps(const QString& text) const {
    if (_hooks.steps)
        _hooks.steps(text);
}
void Sequence::_stage(int stage) const {
    if (_hooks.stage)
        _hooks.stage(stage);
}
void Sequence::_changed() const {
    if (_hooks.changed)
        _hooks.changed();
}

// ---------------------------------------------------------------- the package

void Sequence::use(const QString& path, bool digest) {
    _path = path;
    const QFileInfo info(path);
    // Shown at once without a digest; the worker's result replaces this label with one that
    // carries the SHA-256.
    const QString shown = package_label(info.fileName(), info.size(), {});
    if (_hooks.package)
        _hooks.package(shown);
    _changed();
    // Raised even when no digest is wanted, so that one still being computed for an earlier
    // package cannot overwrite this label.
    const quint64 token = ++_package_token;
    if (!digest)
        return;
    // Reading a package of several megabytes is the worker's business; a
    // digest that comes back after another package was chosen is dropped.
    const Alive self{this, _life};
    _worker.submit([path, cancelled = cancelled()] { return file_sha256(path, cancelled); },
                   [self, token, path](const QString& hex) {
                       if (!self.alive() || self->_package_token != token || !self->_hooks.package)
                           return;
                       const QFileInfo now(path);
                       self->_hooks.package(package_label(now.fileName(), now.size(), hex));
                   },
                   [](const std::exception&) {
                       // An unreadable package says so when it is copied.
                   });
}

// ---------------------------------------------------------------- the board

bool Sequence::connected(const QString& image, const QString& serial, const QString& device) {
    // Only a board awaited after an update is checked, and only when its serial was known at the
    // start. False tells the owner that this board was turned away and will be disconnected.
    if (_coming_back && !_expect_serial.isEmpty() && serial != _expect_serial) {
        // Never compared, offered the backup or counted as the result.
        _coming_back = false;
        // The owner may leave the device out; the port last handed to board_back is then the one
        // that answered.
        const QString port = device.isEmpty() ? _handed : device;
        // Without this the next poll would find the same board again and hand it over in a loop.
        if (!port.isEmpty())
            _passed_over.insert(port);
        _say(QCoreApplication::translate("firmware", "Another VOREN board answered on %1 (%2); "
                                                     "still waiting for the one being updated.")
                 .arg(port, serial.isEmpty() ? QCoreApplication::translate("firmware", "no serial")
                                             : serial),
             MUTED);
        _watch = WATCH_PORT; // on the same clock as before
        _changed();
        _stage(3);
        const Alive self{this, _life};
        // Let go from the event loop, not from inside the owner's connect.
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self.alive())
                    return;
                if (self->_hooks.disconnect)
                    self->_hooks.disconnect();
                // Polling resumes only after the wrong board has been let go. The watch was set
                // directly, without _start_watch, so the old deadline still counts.
                self->_look_timer->start(POLL_MS);
            },
            Qt::QueuedConnection);
        return false;
    }
    // The image is kept twice: disconnected() clears _image, while _last_image stays, so a run
    // started with the board already in its updater can still name the version it came from.
    _image = image;
    _last_image = image;
    _serial = serial;
    _device = device;
    // During a watch the state line belongs to the running update and is left alone.
    if (_watch.isEmpty())
        _state(MUTED, QCoreApplication::translate("firmware", "ready"));
    // Set by _poll_port just before it hands the port over, so an ordinary connect skips this
    // part.
    if (_coming_back) {
        _coming_back = false;
        // The steps led here; what they said is over now.
        _steps(QString());
        _stage(-1);
        _say(back_message(_before, image), back_kind(_before, image));
        _compare_rig();
    }
    return true;
}

void Sequence::disconnected() {
    _image.reset();
    // A disconnect during a watch is the expected restart, so the update's own state stays in
    // view.
    if (_watch.isEmpty())
        _state(MUTED,
               QCoreApplication::translate("firmware", "no board — the updater drive still works"));
}

// ---------------------------------------------------------------- the drive

std::optional<QString> Sequence::find() const {
    return _seams.drive_bases ? firmware::find_updater_drive(*_seams.drive_bases)
                              : firmware::find_updater_drive();
}

// Reports the drive to the owner whether found or not, so a drive that has gone clears what was
// shown.
std::optional<QString> Sequence::look() {
    const auto drive = find();
    if (_hooks.drive)
        _hooks.drive(drive ? std::optional<QString>(native(*drive)) : std::nullopt);
    // While an update runs the drive stays mounted until the board has taken
    // the package; its state says more than "mounted" does.
    if (drive && !busy())
        _state(GOOD, QCoreApplication::translate("firmware", "updater mounted"));
    _changed();
    return drive;
}

// ---------------------------------------------------------------- the sequence

void Sequence::run_update() {
    if (busy())
        return;
    if (!_path) {
        _say(no_package(), WARN);
        return;
    }
    // Taken from the last image seen, since the link may already be closed here.
    _before = _last_image;
    _coming_back = false;
    _backup_path.reset();
    _backup_rig.reset();
    // The board coming back is this one, known by its serial; boards of ours
    // on other ports now are not it.
    _expect_serial = _link.is_open() ? _serial : QString();
    _passed_over.clear();
    // With the board on COM3 and another of ours on COM5, COM5 is passed over now; otherwise the
    // wait for the port would find it at once and take it for the updated board.
    if (!_expect_serial.isEmpty() && !_device.isEmpty())
        for (const auto& p : _ports())
            if (p.ours && p.device != _device)
                _passed_over.insert(p.device);
    // The board is already in its updater and answers no requests, so the confirmation, the backup
    // and the restart are skipped.
    if (find()) {
        _steps(QCoreApplication::translate("firmware", "The updater is already mounted. Copying."));
        _copy();
        return;
    }
    if (!_link.is_open()) {
        _say(QCoreApplication::translate("firmware",
                                         "Connect to the board first, or hold its button while "
                                         "plugging the USB in to reach the updater by hand."),
             WARN);
        return;
    }
    // Without a confirm hook the run goes ahead.
    if (_hooks.confirm && !_hooks.confirm())
        return;
    _back_up_then_ask();
}

// The restart into the updater drops whatever was not saved on the board: the
// board goes into a "before update" snapshot first, on the worker like every board request.
void Sequence::_back_up_then_ask() {
    // Stays set through the backup and the restart request, until the board has answered or a step
    // has failed.
    _asking = true;
    _stage(0);
    _backup_path.reset();
    _backup_rig.reset();
    _changed();
    // Worker jobs capture the link and not this, so they never touch a sequence that is gone; the
    // link has to outlive them.
    auto* link = &_link;
    const QString root = _seams.snapshots;
    const Alive self{this, _life};
    _worker.submit(
        [link, root] {
            return back_up_rig([link](const QString& verb,
                                      const ctl::Args& args) { return link->request(verb, args); },
                               snapshots::Store(root));
        },
        [self](const Backup& b) {
            if (!self.alive())
                return;
            // Kept for _compare_rig, which needs both the rig and the path once the board is back.
            self->_backup_path = b.path;
            self->_backup_rig = b.rig;
            self->_say(saved_message(b.path), GOOD);
            self->_ask_dfu();
        },
        [self](const std::exception& e) {
            if (!self.alive())
                return;
            const QString why = first_line(QString::fromUtf8(e.what()));
            // Without the hook the answer is no, so an update never goes past a failed backup
            // unless the owner agrees.
            const bool go_on =
                self->_hooks.go_on_without_backup && self->_hooks.go_on_without_backup(why);
            // The hook runs the owner's code, which may have destroyed the sequence while it was
            // asking.
            if (!self.alive())
                return;
            if (go_on) {
                self->_ask_dfu();
                return;
            }
            self->_asking = false;
            self->_changed();
            self->_stage(-1);
            self->_say(QCoreApplication::translate(
                           "firmware", "The update did not start: the rig could not be saved "
                                       "first (%1).")
                           .arg(why),
                       WARN);
        });
}

void Sequence::_ask_dfu() {
    _asking = true;
    _stage(1);
    _changed();
    // The reporter is fetched before the request is sent, so the owner can tie it to the moment of
    // asking. The default uses this, which holds because it is called only after the alive check.
    vlink::Fail report = _hooks.fail_report ? _hooks.fail_report() : vlink::Fail();
    if (!report)
        report = [this](const std::exception& e) {
            _say(first_line(QString::fromUtf8(e.what())), BAD);
        };
    auto* link = &_link;
    const Alive self{this, _life};
    _worker.submit(
        [link] { return link->request(ctl::verb::DFU, {}, ctl::DFU_WAIT_S); },
        [self](const ctl::Reply& reply) {
            if (!self.alive())
                return;
            self->_asking = false;
            self->_changed();
            // A reply that is not ok is the board's own refusal; a request that failed altogether
            // arrives as an exception in the second callback.
            if (!reply.ok) {
                self->_stage(-1);
                const QString reason = reply.error().value_or(QString());
                self->_say(QCoreApplication::translate("firmware", "The board refused: %1")
                               .arg(reason.isEmpty() ? QStringLiteral("?") : reason),
                           BAD);
                return;
            }
            self->_state(WARN,
                         QCoreApplication::translate("firmware", "restarting into the updater"));
            self->_steps(QCoreApplication::translate(
                "firmware", "Asked the board to restart. Its port closes now — that "
                            "is the update starting."));
            // The link is closed a little later by its own timer, while the search for the drive
            // begins at once.
            self->_disconnect_timer->start(DFU_DISCONNECT_MS);
            self->_wait_for_drive();
        },
        [self, report](const std::exception& e) {
            if (!self.alive())
                return;
            self->_asking = false;
            self->_changed();
            self->_stage(-1);
            report(e);
        });
}

// Back on the new image: the window and vorenctl are told the one comparison
// with the rig saved before, whatever they make of it.
void Sequence::_compare_rig() {
    // Both are empty after copy_now, after a run that found the drive mounted, and after one that
    // went on without a backup, so no comparison is made then.
    if (!_backup_rig || !_backup_path || !_hooks.rig_checked)
        return;
    auto* link = &_link;
    const Alive self{this, _life};
    // Copied, because a new run resets the members while this job may still be under way.
    const presets::Preset saved = *_backup_rig;
    const QString path = *_backup_path;
    // No failure callback is given: check_rig turns an exception into Unknown, so the hook also
    // hears of a rig that could not be read.
    _worker.submit(
        [link, saved] {
            return check_rig([link](const QString& verb,
                                    const ctl::Args& args) { return link->request(verb, args); },
                             saved);
        },
        [self, saved, path](const RigCheck& check) {
            if (self.alive())
                self->_hooks.rig_checked(check, path, saved);
        });
}

void Sequence::_start_watch(const QString& name, int seconds) {
    // A poll left over from the watch before would otherwise fire early into the new one.
    _look_timer->stop();
    _watch = name;
    _deadline = now_ms() + qint64(seconds) * 1000;
    _changed();
}

// Not a plain query: once the deadline is reached it also ends the watch, so the caller only has
// to report it.
bool Sequence::_expired() {
    if (now_ms() < _deadline)
        return false;
    _watch.clear();
    _changed();
    return true;
}

void Sequence::_wait_for_drive() {
    _start_watch(WATCH_DRIVE, DRIVE_WAIT_S);
    _poll_drive();
}

void Sequence::_poll_drive() {
    // The watch may have ended or changed since this poll was armed.
    if (_watch != WATCH_DRIVE)
        return;
    // Looked for before the deadline is checked, so a drive that turns up just as time runs out is
    // still used.
    if (const auto drive = find()) {
        // Cleared before the copy starts, so that no later tick can start a second one.
        _watch.clear();
        _changed();
        if (_hooks.drive)
            _hooks.drive(native(*drive));
        _state(GOOD, QCoreApplication::translate("firmware", "updater mounted"));
        _steps(QCoreApplication::translate("firmware",
                                           "The updater is mounted at %1. Copying the package.")
                   .arg(native(*drive)));
        _copy();
        return;
    }
    if (_expired()) {
        _stage(-1);
        _state(std::nullopt, QCoreApplication::translate("firmware", "no updater drive"));
        _steps(QCoreApplication::translate(
            "firmware",
            "No updater drive appeared. Some machines need the board unplugged and plugged back in "
            "before they mount it; the package is still chosen, so press Update again once it is "
            "there."));
        _say(QCoreApplication::translate("firmware", "The updater drive never appeared."), WARN);
        return;
    }
    _look_timer->start(POLL_MS);
}

void Sequence::copy_now() {
    // A second copy queued behind a running one would land on a drive the
    // board is already taking in.
    if (busy())
        return;
    _before = _last_image;
    _coming_back = false;
    _backup_path.reset();
    _backup_rig.reset();
    // A drive mounted by hand: whose it is cannot be told, so the first
    // board back is it.
    _expect_serial.clear();
    _passed_over.clear();
    _copy();
}

void Sequence::_copy() {
    // Looked up again although the caller may have just found it, since the drive can vanish in
    // between and copy_now has not looked at all.
    const auto drive = find();
    if (!_path) {
        _stage(-1);
        _say(no_package(), WARN);
        return;
    }
    if (!drive) {
        _stage(-1);
        _say(QCoreApplication::translate("firmware", "The updater drive is not mounted."), WARN);
        return;
    }
    const QString from = *_path;
    const QString name = QFileInfo(from).fileName();
    const QString to = QDir(*drive).filePath(name);
    // The package was chosen from the updater drive itself, so source and target are one file and
    // a copy would write it over itself.
    if (same_file(from, to)) {
        _stage(-1);
        _say(QCoreApplication::translate("firmware",
                                         "%1 is already on the updater drive — there is nothing to "
                                         "copy. If the board did not restart, INFO.TXT on the "
                                         "drive says why.")
                 .arg(name),
             WARN);
        _changed();
        return;
    }
    _stage(2);
    _state(std::nullopt, QCoreApplication::translate("firmware", "copying"));
    _steps(
        QCoreApplication::translate("firmware", "Copying %1 onto %2.").arg(name, native(*drive)));
    _copying = true;
    _changed();
    // Progress opens with 0 and closes with -1, which ended sends after both success and failure.
    if (_hooks.copy_progress)
        _hooks.copy_progress(0);

    const Alive self{this, _life};
    auto* worker = &_worker;
    // The copy runs in a worker job, so each percentage goes through the worker's post instead of
    // calling the hook from inside the job.
    const Progress progress =
        in_percent([worker](std::function<void()> fn) { worker->post(std::move(fn)); },
                   [self](int percent) {
                       // A percentage delivered after the copy has ended is dropped; it would
                       // otherwise bring the progress back after the closing -1.
                       if (self.alive() && self->_copying && self->_hooks.copy_progress)
                           self->_hooks.copy_progress(percent);
                   });
    // To be called only once alive() has been checked, as it uses the sequence without asking.
    const auto ended = [self] {
        self->_copying = false;
        if (self->_hooks.copy_progress)
            self->_hooks.copy_progress(-1);
    };
    _worker.submit(
        [from, to, cancelled = cancelled(), progress] {
            copy_to_drive(from, to, cancelled, progress);
        },
        [self, ended] {
            if (!self.alive())
                return;
            ended();
            self->_state(
                GOOD, QCoreApplication::translate("firmware", "copied — the board is verifying"));
            self->_steps(QCoreApplication::translate(
                "firmware", "Copied. The board checks the signature, writes it and restarts on "
                            "its own. Waiting for it to come back."));
            self->_say(QCoreApplication::translate("firmware",
                                                   "Copied. Waiting for the board to come back."),
                       GOOD);
            self->_stage(3);
            // Starting this watch also calls _changed, which is why the success path has no call
            // of its own, unlike the failure path below.
            self->_wait_for_port();
        },
        [self, ended](const std::exception& e) {
            if (!self.alive())
                return;
            // No wait for the port follows a failed copy, even though a vanished drive can mean
            // that the board took the file; the text tells the user to check the version instead.
            ended();
            self->_changed();
            const QString why = first_line(QString::fromUtf8(e.what()));
            self->_stage(-1);
            self->_state(WARN, QCoreApplication::translate("firmware", "copy interrupted"));
            self->_steps(QCoreApplication::translate(
                             "firmware", "The copy did not finish: %1. If the drive disappeared, "
                                         "the board took the file and restarted — wait for it and "
                                         "check the version at the top.")
                             .arg(why));
            self->_say(QCoreApplication::translate("firmware", "Could not copy: %1").arg(why), BAD);
        });
}

QList<vport::PortInfo> Sequence::_ports() const {
    return _hooks.scan_ports ? _hooks.scan_ports() : vport::scan_ports();
}

void Sequence::_wait_for_port() {
    _start_watch(WATCH_PORT, PORT_WAIT_S);
    _poll_port();
}

void Sequence::_poll_port() {
    if (_watch != WATCH_PORT)
        return;
    QList<vport::PortInfo> ours;
    // Ports passed over are other boards: those present when the run began, and those that
    // answered with a different serial.
    for (const auto& p : _ports())
        if (p.ours && !_passed_over.contains(p.device))
            ours.append(p);
    if (!ours.isEmpty()) {
        // The watch, the flag and the port are all set before the hook is called, because the
        // owner may connect and call connected() from inside it, and connected() reads all three.
        // For a wrong board it sets the watch again.
        _watch.clear();
        _changed();
        _stage(4);
        _state(GOOD, QCoreApplication::translate("firmware", "board is back"));
        _steps(QCoreApplication::translate("firmware", "The board is back. Connecting."));
        _coming_back = true;
        _handed = ours.first().device;
        if (_hooks.board_back)
            _hooks.board_back(ours.first());
        return;
    }
    // The coming-back flag stays unset, so a board that appears after this is treated as an
    // ordinary connect, with no version message and no rig comparison.
    if (_expired()) {
        _stage(-1);
        _state(std::nullopt, QCoreApplication::translate("firmware", "board has not come back"));
        _steps(QCoreApplication::translate(
            "firmware",
            "The board has not reappeared as a serial port. Give it a moment and press Rescan at "
            "the top; if the updater drive is still mounted, open INFO.TXT on it to see what the "
            "bootloader made of the file."));
        _say(QCoreApplication::translate("firmware", "The board has not come back yet."), WARN);
        return;
    }
    _look_timer->start(POLL_MS);
}

} // namespace firmware
