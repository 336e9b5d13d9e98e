/*
 * Turns the JSON text of either car catalogue into a list of entries, all or nothing: the first
 * bad entry empties the list and leaves one error line. The Parse template walks the array for
 * both kinds; the entry type picks the ReadEntry overload, which reads its own fields and leaves
 * the shared ones to ReadBody. The checks of an entry report to one StrictJson::Fields reader,
 * which Parse then asks whether the entry failed.
 */
#include "game/core/Catalogue.h"

#include "game/core/StrictJson.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

namespace {

using StrictJson::Json;
// Every field of an entry is required unless said otherwise.
using StrictJson::kOptional;
using StrictJson::kRequired;

// Plausible body sizes, metres. Wide enough for a city car and a van; a
// number outside is almost surely a typo (millimetres, a missing dot).
struct Range {
    float min, max;
};
constexpr Range kLength{2.0f, 7.5f};
constexpr Range kWidth{1.3f, 2.6f};
constexpr Range kHeight{0.9f, 3.2f};
constexpr Range kWheelbase{1.5f, 4.5f};

std::string Number(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// Both ends of the range are allowed. A length of 4200 gives "bad dimensions: length 4200 m is
// outside 2..7.5".
void InRange(StrictJson::Fields& r, const char* name, float value, Range range) {
    r.Check(value >= range.min && value <= range.max, std::string("bad dimensions: ") + name + " " +
                                                          Number(value) + " m is outside " +
                                                          Number(range.min) + ".." + Number(range.max));
}

// The fields and rules both catalogues share.
template <class Entry> void ReadBody(StrictJson::Fields& r, Entry& e) {
    r.Float("rightHeightForExposer", e.rightHeightForExposer, kRequired);
    r.String("style", e.style, kRequired);
    r.Float("length", e.length, kRequired);
    r.Float("width", e.width, kRequired);
    r.Float("height", e.height, kRequired);
    r.Float("wheelbase", e.wheelbase, kRequired);
    // carPrice is read by the caller, so ReadEntry has to read it before it calls ReadBody.
    r.Check(e.carPrice > 0, "carPrice must be positive");
    const auto& styles = CarStyles();
    r.Check(std::find(styles.begin(), styles.end(), e.style) != styles.end(),
            "style \"" + e.style + "\" is not one of the known styles");
    r.Check(e.rightHeightForExposer >= -1.0f && e.rightHeightForExposer <= 2.0f,
            "rightHeightForExposer must lie within -1..2 m");
    InRange(r, "length", e.length, kLength);
    InRange(r, "width", e.width, kWidth);
    InRange(r, "height", e.height, kHeight);
    InRange(r, "wheelbase", e.wheelbase, kWheelbase);
    // Two sizes can each lie in their range and still not fit together: length 2.5 and wheelbase 3
    // both pass above and are refused here.
    r.Check(e.wheelbase < e.length, "bad dimensions: wheelbase " + Number(e.wheelbase) +
                                        " m must be shorter than length " + Number(e.length) + " m");
}

void ReadEntry(StrictJson::Fields& r, CarScripObj& e) {
    r.Int("carIndex", e.carIndex, kRequired);
    r.String("carName", e.carName, kRequired);
    r.Int("carLevel", e.carLevel, kRequired);
    r.Int("carPrice", e.carPrice, kRequired);
    r.Int("carDate", e.carDate, kRequired);
    r.Bool("canChangeColor", e.canChangeColor, kRequired);
    ReadBody(r, e);
    r.Check(e.carLevel >= 1 && e.carLevel <= 5, "carLevel must be 1 to 5");
    r.Check(e.carDate >= 1900 && e.carDate <= 2100, "carDate must be a model year (1900..2100)");
}

void ReadEntry(StrictJson::Fields& r, PersCarScripObj& e) {
    r.Int("carIndex", e.carIndex, kRequired);
    r.String("carName", e.carName, kRequired);
    r.Int("carPrice", e.carPrice, kRequired);
    r.Bool("canChangeColor", e.canChangeColor, kRequired);
    r.Float("power", e.power, kRequired);
    r.Int("capacity", e.capacity, kRequired);
    r.Float("mass", e.mass, kRequired);
    r.Float("topSpeed", e.topSpeed, kOptional);
    r.Float("brakePower", e.brakePower, kOptional);
    // An empty list passes the check at the end; a filled one needs reverse first, so -3.2, 3.5,
    // 2.1 is accepted and 3.5, 2.1 is not.
    r.FloatList("gears", e.gears, kOptional);
    ReadBody(r, e);
    r.Check(e.power > 0 && e.power <= 10000, "power must lie within 0..10000");
    r.Check(e.capacity >= 1 && e.capacity <= 9, "capacity must be 1 to 9 seats");
    r.Check(e.mass >= 300 && e.mass <= 10000, "mass must lie within 300..10000 kg");
    // 0 passes besides 30..500; a value such as 20 is refused.
    r.Check(e.topSpeed == 0 || (e.topSpeed >= 30 && e.topSpeed <= 500),
            "topSpeed must lie within 30..500 km/h");
    r.Check(e.brakePower >= 0 && e.brakePower <= 100000, "brakePower must lie within 0..100000 N m");
    // Reverse first, then forward gears; an automatic needs reverse and at least one forward gear.
    r.Check(e.gears.empty() ||
                (e.gears.size() >= 2 && e.gears.size() <= 10 && e.gears[0] < 0 &&
                 std::all_of(e.gears.begin() + 1, e.gears.end(), [](float g) { return g > 0; })),
            "gears must be a reverse ratio below 0, then 1 to 9 forward ratios above 0");
}

template <class Entry>
LoadResult<std::vector<Entry>> Parse(std::string_view text, std::string_view fileName) {
    LoadResult<std::vector<Entry>> result;
    const std::string file(fileName);
    const Json root = StrictJson::Parse(text, file, result.error);
    // StrictJson::Parse was handed result.error for the reason, so no message is made here.
    if (root.is_discarded()) return result;
    // An empty array is refused like a wrong type, so a catalogue that loads holds at least one
    // car.
    if (!root.is_array() || root.empty()) {
        result.error = file + ": must be a non-empty array of entries";
        return result;
    }
    std::map<std::int32_t, std::size_t> firstWithIndex; // carIndex -> entry number
    for (std::size_t i = 0; i < root.size(); ++i) {
        const Json& item = root[i];
        const std::size_t number = i + 1;
        std::string why;
        Entry entry;
        // Reader and reason are made anew for each entry, so nothing carries over from the one
        // before.
        StrictJson::Fields reader(&item, why);
        ReadEntry(reader, entry);
        reader.NoOtherFields();
        // An entry that has already failed stays out of the map: its carIndex may never have been
        // read, and its first reason should stand.
        if (!reader.failed()) {
            // emplace leaves an existing pair alone and returns it, so `it` leads to the earlier
            // entry. If entries 3 and 7 both have carIndex 12, entry 7 is reported as clashing
            // with entry 3.
            const auto [it, added] = firstWithIndex.emplace(entry.carIndex, number);
            if (!added)
                reader.Fail("carIndex " + std::to_string(entry.carIndex) + " is already used by entry " +
                            std::to_string(it->second));
        }
        if (reader.failed()) {
            result.error = StrictJson::EntryLabel(file + ": ", number, item, "carName") + ": " + why;
            // The entries read so far are dropped, so an error never comes with half a catalogue.
            result.value.clear();
            return result;
        }
        result.value.push_back(std::move(entry));
    }
    return result;
}

} // namespace

// ReadBody accepts exactly these names, so a style added here is at once allowed in both data
// files and the content code must be able to build it. The list is made on the first call and
// shared afterwards.
const std::vector<std::string>& CarStyles() {
    static const std::vector<std::string> styles = {"city",  "hatch", "sedan",    "wagon",  "suv",
                                                    "coupe", "sport", "supercar", "pickup", "van"};
    return styles;
}

LoadResult<std::vector<CarScripObj>> ParseCarCatalogue(std::string_view text, std::string_view fileName) {
    return Parse<CarScripObj>(text, fileName);
}

LoadResult<std::vector<PersCarScripObj>> ParsePersonalCarCatalogue(std::string_view text,
                                                                   std::string_view fileName) {
    return Parse<PersCarScripObj>(text, fileName);
}

LoadResult<std::vector<CarScripObj>> LoadCarCatalogue(const std::filesystem::path& file) {
    return StrictJson::Load(file, file.string(), Parse<CarScripObj>);
}

LoadResult<std::vector<PersCarScripObj>> LoadPersonalCarCatalogue(const std::filesystem::path& file) {
    return StrictJson::Load(file, file.string(), Parse<PersCarScripObj>);
}

// Searches from the front and skips null pointers. The result points at the caller's entry and
// lasts no longer than that entry does.
const CarScripObj* GetCarWhichIndexIs(std::span<const CarScripObj* const> cars, std::int32_t index) {
    for (const CarScripObj* car : cars)
        if (car && car->carIndex == index) return car;
    return nullptr;
}
