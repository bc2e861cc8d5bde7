#include "verbs.h"

namespace boardsim {

void add_bench_verbs(VerbTable& t) {
    (void)t;
}

std::vector<LineHandler> default_line_handlers() {
    return {};
}

} // namespace boardsim
