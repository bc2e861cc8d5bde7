/*
 * Gives tests the two ends of a pseudo-terminal and a catcher for the error stream. The
 * constructor makes the pair and sets the terminal side raw; bytes then go out through the master,
 * and what comes back gathers in `_in`. `read_line` and `read_for` share that buffer, so what one
 * leaves the other returns. After `hang_up` the master is -1: writing throws and reading gives
 * nothing more from the port.
 */
#include "pty_pair.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Call it straight after the call that failed, since a later one may overwrite `errno`.
void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

} // namespace

PtyPair::PtyPair() {
    _master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (_master < 0)
        fail("posix_openpt");
    // Both must come before the terminal side is opened; a locked one refuses to open.
    if (::grantpt(_master) != 0 || ::unlockpt(_master) != 0)
        fail("grantpt");
    char name[128];
    if (::ptsname_r(_master, name, sizeof name) != 0)
        fail("ptsname");
    _device = QString::fromLocal8Bit(name);
    // The terminal side starts raw, so nothing written before a host opens
    // it is echoed or rewritten.
    int fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        fail("open pty");
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    ::close(fd);
}

PtyPair::~PtyPair() {
    if (_device_fd >= 0)
        ::close(_device_fd);
    if (_probe_fd >= 0)
        ::close(_probe_fd);
    hang_up();
}

// A second call returns the same descriptor, so the caller must not close it.
int PtyPair::open_device_raw() {
    if (_device_fd >= 0)
        return _device_fd;
    _device_fd = ::open(_device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (_device_fd < 0)
        fail("open pty");
    termios t{};
    ::tcgetattr(_device_fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(_device_fd, TCSANOW, &t);
    return _device_fd;
}

// Counts on a descriptor of its own, kept for later calls. It asks for the number only and reads
// nothing, so the host still gets its bytes.
int PtyPair::unread() {
    int n = 0;
    if (_probe_fd < 0) {
        // Left as the host set it up.
        _probe_fd = ::open(_device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (_probe_fd < 0)
            fail("open pty");
    }
    if (::ioctl(_probe_fd, FIONREAD, &n) != 0)
        fail("FIONREAD");
    return n;
}

void PtyPair::write(const QByteArray& bytes) {
    if (_master < 0)
        throw std::runtime_error("pty hung up");
    write_fd(_master, bytes);
}

void PtyPair::write_fd(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // May take only part of the bytes; `done` makes the next round go on from there.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("write");
        }
        done += n;
    }
}

QByteArray PtyPair::read_line_fd(int fd, QByteArray& buffer, int timeout_ms) {
    QDeadlineTimer deadline(timeout_ms);
    for (;;) {
        // Looked at before waiting, so a line already held comes back even with no time left. With
        // "ab\ncd" in the buffer, "ab" is returned and "cd" stays.
        const qsizetype nl = buffer.indexOf('\n');
        if (nl >= 0) {
            QByteArray line = buffer.left(nl);
            buffer.remove(0, nl + 1);
            return line;
        }
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, int(deadline.remainingTime()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return QByteArray();
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // On Linux the master fails with EIO once the terminal side has been closed by all, which
        // ends the read as well.
        if (n <= 0)
            return QByteArray();
        buffer.append(chunk, n);
    }
}

QByteArray PtyPair::read_line(int timeout_ms) {
    if (_master < 0)
        return QByteArray();
    return read_line_fd(_master, _in, timeout_ms);
}

// Waits out the full time even when bytes come early, then hands over `_in` with whatever
// `read_line` left there.
QByteArray PtyPair::read_for(int ms) {
    QDeadlineTimer deadline(ms);
    while (_master >= 0 && !deadline.hasExpired()) {
        pollfd p{_master, POLLIN, 0};
        const int r = ::poll(&p, 1, int(deadline.remainingTime()));
        if (r <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = ::read(_master, chunk, sizeof chunk);
        if (n <= 0)
            break;
        _in.append(chunk, n);
    }
    QByteArray out;
    out.swap(_in);
    return out;
}

void PtyPair::hang_up() {
    if (_master >= 0)
        ::close(_master);
    _master = -1;
}

StderrCapture::StderrCapture() {
    // Text buffered earlier goes to the old stream, not into the capture.
    std::fflush(stderr);
    char name[] = "/tmp/voren-stderr-XXXXXX";
    _file = ::mkstemp(name);
    if (_file < 0)
        fail("mkstemp");
    ::unlink(name);
    _saved = ::dup(STDERR_FILENO);
    ::dup2(_file, STDERR_FILENO);
}

StderrCapture::~StderrCapture() {
    // Flushed while the file is still in place, so late text does not reach the restored stream.
    std::fflush(stderr);
    ::dup2(_saved, STDERR_FILENO);
    ::close(_saved);
    ::close(_file);
}

QString StderrCapture::text() const {
    std::fflush(stderr);
    QByteArray all;
    char chunk[4096];
    off_t at = 0;
    for (;;) {
        // Reads at its own offset: the file position is shared with the redirected stream, and
        // moving it would misplace the next write.
        const ssize_t n = ::pread(_file, chunk, sizeof chunk, at);
        if (n <= 0)
            break;
        all.append(chunk, n);
        at += n;
    }
    return QString::fromUtf8(all);
}
