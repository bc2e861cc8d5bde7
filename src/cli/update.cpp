// update: a firmware package onto the board through its updater drive.
#include "cli.h"

namespace cli {

QList<Command> update_commands() {
    return {};
}

} // namespace cli
