#include "control_file.h"

#include "sim.h"

#include <QByteArray>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <utility>

#include <sys/stat.h>

namespace boardsim {

namespace {

constexpr int CONTROL_LOOK_MS = 50;
constexpr qint64 HEAD_BYTES = 64;

// Carries out one order; false for a line it does not know.
bool obey(Sim& sim, const QByteArray& line) {
    if (line == "vanish")
        sim.vanish();
    else if (line == "come-back")
        sim.come_back();
    else if (line == "deaf")
        sim.set_deaf(true);
    else if (line == "hear")
        sim.set_deaf(false);
    else if (line.startsWith("sticky "))
        sim.set_sticky(QString::fromUtf8(line.mid(7)).simplified());
    else if (line.startsWith("unsticky "))
        sim.set_sticky(QString::fromUtf8(line.mid(9)).simplified(), false);
    else
        return false;
    return true;
}

} // namespace

ControlFile::ControlFile(Sim& sim, QString path)
    : _sim(sim), _path(std::move(path)), _thread([this] { _run(); }) {}

ControlFile::~ControlFile() {
    _stop.stop();
    _thread.join();
}

// The file is read from where the last look stopped; a line counts once it
// ends, since a writer may be caught halfway through one. A file written
// anew (">" instead of ">>") or replaced by another of the same name is read
// from its start again: by its identity, a shorter size, or a beginning
// other than the one read before.
void ControlFile::_run() {
    qint64 offset = 0;
    QByteArray partial;
    QByteArray head; // the file's first bytes as read before
    std::pair<dev_t, ino_t> id{};
    while (!_stop.wait_for(std::chrono::milliseconds(CONTROL_LOOK_MS))) {
        QFile f(_path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        struct stat st {};
        const auto now_id = ::fstat(f.handle(), &st) == 0 ? std::pair(st.st_dev, st.st_ino)
                                                          : std::pair<dev_t, ino_t>{};
        const qint64 size = f.size();
        if (now_id != id || size < offset || f.read(head.size()) != head) {
            id = now_id;
            offset = 0;
            head.clear();
            partial.clear();
        }
        if (size <= offset)
            continue;
        f.seek(offset);
        partial += f.readAll();
        offset = f.pos();
        if (head.size() < HEAD_BYTES) {
            f.seek(0);
            head = f.read(HEAD_BYTES);
        }
        for (qsizetype lf; (lf = partial.indexOf('\n')) >= 0;) {
            const QByteArray line = partial.left(lf).trimmed();
            partial.remove(0, lf + 1);
            if (line.isEmpty())
                continue;
            const bool known = obey(_sim, line);
            std::printf("voren-sim: %s %s\n",
                        known ? "control:" : "unknown control line:", line.constData());
            std::fflush(stdout);
        }
    }
}

} // namespace boardsim
