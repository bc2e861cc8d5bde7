// What the fault suite's cases share: the watchdog on the window's event
// loop, its bounds, and dialogs that run something while one is open.
#pragma once

#include "../app/fake_dialogs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <functional>

namespace {

// The longest the window may legitimately go without turning its event loop:
// its own waits on the board (0.25 s for the rails at a disconnect, at most
// 1.0 s for the link's thread to end), plus as much again for a loaded
// machine. A request's own 3.0 s never belongs on the window's thread, so a
// window that waited for one would show a stall past this bound.
constexpr qint64 STALL_BOUND_MS = 1250 + 1250;

// The longest the event loop may stand still while the board has stopped
// reading: telemetry lines and keys are written without the window waiting,
// so nothing of the 2.0 s write time-out may show here. The goal is 100 ms;
// the bound leaves room for a machine shared with other builds.
constexpr qint64 WRITE_STALL_BOUND_MS = 250;

// The longest the event loop may stand still at a disconnect from a board
// that stopped reading: the 0.25 s it gives the board to let go, and the link
// noticing its close, with room for a loaded machine. Waiting out one write
// time-out (2.0 s) breaks it.
constexpr qint64 RELEASE_STALL_BOUND_MS = 250 + 750;

// How long a fault's answer is held back so the board can vanish under it.
constexpr int HOLD_MS = 800;

const QString WENT_AWAY = QStringLiteral("The board went away — ");

// Ticks every 10 ms on the window's thread and keeps the longest gap between
// two ticks: the longest time the event loop did not turn.
class Watchdog : public QObject {
public:
    Watchdog() {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(10);
        connect(&_timer, &QTimer::timeout, this, [this] { _tick(); });
    }
    void start() {
        _clock.start();
        _last = 0;
        _longest = 0;
        _timer.start();
    }
    qint64 stop() {
        _tick();
        _timer.stop();
        return _longest;
    }

private:
    void _tick() {
        const qint64 now = _clock.elapsed();
        _longest = std::max(_longest, now - _last);
        _last = now;
    }
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _longest = 0;
};

// FakeDialogs that can run something while a file dialog is open, as a real
// modal dialog runs the event loop underneath it.
struct HookDialogs : FakeDialogs {
    std::function<void()> while_saving;
    QString save_file(QWidget* w, const QString& a, const QString& b, const QString& c,
                      const QString& d) override {
        if (while_saving)
            while_saving();
        return FakeDialogs::save_file(w, a, b, c, d);
    }
};

struct Said {
    QString text, kind;
};

QByteArray bytes_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace
