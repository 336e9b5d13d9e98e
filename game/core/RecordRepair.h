#pragma once
// Makes a record read from a file safe to play with. A save can be edited by
// hand or damaged in ways the reader cannot tell from a good one; these fixes
// keep every car the player owns and only take away what no play could make.
#include <cstddef>
#include <string>

#include "game/core/GameData.h"

namespace RecordRepair {

/// Offers one market can hold: its stands and live pictures.
constexpr std::size_t kMarketCapacity = 8;

/// Fixes `data` in place and returns what was changed, one clause per fix, or
/// empty when nothing was wrong:
///  - market offers with a negative price, kilometres or chance are dropped, and
///    each market keeps at most kMarketCapacity offers (the first ones);
///  - an owned car (inventory, stands) with a negative price, kilometres, chance
///    or mark-up gets 0 there, so it can never be sold for a loss it did not cost.
std::string Repair(GameData& data, std::size_t marketCapacity = kMarketCapacity);

} // namespace RecordRepair
