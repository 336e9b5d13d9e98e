#pragma once
// The town as the game ships it (data/town.json of the source tree), for tests and benchmarks
// that run outside the program's data folder.
#include "game/content/TownLayout.h"

#include <filesystem>

namespace testsupport {

std::filesystem::path ShippedTownFile();
/// Loaded once; a broken file aborts with its reason, since every use needs the real town.
const TownLayout& ShippedTown();

} // namespace testsupport
