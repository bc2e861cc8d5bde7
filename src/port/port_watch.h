// Tells its owner when the machine's serial ports may have changed: a board
// plugged in or pulled out, a simulated board announced or withdrawn. It says
// nothing about what changed; the owner scans again and compares.
#pragma once

#include "ports.h"

#include <QObject>
#include <QString>

#include <memory>

namespace vport {

// How long a burst of device events may go on before one `changed` reports
// it: a board's tty, a rename over an announcement and the like come in twos
// and threes.
inline constexpr int WATCH_SETTLE_MS = 150;
// Where no device events are to be had, a started watch looks this often.
inline constexpr int WATCH_RESCAN_MS = 2000;

class PortWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Both may be called any number of times; a stopped watch holds nothing
    // open and says nothing.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool watching() const = 0;

Q_SIGNALS:
    void changed();
};

// The platform's watch: a udev monitor of the tty subsystem on Linux, the
// device manager's arrival and removal of serial ports on Windows (a timed
// look where neither is to be had), and a file-system watch on `announce`,
// the folder where simulated boards announce themselves.
std::unique_ptr<PortWatch> system_port_watch(const QString& announce = announce_dir(),
                                             QObject* parent = nullptr);

} // namespace vport
