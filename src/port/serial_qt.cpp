// The port through Qt's serial-port module (Linux, macOS).
#include "serial_port.h"

#include <QFile>
#include <QSerialPort>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#endif

namespace vport {

namespace {

// False only when the system refuses this user the device itself. Qt reports
// a port held exclusively by another program and a device the user may not
// open as the same permission error.
bool may_open(const QString& device) {
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(device);
    return ::access(path.constData(), R_OK | W_OK) == 0 || errno != EACCES;
#else
    (void)device;
    return true;
#endif
}

class QtSerialPort final : public SerialPort {
public:
    QtSerialPort() {
        connect(&_port, &QSerialPort::readyRead, this, &SerialPort::readable);
        connect(&_port, &QSerialPort::errorOccurred, this, &QtSerialPort::_on_error);
    }

    bool open(const QString& device) override {
        _port.setPortName(device);
        _port.setBaudRate(115200);
        _port.setDataBits(QSerialPort::Data8);
        _port.setParity(QSerialPort::NoParity);
        _port.setStopBits(QSerialPort::OneStop);
        _port.setFlowControl(QSerialPort::NoFlowControl);
        if (_port.open(QIODevice::ReadWrite)) {
            _fault = OpenFault::None;
            return true;
        }
        _text = _port.errorString();
        switch (_port.error()) {
        case QSerialPort::PermissionError:
            _fault = may_open(device) ? OpenFault::Held : OpenFault::NotAllowed;
            break;
        case QSerialPort::DeviceNotFoundError:
            _fault = OpenFault::Missing;
            break;
        default:
            _fault = OpenFault::Other;
        }
        _port.clearError();
        return false;
    }
    OpenFault open_fault() const override { return _fault; }
    QString error_text() const override { return _text; }
    bool is_open() const override { return _port.isOpen(); }
    void close() override { _port.close(); }

    bool write(const QByteArray& bytes) override {
        if (_port.write(bytes) == bytes.size())
            return true;
        _take_error();
        return false;
    }
    qint64 output_left() const override { return _port.bytesToWrite(); }
    Wait wait_output(int ms) override {
        if (_port.bytesToWrite() == 0)
            return Wait::Progress;
        if (!_wait_writable(ms))
            return Wait::TimedOut;
        if (!_port.flush() && _port.error() != QSerialPort::NoError) {
            _take_error();
            return Wait::Failed;
        }
        return Wait::Progress;
    }
    void clear_output() override {
        // Qt's buffer and the system's output queue both.
        _port.clear(QSerialPort::Output);
        _port.clearError();
    }
    QByteArray read_all() override { return _port.readAll(); }

private:
    bool _wait_writable(int ms) {
#ifdef Q_OS_UNIX
        // Only the port's readiness to take bytes is waited for: Qt's own
        // waitForBytesWritten also reads, behind the back of the read
        // notifier, which then finds nothing and reports that as a read
        // error. Writing only when the port has room also keeps Qt from a
        // write that fails with EAGAIN, which it reports as a lost device.
        pollfd p{int(_port.handle()), POLLOUT, 0};
        int r;
        do
            r = ::poll(&p, 1, ms);
        while (r < 0 && errno == EINTR);
        // A hang-up or an error is for the write to report.
        return r > 0;
#else
        return _port.waitForBytesWritten(ms);
#endif
    }
    void _take_error() {
        _text = _port.errorString();
        _port.clearError();
    }
    void _on_error(QSerialPort::SerialPortError error) {
        if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
            return;
        const QString reason = _port.errorString();
        // Errors are reported from inside reads and writes; the loss is told
        // once those have returned.
        QMetaObject::invokeMethod(
            this, [this, reason] { Q_EMIT lost(reason); }, Qt::QueuedConnection);
    }

    QSerialPort _port;
    OpenFault _fault = OpenFault::None;
    QString _text;
};

} // namespace

std::unique_ptr<SerialPort> make_serial_port() {
    return std::make_unique<QtSerialPort>();
}

} // namespace vport
