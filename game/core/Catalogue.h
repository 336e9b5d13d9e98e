#pragma once
// The two car catalogues, read from designer data:
//   data/cars.json           tradeable models   (array of CarScripObj entries)
//   data/personal_cars.json  drivable cars      (array of PersCarScripObj entries)
// Every entry must carry every field, with the right type; unknown fields are
// refused too, so a misspelt field name cannot pass silently. A broken file is
// reported in one line naming the file and the entry (counted from 1):
//   data/cars.json: entry 7 ("Vespina"): carPrice must be positive
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/CarScripObj.h"
#include "game/core/PersCarScripObj.h"

/// A value, or the one-line reason there is none (error not empty).
template <class T> struct LoadResult {
    T value{};
    std::string error;

    bool ok() const { return error.empty(); }
};

/// The body styles the content code can build.
const std::vector<std::string>& CarStyles();

/// Parses catalogue text; `fileName` only names the file in the error line.
LoadResult<std::vector<CarScripObj>> ParseCarCatalogue(std::string_view text, std::string_view fileName);
LoadResult<std::vector<PersCarScripObj>> ParsePersonalCarCatalogue(std::string_view text,
                                                                   std::string_view fileName);

/// Reads and parses a catalogue file (a missing or unreadable file is an error).
LoadResult<std::vector<CarScripObj>> LoadCarCatalogue(const std::filesystem::path& file);
LoadResult<std::vector<PersCarScripObj>> LoadPersonalCarCatalogue(const std::filesystem::path& file);

/// The entry with this carIndex (the first one in the list's order), or nullptr.
/// A loaded catalogue never holds two entries with one carIndex.
const CarScripObj* GetCarWhichIndexIs(std::span<const CarScripObj* const> cars, std::int32_t index);
