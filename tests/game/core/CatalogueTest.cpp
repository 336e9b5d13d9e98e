/*
 * Checks the two car catalogues from both ends: the JSON files shipped with the game must obey the
 * balance rules, and faulty text must be refused with a precise message. Loading or parsing gives
 * a result with a value list and an error; the tests ask ok() before they read the list. Many
 * faulty inputs are built by changing one field of a good entry, so an error can be traced to that
 * change. Personal cars need Setup() after loading before their whole-number figures are read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "game/core/Catalogue.h"

namespace {

const std::filesystem::path kData = std::filesystem::path(AUTOSALONE_SOURCE_DIR) / "data";

const char* kGoodCar =
    R"({"carIndex": 1, "carName": "Prova", "carLevel": 2, "carPrice": 15000, "carDate": 2010,
  "canChangeColor": true, "rightHeightForExposer": 0.05, "style": "sedan", "length": 4.7, "width": 1.8,
  "height": 1.45, "wheelbase": 2.8})";

// kGoodCar with one field replaced (or removed when value is empty).
std::string CarWith(const std::string& field, const std::string& value, std::string text = kGoodCar) {
    const auto start = text.find("\"" + field + "\"");
    // The value is taken to end at the first comma or brace after the colon, which holds because
    // no value in kGoodCar contains either.
    auto end = text.find_first_of(",}", text.find(':', start));
    if (value.empty()) {
        // The comma goes with the field, so removing carPrice leaves its neighbours separated by
        // one comma and the JSON still parses; the test then sees a missing field, not a syntax
        // error.
        if (text[end] == ',') ++end;
        text.erase(start, end - start);
    } else {
        const auto colon = text.find(':', start);
        // Keeps the key and colon and swaps the rest: with carPrice and 0, ": 15000," becomes ":
        // 0,". The value is raw JSON, so a text needs its own quotes.
        text.replace(colon + 1, end - colon - 1, " " + value);
    }
    return text;
}

} // namespace

TEST(Catalogue, ShippedCarsFollowTheRules) {
    const auto result = LoadCarCatalogue(kData / "cars.json");
    ASSERT_TRUE(result.ok()) << result.error;
    const auto& cars = result.value;
    ASSERT_GE(cars.size(), 24u);
    std::set<std::int32_t> indices;
    std::map<int, std::pair<int, int>> priceRange; // level -> cheapest, dearest
    bool someRecolourable = false, someFixed = false;
    for (const auto& c : cars) {
        SCOPED_TRACE(c.carName);
        EXPECT_TRUE(indices.insert(c.carIndex).second);
        // The first car of a level sets both ends of the range to its own price. For later cars
        // try_emplace returns the existing pair, and lo and hi refer into the map, so the two
        // lines below update it.
        auto& [lo, hi] = priceRange.try_emplace(c.carLevel, c.carPrice, c.carPrice).first->second;
        lo = std::min(lo, c.carPrice);
        hi = std::max(hi, c.carPrice);
        (c.canChangeColor ? someRecolourable : someFixed) = true;
    }
    // Must hold before the loop below, since operator[] on a level without cars would insert a
    // 0..0 range and the price comparison would mislead.
    ASSERT_EQ(priceRange.size(), 5u) << "every level 1..5 has models";
    for (int level = 1; level < 5; ++level) {
        SCOPED_TRACE(level);
        // Compares the dearest car of one level with the cheapest of the next, so price ranges may
        // neither overlap nor touch.
        EXPECT_LT(priceRange[level].second, priceRange[level + 1].first) << "prices rise with level";
    }
    EXPECT_LE(priceRange[1].first, 6000) << "a new player can afford the cheapest new model";
    EXPECT_GE(priceRange[5].second, 200000);
    EXPECT_TRUE(someRecolourable && someFixed);
}

TEST(Catalogue, ShippedPersonalCarsFollowTheRules) {
    auto result = LoadPersonalCarCatalogue(kData / "personal_cars.json");
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_GE(result.value.size(), 6u);
    std::set<std::int32_t> indices;
    for (auto& c : result.value) {
        SCOPED_TRACE(c.carName);
        EXPECT_TRUE(indices.insert(c.carIndex).second);
        // Fills the whole-number figures from power, mass and capacity, and so needs a list that
        // is not const. It cuts fractions, so a power of 0.5 would become 0 and fail the check
        // below.
        c.Setup();
        EXPECT_GT(c.carPower, 0);
        EXPECT_GT(c.carWeight, 0);
        EXPECT_GT(c.carCapacity, 0);
    }
}

TEST(Catalogue, GoodEntryIsReadInFull) {
    const auto result = ParseCarCatalogue(std::string("[") + kGoodCar + "]", "cars.json");
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_EQ(result.value.size(), 1u);
    const CarScripObj& c = result.value[0];
    EXPECT_EQ(c.carIndex, 1);
    EXPECT_EQ(c.carName, "Prova");
    EXPECT_EQ(c.carLevel, 2);
    EXPECT_EQ(c.carPrice, 15000);
    EXPECT_EQ(c.carDate, 2010);
    EXPECT_TRUE(c.canChangeColor);
    EXPECT_FLOAT_EQ(c.rightHeightForExposer, 0.05f);
    EXPECT_EQ(c.style, "sedan");
    EXPECT_FLOAT_EQ(c.length, 4.7f);
    EXPECT_FLOAT_EQ(c.width, 1.8f);
    EXPECT_FLOAT_EQ(c.height, 1.45f);
    EXPECT_FLOAT_EQ(c.wheelbase, 2.8f);
}

TEST(Catalogue, BrokenCarFilesGiveOneLineNamingTheEntry) {
    const std::string good = kGoodCar;
    // Same car with another index, so that in the three-entry case below the first clash is entry
    // 3 against entry 1.
    const std::string second = CarWith("carIndex", "2");
    // Input text and expected message. Entries count from 1, and the name in brackets appears when
    // the entry has a non-empty one, so the two carName cases lack it. 3000000000 is whole but
    // does not fit 32 bits, and gets the same message as 1500.5. The wheelbase case shortens the
    // car to 4.4 m first, so that 4.45 is too long for it.
    const std::pair<std::string, std::string> cases[] = {
        {"", "data/cars.json: not valid JSON"},
        {"[" + good, "data/cars.json: not valid JSON"},
        {"{}", "data/cars.json: must be a non-empty array of entries"},
        {"[]", "data/cars.json: must be a non-empty array of entries"},
        {"[" + good + ", 5]", "data/cars.json: entry 2: must be an object"},
        {"[" + good + "," + CarWith("carPrice", "0") + "]",
         "data/cars.json: entry 2 (\"Prova\"): carPrice must be positive"},
        {"[" + CarWith("carPrice", "-100") + "]",
         "data/cars.json: entry 1 (\"Prova\"): carPrice must be positive"},
        {"[" + CarWith("carPrice", "") + "]", "data/cars.json: entry 1 (\"Prova\"): missing field carPrice"},
        {"[" + CarWith("carName", "") + "]", "data/cars.json: entry 1: missing field carName"},
        {"[" + CarWith("carPrice", "\"15000\"") + "]",
         "data/cars.json: entry 1 (\"Prova\"): carPrice must be a whole number"},
        {"[" + CarWith("carPrice", "1500.5") + "]",
         "data/cars.json: entry 1 (\"Prova\"): carPrice must be a whole number"},
        {"[" + CarWith("carPrice", "3000000000") + "]",
         "data/cars.json: entry 1 (\"Prova\"): carPrice must be a whole number"},
        {"[" + CarWith("carLevel", "0") + "]",
         "data/cars.json: entry 1 (\"Prova\"): carLevel must be 1 to 5"},
        {"[" + CarWith("carLevel", "6") + "]",
         "data/cars.json: entry 1 (\"Prova\"): carLevel must be 1 to 5"},
        {"[" + CarWith("canChangeColor", "1") + "]",
         "data/cars.json: entry 1 (\"Prova\"): canChangeColor must be true or false"},
        {"[" + CarWith("carDate", "20") + "]",
         "data/cars.json: entry 1 (\"Prova\"): carDate must be a model year (1900..2100)"},
        {"[" + CarWith("style", "\"limo\"") + "]",
         "data/cars.json: entry 1 (\"Prova\"): style \"limo\" is not one of the known styles"},
        {"[" + CarWith("length", "4700") + "]",
         "data/cars.json: entry 1 (\"Prova\"): bad dimensions: length 4700 m is outside 2..7.5"},
        {"[" + CarWith("width", "-1.8") + "]",
         "data/cars.json: entry 1 (\"Prova\"): bad dimensions: width -1.8 m is outside 1.3..2.6"},
        {"[" + CarWith("wheelbase", "4.45", CarWith("length", "4.4")) + "]",
         "data/cars.json: entry 1 (\"Prova\"): bad dimensions: wheelbase 4.45 m must be shorter than length "
         "4.4 m"},
        {"[" + CarWith("height", "null") + "]",
         "data/cars.json: entry 1 (\"Prova\"): height must be a number"},
        {"[" + good + "," + second + "," + good + "]",
         "data/cars.json: entry 3 (\"Prova\"): carIndex 1 is already used by entry 1"},
        {"[" + CarWith("carName", "\"\"") + "]", "data/cars.json: entry 1: carName must be a non-empty text"},
        {"[" + good.substr(0, good.size() - 1) + ", \"carprice\": 5}]",
         "data/cars.json: entry 1 (\"Prova\"): unknown field \"carprice\""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.substr(0, 200));
        const auto result = ParseCarCatalogue(text, "data/cars.json");
        EXPECT_FALSE(result.ok());
        // One bad entry empties the whole list: in the case with carPrice 0 in entry 2, the sound
        // entry 1 is not handed out either.
        EXPECT_TRUE(result.value.empty());
        EXPECT_EQ(result.error.find('\n'), std::string::npos) << "one line";
        EXPECT_TRUE(result.error.starts_with(expected)) << result.error;
        // For syntax errors the prefix is enough, as more detail may follow it; the other messages
        // must match to the last character.
        if (!expected.ends_with("not valid JSON")) {
            EXPECT_EQ(result.error, expected);
        }
    }
}

TEST(Catalogue, BrokenPersonalCarFiles) {
    const std::string good = R"({"carIndex": 4, "carName": "Prova", "carPrice": 9000, "canChangeColor": false,
      "rightHeightForExposer": 0.0, "style": "city", "length": 3.5, "width": 1.6, "height": 1.5, "wheelbase": 2.3,
      "power": 120.5, "capacity": 4, "mass": 1000})";
    const auto ok = ParsePersonalCarCatalogue("[" + good + "]", "p.json");
    ASSERT_TRUE(ok.ok()) << ok.error;
    EXPECT_FLOAT_EQ(ok.value[0].power, 120.5f);
    EXPECT_EQ(ok.value[0].capacity, 4);
    EXPECT_FLOAT_EQ(ok.value[0].mass, 1000.0f);
    EXPECT_EQ(ok.value[0].topSpeed, 0) << "the handling fields may be left out";
    EXPECT_TRUE(ok.value[0].gears.empty());
    // Cuts the closing brace so the optional handling fields can be appended; the raw text
    // supplies a new one.
    const std::string tuned = good.substr(0, good.size() - 1) +
                              R"(, "topSpeed": 180, "brakePower": 2500, "gears": [-10, 8, 5, 3.5]})";
    const auto withHandling = ParsePersonalCarCatalogue("[" + tuned + "]", "p.json");
    ASSERT_TRUE(withHandling.ok()) << withHandling.error;
    EXPECT_FLOAT_EQ(withHandling.value[0].topSpeed, 180);
    EXPECT_EQ(withHandling.value[0].gears, (std::vector<float>{-10, 8, 5, 3.5f}));

    // Swaps one value in the good entry and wraps the result in an array. The value is pasted as
    // it is, so a mass of 1000 followed by a comma and a gears list adds that field as well.
    auto with = [&](const std::string& field, const std::string& value) {
        std::string text = good;
        const auto start = text.find("\"" + field + "\"");
        const auto colon = text.find(':', start);
        const auto end = text.find_first_of(",}", colon);
        text.replace(colon + 1, end - colon - 1, " " + value);
        return "[" + text + "]";
    };
    // Power 0 is refused although the message reads 0..10000, so the lower bound itself is
    // excluded.
    const std::pair<std::string, std::string> cases[] = {
        {with("carPrice", "0"), "p.json: entry 1 (\"Prova\"): carPrice must be positive"},
        {with("power", "0"), "p.json: entry 1 (\"Prova\"): power must lie within 0..10000"},
        {with("capacity", "0"), "p.json: entry 1 (\"Prova\"): capacity must be 1 to 9 seats"},
        {with("capacity", "4.5"), "p.json: entry 1 (\"Prova\"): capacity must be a whole number"},
        {with("mass", "5"), "p.json: entry 1 (\"Prova\"): mass must lie within 300..10000 kg"},
        {with("mass", "1000, \"gears\": [10, 5]"), "p.json: entry 1 (\"Prova\"): gears must be a reverse "
                                                   "ratio below 0, then 1 to 9 forward ratios above 0"},
        {with("mass", "1000, \"gears\": [-10, \"x\"]"),
         "p.json: entry 1 (\"Prova\"): gears must be a list of numbers"},
        {with("mass", "1000, \"topSpeed\": 5"),
         "p.json: entry 1 (\"Prova\"): topSpeed must lie within 30..500 km/h"},
        {"[" + good + "," + good + "]", "p.json: entry 2 (\"Prova\"): carIndex 4 is already used by entry 1"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(ParsePersonalCarCatalogue(text, "p.json").error, expected);
    }
}

TEST(Catalogue, MissingFileIsAnError) {
    const auto result = LoadCarCatalogue(kData / "no_such_catalogue.json");
    EXPECT_FALSE(result.ok());
    // Searches inside the message because the path before the file name depends on where the
    // source tree lies.
    EXPECT_NE(result.error.find("no_such_catalogue.json: cannot be read"), std::string::npos) << result.error;
}
