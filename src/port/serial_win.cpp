// The port through Win32 overlapped I/O. A one-byte overlapped read stays
// pending while the port is quiet; its event handle is what QWinEventNotifier
// watches, so the I/O thread's own event loop is woken with no polling and no
// second thread. When it completes, the rest the driver has queued is read
// at once, and the one-byte read is put back. (Waiting on WaitCommEvent would
// be the obvious design, but wine cancels that wait on a port that has no
// modem lines, such as the pseudo-terminal our tests map a COM port onto;
// reads with "return at once" time-outs are left pending there as well.)
#include "read_guard.h"
#include "serial_port.h"
#include "win_settle.h"

#include <QCoreApplication>
#include <QWinEventNotifier>

#include <windows.h>

#include <memory>

namespace vport {

namespace {

QString system_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text = n ? QString::fromWCharArray(buffer, int(n)).trimmed()
                     : QCoreApplication::translate("vport", "system error %1").arg(code);
    if (buffer)
        LocalFree(buffer);
    // The system's sentences end with a full stop; ours join them after " — ".
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// The blocks the system writes into while an operation is under way. They
// live on the heap so that a close which cannot see an operation finish can
// let them go rather than free memory the driver may still write.
struct Ops {
    OVERLAPPED first{}; // the pending one-byte read
    OVERLAPPED read{};  // what was queued behind it
    char byte = 0;
};
// The write under way has a block of its own: when its cancel cannot be seen
// to end, this one is left to the driver and the next write gets a new one.
struct WriteOp {
    WriteOp() { ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~WriteOp() { CloseHandle(ov.hEvent); }
    WriteOp(const WriteOp&) = delete;
    WriteOp& operator=(const WriteOp&) = delete;
    OVERLAPPED ov{};
    // The bytes of the write under way: the driver reads them until it ends,
    // so they stay put while later writes queue up behind them.
    QByteArray sending;
};

class WinSerialPort final : public SerialPort {
public:
    ~WinSerialPort() override { close(); }

    bool open(const QString& device) override {
        close();
        const QString path = device.startsWith(QLatin1String("\\\\.\\"))
                                 ? device
                                 : QStringLiteral("\\\\.\\") + device;
        HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()),
                               GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD e = GetLastError();
            _fail_open(e);
            return false;
        }
        if (!_configure(h)) {
            const DWORD e = GetLastError();
            CloseHandle(h);
            _fail_open(e);
            _fault = OpenFault::Other;
            return false;
        }
        _h = h;
        _ops = new Ops;
        _ops->first.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        _ops->read.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        _w = new WriteOp;
        _empty_reads = {};
        _fault = OpenFault::None;
        _notifier = std::make_unique<QWinEventNotifier>(_ops->first.hEvent);
        connect(_notifier.get(), &QWinEventNotifier::activated, this, [this] { _on_read_done(); });
        // Started from the event loop, so bytes that arrive before the first
        // read are announced like any others.
        QMetaObject::invokeMethod(
            this, [this] { _arm(); }, Qt::QueuedConnection);
        return true;
    }
    OpenFault open_fault() const override { return _fault; }
    QString error_text() const override { return _text; }
    bool is_open() const override { return _h != INVALID_HANDLE_VALUE; }

    void close() override {
        if (_h == INVALID_HANDLE_VALUE)
            return;
        _notifier.reset();
        // Cancelling first means a write the board stopped reading cannot
        // hold the close.
        CancelIoEx(_h, nullptr);
        PurgeComm(_h, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
        CloseHandle(_h);
        _h = INVALID_HANDLE_VALUE;
        Ops* ops = std::exchange(_ops, nullptr);
        WriteOp* w = std::exchange(_w, nullptr);
        // Only an operation still under way signals its end; the others'
        // events may be in either state. The driver still owns the block of
        // one that does not end: a small leak beats a write into freed memory.
        const bool read_settled = !_reading || settle(&ops->first.hEvent, 1);
        const bool write_settled = !_writing || settle(&w->ov.hEvent, 1);
        _reading = _writing = false;
        _input.clear();
        _out.clear();
        if (write_settled)
            delete w;
        if (!read_settled)
            return;
        for (HANDLE e : {ops->first.hEvent, ops->read.hEvent})
            CloseHandle(e);
        delete ops;
    }

    bool write(const QByteArray& bytes) override {
        if (!is_open()) {
            _text = QCoreApplication::translate("vport", "not open");
            return false;
        }
        _out += bytes;
        if (!_writing && !_start_write())
            return false;
        return true;
    }
    qint64 output_left() const override {
        return _out.size() + (_writing ? _w->sending.size() : 0);
    }
    // A write in flight may have gone out in part; Windows says how much
    // only when it ends.
    qint64 output_unsent() const override { return _out.size(); }

    Wait wait_output(int ms) override {
        if (!_writing)
            return _out.isEmpty() ? Wait::Progress
                                  : (_start_write() ? Wait::Progress : Wait::Failed);
        const DWORD r = WaitForSingleObject(_w->ov.hEvent, DWORD(ms));
        if (r == WAIT_TIMEOUT)
            return Wait::TimedOut;
        DWORD done = 0;
        _writing = false;
        if (!GetOverlappedResult(_h, &_w->ov, &done, FALSE)) {
            _text = system_text(GetLastError());
            _w->sending.clear();
            _out.clear();
            return Wait::Failed;
        }
        // What did not leave goes first next time.
        _out.prepend(_w->sending.mid(qsizetype(done)));
        _w->sending.clear();
        if (!_out.isEmpty() && !_start_write())
            return Wait::Failed;
        return Wait::Progress;
    }

    void clear_output() override {
        if (!is_open())
            return;
        PurgeComm(_h, PURGE_TXABORT | PURGE_TXCLEAR);
        if (_writing) {
            CancelIoEx(_h, &_w->ov);
            _writing = false;
            // Waited for as long as close waits, no longer. A write whose
            // cancel cannot be seen to end keeps its block; the next write
            // gets a new one.
            if (!settle(&_w->ov.hEvent, 1)) {
                _w = new WriteOp;
                _out.clear();
                return;
            }
            DWORD done = 0;
            GetOverlappedResult(_h, &_w->ov, &done, FALSE);
        }
        _w->sending.clear();
        _out.clear();
    }

    QByteArray read_all() override { return std::exchange(_input, {}); }

private:
    static bool _configure(HANDLE h) {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!GetCommState(h, &dcb))
            return false;
        dcb.BaudRate = 115200;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fBinary = TRUE;
        dcb.fParity = FALSE;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        // Set through the state, not EscapeCommFunction: both work on a real
        // port, and only this one on wine's pseudo-terminal ports.
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        dcb.fAbortOnError = FALSE;
        if (!SetCommState(h, &dcb))
            return false;
        // No time-outs: the one-byte read waits for its byte, the reads behind
        // it ask only for what is already queued, and a write's time is kept
        // by the link.
        COMMTIMEOUTS t{};
        if (!SetCommTimeouts(h, &t))
            return false;
        PurgeComm(h, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
        return true;
    }

    void _fail_open(DWORD e) {
        _text = system_text(e);
        switch (e) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            _fault = OpenFault::Held;
            break;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            _fault = OpenFault::Missing;
            break;
        default:
            _fault = OpenFault::Other;
        }
    }

    bool _start_write() {
        ResetEvent(_w->ov.hEvent);
        _w->sending = std::exchange(_out, {});
        DWORD done = 0;
        if (WriteFile(_h, _w->sending.constData(), DWORD(_w->sending.size()), &done, &_w->ov)) {
            _out = _w->sending.mid(qsizetype(done));
            _w->sending.clear();
            return true;
        }
        const DWORD e = GetLastError();
        if (e == ERROR_IO_PENDING) {
            _writing = true;
            return true;
        }
        _text = system_text(e);
        _w->sending.clear();
        return false;
    }

    // Reads what is queued, then leaves a one-byte read waiting for more.
    void _arm() {
        while (is_open() && !_reading) {
            if (!_take_queued())
                return;
            ResetEvent(_ops->first.hEvent);
            DWORD got = 0;
            if (ReadFile(_h, &_ops->byte, 1, &got, &_ops->first)) {
                if (!_took(got))
                    break;
                continue; // the read ended at once: take what follows too
            }
            const DWORD e = GetLastError();
            if (e != ERROR_IO_PENDING) {
                _lose(e);
                return;
            }
            _reading = true;
        }
        if (!_input.isEmpty())
            Q_EMIT readable();
    }

    void _on_read_done() {
        if (!is_open() || !_reading)
            return;
        DWORD got = 0;
        const bool ended = GetOverlappedResult(_h, &_ops->first, &got, FALSE);
        const DWORD e = ended ? ERROR_SUCCESS : GetLastError();
        // The event can be set before the read it belongs to has ended (the
        // first read may finish before the notifier is armed for it): the
        // read is still pending then, and so is the wait for it.
        switch (read_end(ended, e == ERROR_IO_INCOMPLETE)) {
        case ReadEnd::NotYet:
            return;
        case ReadEnd::Failed:
            _reading = false;
            _lose(e);
            return;
        case ReadEnd::Done:
            _reading = false;
            if (_took(got))
                _arm();
            else if (!_input.isEmpty())
                Q_EMIT readable();
            return;
        }
    }

    // A finished one-byte read; false once the reads say the device is gone.
    bool _took(DWORD got) {
        if (got == 1)
            _input.append(_ops->byte);
        if (!_empty_reads.gone_after(got))
            return true;
        // Around surprise removal a driver may end every read at once with
        // nothing: re-arming would spin the I/O thread and hold the close.
        _lose(ERROR_DEVICE_NOT_CONNECTED);
        return false;
    }

    // Reads what the driver holds; false once the device is gone.
    bool _take_queued() {
        DWORD errors = 0;
        COMSTAT stat{};
        if (!ClearCommError(_h, &errors, &stat)) {
            _lose(GetLastError());
            return false;
        }
        if (stat.cbInQue == 0)
            return true;
        const qsizetype old = _input.size();
        _input.resize(old + qsizetype(stat.cbInQue));
        ResetEvent(_ops->read.hEvent);
        DWORD got = 0;
        if (!ReadFile(_h, _input.data() + old, stat.cbInQue, &got, &_ops->read)) {
            const DWORD e = GetLastError();
            // The bytes are queued already, so a pending read ends at once.
            if (e != ERROR_IO_PENDING || !GetOverlappedResult(_h, &_ops->read, &got, TRUE)) {
                _input.resize(old);
                _lose(e == ERROR_IO_PENDING ? GetLastError() : e);
                return false;
            }
        }
        _input.resize(old + qsizetype(got));
        return true;
    }

    void _lose(DWORD e) {
        const QString reason = system_text(e);
        // Told from the event loop, never from inside a call of the link's.
        QMetaObject::invokeMethod(
            this, [this, reason] { Q_EMIT lost(reason); }, Qt::QueuedConnection);
    }

    HANDLE _h = INVALID_HANDLE_VALUE;
    Ops* _ops = nullptr;
    WriteOp* _w = nullptr;
    EmptyReads _empty_reads;
    std::unique_ptr<QWinEventNotifier> _notifier;
    bool _reading = false;
    bool _writing = false;
    QByteArray _input;
    QByteArray _out;
    OpenFault _fault = OpenFault::None;
    QString _text;
};

} // namespace

std::unique_ptr<SerialPort> make_serial_port() {
    return std::make_unique<WinSerialPort>();
}

} // namespace vport
