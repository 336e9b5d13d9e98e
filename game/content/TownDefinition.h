#pragma once
// The town as its designers write it in data/town.json: where the streets, the dealerships,
// the car lot, the park, the props and the traffic routes are, and the palette. The structs
// have a default for every field, so the file lists only what differs from them; TownLayout
// turns a definition into pieces, colliders and named points.
//
// Read as strictly as the car catalogues: wrong types, unknown fields, missing required fields
// and unknown material names are refused, and a broken file stops start-up with one line
// naming the file and the entry:
//   data/town.json: dealerships entry 2: unknown field "doorz"
//   data/town.json: palette: "Purple" is not a material of the town
// Positions are metres; [x, z] pairs lie on the ground, [x, y, z] triples are world points;
// rectangles are [minX, minZ, maxX, maxZ]; yaws are degrees about +y (0 faces +z).
#include "game/core/Catalogue.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What a surface is made of; the builder batches by material and looks the colour up in
/// the layout's palette.
enum class TownMaterial : std::uint8_t {
    Asphalt,
    LaneMarking, ///< white paint: dashes, stop lines, zebra stripes
    Sidewalk,    ///< warm concrete paving
    Kerb,
    Grass,
    Hedge,
    Paving, ///< forecourts and the car-shop lot
    Trunk,
    Foliage,
    Wall,    ///< warm plaster of the dealerships
    Plaster, ///< background buildings; per-piece tint varies them
    Roof,
    Glass,    ///< see-through blue-grey (dealership fronts, bus shelter)
    Window,   ///< opaque dark glass of background buildings
    Metal,    ///< poles, frames, mullions
    LampHead, ///< emissive
    Wood,
    Floor, ///< polished showroom floor
    Furniture,
    Screen,  ///< emissive laptop and television screens
    Accent1, ///< bold colour of dealership 1
    Accent2,
    Accent3,
    Sign, ///< bus-stop blue
    Planter,
    BinGreen,
    Ceiling, ///< showroom ceilings; cast no shadow, so the sun reaches the floor
    Count
};

/// The material's name as data/town.json writes it (the enumerator's name).
std::string_view TownMaterialName(TownMaterial m);
/// The material of that name, or none.
std::optional<TownMaterial> TownMaterialNamed(std::string_view name);

/// How the renderer shades a material.
enum class TownShading : std::uint8_t { Matte, Glossy, Transparent, Emissive };

/// An axis-aligned rectangle on the ground (x, z).
struct TownRect {
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
    bool contains(glm::vec3 p) const { return p.x >= minX && p.x <= maxX && p.z >= minZ && p.z <= maxZ; }
    bool overlaps(const TownRect& o) const {
        return minX < o.maxX && maxX > o.minX && minZ < o.maxZ && maxZ > o.minZ;
    }
    glm::vec2 center() const { return {(minX + maxX) * 0.5f, (minZ + maxZ) * 0.5f}; }
};

/// One entry of the palette.
struct TownMaterialDef {
    glm::vec4 color{1, 0, 1, 1}; ///< magenta shows a material the palette forgot
    TownShading shading = TownShading::Matte;
    glm::vec3 emission{0.0f}; ///< only emissive materials glow
};

/// The street grid. The main street (the bus road) is the street along z at x = 0; side
/// streets along z run between the first and the last street along x.
struct TownStreetsDef {
    TownRect bounds;                         ///< required: the paved town
    std::vector<float> alongZ;               ///< required: x of the streets along z, ascending, with 0
    std::vector<float> alongX;               ///< required: z of the streets along x, ascending
    float lampSpacing = 40;                  ///< along a block's street edges
    float treeSpacing = 24;                  ///< trees along the main street's sidewalks
    float treeInset = 2.2f;                  ///< those trees stand this far beyond the carriageway's edge
    int lawnTreesPerBlock = 4;               ///< trees scattered on each block's lawn
    int buildingSeed = 11;                   ///< varies the background buildings
    std::vector<glm::vec3> tints{{1, 1, 1}}; ///< background buildings' plaster, picked by hash
};

/// The bus road's stops, as z along the main street (the bus drives toward -z).
struct TownBusStopDef {
    float z = 0;        ///< the stop, in front of dealership 1
    float startZ = 250; ///< where the bus appears
    float endZ = -150;  ///< where it leaves
};

/// A zebra across a carriageway.
struct TownZebraDef {
    TownRect area;      ///< required: spans the carriageway
    bool alongZ = true; ///< the street it crosses runs along z
};

struct TownDealershipDef {
    int number = 0;         ///< required: 1-based, as GameData.currentDealership
    TownRect footprint;     ///< required: outer walls
    bool frontMinX = false; ///< the glass front faces -x ("front": "-x"), else +x
    float doorZ = 0;        ///< required: door centre along the front
    float height = 5;       ///< floor to roof
    TownMaterial accent = TownMaterial::Accent1;
    std::vector<glm::vec2> exposers; ///< required: stands (x, z), in their order
    glm::vec2 desk{0.0f};            ///< required: centre of the desk
    float tvZ = 0;                   ///< required: the TV on the back wall at this z
};

/// The personal-car lot.
struct TownCarShopDef {
    static constexpr int kExposers = 8;
    TownRect lot;                    ///< required
    std::vector<glm::vec2> exposers; ///< required: kExposers stands, in their order
    glm::vec2 kiosk{0.0f};           ///< required: the shop's screen
    glm::vec2 carSpawn{0.0f};        ///< required: where owned cars appear
    std::vector<float> lampsZ;       ///< lamps along the street edge of the lot
};

enum class TownPropKind : std::uint8_t { Bench, Bin, Planter, Tree };

/// Street furniture standing on the sidewalk.
struct TownPropDef {
    TownPropKind kind = TownPropKind::Bench;
    glm::vec2 at{0.0f};   ///< required
    float yaw = 0;        ///< benches: where the sitters look
    float scale = 1;      ///< trees
    bool reserve = false; ///< keeps background buildings, lamps and trees off its spot
};

/// A row of trees, alternating between the z values.
struct TownTreeRowDef {
    float fromX = 0, toX = 0, step = 10;
    std::vector<float> z;
};

struct TownParkDef {
    TownRect path; ///< required: the paved walk
    TownRect open; ///< kept free of background buildings
    TownTreeRowDef trees;
    std::vector<TownPropDef> props;
};

struct TownPointDef {
    std::string name; ///< required
    glm::vec3 at{0.0f};
    float yaw = 0;
};

/// A looping traffic route along the streets' centre lines; its corners are rounded.
struct TownRouteDef {
    std::string name;               ///< required
    std::vector<glm::vec2> corners; ///< required: at least three, on street centre lines
    float radius = 7;               ///< of the rounded corners
};

struct TownDefinition {
    TownStreetsDef streets;
    TownBusStopDef busStop;
    std::vector<TownZebraDef> zebras;
    std::vector<TownDealershipDef> dealerships;
    TownCarShopDef carShop;
    TownParkDef park;
    std::vector<TownPropDef> props; ///< along the main street
    std::vector<TownPointDef> points;
    std::vector<TownRouteDef> routes;
    std::array<TownMaterialDef, static_cast<std::size_t>(TownMaterial::Count)> palette{};
};

/// Parses town text; `fileName` only names the file in the error line.
LoadResult<TownDefinition> ParseTownDefinition(std::string_view text, std::string_view fileName);
/// Reads and parses data/town.json (a missing or unreadable file is an error).
LoadResult<TownDefinition> LoadTownDefinition(const std::filesystem::path& file);
