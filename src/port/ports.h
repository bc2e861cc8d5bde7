// The serial ports of this machine as the tool lists them: the system's own,
// plus simulated boards that announce themselves in a folder.
#pragma once

#include <QList>
#include <QString>

namespace vport {

// A board of ours says so with these USB ids.
inline constexpr int USB_VID = 1155;
inline constexpr int USB_PID = 22336;

struct PortInfo {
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

// Whether `port` is the board last seen on `device` with USB serial `serial`:
// by the serial when both know one, else by the port's name.
bool same_board(const PortInfo& port, const QString& device, const QString& serial);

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
