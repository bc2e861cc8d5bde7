#include "control_file.h"

#include "sim.h"

#include <QByteArray>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <utility>

namespace boardsim {

namespace {

constexpr int CONTROL_LOOK_MS = 50;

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
// ends, since a writer may be caught halfway through one.
void ControlFile::_run() {
    qint64 offset = 0;
    QByteArray partial;
    while (!_stop.wait_for(std::chrono::milliseconds(CONTROL_LOOK_MS))) {
        QFile f(_path);
        if (!f.open(QIODevice::ReadOnly) || f.size() <= offset)
            continue;
        f.seek(offset);
        partial += f.readAll();
        offset = f.pos();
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
