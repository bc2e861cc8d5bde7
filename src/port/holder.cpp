#include "holder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace vport {

QString holder_said(const Holder& holder) {
    if (holder.other_user())
        return holder.likely
                   ? QCoreApplication::translate("vport",
                                                 "probably held by a program of another user")
                   : QCoreApplication::translate("vport", "held by a program of another user");
    const QString pid = QString::number(holder.pid);
    return holder.likely ? QCoreApplication::translate("vport", "probably held by %1 (process %2)")
                               .arg(holder.program, pid)
                         : QCoreApplication::translate("vport", "held by %1 (process %2)")
                               .arg(holder.program, pid);
}

QString unnamed_process(qint64 pid) {
    return QCoreApplication::translate("vport", "process %1").arg(pid);
}

#ifdef Q_OS_LINUX

namespace {

bool has_open(const QString& proc, const QString& target) {
    const QDir fds(proc + QStringLiteral("/fd"));
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget(fds.filePath(fd)) == target)
            return true;
    return false;
}

// The number of a pseudo-terminal's device (/dev/pts/N), or -1.
int pts_index(const QString& target) {
    static const QString PTS = QStringLiteral("/dev/pts/");
    if (!target.startsWith(PTS))
        return -1;
    bool ok = false;
    const int n = target.mid(PTS.size()).toInt(&ok);
    return ok ? n : -1;
}

// Whether the process has the other end of pseudo-terminal `index` open: the
// system tells each master's terminal in its open file's details.
bool has_master(const QString& proc, int index) {
    const QDir fds(proc + QStringLiteral("/fd"));
    const QByteArray wanted = "tty-index:\t" + QByteArray::number(index) + '\n';
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        if (!QFile::symLinkTarget(fds.filePath(fd)).endsWith(QLatin1String("/ptmx")))
            continue;
        QFile info(proc + QStringLiteral("/fdinfo/") + fd);
        if (info.open(QIODevice::ReadOnly) && (info.readAll() + '\n').contains(wanted))
            return true;
    }
    return false;
}

QString program_of(const QString& proc) {
    QFile comm(proc + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromUtf8(comm.readAll()).trimmed();
    return {};
}

} // namespace

std::optional<Holder> find_holder(const QString& device, int budget_ms) {
    // A device is named by its links too (/dev/serial/by-id/…): the real path is what
    // processes' open files point at.
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    const qint64 self = QCoreApplication::applicationPid();
    // This program's own hold (a connection still letting go) is nobody else's.
    if (has_open(QStringLiteral("/proc/self"), target))
        return std::nullopt;
    std::optional<Holder> hidden;
    // A pseudo-terminal's own far end (a simulated board, which keeps its
    // device open so it outlives a host's closing it) is the board, not a
    // program holding it: said only when nobody else is found.
    const int pts = pts_index(target);
    std::optional<Holder> far_end;
    const QStringList pids =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : pids) {
        if (clock.elapsed() > budget_ms)
            return std::nullopt;
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (!number || pid == self)
            continue;
        const QString proc = QStringLiteral("/proc/") + name;
        if (!QDir(proc + QStringLiteral("/fd")).isReadable()) {
            // Its files cannot be seen: only said when nobody visible holds the port.
            // One that ended since the listing holds nothing.
            if (!hidden && QFileInfo::exists(proc))
                hidden = Holder{QString(), pid};
            continue;
        }
        if (has_open(proc, target)) {
            const QString program = program_of(proc);
            const Holder found{program.isEmpty() ? unnamed_process(pid) : program, pid};
            if (pts >= 0 && has_master(proc, pts)) {
                if (!far_end)
                    far_end = found;
                continue;
            }
            return found;
        }
    }
    return hidden ? hidden : far_end;
}

#elif !defined(Q_OS_WIN) // Windows': holder_win.cpp

std::optional<Holder> find_holder(const QString& device, int budget_ms) {
    (void)device;
    (void)budget_ms;
    return std::nullopt;
}

#endif

} // namespace vport
