// A serial port whose board stops reading in the middle of a chosen line:
// the way a write is torn, made exact. It wraps the system's port, so the
// bytes that do pass reach a real board (the simulator, or a test's pty).
#pragma once

#include "serial_port.h"

#include <QByteArray>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

// Shared between the test and the port, which lives on the link's thread.
class Choke {
public:
    // The next write that holds `marker` passes only its first `keep` bytes;
    // the rest waits until the writer gives up and drops it. Everything
    // passes again after that.
    void cut(const QByteArray& marker, int keep) {
        std::lock_guard g(_m);
        _marker = marker;
        _keep = keep;
    }
    // The same, keeping the write up to the end of `marker`.
    void cut_after(const QByteArray& marker) { cut(marker, -1); }
    // A write met the cut and waits to be given up on.
    bool stuck() const {
        std::lock_guard g(_m);
        return _stuck;
    }

    // How many of `bytes` (the start of one write) may pass now.
    qsizetype room(const QByteArray& bytes) {
        std::lock_guard g(_m);
        if (_stuck)
            return 0;
        if (_marker.isEmpty() || !bytes.contains(_marker))
            return bytes.size();
        const qsizetype keep = _keep < 0 ? bytes.indexOf(_marker) + _marker.size() : _keep;
        _marker.clear();
        _stuck = true;
        return std::min(keep, bytes.size());
    }
    void dropped() {
        std::lock_guard g(_m);
        _stuck = false;
    }

private:
    mutable std::mutex _m;
    QByteArray _marker;
    int _keep = 0;
    bool _stuck = false;
};

class ChokePort : public vport::SerialPort {
public:
    explicit ChokePort(std::shared_ptr<Choke> choke)
        : _choke(std::move(choke)), _inner(vport::make_serial_port()) {
        connect(_inner.get(), &SerialPort::readable, this, &SerialPort::readable);
        connect(_inner.get(), &SerialPort::lost, this, &SerialPort::lost);
    }
    bool open(const QString& device) override { return _inner->open(device); }
    OpenFault open_fault() const override { return _inner->open_fault(); }
    QString error_text() const override { return _inner->error_text(); }
    bool is_open() const override { return _inner->is_open(); }
    void close() override { _inner->close(); }
    bool write(const QByteArray& bytes) override {
        const qsizetype n = _choke->room(bytes);
        _held += bytes.mid(n);
        return n == 0 || _inner->write(bytes.left(n));
    }
    qint64 output_left() const override { return _held.size() + _inner->output_left(); }
    qint64 output_unsent() const override { return _held.size() + _inner->output_unsent(); }
    // What passed is written out first; what is held never leaves.
    Wait wait_output(int ms) override {
        if (_inner->output_left() > 0 || _held.isEmpty())
            return _inner->wait_output(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return Wait::TimedOut;
    }
    void clear_output() override {
        _held.clear();
        _inner->clear_output();
        _choke->dropped();
    }
    QByteArray read_all() override { return _inner->read_all(); }

private:
    std::shared_ptr<Choke> _choke;
    std::unique_ptr<vport::SerialPort> _inner;
    QByteArray _held;
};
