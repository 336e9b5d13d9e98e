/*
 * Locates the town file in the source tree and parses it on first use, then hands out the same
 * constant layout to every caller in the process.
 */
#include "tests/testsupport/ShippedTown.h"

#include <cstdio>
#include <cstdlib>

namespace testsupport {

std::filesystem::path ShippedTownFile() {
    return std::filesystem::path(AUTOSALONE_SOURCE_DIR) / "data" / "town.json";
}

const TownLayout& ShippedTown() {
    // The static's initialiser runs once, even with several threads calling.
    static const TownLayout town = [] {
        LoadResult<TownLayout> loaded = TownLayout::load(ShippedTownFile());
        if (!loaded.ok()) {
            std::fprintf(stderr, "%s\n", loaded.error.c_str());
            std::abort();
        }
        return std::move(loaded.value);
    }();
    return town;
}

} // namespace testsupport
