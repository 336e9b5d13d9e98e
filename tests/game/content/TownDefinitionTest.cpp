/*
 * Checks the reading of a town definition from JSON and the layout made from it. The shipped data
 * is pinned to known counts, positions and colours, then copies of its JSON are damaged or trimmed
 * in memory and parsed again. Damaged copies must give an exact error text, trimmed ones must fall
 * back to defaults. The shipped file itself is only read, so a deliberate change to the town's
 * data means updating the pinned numbers here.
 */
#include "game/content/TownDefinition.h"

#include "game/content/TownLayout.h"
#include "tests/testsupport/ShippedTown.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace {

using Json = nlohmann::ordered_json;

// Parses the text without going through the definition loader, so the tests can edit the tree
// freely. If the file can't be opened the text is empty and the parse throws, which fails the
// calling test.
Json shippedJson() {
    std::ifstream in(testsupport::ShippedTownFile());
    std::ostringstream text;
    text << in.rdbuf();
    return Json::parse(text.str());
}

// The town the game had while it was written in code, counted and measured then: moving it
// into data must not have moved a single piece.
TEST(TownDefinition, TheShippedFileGivesTheTownAsItWas) {
    const TownLayout& t = testsupport::ShippedTown();
    EXPECT_EQ(t.pieces.size(), 2041u);
    EXPECT_EQ(t.colliders.size(), 396u);
    EXPECT_EQ(t.doors.size(), 6u);
    EXPECT_EQ(t.points.size(), 67u);
    EXPECT_EQ(t.roads.size(), 6u);
    // Three indices make a triangle, so this is 220 walkable triangles.
    EXPECT_EQ(t.walkIndices.size(), 660u);
    // Asserted rather than expected, because the lines below index into the list.
    ASSERT_EQ(t.routes.size(), 3u);
    EXPECT_EQ(t.routes[0].points.size(), 60u);
    EXPECT_EQ(t.routes[2].points.size(), 68u);
    ASSERT_EQ(t.dealerships.size(), 3u);
    EXPECT_EQ(t.dealerships[2].exposers, 6);
    EXPECT_EQ(t.dealerships[1].accent, TownMaterial::Accent2);

    const struct {
        const char* name;
        glm::vec3 position;
        float yaw;
    } places[] = {
        {"bus.stop", {-1.75f, 0, 0}, 180},          {"dealer1.door", {-12.15f, 0.2f, 0}, -90},
        {"dealer3.exposer5", {30, 0.2f, -5}, -90},  {"shop.exposer7", {31, 0.2f, -49}, -90},
        {"shop.carSpawn", {11.5f, 0.5f, -74}, -90}, {"player.spawn", {-6, 0.15f, 8}, -90},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.name);
        const TownPoint* found = t.findPoint(p.name);
        ASSERT_NE(found, nullptr);
        // Compared without a tolerance, so even a rounding difference in position or yaw fails.
        EXPECT_EQ(found->position, p.position);
        EXPECT_EQ(found->yaw, p.yaw);
    }
    // The walkways span the whole paved town.
    glm::vec3 lo(1e9f), hi(-1e9f);
    // The bounds start inside out, so the first vertex replaces both of them.
    for (glm::vec3 v : t.walkVertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    EXPECT_EQ(glm::vec2(lo.x, lo.z), glm::vec2(-160, -170));
    EXPECT_EQ(glm::vec2(hi.x, hi.z), glm::vec2(160, 280));
    // The palette as it was: see-through glass, glowing lamps.
    EXPECT_EQ(t.colorOf(TownMaterial::Glass), glm::vec4(0.55f, 0.68f, 0.75f, 0.35f));
    EXPECT_EQ(t.shadingOf(TownMaterial::Glass), TownShading::Transparent);
    EXPECT_EQ(t.emissionOf(TownMaterial::LampHead), glm::vec3(1.0f, 0.85f, 0.55f));
    EXPECT_EQ(t.shadingOf(TownMaterial::Grass), TownShading::Matte);
}

// Each case breaks the shipped file in one place; the reason must name the file, the entry
// and what is wrong, as start-up prints it.
TEST(TownDefinition, ABrokenFileIsRefusedNamingTheFileAndTheEntry) {
    // The lambdas capture nothing and so convert to plain function pointers. JSON indices count
    // from 0 while the messages count from 1: damage to dealerships[1] is reported as entry 2.
    const struct {
        const char* what;
        void (*breakIt)(Json&);
        const char* error;
    } cases[] = {
        {"bad type", [](Json& j) { j["dealerships"][1]["doorZ"] = "27"; },
         "dealerships entry 2: doorZ must be a number"},
        {"unknown key", [](Json& j) { j["dealerships"][1]["doorz"] = 27; },
         "dealerships entry 2: unknown field \"doorz\""},
        {"missing required field", [](Json& j) { j["dealerships"][2].erase("footprint"); },
         "dealerships entry 3: missing field footprint"},
        {"bad palette name",
         [](Json& j) {
             // The colour itself is well formed, which leaves the name as the only thing to
             // refuse.
             j["palette"]["Purple"] = {{"color", {0.5, 0, 0.5}}};
         },
         "palette: \"Purple\" is not a material of the town"},
        {"material left out of the palette", [](Json& j) { j["palette"].erase("Kerb"); },
         "palette: missing material Kerb"},
        {"colour out of range",
         [](Json& j) {
             // Three numbers is a correct count, so it is the range that must be caught.
             j["palette"]["Wood"]["color"] = {58, 40, 24};
         },
         "palette: Wood: color must be 3 or 4 numbers within 0..1"},
        {"bad accent name", [](Json& j) { j["dealerships"][0]["accent"] = "Accent9"; },
         "dealerships entry 1: accent \"Accent9\" is not a material of the town"},
        {"nested entry", [](Json& j) { j["park"]["props"][3]["kind"] = "fountain"; },
         "park.props entry 4: kind \"fountain\" is not one of bench, bin, planter, tree"},
        {"nested object", [](Json& j) { j["park"]["trees"].erase("step"); },
         "park.trees: missing field step"},
        {"named entry", [](Json& j) { j["routes"][1]["corners"][1] = j["routes"][1]["corners"][0]; },
         "routes entry 2 (\"route.west\"): two corners in a row are the same point"},
        {"duplicate point", [](Json& j) { j["points"][1]["name"] = "player.spawn"; },
         "points entry 2 (\"player.spawn\"): the name is already used"},
        {"spacing that never ends", [](Json& j) { j["streets"]["lampSpacing"] = 0; },
         "streets: lampSpacing and treeSpacing must be at least 1 m"},
        {"no main street",
         [](Json& j) {
             // The pair does rise from -100 to 100, so only the missing 0 breaks the rule.
             j["streets"]["alongZ"] = {-100, 100};
         },
         "streets: alongZ must rise and hold the main street at 0"},
        {"upside-down rectangle",
         [](Json& j) {
             // Only the x pair is reversed (44 to 8); z still rises from -78 to -44, so one bad
             // axis has to be enough.
             j["carShop"]["lot"] = {44, -78, 8, -44};
         },
         "carShop: lot must be [minX, minZ, maxX, maxZ] with min below max"},
        {"stand missing on the lot", [](Json& j) { j["carShop"]["exposers"].erase(7); },
         "carShop: exposers must list 8 stands"},
        {"dealerships out of order", [](Json& j) { std::swap(j["dealerships"][0], j["dealerships"][1]); },
         "dealerships entry 1: number must be 1 (dealerships are numbered 1, 2, ... in their order)"},
        {"required section", [](Json& j) { j.erase("streets"); }, "missing field streets"},
        {"unknown section", [](Json& j) { j["trafficLights"] = Json::array(); },
         "unknown field \"trafficLights\""},
    };
    const Json shipped = shippedJson();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new copy for each case keeps the damage of one from leaking into the next.
        Json broken = shipped;
        c.breakIt(broken);
        // The text comes from memory; the path passed here serves as the label expected at the
        // front of the error.
        const LoadResult<TownDefinition> r = ParseTownDefinition(broken.dump(), "data/town.json");
        EXPECT_EQ(r.error, std::string("data/town.json: ") + c.error);
    }
    // A search with rfind limited to position 0 is a prefix test, so the wording after the prefix
    // is left open.
    EXPECT_EQ(ParseTownDefinition("{", "data/town.json").error.rfind("data/town.json: not valid JSON", 0),
              0u);
    // An array is valid JSON, so this gets past the parser and must be refused for its shape.
    EXPECT_EQ(ParseTownDefinition("[]", "data/town.json").error, "data/town.json: must be an object");
    EXPECT_EQ(LoadTownDefinition("/nonexistent/town.json").error, "/nonexistent/town.json: cannot be read");
}

// A definition need only list what differs from the defaults.
TEST(TownDefinition, LeftOutFieldsTakeTheirDefaults) {
    Json j = shippedJson();
    j.erase("busStop");
    j.erase("park");
    j["dealerships"][0].erase("height");
    j["dealerships"][0].erase("accent");
    // The outer braces make a list holding one object, and each name and value pair inside becomes
    // a field. No radius is given, so the 7 m checked below has to be the default.
    j["routes"] = {{{"name", "route.loop"}, {"corners", {{0, -100}, {0, 80}, {100, 80}}}}};
    const LoadResult<TownDefinition> r = ParseTownDefinition(j.dump(), "town.json");
    // Stops here on a refusal, since everything below reads the parsed value.
    ASSERT_TRUE(r.ok()) << r.error;
    const TownDealershipDef& d = r.value.dealerships[0];
    EXPECT_EQ(d.height, 5.0f);
    EXPECT_EQ(d.accent, TownMaterial::Accent1);
    EXPECT_FALSE(d.frontMinX);
    EXPECT_EQ(r.value.routes[0].radius, 7.0f);
    const TownLayout t = TownLayout::fromDefinition(r.value);
    // The busStop section was erased above, so the ends of the bus line have to come from default
    // values.
    EXPECT_EQ(t.point("bus.start").position.z, 250.0f);
    EXPECT_EQ(t.point("bus.end").position.z, -150.0f);
    ASSERT_EQ(t.routes.size(), 1u);
    EXPECT_EQ(t.routes[0].name, "route.loop");
}

} // namespace
