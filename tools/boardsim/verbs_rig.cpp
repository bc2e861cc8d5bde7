#include "verbs.h"

namespace boardsim {

void add_rig_verbs(VerbTable& t) {
    (void)t;
}

} // namespace boardsim
