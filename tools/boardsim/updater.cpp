/*
 * Plays the bootloader's update cycle on a worker thread: a folder acts as the drive, and a phase
 * machine polls it for a package, checks it and brings the board back. enter() starts a cycle and
 * wakes loop(), which calls step() under the lock and runs the callback it hands back only after
 * releasing that lock. Timed phases end at `due`; the mounted phase has no deadline and lasts
 * until a package is accepted, the folder disappears or stop() comes.
 */
#include "updater.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

namespace boardsim {

namespace {

using Clock = std::chrono::steady_clock;

// check_package() skips exactly this many bytes to reach the key lines, so the closing newline
// belongs to it.
const QByteArray MAGIC = "VOREN-RFU 1\n";
// Stands in for the maker's signing key: enough to tell our packages from
// arbitrary files, which is all the simulated bootloader needs.
const QByteArray SIGNING_KEY = "voren-sim signing key\n";
constexpr int LOOK_MS = 100;
constexpr int HEADER_MAX = 1024;

// The newline after the version keeps the two inputs apart: without it, version "1.4" with image
// "0abc" would hash the same as version "1.40" with image "abc".
QByteArray signature(const QString& version, const QByteArray& image) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(SIGNING_KEY);
    h.addData(version.toUtf8() + "\n");
    h.addData(image);
    return h.result().toHex();
}

// Takes the leading digits of each dotted piece and stops at the first piece without any: "1.4.0b"
// gives 1, 4, 0 and "1.x.5" gives just 1.
QList<int> numbers(const QString& version) {
    QList<int> out;
    for (const QString& piece : version.split(QLatin1Char('.'))) {
        int n = 0;
        while (n < piece.size() && piece.at(n).isDigit())
            ++n;
        if (n == 0)
            break;
        out.append(piece.left(n).toInt());
    }
    return out;
}

} // namespace

QByteArray make_package(const QString& version, const QByteArray& image) {
    QByteArray out = MAGIC;
    out += "version=" + version.toUtf8() + "\n";
    out += "length=" + QByteArray::number(image.size()) + "\n";
    out += "signature=" + signature(version, image) + "\n\n";
    out += image;
    return out;
}

PackageCheck check_package(const QByteArray& bytes) {
    PackageCheck c;
    const auto end = bytes.indexOf("\n\n");
    if (end < 0) {
        // A copy in progress may be shorter than the magic itself, hence the test both ways:
        // "VOREN" or an empty file may still grow, "hello" may not.
        const bool may_grow =
            bytes.size() < HEADER_MAX && (bytes.startsWith(MAGIC) || MAGIC.startsWith(bytes));
        c.result = may_grow ? PackageCheck::Result::incomplete : PackageCheck::Result::bad;
        c.why = QStringLiteral("not a VOREN package");
        return c;
    }
    if (!bytes.startsWith(MAGIC)) {
        c.why = QStringLiteral("not a VOREN package");
        return c;
    }
    QString version;
    qint64 length = -1;
    QByteArray sign;
    for (const QByteArray& line : bytes.mid(MAGIC.size(), end - MAGIC.size()).split('\n')) {
        const auto eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        if (key == "version")
            version = QString::fromUtf8(value);
        else if (key == "length")
            length = value.toLongLong();
        else if (key == "signature")
            sign = value;
    }
    const QByteArray image = bytes.mid(end + 2);
    c.version = version;
    if (version.isEmpty() || length < 0 || sign.isEmpty()) {
        c.why = QStringLiteral("the package header is damaged");
        return c;
    }
    if (image.size() < length) {
        c.result = PackageCheck::Result::incomplete;
        c.why = QStringLiteral("the package is incomplete");
        return c;
    }
    if (image.size() > length || sign != signature(version, image)) {
        c.why = QStringLiteral("the signature does not check out");
        return c;
    }
    c.result = PackageCheck::Result::ok;
    return c;
}

// The shorter list is padded with zeros because list comparison ranks a bare prefix lower. So
// "1.4" equals "1.4.0", and "1.10" against "1.9.2" compares 1, 10, 0 with 1, 9, 2 and gives 1.
int compare_versions(const QString& a, const QString& b) {
    QList<int> x = numbers(a);
    QList<int> y = numbers(b);
    while (x.size() < y.size())
        x.append(0);
    while (y.size() < x.size())
        y.append(0);
    return x < y ? -1 : (y < x ? 1 : 0);
}

// State shared by the worker thread and the callers of Updater. `m` guards the phase and the
// fields that change with it; Board callbacks run with it released, so they may call enter() or
// drive().
class UpdaterImpl {
public:
    enum class Phase { idle, dropping, mounting, mounted, restarting, returning };

    UpdaterImpl(Updater::Options o, Updater::Board b) : opt(std::move(o)), board(std::move(b)) {
        thread = std::thread([this] { loop(); });
    }

    void loop();
    // Each returns what to do with the board once the lock is released.
    std::function<void()> step(Clock::time_point now);
    bool mount(); // false, with `trouble` set, when the drive cannot appear
    void unmount();
    void verdict(const QString& text);
    std::function<void()> look(Clock::time_point now);

    Updater::Options opt;
    Updater::Board board;
    mutable std::mutex m;
    std::condition_variable cv;
    bool quit = false;
    Phase phase = Phase::idle;
    // When the current timed phase ends; idle and mounted do not read it.
    Clock::time_point due;
    QString folder;  // set while mounted
    QString trouble; // why the drive last failed to mount
    QString running;
    QString accepted;
    // The package being copied: its name, size and when it last grew.
    QString growing;
    qint64 grown_size = -1;
    Clock::time_point grown_at;
    std::thread thread;
};

void UpdaterImpl::loop() {
    std::unique_lock lk(m);
    while (!quit) {
        const auto now = Clock::now();
        std::function<void()> act = step(now);
        if (act) {
            lk.unlock();
            act();
            lk.lock();
            // The lock was open during the callback, so a stop() or enter() may have sent its
            // notify while nobody waited; quit and phase are looked at again before any wait.
            continue;
        }
        if (phase == Phase::idle)
            cv.wait(lk);
        else if (phase == Phase::mounted)
            cv.wait_for(lk, std::chrono::milliseconds(LOOK_MS));
        else
            cv.wait_until(lk, due);
    }
}

std::function<void()> UpdaterImpl::step(Clock::time_point now) {
    const auto later = [&](Phase next) {
        phase = next;
        due = now + std::chrono::milliseconds(opt.step_ms);
    };
    switch (phase) {
    case Phase::idle:
        return {};
    case Phase::dropping:
        if (now < due)
            return {};
        // The phase moves before loop() gets the callback, so drop_port runs once per cycle and
        // the next step is timed from here, not from the callback's return.
        later(Phase::mounting);
        return board.drop_port;
    case Phase::mounting:
        if (now < due)
            return {};
        // A drive that cannot appear would leave the board gone for good, and whoever waits for
        // it waiting forever: the board gives up and restarts into the image it has.
        if (!mount())
            later(Phase::returning);
        return {};
    case Phase::mounted:
        return look(now);
    case Phase::restarting:
        if (now < due)
            return {};
        // The drive goes first, then install runs, and come_back follows a step later, once
        // install has returned.
        unmount();
        later(Phase::returning);
        return [b = board, v = accepted] {
            if (b.install)
                b.install(v);
        };
    case Phase::returning:
        if (now < due)
            return {};
        // Already idle when the callback runs, so an enter() made during come_back is not turned
        // away as busy.
        phase = Phase::idle;
        return board.come_back;
    }
    return {};
}

// The existence test comes before mkpath() because mkpath() also succeeds on a folder that is
// already there.
bool UpdaterImpl::mount() {
    const QString path = QDir(opt.base).filePath(UPDATER_FOLDER);
    // Never take over a folder that is not ours.
    if (QFileInfo::exists(path) || !QDir().mkpath(path)) {
        trouble =
            QStringLiteral("cannot mount the updater drive at %1: %2")
                .arg(path, QFileInfo::exists(path) ? QStringLiteral("something is already there")
                                                   : QStringLiteral("the folder cannot be made"));
        std::fprintf(stderr, "voren-sim: %s; back to the running image\n", qPrintable(trouble));
        return false;
    }
    trouble.clear();
    folder = path;
    phase = Phase::mounted;
    // A name left from an earlier mount would let a new copy of the same name and size inherit the
    // old settling time.
    growing.clear();
    verdict(QStringLiteral("Copy a signed .rfu package onto this drive."));
    return true;
}

// Does nothing when no drive is mounted, so stop() can call it whatever the phase was. rmdir()
// takes only an empty folder, so a subfolder someone made on the drive stays.
void UpdaterImpl::unmount() {
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
    QDir().rmdir(folder);
    folder.clear();
}

void UpdaterImpl::verdict(const QString& text) {
    QFile f(QDir(folder).filePath(INFO_FILE));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write(QStringLiteral("VOREN One updater\r\nRunning image: %1\r\n%2\r\n")
                .arg(running, text)
                .toUtf8());
}

std::function<void()> UpdaterImpl::look(Clock::time_point now) {
    if (!QFileInfo(folder).isDir()) {
        // Somebody took the drive away; the board stays in its updater.
        folder.clear();
        phase = Phase::idle;
        return {};
    }
    QDir dir(folder);
    const QStringList found =
        dir.entryList({QStringLiteral("*.rfu"), QStringLiteral("*.RFU")}, QDir::Files);
    if (found.isEmpty())
        return {};
    const QString name = found.first();
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    f.close();
    const PackageCheck c = check_package(bytes);
    if (c.result == PackageCheck::Result::incomplete) {
        // A change of name or size restarts the settling time. With settle_ms at 3000, a copy
        // stuck at 500 bytes is refused about three seconds after that size was first seen.
        if (name != growing || bytes.size() != grown_size) {
            growing = name;
            grown_size = bytes.size();
            grown_at = now;
            return {};
        }
        if (now - grown_at < std::chrono::milliseconds(opt.settle_ms))
            return {};
    }
    growing.clear();
    dir.remove(name);
    if (c.result != PackageCheck::Result::ok) {
        // An unfinished header comes back with the "not a VOREN package" reason, so the incomplete
        // case brings its own words.
        verdict(QStringLiteral("Refused %1: %2.")
                    .arg(name, c.result == PackageCheck::Result::incomplete
                                   ? QStringLiteral("the package is incomplete")
                                   : c.why));
        return {};
    }
    // Only an older version is refused; the running one may be installed again.
    if (compare_versions(c.version, running) < 0) {
        verdict(QStringLiteral("Refused %1: %2 is older than the running image %3.")
                    .arg(name, c.version, running));
        return {};
    }
    verdict(
        QStringLiteral("Accepted %1: version %2. Writing it and restarting.").arg(name, c.version));
    accepted = c.version;
    phase = Phase::restarting;
    // The drive stays up for one more step, so the host can still read the verdict.
    due = now + std::chrono::milliseconds(opt.step_ms);
    return {};
}

Updater::Updater(Options options, Board board)
    : _d(std::make_unique<UpdaterImpl>(std::move(options), std::move(board))) {}

Updater::~Updater() {
    stop();
}

bool Updater::enter(bool drop_port, const QString& image) {
    std::lock_guard g(_d->m);
    if (_d->quit || _d->opt.base.isEmpty() || _d->phase != UpdaterImpl::Phase::idle)
        return false;
    _d->running = image;
    _d->due = Clock::now() + std::chrono::milliseconds(_d->opt.step_ms);
    _d->phase = drop_port ? UpdaterImpl::Phase::dropping : UpdaterImpl::Phase::mounting;
    _d->cv.notify_all();
    return true;
}

QString Updater::drive() const {
    std::lock_guard g(_d->m);
    return _d->folder;
}

QString Updater::trouble() const {
    std::lock_guard g(_d->m);
    return _d->trouble;
}

// Waits for a callback in progress, so it must not be called from a Board callback, nor with a
// lock held that one of them needs. A second call, such as the destructor's, finds the thread
// joined and nothing mounted.
void Updater::stop() {
    {
        std::lock_guard g(_d->m);
        _d->quit = true;
        _d->cv.notify_all();
    }
    if (_d->thread.joinable())
        _d->thread.join();
    std::lock_guard g(_d->m);
    _d->unmount();
    _d->phase = UpdaterImpl::Phase::idle;
}

} // namespace boardsim
