// voren-sim's presser: presses the rig's controls in turn, one at a time and
// each for a moment, so the Test bench's lamps have something to show.
#pragma once

#include "stop_wait.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace boardsim {

class Sim;

class Presser {
public:
    // Starts pressing, the first press `every` from now. `held` is set to the
    // press held now (counting from 1; 0 while none is) for whoever reports
    // what the host reads; it must outlive this.
    Presser(Sim& sim, std::chrono::milliseconds every, std::atomic<int>& held);
    // Lets go of a press held now and joins the thread.
    ~Presser();
    Presser(const Presser&) = delete;
    Presser& operator=(const Presser&) = delete;

private:
    void _run();

    Sim& _sim;
    const std::chrono::milliseconds _every;
    std::atomic<int>& _held;
    StopWait _stop;
    std::thread _thread; // last, so it starts once everything it uses exists
};

} // namespace boardsim
