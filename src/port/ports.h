// The serial ports of this machine as the tool lists them: the system's own,
// plus simulated boards that announce themselves in a folder.
#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace vport {

// A board of ours says so with these USB ids.
inline constexpr int USB_VID = 1155;
inline constexpr int USB_PID = 22336;

struct PortInfo {
    PortInfo() = default;
    PortInfo(QString device_, QString description_, bool ours_ = false, QString serial_ = {})
        : device(std::move(device_)), description(std::move(description_)), ours(ours_),
          serial(std::move(serial_)) {}

    QString device;
    QString description;
    bool ours = false;
    // The USB serial number, when the system tells it: the same board keeps
    // it when it comes back under another port name.
    QString serial;
    QString text() const; // "{device}  —  {description}" (+ "  ★")
    // As the window's port box shows it: a board's name before its port
    // ("{description}  —  {device}"), any other port as `text`.
    QString label() const;
};

// Where in `ports` the board last seen on `device` with USB serial `serial`
// is now: on that port still, else on a port with that serial (Windows gives
// a board another COM number on another socket); -1 when on neither.
int find_board(const QList<PortInfo>& ports, const QString& device, const QString& serial);

// Where ports come from; tests answer it so real ports of the test machine
// do not leak in.
struct PortSource {
    virtual ~PortSource() = default;
    virtual QList<PortInfo> ports() const = 0;
};
// The system's ports plus simulated boards announced in the runtime folder.
const PortSource& system_ports();
// Sorted as the window lists them: the board's ports first, each group by
// device name compared as plain text.
QList<PortInfo> scan_ports(const PortSource& source = system_ports());
// The folder where simulated boards announce themselves.
QString announce_dir();
// Boards announced in `dir` whose file reads, whose process is alive and
// whose device exists; unsorted.
QList<PortInfo> announced_ports(const QString& dir = announce_dir());

} // namespace vport
