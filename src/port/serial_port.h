// The port under the link's I/O thread. One small interface with one backend
// per system, so the link's line assembly, routing and requests never learn
// which one they have. Every call, and every signal, happens on the thread
// that opened the port.
#pragma once

#include "holder.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace vport {

class SerialPort : public QObject {
    Q_OBJECT

public:
    // Why an open failed, in the link's terms.
    enum class OpenFault {
        None,
        Missing,    // no such port
        Held,       // another program has it
        NotAllowed, // the system refuses this user the device
        Other,
    };
    enum class Wait {
        Progress, // some or all of the output left, or there was none
        TimedOut, // nothing more left within the time
        Failed,   // the device refused: error_text() says why
    };

    // 115200 baud, 8 data bits, no parity, one stop bit, no flow control,
    // DTR asserted (the board sends nothing to a host without it).
    virtual bool open(const QString& device) = 0;
    virtual OpenFault open_fault() const = 0;
    // The system's text for the last failure.
    virtual QString error_text() const = 0;
    virtual bool is_open() const = 0;
    // Never waits for output still on its way.
    virtual void close() = 0;

    // Starts writing; false (with error_text()) when the device refused.
    virtual bool write(const QByteArray& bytes) = 0;
    // Bytes given to write() that have not left yet.
    virtual qint64 output_left() const = 0;
    // Of those, the ones the system has certainly not been handed: the rest
    // may have reached the device, in part or whole.
    virtual qint64 output_unsent() const { return output_left(); }
    virtual Wait wait_output(int ms) = 0;
    // Drops what has not left, from our buffer and the system's.
    virtual void clear_output() = 0;

    // Everything that arrived since the last call.
    virtual QByteArray read_all() = 0;

Q_SIGNALS:
    // Bytes arrived; emitted only by the event loop, never from a call.
    void readable();
    // The device went away or stopped working; `reason` is the system's text.
    void lost(const QString& reason);
};

std::unique_ptr<SerialPort> make_serial_port();

// What the user is told when `device` cannot be opened for `fault`: who holds
// it (the `holder` found, else who may) and what to do, or how to be allowed
// to open it.
QString refusal_text(const QString& device, SerialPort::OpenFault fault,
                     const std::optional<Holder>& holder = std::nullopt);

} // namespace vport
