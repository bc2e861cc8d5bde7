/*
 * Lists the serial ports to choose from and finds a given board among them. The source behind
 * system_ports() joins the system's own ports with those announced in JSON files; scan_ports()
 * then fills empty descriptions and sorts. Announcements are read from disk again at each call,
 * and one counts only while its process runs and its device exists. The two USB parsers take ids
 * out of Windows' device texts and leave absent what they cannot read.
 */
#include "ports.h"
#include "native_ports.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace vport {

namespace {

bool process_alive(long long pid) {
    // kill() takes zero and negative ids as process groups, and a larger number could be cut to
    // another process's id by the casts below.
    if (pid <= 0 || pid > INT_MAX)
        return false;
#ifdef Q_OS_UNIX
    // EPERM: it exists but belongs to someone else.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#elif defined(Q_OS_WIN)
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!h)
        return GetLastError() == ERROR_ACCESS_DENIED; // someone else's
    DWORD code = 0;
    // Opening alone proves nothing: an ended process can still be opened while someone holds a
    // handle to it.
    const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return running;
#else
    return true;
#endif
}

std::optional<PortInfo> read_announcement(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // With exceptions turned off, a malformed or half-written file gives a discarded value and is
    // skipped like an unreadable one.
    const auto j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return std::nullopt;
    // A missing key and a value of the wrong type both read as empty. The type is checked first
    // because get() throws on a mismatch.
    auto text = [&](const char* key) {
        auto it = j.find(key);
        return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                : QString();
    };
    auto number = [&](const char* key) -> std::optional<long long> {
        auto it = j.find(key);
        if (it == j.end() || !it->is_number_integer())
            return std::nullopt;
        return it->get<long long>();
    };
    PortInfo info;
    info.device = text("device");
    info.description = text("description");
    const auto pid = number("process");
    // Device and process are required; description, ids and serial may be missing.
    if (info.device.isEmpty() || !pid || !process_alive(*pid) || !QFileInfo::exists(info.device))
        return std::nullopt;
    // An absent id equals no number, so both must be present and match.
    info.ours = number("usb_vid") == USB_VID && number("usb_pid") == USB_PID;
    info.serial = text("serial");
    return info;
}

class SystemPorts : public PortSource {
public:
    QList<PortInfo> ports() const override {
        QList<PortInfo> out;
        for (const NativePort& p : native_ports()) {
            PortInfo info;
            info.device = p.device;
            info.description = p.description;
            info.ours = p.usb_vid == USB_VID && p.usb_pid == USB_PID;
            info.serial = p.serial;
            out.append(info);
        }
        for (const PortInfo& a : announced_ports()) {
            // The system's own entry wins over an announcement of the same device. As `out` grows,
            // a second announcement of one device is dropped too.
            const bool known = std::any_of(out.begin(), out.end(),
                                           [&](const PortInfo& p) { return p.device == a.device; });
            if (!known)
                out.append(a);
        }
        return out;
    }
};

} // namespace

// The device name is tried first and refused only when both serials are known and differ; then the
// serial is looked for under any name. Sought as COM7 with serial A1, a board is found at COM9 if
// COM7 now tells B2 and COM9 tells A1. Returns an index into `ports`, or -1.
int find_board(const QList<PortInfo>& ports, const QString& device, const QString& serial) {
    for (int i = 0; i < ports.size(); ++i)
        if (ports.at(i).device == device &&
            (serial.isEmpty() || ports.at(i).serial.isEmpty() || ports.at(i).serial == serial))
            return i;
    // An empty serial would otherwise match the first port that tells none.
    if (serial.isEmpty())
        return -1;
    for (int i = 0; i < ports.size(); ++i)
        if (ports.at(i).serial == serial)
            return i;
    return -1;
}

QString usb_serial_from_instance_id(const QString& id) {
    const QStringList parts = id.split(QLatin1Char('\\'));
    if (parts.size() != 3 || parts.first().compare(QLatin1String("USB"), Qt::CaseInsensitive) != 0)
        return {};
    const QString last = parts.last();
    return last.contains(QLatin1Char('&')) ? QString() : last;
}

UsbIds usb_ids_from_hardware_id(const QString& id) {
    // Windows writes the ids as four hex digits after "VID_" and "PID_",
    // each field ended by "&", "\\" or the end of the text.
    static const QRegularExpression field(
        QStringLiteral("(?:^|[\\\\&])(VID|PID)_([0-9A-Fa-f]{4})(?=$|[&\\\\\\n])"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    UsbIds ids;
    // The pattern only looks ahead at the closing "&" and does not take it, so the same "&" can
    // open the next field: in "VID_0483&PID_5740" both are found.
    auto it = field.globalMatch(id);
    while (it.hasNext()) {
        const auto m = it.next();
        bool ok = false;
        const int value = m.captured(2).toInt(&ok, 16);
        auto& slot = m.captured(1).compare(QLatin1String("VID"), Qt::CaseInsensitive) == 0
                         ? ids.vid
                         : ids.pid;
        // The first id of each kind stands; later lines of a multi-line text do not replace it.
        if (ok && !slot)
            slot = value;
    }
    return ids;
}

QString PortInfo::text() const {
    QString t = device + QStringLiteral("  \u2014  ") + description;
    if (ours)
        t += QStringLiteral("  \u2605");
    return t;
}

QString PortInfo::label() const {
    // One of our boards is led by its description and goes without the star; other ports read as
    // in text().
    return ours ? description + QStringLiteral("  \u2014  ") + device : text();
}

const PortSource& system_ports() {
    static const SystemPorts source;
    return source;
}

QString announce_dir() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without this the path would start at the root of the file system. announced_ports() takes
    // the empty name as no announcements.
    if (runtime.isEmpty())
        return QString();
    return runtime + QStringLiteral("/voren-link/ports");
}

QList<PortInfo> announced_ports(const QString& dir) {
    QList<PortInfo> out;
    if (dir.isEmpty())
        return out;
    const QDir folder(dir);
    // Sorted by file name, so which of two files for one device comes first does not depend on the
    // disk's order.
    const auto files = folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QFileInfo& f : files) {
        if (auto info = read_announcement(f.absoluteFilePath()))
            out.append(*info);
    }
    return out;
}

QList<PortInfo> scan_ports(const PortSource& source) {
    QList<PortInfo> list = source.ports();
    for (PortInfo& p : list) {
        if (p.description.isEmpty())
            p.description = QCoreApplication::translate("vport", "serial port");
    }
    // Our boards come first, then plain text order by device, in which COM10 stands before COM7.
    // Equal entries keep the source's order.
    std::stable_sort(list.begin(), list.end(), [](const PortInfo& a, const PortInfo& b) {
        if (a.ours != b.ours)
            return a.ours;
        return QString::compare(a.device, b.device, Qt::CaseSensitive) < 0;
    });
    return list;
}

} // namespace vport
