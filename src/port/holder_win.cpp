// Who holds a COM port on Windows, asked the way system tools find who holds
// a file: the port's device object is named, the system's handle table is
// walked, and every other process's file handle on a character device is
// duplicated and asked its object's name. What the answers mean is
// holder_lookup.cpp's; here are only the calls.
//
// The ntdll calls are not in every SDK's import library, nor their structures
// in mingw's headers: they are looked up by name and declared here as far as
// they are read.
//
// Asking a handle's name can hang (a synchronous pipe with a read under way
// makes the asker wait for that read), so only files on character devices
// are asked, consoles and the null device left out, and the whole lookup
// runs on a helper thread that is left behind when it does not answer within
// the budget. Which handles are duplicated at all is holder_lookup.cpp's
// choice (files opened both ways).
#include "holder_lookup.h"

// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cwchar>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vport {

namespace {

constexpr LONG STATUS_SUCCESS_ = 0;
constexpr LONG STATUS_INFO_LENGTH_MISMATCH_ = LONG(0xC0000004);
constexpr LONG STATUS_BUFFER_OVERFLOW_ = LONG(0x80000005);
constexpr LONG STATUS_BUFFER_TOO_SMALL_ = LONG(0xC0000023);
constexpr ULONG SYSTEM_HANDLE_INFORMATION = 16;
constexpr ULONG SYSTEM_EXTENDED_HANDLE_INFORMATION = 64;
constexpr ULONG OBJECT_NAME_INFORMATION = 1;
constexpr ULONG FILE_FS_DEVICE_INFORMATION = 4;
constexpr ULONG DEVICE_TYPE_NULL = 0x15;    // FILE_DEVICE_NULL
constexpr ULONG DEVICE_TYPE_CONSOLE = 0x50; // FILE_DEVICE_CONSOLE
// A handle table larger than this is not read.
constexpr size_t TABLE_LIMIT = size_t(256) << 20;

// SYSTEM_HANDLE_TABLE_ENTRY_INFO_EX and SYSTEM_HANDLE_INFORMATION_EX.
struct ExtendedEntry {
    PVOID object;
    ULONG_PTR pid;
    ULONG_PTR handle;
    ULONG access;
    USHORT backtrace;
    USHORT type;
    ULONG attributes;
    ULONG reserved;
};
struct ExtendedTable {
    ULONG_PTR count;
    ULONG_PTR reserved;
    ExtendedEntry entries[1];
};
// SYSTEM_HANDLE_TABLE_ENTRY_INFO and SYSTEM_HANDLE_INFORMATION: process ids
// and handle values cut to 16 bits.
struct ShortEntry {
    USHORT pid;
    USHORT backtrace;
    UCHAR type;
    UCHAR attributes;
    USHORT handle;
    PVOID object;
    ULONG access;
};
struct ShortTable {
    ULONG count;
    ShortEntry entries[1];
};
// UNICODE_STRING, the head of OBJECT_NAME_INFORMATION.
struct NameHead {
    USHORT length;
    USHORT maximum;
    PWSTR text;
};
struct IoStatus {
    union {
        LONG status;
        PVOID pointer;
    };
    ULONG_PTR information;
};
// FILE_FS_DEVICE_INFORMATION.
struct DeviceInfo {
    ULONG type;
    ULONG characteristics;
};

using QuerySystem = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
using QueryObject = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
using QueryVolume = LONG(NTAPI*)(HANDLE, IoStatus*, PVOID, ULONG, ULONG);

template <typename F> F ntdll(const char* name) {
    HMODULE module = GetModuleHandleW(L"ntdll.dll");
    if (!module)
        return nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

QString base_name(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

class WindowsHandles final : public HandleSystem {
public:
    explicit WindowsHandles(std::chrono::steady_clock::time_point start)
        : _start(start), _query_system(ntdll<QuerySystem>("NtQuerySystemInformation")),
          _query_object(ntdll<QueryObject>("NtQueryObject")),
          _query_volume(ntdll<QueryVolume>("NtQueryVolumeInformationFile")) {}
    ~WindowsHandles() override {
        for (const auto& [pid, process] : _processes)
            if (process)
                CloseHandle(process);
        if (_marker != INVALID_HANDLE_VALUE)
            CloseHandle(_marker);
    }
    WindowsHandles(const WindowsHandles&) = delete;
    WindowsHandles& operator=(const WindowsHandles&) = delete;

    qint64 self() const override { return qint64(GetCurrentProcessId()); }
    qint64 elapsed_ms() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - _start)
            .count();
    }

    QStringList device_names(const QString& port) override {
        const QString dos = port.startsWith(QLatin1String("\\\\.\\")) ? port.mid(4) : port;
        QStringList names;
        std::vector<wchar_t> targets(4096, L'\0');
        const DWORD n = QueryDosDeviceW(reinterpret_cast<const wchar_t*>(dos.utf16()),
                                        targets.data(), DWORD(targets.size()));
        for (const wchar_t* p = targets.data(); n && p < targets.data() + n && *p;
             p += wcslen(p) + 1)
            names << QString::fromWCharArray(p);
        // Wine names no device for a port mapped by a link in its dosdevices
        // folder, and names a port's file object by its Unix path anyway; a
        // handle of our own to the port, asking no access, is named as the
        // holder's is. (Where the port is held Windows refuses this open.)
        const QString path = QStringLiteral("\\\\.\\") + dos;
        HANDLE own =
            CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), 0,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (own != INVALID_HANDLE_VALUE) {
            const QString name = object_name(own);
            CloseHandle(own);
            if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
                names << name;
        }
        return names;
    }

    std::optional<HandleTable> handles() override {
        if (!_query_system)
            return std::nullopt;
        if (_marker == INVALID_HANDLE_VALUE)
            _marker = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        HandleTable table;
        if (_marker != INVALID_HANDLE_VALUE)
            table.file_marker = quint64(reinterpret_cast<quintptr>(_marker));
        std::vector<char> buffer;
        if (ask(SYSTEM_EXTENDED_HANDLE_INFORMATION, buffer) &&
            buffer.size() >= offsetof(ExtendedTable, entries)) {
            const auto* t = reinterpret_cast<const ExtendedTable*>(buffer.data());
            const size_t fit =
                (buffer.size() - offsetof(ExtendedTable, entries)) / sizeof(ExtendedEntry);
            const size_t count = (std::min<size_t>)(t->count, fit);
            table.entries.reserve(qsizetype(count));
            for (size_t i = 0; i < count; ++i) {
                const ExtendedEntry& e = t->entries[i];
                table.entries.append(
                    {qint64(e.pid), quint64(e.handle), int(e.type), quint32(e.access)});
            }
            return table;
        }
        if (ask(SYSTEM_HANDLE_INFORMATION, buffer) &&
            buffer.size() >= offsetof(ShortTable, entries)) {
            const auto* t = reinterpret_cast<const ShortTable*>(buffer.data());
            const size_t fit = (buffer.size() - offsetof(ShortTable, entries)) / sizeof(ShortEntry);
            const size_t count = (std::min<size_t>)(t->count, fit);
            table.entries.reserve(qsizetype(count));
            for (size_t i = 0; i < count; ++i) {
                const ShortEntry& e = t->entries[i];
                table.entries.append(
                    {qint64(e.pid), quint64(e.handle), int(e.type), quint32(e.access)});
            }
            return table;
        }
        return std::nullopt;
    }

    std::optional<QString> port_name_of(qint64 pid, quint64 handle) override {
        HANDLE process = process_of(pid);
        if (!process)
            return std::nullopt;
        HANDLE dup = nullptr;
        if (!DuplicateHandle(process, reinterpret_cast<HANDLE>(quintptr(handle)),
                             GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS))
            return std::nullopt;
        std::optional<QString> name;
        if (GetFileType(dup) == FILE_TYPE_CHAR && !console_or_null(dup)) {
            const QString n = object_name(dup);
            if (!n.isEmpty())
                name = n;
        }
        CloseHandle(dup);
        return name;
    }

    QString program(qint64 pid) override {
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
        if (process) {
            std::vector<wchar_t> path(32768, L'\0');
            DWORD size = DWORD(path.size());
            const bool told = QueryFullProcessImageNameW(process, 0, path.data(), &size);
            CloseHandle(process);
            if (told)
                return base_name(QString::fromWCharArray(path.data(), int(size)));
        }
        for (const RunningProgram& p : running())
            if (p.pid == pid)
                return p.program;
        return {};
    }

    QList<RunningProgram> running() override {
        QList<RunningProgram> out;
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE)
            return out;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot, &entry); more;
             more = Process32NextW(snapshot, &entry))
            out.append(
                {qint64(entry.th32ProcessID), base_name(QString::fromWCharArray(entry.szExeFile))});
        CloseHandle(snapshot);
        return out;
    }

private:
    // The system's answer to `what` in `buffer`, grown until it fits.
    bool ask(ULONG what, std::vector<char>& buffer) {
        size_t size = size_t(1) << 20;
        for (;;) {
            buffer.assign(size, 0);
            ULONG needed = 0;
            const LONG status = _query_system(what, buffer.data(), ULONG(size), &needed);
            if (status == STATUS_SUCCESS_) {
                if (needed && needed < size)
                    buffer.resize(needed);
                return true;
            }
            if (status != STATUS_INFO_LENGTH_MISMATCH_ && status != STATUS_BUFFER_TOO_SMALL_)
                return false;
            // The table grows while it is asked: ask again with room to spare.
            size = (std::max)(size * 2, size_t(needed) + (size_t(64) << 10));
            if (size > TABLE_LIMIT)
                return false;
        }
    }

    QString object_name(HANDLE h) const {
        if (!_query_object)
            return {};
        std::vector<char> buffer(2048, 0);
        for (int round = 0; round < 2; ++round) {
            ULONG needed = 0;
            const LONG status = _query_object(h, OBJECT_NAME_INFORMATION, buffer.data(),
                                              ULONG(buffer.size()), &needed);
            if (status == STATUS_SUCCESS_) {
                const auto* head = reinterpret_cast<const NameHead*>(buffer.data());
                if (!head->text || head->length == 0)
                    return {};
                return QString::fromWCharArray(head->text, int(head->length / sizeof(wchar_t)));
            }
            if ((status != STATUS_INFO_LENGTH_MISMATCH_ && status != STATUS_BUFFER_OVERFLOW_ &&
                 status != STATUS_BUFFER_TOO_SMALL_) ||
                needed <= buffer.size() || needed > 65536)
                return {};
            buffer.assign(needed, 0);
        }
        return {};
    }

    // Consoles and the null device are character devices that are never a
    // port; a console's name is one of those that can hang.
    bool console_or_null(HANDLE h) const {
        if (!_query_volume)
            return false;
        IoStatus io{};
        DeviceInfo info{};
        if (_query_volume(h, &io, &info, sizeof info, FILE_FS_DEVICE_INFORMATION) !=
            STATUS_SUCCESS_)
            return false;
        return info.type == DEVICE_TYPE_CONSOLE || info.type == DEVICE_TYPE_NULL;
    }

    // The process, opened once to duplicate its handles; null when it cannot
    // be (another user's, the system's).
    HANDLE process_of(qint64 pid) {
        const auto known = _processes.find(pid);
        if (known != _processes.end())
            return known->second;
        HANDLE process = OpenProcess(PROCESS_DUP_HANDLE, FALSE, DWORD(pid));
        _processes.emplace(pid, process);
        return process;
    }

    std::chrono::steady_clock::time_point _start;
    QuerySystem _query_system;
    QueryObject _query_object;
    QueryVolume _query_volume;
    HANDLE _marker = INVALID_HANDLE_VALUE;
    std::unordered_map<qint64, HANDLE> _processes;
};

} // namespace

std::optional<Holder> find_holder(const QString& device, int budget_ms) {
    struct Outcome {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::optional<Holder> holder;
    };
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = std::make_shared<Outcome>();
    try {
        // Left behind, not waited for, when a call of the system's hangs:
        // it owns what it uses and lets it go whenever it ends.
        std::thread([outcome, device, budget_ms, start] {
            std::optional<Holder> found;
            {
                WindowsHandles system(start);
                found = find_holder_in(system, device, budget_ms);
            }
            std::lock_guard g(outcome->m);
            outcome->holder = std::move(found);
            outcome->done = true;
            outcome->cv.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    std::unique_lock g(outcome->m);
    if (!outcome->cv.wait_until(g, start + std::chrono::milliseconds(budget_ms),
                                [&] { return outcome->done; }))
        return std::nullopt;
    return outcome->holder;
}

} // namespace vport
