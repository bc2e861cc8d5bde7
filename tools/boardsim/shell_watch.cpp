#include "shell_watch.h"

#include "sim.h"

#include <QByteArray>

#include <chrono>
#include <cstdio>

namespace boardsim {

namespace {

constexpr int SHELL_LOOK_MS = 200;

} // namespace

ShellWatch::ShellWatch(Sim& sim) : _sim(sim), _thread([this] { _run(); }) {}

ShellWatch::~ShellWatch() {
    _stop.stop();
    _thread.join();
}

void ShellWatch::_run() {
    bool open = false;
    QByteArray typed; // keys taken since the last carriage return
    while (!_stop.wait_for(std::chrono::milliseconds(SHELL_LOOK_MS))) {
        bool now_open = false;
        // The raw mode appends to raw_in under the state lock: take it all
        // and empty it in one go so no key is seen twice or lost.
        _sim.with_state([&](State& st) {
            now_open = bool(st.raw);
            typed += st.raw_in;
            st.raw_in.clear();
        });
        if (now_open && !open)
            std::printf("voren-sim: console session opened\n");
        for (qsizetype cr; (cr = typed.indexOf('\r')) >= 0;) {
            const QByteArray entered = typed.left(cr);
            typed.remove(0, cr + 1);
            // Telemetry a host keeps sending while the shell holds the port.
            if (!entered.startsWith("V1"))
                std::printf("voren-sim: shell: %s\n", entered.constData());
        }
        if (!now_open) {
            typed.clear();
            if (open)
                std::printf("voren-sim: console session closed\n");
        }
        open = now_open;
        std::fflush(stdout);
    }
}

} // namespace boardsim
