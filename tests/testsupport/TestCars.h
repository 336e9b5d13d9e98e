#pragma once
// Catalogue entries the driving tests and benchmarks share.
#include "game/core/PersCarScripObj.h"

namespace testsupport {

/// A mid-size hatchback, as a catalogue entry describes one.
PersCarScripObj TestHatchback();

} // namespace testsupport
