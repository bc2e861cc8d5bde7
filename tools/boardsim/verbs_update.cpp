#include "verbs.h"

namespace boardsim {

namespace {

// Restarts into the bootloader. With an updater drive to play, the updater
// closes the port a moment later and mounts the drive; without one the board
// simply goes, as one whose drive this machine never sees.
Answer dfu(const QStringList&, State& st) {
    Answer a = Answer::okay();
    if (!st.enter_updater || !st.enter_updater())
        a.after = Answer::After::vanish;
    return a;
}

} // namespace

void add_update_verbs(VerbTable& t) {
    t[QStringLiteral("dfu")] = dfu;
}

} // namespace boardsim
