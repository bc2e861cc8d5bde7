#include "verbs.h"

namespace boardsim {

void add_update_verbs(VerbTable& t) {
    (void)t;
}

} // namespace boardsim
