// The two car catalogues (data/cars.json, data/personal_cars.json).
#include "game/core/Catalogue.h"

#include <cstdint>
#include <string_view>

// Traps when a parser reports failure yet still hands back entries, since a rejected text must
// leave its value empty. Both parsers get the same bytes, one after the other.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto cars = ParseCarCatalogue(text, "cars.json");
    if (!cars.ok() && !cars.value.empty()) __builtin_trap();
    const auto personal = ParsePersonalCarCatalogue(text, "personal_cars.json");
    if (!personal.ok() && !personal.value.empty()) __builtin_trap();
    return 0;
}
