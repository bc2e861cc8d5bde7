#include "verbs.h"

namespace boardsim {

void add_cfg_verbs(VerbTable& t) {
    (void)t;
}

} // namespace boardsim
