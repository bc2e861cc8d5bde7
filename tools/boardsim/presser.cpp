#include "presser.h"

#include "sim.h"

#include <cstdint>
#include <cstdio>
#include <iterator>

namespace boardsim {

namespace {

// A scripted press: which report carries it, its bit (or hat position) and
// what a person sees on the rig.
struct Press {
    enum { pad, aux, hat } report;
    int bit;
    const char* name;
};

const Press SCRIPT[] = {
    {Press::pad, 0, "gamepad Press"},
    {Press::aux, 2, "rotary controller Menu"},
    {Press::aux, 13, "gear selector P"},
    {Press::aux, 18, "emulated gearbox P"},
    {Press::aux, 33, "wheel Press"},
    {Press::aux, 46, "wheel Rock--"},
    {Press::hat, 3, "hat E"},
};
constexpr int PRESS_HOLD_MS = 400;

void set_press(State& st, const Press& p, bool down) {
    switch (p.report) {
    case Press::pad:
        st.buttons.pad = down ? st.buttons.pad | (1U << p.bit) : st.buttons.pad & ~(1U << p.bit);
        break;
    case Press::aux:
        st.buttons.aux = down ? st.buttons.aux | (std::uint64_t(1) << p.bit)
                              : st.buttons.aux & ~(std::uint64_t(1) << p.bit);
        break;
    case Press::hat:
        st.buttons.hat = down ? p.bit : 0;
        break;
    }
}

} // namespace

Presser::Presser(Sim& sim, std::chrono::milliseconds every, std::atomic<int>& held)
    : _sim(sim), _every(every), _held(held), _thread([this] { _run(); }) {}

Presser::~Presser() {
    _stop.stop();
    _thread.join();
}

void Presser::_run() {
    const auto hold = std::chrono::milliseconds(PRESS_HOLD_MS);
    for (std::size_t i = 0, n = 1;; i = (i + 1) % std::size(SCRIPT), ++n) {
        if (_stop.wait_for(_every))
            return;
        const Press& press = SCRIPT[i];
        _sim.with_state([&](State& st) { set_press(st, press, true); });
        // Set only once the press is in the state, so a host seen to read
        // press n can have read it.
        _held = int(n);
        std::printf("voren-sim: pressing %s (press %zu)\n", press.name, n);
        std::fflush(stdout);
        const bool quit = _stop.wait_for(hold);
        _held = 0;
        // Let go even when stopping, so the board is not left with a control held.
        _sim.with_state([&](State& st) { set_press(st, press, false); });
        if (quit)
            return;
    }
}

} // namespace boardsim
