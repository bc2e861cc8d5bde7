// voren-sim's shell watch. The service shell reads raw keys, which never
// reach the line log: this says when a session starts and ends, and each
// line typed into it.
#pragma once

#include "stop_wait.h"

#include <thread>

namespace boardsim {

class Sim;

class ShellWatch {
public:
    explicit ShellWatch(Sim& sim);
    ~ShellWatch(); // stops looking and joins the thread
    ShellWatch(const ShellWatch&) = delete;
    ShellWatch& operator=(const ShellWatch&) = delete;

private:
    void _run();

    Sim& _sim;
    StopWait _stop;
    std::thread _thread; // last, so it starts once everything it uses exists
};

} // namespace boardsim
