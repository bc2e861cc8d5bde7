// The rig offer: after an update the board came back holding another rig than
// the one saved before it. The Update page passes the sequence's report here.
#pragma once

#include "presets.h"

#include <QString>

namespace pages {

class Page;

// Asks whether to put the rig saved in `path` back and, when the user agrees,
// applies it as My setup applies a preset, leaving it unsaved. Nothing is asked
// once the board has gone again.
void offer_rig(Page& page, const QString& path, const presets::Preset& rig);

} // namespace pages
