#include "game/content/TownLayout.h"

#include "engine/scene/Log.h"
#include "engine/scene/Paths.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using M = TownMaterial;
constexpr float kSW = TownLayout::kSidewalkHeight;
constexpr float kFloor = TownLayout::kFloorHeight;
constexpr float kRoadHalf = TownLayout::kRoadHalfWidth;
constexpr float kWalkWidth = TownLayout::kSidewalkWidth;
constexpr float kLane = TownLayout::kLaneOffset;
constexpr float kPaint = 0.006f; // paint sits just above the asphalt

// A cheap deterministic hash so the layout never touches the game's random generator.
float hash01(int a, int b) {
    uint32_t h = static_cast<uint32_t>(a) * 73856093u ^ static_cast<uint32_t>(b) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

glm::vec3 forwardOf(float yawDeg) {
    const float r = glm::radians(yawDeg);
    return {std::sin(r), 0.0f, std::cos(r)};
}
// Right of a heading, with +y up: up x forward.
glm::vec3 rightOf(glm::vec3 f) {
    return {f.z, 0.0f, -f.x};
}

// Collects the layout; keeps the factory below readable.
struct Maker {
    TownLayout& t;
    const TownDefinition& def;
    int group = 0;
    std::vector<TownRect> reserved; // where background buildings and greenery may not go

    void piece(TownShape s, M m, glm::vec3 c, glm::vec3 size, float yaw = 0, bool prop = false,
               glm::vec3 tint = glm::vec3(1.0f)) {
        t.pieces.push_back({s, m, c, size, yaw, group, prop, tint});
    }
    void box(M m, glm::vec3 c, glm::vec3 size, float yaw = 0, bool prop = false) {
        piece(TownShape::Box, m, c, size, yaw, prop);
    }
    /// A box standing on `bottom` (y of its base).
    void boxOn(M m, float x, float bottom, float z, glm::vec3 size, bool prop = false) {
        box(m, {x, bottom + size.y * 0.5f, z}, size, 0, prop);
    }
    /// Box spanning a ground rectangle from y0 to y1.
    void slab(M m, TownRect r, float y0, float y1, bool prop = false) {
        const glm::vec2 c = r.center();
        box(m, {c.x, (y0 + y1) * 0.5f, c.y}, {r.maxX - r.minX, y1 - y0, r.maxZ - r.minZ}, 0, prop);
    }
    void solid(glm::vec3 c, glm::vec3 size, bool obstacle = true, float yaw = 0) {
        t.colliders.push_back({c, size, yaw, obstacle, group});
    }
    void solidSlab(TownRect r, float y0, float y1, bool obstacle) {
        const glm::vec2 c = r.center();
        solid({c.x, (y0 + y1) * 0.5f, c.y}, {r.maxX - r.minX, y1 - y0, r.maxZ - r.minZ}, obstacle);
    }
    void point(std::string name, glm::vec3 p, float yaw = 0) {
        t.points.push_back({std::move(name), p, yaw});
    }
    /// A walkable quad at height y, wound counter-clockwise seen from above.
    void walk(TownRect r, float y) {
        const auto base = static_cast<uint32_t>(t.walkVertices.size());
        t.walkVertices.push_back({r.minX, y, r.minZ});
        t.walkVertices.push_back({r.minX, y, r.maxZ});
        t.walkVertices.push_back({r.maxX, y, r.maxZ});
        t.walkVertices.push_back({r.maxX, y, r.minZ});
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            t.walkIndices.push_back(base + i);
    }
    bool isFree(TownRect r) const {
        for (const TownRect& o : reserved)
            if (o.overlaps(r)) return false;
        for (const TownRect& o : t.roads)
            if (o.overlaps(r)) return false;
        return true;
    }

    // ---- street furniture ----
    void tree(float x, float z, float scale = 1.0f) {
        const float y = kSW;
        const float trunkH = 3.0f * scale;
        piece(TownShape::Cylinder, M::Trunk, {x, y + trunkH * 0.5f, z}, {0.3f * scale, trunkH, 0.3f * scale},
              0, true);
        const float d = 3.2f * scale;
        const float shade = 0.85f + 0.3f * hash01(int(x * 10), int(z * 10));
        piece(TownShape::Sphere, M::Foliage, {x, y + trunkH + d * 0.3f, z}, {d, d * 0.85f, d}, 0, true,
              glm::vec3(shade, 1.0f, shade));
        piece(TownShape::Sphere, M::Foliage, {x + 0.3f * scale, y + trunkH + d * 0.75f, z - 0.2f * scale},
              {d * 0.65f, d * 0.6f, d * 0.65f}, 0, true, glm::vec3(shade * 1.05f, 1.05f, shade));
        solid({x, y + trunkH * 0.5f, z}, {0.35f * scale, trunkH, 0.35f * scale});
    }
    /// Lamp on a sidewalk; `toRoad` is the unit direction toward the carriageway.
    void lamp(float x, float z, glm::vec3 toRoad) {
        const float h = 6.0f;
        piece(TownShape::Cylinder, M::Metal, {x, kSW + h * 0.5f, z}, {0.16f, h, 0.16f}, 0, true);
        const glm::vec3 arm = glm::vec3(x, kSW + h - 0.1f, z) + toRoad * 0.4f;
        const bool alongX = std::abs(toRoad.x) > 0.5f;
        box(M::Metal, arm, alongX ? glm::vec3(0.8f, 0.08f, 0.08f) : glm::vec3(0.08f, 0.08f, 0.8f), 0, true);
        box(M::LampHead, arm + toRoad * 0.2f - glm::vec3(0, 0.12f, 0), {0.45f, 0.14f, 0.45f}, 0, true);
        solid({x, kSW + h * 0.5f, z}, {0.2f, h, 0.2f});
    }
    /// Bench whose sitters look along `yaw`.
    void bench(glm::vec3 p, float yaw) {
        const glm::vec3 f = forwardOf(yaw), r = rightOf(f);
        const float bw = 1.8f;
        const glm::vec3 seatSize =
            std::abs(f.x) > 0.5f ? glm::vec3(0.5f, 0.08f, bw) : glm::vec3(bw, 0.08f, 0.5f);
        const glm::vec3 backSize =
            std::abs(f.x) > 0.5f ? glm::vec3(0.08f, 0.4f, bw) : glm::vec3(bw, 0.4f, 0.08f);
        box(M::Wood, p + glm::vec3(0, 0.45f, 0), seatSize, 0, true);
        box(M::Wood, p - f * 0.24f + glm::vec3(0, 0.75f, 0), backSize, 0, true);
        for (float s : {-0.75f, 0.75f})
            box(M::Metal, p + r * s + glm::vec3(0, 0.21f, 0), {0.08f, 0.42f, 0.08f}, 0, true);
        solid(p + glm::vec3(0, 0.5f, 0),
              std::abs(f.x) > 0.5f ? glm::vec3(0.6f, 1.0f, bw) : glm::vec3(bw, 1.0f, 0.6f));
    }
    void bin(glm::vec3 p) {
        piece(TownShape::Cylinder, M::BinGreen, p + glm::vec3(0, 0.45f, 0), {0.5f, 0.9f, 0.5f}, 0, true);
        solid(p + glm::vec3(0, 0.45f, 0), {0.5f, 0.9f, 0.5f});
    }
    void planter(glm::vec3 p) {
        box(M::Planter, p + glm::vec3(0, 0.3f, 0), {1.2f, 0.6f, 1.2f}, 0, true);
        piece(TownShape::Sphere, M::Hedge, p + glm::vec3(0, 0.85f, 0), {1.1f, 0.8f, 1.1f}, 0, true);
        solid(p + glm::vec3(0, 0.4f, 0), {1.2f, 0.8f, 1.2f});
    }
    void hedge(TownRect r, float bottom, float height = 1.0f) {
        slab(M::Hedge, r, bottom, bottom + height, true);
        solidSlab(r, bottom, bottom + height, true);
    }
    /// A prop of the definition, on the sidewalk.
    void prop(const TownPropDef& p) {
        const glm::vec3 at{p.at.x, kSW, p.at.y};
        glm::vec2 half{1.0f, 1.0f};
        switch (p.kind) {
        case TownPropKind::Bench: {
            bench(at, p.yaw);
            // The seat is long across the way the sitters look.
            const bool facesX = std::abs(forwardOf(p.yaw).x) > 0.5f;
            half = facesX ? glm::vec2(1.0f, 1.5f) : glm::vec2(1.5f, 1.0f);
            break;
        }
        case TownPropKind::Bin:
            bin(at);
            break;
        case TownPropKind::Planter:
            planter(at);
            break;
        case TownPropKind::Tree:
            tree(at.x, at.z, p.scale);
            half = glm::vec2(2.0f);
            break;
        }
        if (p.reserve) reserved.push_back({at.x - half.x, at.z - half.y, at.x + half.x, at.z + half.y});
    }
};

// ---- streets and blocks ----

void makeStreets(Maker& m) {
    TownLayout& t = m.t;
    const TownStreetsDef& s = m.def.streets;
    const TownRect town = s.bounds;
    // The side streets along z only run between the outer cross streets.
    for (float x : s.alongZ) {
        const bool main = x == 0;
        const float z0 = main ? town.minZ : s.alongX.front() - kRoadHalf;
        const float z1 = main ? town.maxZ : s.alongX.back() + kRoadHalf;
        t.roads.push_back({x - kRoadHalf, z0, x + kRoadHalf, z1});
    }
    for (float z : s.alongX)
        t.roads.push_back({town.minX, z - kRoadHalf, town.maxX, z + kRoadHalf});

    // One asphalt slab under the whole town; the blocks stand on it.
    m.slab(M::Asphalt, town, -0.3f, 0.0f);
    m.solidSlab({town.minX - 40, town.minZ - 40, town.maxX + 40, town.maxZ + 40}, -1.0f, 0.0f, false);
    t.colliders.back().street = true;
    // Fields around the town so it does not end at the edge of the world.
    m.piece(TownShape::Plane, M::Grass, {town.center().x, -0.02f, town.center().y}, {900, 1, 1000});
}

bool nearCrossing(float along, const std::vector<float>& crossings, float clearance) {
    for (float c : crossings)
        if (std::abs(along - c) < clearance) return true;
    return false;
}

/// Dashed centre lines, skipping crossings and zebras.
void makeLaneMarkings(Maker& m, const std::vector<TownRect>& zebras) {
    const float dash = 3.0f, period = 9.0f, clear = kRoadHalf + kWalkWidth + 1.0f;
    auto onZebra = [&](glm::vec3 p) {
        for (const TownRect& z : zebras)
            if (TownRect{z.minX - 3.5f, z.minZ - 3.5f, z.maxX + 3.5f, z.maxZ + 3.5f}.contains(p)) return true;
        return false;
    };
    const TownStreetsDef& s = m.def.streets;
    const TownRect town = s.bounds;
    const std::vector<float>& zs = s.alongX;
    const std::vector<float>& xs = s.alongZ;
    for (float x : xs) {
        const float z0 = x == 0 ? town.minZ : zs.front(), z1 = x == 0 ? town.maxZ : zs.back();
        for (float z = z0 + period * 0.5f; z < z1 - 2; z += period) {
            const glm::vec3 p{x, kPaint, z};
            if (nearCrossing(z, zs, clear) || onZebra(p)) continue;
            m.piece(TownShape::Plane, M::LaneMarking, p, {0.15f, 1, dash});
        }
    }
    for (float z : zs)
        for (float x = town.minX + period * 0.5f; x < town.maxX - 2; x += period) {
            const glm::vec3 p{x, kPaint, z};
            if (nearCrossing(x, xs, clear) || onZebra(p)) continue;
            m.piece(TownShape::Plane, M::LaneMarking, p, {dash, 1, 0.15f});
        }
}

/// A zebra across a street: `r` spans the carriageway; stripes run along the traffic.
void makeZebra(Maker& m, TownRect r, bool streetAlongZ) {
    const float stripe = 0.5f, period = 1.0f;
    if (streetAlongZ) {
        for (float x = r.minX + 0.5f; x < r.maxX - 0.2f; x += period)
            m.piece(TownShape::Plane, M::LaneMarking, {x, kPaint, (r.minZ + r.maxZ) * 0.5f},
                    {stripe, 1, r.maxZ - r.minZ});
        // Stop lines before the zebra in each direction, across their own lane.
        m.piece(TownShape::Plane, M::LaneMarking, {-kLane + r.center().x, kPaint, r.maxZ + 1.0f},
                {3.5f, 1, 0.4f});
        m.piece(TownShape::Plane, M::LaneMarking, {kLane + r.center().x, kPaint, r.minZ - 1.0f},
                {3.5f, 1, 0.4f});
    } else {
        for (float z = r.minZ + 0.5f; z < r.maxZ - 0.2f; z += period)
            m.piece(TownShape::Plane, M::LaneMarking, {(r.minX + r.maxX) * 0.5f, kPaint, z},
                    {r.maxX - r.minX, 1, stripe});
    }
    // The walk across, level with the road; the kerb step is within a walker's climb.
    m.walk(r, 0.0f);
}

struct Block {
    TownRect r;
    // Which edges face a street (not the town's edge): -x, +x, -z, +z.
    bool streetMinX, streetMaxX, streetMinZ, streetMaxZ;
};

// The blocks between the streets. Between the outer cross streets every street along z
// bounds them; beyond those only the main street (at x = 0) runs on.
std::vector<Block> townBlocks(const TownStreetsDef& s) {
    std::vector<Block> blocks;
    const float h = kRoadHalf;
    const TownRect town = s.bounds;
    std::vector<std::pair<float, float>> innerX;
    float from = town.minX;
    for (float x : s.alongZ) {
        innerX.push_back({from, x - h});
        from = x + h;
    }
    innerX.push_back({from, town.maxX});
    for (std::size_t i = 0; i + 1 < s.alongX.size(); ++i) {
        const float z0 = s.alongX[i] + h, z1 = s.alongX[i + 1] - h;
        for (auto [x0, x1] : innerX)
            blocks.push_back({{x0, z0, x1, z1}, x0 != town.minX, x1 != town.maxX, true, true});
    }
    const std::array<std::pair<float, float>, 2> outerX{{{town.minX, -h}, {h, town.maxX}}};
    for (auto [x0, x1] : outerX) {
        blocks.push_back(
            {{x0, town.minZ, x1, s.alongX.front() - h}, x0 != town.minX, x1 != town.maxX, false, true});
        blocks.push_back(
            {{x0, s.alongX.back() + h, x1, town.maxZ}, x0 != town.minX, x1 != town.maxX, true, false});
    }
    return blocks;
}

TownRect inset(TownRect r, float d) {
    return {r.minX + d, r.minZ + d, r.maxX - d, r.maxZ - d};
}

/// Raised block: kerb, sidewalk ring (walkable), lawn inside.
void makeBlock(Maker& m, const Block& b) {
    const TownRect r = b.r;
    const float k = 0.25f; // kerb stone width
    // Kerbs all round.
    m.slab(M::Kerb, {r.minX, r.minZ, r.maxX, r.minZ + k}, 0, kSW + 0.01f);
    m.slab(M::Kerb, {r.minX, r.maxZ - k, r.maxX, r.maxZ}, 0, kSW + 0.01f);
    m.slab(M::Kerb, {r.minX, r.minZ + k, r.minX + k, r.maxZ - k}, 0, kSW + 0.01f);
    m.slab(M::Kerb, {r.maxX - k, r.minZ + k, r.maxX, r.maxZ - k}, 0, kSW + 0.01f);
    // Sidewalk ring.
    const TownRect in = inset(r, kWalkWidth);
    const TownRect ring[4] = {{r.minX + k, r.minZ + k, r.maxX - k, in.minZ},
                              {r.minX + k, in.maxZ, r.maxX - k, r.maxZ - k},
                              {r.minX + k, in.minZ, in.minX, in.maxZ},
                              {in.maxX, in.minZ, r.maxX - k, in.maxZ}};
    for (const TownRect& s : ring) {
        m.slab(M::Sidewalk, s, 0, kSW);
        m.walk(s, kSW);
    }
    // Kerb strips are walked over too (a thin strip between the ring and the road).
    m.walk({r.minX, r.minZ, r.maxX, r.minZ + k}, kSW);
    m.walk({r.minX, r.maxZ - k, r.maxX, r.maxZ}, kSW);
    m.walk({r.minX, r.minZ + k, r.minX + k, r.maxZ - k}, kSW);
    m.walk({r.maxX - k, r.minZ + k, r.maxX, r.maxZ - k}, kSW);
    // Lawn a touch above the paving, so the two never fight in depth.
    m.slab(M::Grass, in, 0, kSW + 0.01f);
    m.solidSlab(r, 0, kSW, false);
}

/// Lamps along the street-facing edges of a block, keeping clear of reserved spots.
void makeLamps(Maker& m, const Block& b, float spacing) {
    const TownRect r = b.r;
    const float in = 0.9f;
    auto place = [&](float x, float z, glm::vec3 toRoad) {
        const TownRect foot{x - 0.6f, z - 0.6f, x + 0.6f, z + 0.6f};
        for (const TownRect& o : m.reserved)
            if (o.overlaps(foot)) return;
        m.lamp(x, z, toRoad);
        m.reserved.push_back(foot);
    };
    for (float z = r.minZ + 6; z <= r.maxZ - 6; z += spacing) {
        if (b.streetMinX) place(r.minX + in, z, {-1, 0, 0});
        if (b.streetMaxX) place(r.maxX - in, z, {1, 0, 0});
    }
    for (float x = r.minX + 6 + spacing * 0.5f; x <= r.maxX - 6; x += spacing) {
        if (b.streetMinZ) place(x, r.minZ + in, {0, 0, -1});
        if (b.streetMaxZ) place(x, r.maxZ - in, {0, 0, 1});
    }
}

/// Background buildings along a block's edges, facing outward, where nothing else stands.
void makeBackgroundBuildings(Maker& m, const Block& b, int seed) {
    const TownRect area = inset(b.r, kWalkWidth + 2.0f);
    const std::vector<glm::vec3>& tints = m.def.streets.tints;
    // Just short of the count, so a hash of 1 still picks the last tint.
    const float tintScale = static_cast<float>(tints.size()) - 0.01f;
    int n = 0;
    auto building = [&](TownRect f, glm::vec3 face) {
        if (!m.isFree(f)) return;
        ++n;
        const float hr = hash01(seed, n);
        const int floors = 2 + static_cast<int>(hr * 6.0f);
        const float h = static_cast<float>(floors) * 3.2f;
        const glm::vec3 tint = tints[static_cast<std::size_t>(hash01(n, seed) * tintScale)];
        const glm::vec2 c = f.center();
        const glm::vec3 size{f.maxX - f.minX, h, f.maxZ - f.minZ};
        m.piece(TownShape::Box, M::Plaster, {c.x, kSW + h * 0.5f, c.y}, size, 0, false, tint);
        m.box(M::Roof, {c.x, kSW + h + 0.2f, c.y}, {size.x + 0.3f, 0.4f, size.z + 0.3f});
        // A window band per floor on the street side.
        const bool alongX = std::abs(face.z) > 0.5f; // the facade runs along x
        const float facadeW = (alongX ? size.x : size.z) * 0.8f;
        const glm::vec3 front = glm::vec3(c.x, 0, c.y) + face * ((alongX ? size.z : size.x) * 0.5f + 0.03f);
        for (int fl = 0; fl < floors; ++fl) {
            const float y = kSW + static_cast<float>(fl) * 3.2f + 1.8f;
            m.box(M::Window, {front.x, y, front.z},
                  alongX ? glm::vec3(facadeW, 1.4f, 0.1f) : glm::vec3(0.1f, 1.4f, facadeW));
        }
        m.solid({c.x, kSW + h * 0.5f, c.y}, size);
        m.reserved.push_back(f);
    };
    const float depth = 14.0f;
    auto runAlong = [&](float from, float to, auto makeRect, glm::vec3 face) {
        float s = from;
        int i = 0;
        while (s < to - 10) {
            const float w = 14.0f + 10.0f * hash01(seed * 7 + i, int(from));
            const float e = std::min(to, s + w);
            building(makeRect(s, e), face);
            s = e + 3.0f + 4.0f * hash01(i, seed);
            ++i;
        }
    };
    runAlong(area.minX, area.maxX,
             [&](float a, float e) {
                 return TownRect{a, area.minZ, e, area.minZ + depth};
             },
             {0, 0, -1});
    runAlong(area.minX, area.maxX,
             [&](float a, float e) {
                 return TownRect{a, area.maxZ - depth, e, area.maxZ};
             },
             {0, 0, 1});
    runAlong(area.minZ + depth + 2, area.maxZ - depth - 2,
             [&](float a, float e) {
                 return TownRect{area.minX, a, area.minX + depth, e};
             },
             {-1, 0, 0});
    runAlong(area.minZ + depth + 2, area.maxZ - depth - 2,
             [&](float a, float e) {
                 return TownRect{area.maxX - depth, a, area.maxX, e};
             },
             {1, 0, 0});
}

/// A few trees on the lawn in the middle of a block.
void makeLawnTrees(Maker& m, const Block& b, int seed, int count) {
    const TownRect area = inset(b.r, kWalkWidth + 3.0f);
    for (int i = 0; i < count * 3 && count > 0; ++i) {
        const float x = area.minX + (area.maxX - area.minX) * hash01(seed, i * 2);
        const float z = area.minZ + (area.maxZ - area.minZ) * hash01(seed, i * 2 + 1);
        const TownRect foot{x - 2.0f, z - 2.0f, x + 2.0f, z + 2.0f};
        if (!m.isFree(foot)) continue;
        m.tree(x, z, 0.9f + 0.4f * hash01(i, seed));
        m.reserved.push_back(foot);
        --count;
    }
}

// ---- dealerships ----

void makeDealership(Maker& m, const TownDealershipDef& d) {
    TownLayout& t = m.t;
    const TownRect f = d.footprint;
    const std::string n = "dealer" + std::to_string(d.number);
    const float wall = 0.3f, top = kFloor + d.height;
    const float frontX = d.frontMinX ? f.minX : f.maxX;
    const float backX = d.frontMinX ? f.maxX : f.minX;
    const float out = d.frontMinX ? -1.0f : 1.0f; // toward the street
    const float faceYaw = d.frontMinX ? -90.0f : 90.0f;
    const float inwardYaw = -faceYaw;
    t.dealerships.push_back({d.number, f, static_cast<int>(d.exposers.size()), d.accent});
    m.reserved.push_back({f.minX - 5, f.minZ - 1, f.maxX + 5, f.maxZ + 1});

    // Shell: always shown, so the street looks the same whichever building is active.
    m.group = 0;
    m.slab(M::Floor, f, 0, kFloor);
    m.solidSlab(f, 0, kFloor, false);
    const TownRect inner = inset(f, wall);
    m.walk(inner, kFloor);
    auto wallBox = [&](TownRect r, float y0, float y1, M mat) {
        m.slab(mat, r, y0, y1);
        m.solidSlab(r, y0, y1, true);
    };
    wallBox({std::min(backX, backX + out * wall), f.minZ, std::max(backX, backX + out * wall), f.maxZ},
            kFloor, top, M::Wall);
    wallBox({f.minX, f.minZ, f.maxX, f.minZ + wall}, kFloor, top, M::Wall);
    wallBox({f.minX, f.maxZ - wall, f.maxX, f.maxZ}, kFloor, top, M::Wall);
    // Glass front with a door gap; a fascia in the accent colour above.
    const float doorHalf = 1.2f, doorH = 2.6f, fascia = 1.2f;
    const float fx0 = std::min(frontX, frontX - out * wall), fx1 = std::max(frontX, frontX - out * wall);
    const float glassTop = top - fascia;
    const float fxMid = (fx0 + fx1) * 0.5f;
    m.box(M::Glass, {fxMid, (kFloor + glassTop) * 0.5f, (f.minZ + wall + d.doorZ - doorHalf) * 0.5f},
          {0.06f, glassTop - kFloor, d.doorZ - doorHalf - f.minZ - wall});
    m.box(M::Glass, {fxMid, (kFloor + glassTop) * 0.5f, (d.doorZ + doorHalf + f.maxZ - wall) * 0.5f},
          {0.06f, glassTop - kFloor, f.maxZ - wall - d.doorZ - doorHalf});
    m.box(M::Glass, {fxMid, (kFloor + doorH + glassTop) * 0.5f, d.doorZ},
          {0.06f, glassTop - kFloor - doorH, doorHalf * 2});
    m.solidSlab({fx0, f.minZ + wall, fx1, d.doorZ - doorHalf}, kFloor, glassTop, true);
    m.solidSlab({fx0, d.doorZ + doorHalf, fx1, f.maxZ - wall}, kFloor, glassTop, true);
    m.solidSlab({fx0, d.doorZ - doorHalf, fx1, d.doorZ + doorHalf}, kFloor + doorH, glassTop, true);
    // Mullions every ~3 m, and on both sides of the door.
    for (float z = f.minZ + wall + 3.0f; z < f.maxZ - wall - 0.5f; z += 3.0f)
        if (std::abs(z - d.doorZ) > doorHalf + 0.5f)
            m.box(M::Metal, {fxMid, (kFloor + glassTop) * 0.5f, z}, {0.14f, glassTop - kFloor, 0.1f});
    for (float s : {-1.0f, 1.0f})
        m.box(M::Metal, {fxMid, (kFloor + glassTop) * 0.5f, d.doorZ + s * (doorHalf + 0.05f)},
              {0.16f, glassTop - kFloor, 0.1f});
    m.box(M::Metal, {fxMid, kFloor + doorH + 0.05f, d.doorZ}, {0.16f, 0.1f, doorHalf * 2 + 0.2f});
    wallBox({fx0, f.minZ, fx1, f.maxZ}, glassTop, top, d.accent);
    m.slab(M::Roof, {f.minX - 0.3f, f.minZ - 0.3f, f.maxX + 0.3f, f.maxZ + 0.3f}, top, top + 0.35f);
    m.solidSlab(f, top, top + 0.35f, true);
    // Accent sign on the roof edge and a pylon on the forecourt.
    m.box(d.accent, {frontX - out * 1.0f, top + 1.1f, (f.minZ + f.maxZ) * 0.5f},
          {0.4f, 1.5f, std::min(10.0f, (f.maxZ - f.minZ) * 0.6f)});
    const float pylonZ = f.minZ + 0.8f;
    m.box(d.accent, {frontX + out * 2.5f, kFloor + 2.5f, pylonZ}, {0.5f, 5.0f, 1.2f});
    m.solid({frontX + out * 2.5f, kFloor + 2.5f, pylonZ}, {0.5f, 5.0f, 1.2f});

    // Forecourt between the sidewalk and the front, and the threshold through the door gap.
    const float walkEdge = d.frontMinX ? kRoadHalf + kWalkWidth : -(kRoadHalf + kWalkWidth);
    const TownRect court{std::min(walkEdge, frontX), f.minZ, std::max(walkEdge, frontX), f.maxZ};
    m.slab(M::Paving, court, 0, kFloor);
    m.solidSlab(court, 0, kFloor, false);
    m.walk(court, kFloor);
    m.walk({fx0, d.doorZ - doorHalf, fx1, d.doorZ + doorHalf}, kFloor);
    for (float s : {-1.0f, 1.0f})
        m.planter({frontX + out * 1.2f, kFloor, d.doorZ + s * (doorHalf + 1.6f)});

    // Sliding doors: each leaf slides behind its glass pane.
    for (float s : {-1.0f, 1.0f}) {
        const glm::vec3 closed{fxMid - out * 0.05f, kFloor + doorH * 0.5f, d.doorZ + s * doorHalf * 0.5f};
        const glm::vec3 open = closed + glm::vec3(-out * 0.1f, 0, s * (doorHalf - 0.05f));
        t.doors.push_back(
            {n + (s < 0 ? ".doorLeft" : ".doorRight"), d.number, closed, open, {0.05f, doorH, doorHalf}, 0});
    }

    // Named places.
    m.point(n + ".door", {frontX - out * wall * 0.5f, kFloor, d.doorZ}, inwardYaw);
    m.point(n + ".arrival", {frontX - out * 2.0f, kFloor, d.doorZ}, inwardYaw);
    if (d.number > 1) {
        m.point(n + ".salePanel", {frontX + out * 2.2f, kFloor + 1.6f, d.doorZ + doorHalf + 3.0f}, faceYaw);
        // Across the street, looking back at the front.
        m.point(n + ".view", {frontX + out * 18.0f, 3.0f, (f.minZ + f.maxZ) * 0.5f}, inwardYaw);
    }

    // Interior, shown only with its building.
    m.group = d.number;
    const float deskY = kFloor;
    m.box(M::Furniture, {d.desk.x, deskY + 0.74f, d.desk.y}, {1.8f, 0.06f, 0.8f});
    for (float sx : {-0.8f, 0.8f})
        m.box(M::Metal, {d.desk.x + sx, deskY + 0.36f, d.desk.y}, {0.06f, 0.72f, 0.7f});
    m.solid({d.desk.x, deskY + 0.38f, d.desk.y}, {1.8f, 0.76f, 0.8f});
    // The laptop faces +z; the player stands on that side of the desk.
    const glm::vec3 laptop{d.desk.x, deskY + 0.77f, d.desk.y + 0.05f};
    m.box(M::Metal, laptop + glm::vec3(0, 0.01f, 0), {0.36f, 0.02f, 0.25f});
    m.box(M::Screen, laptop + glm::vec3(0, 0.13f, -0.13f), {0.36f, 0.24f, 0.02f});
    m.point(n + ".desk", {d.desk.x, deskY, d.desk.y}, 0);
    m.point(n + ".laptop", laptop, 0);
    // Chair behind the desk.
    m.box(M::Furniture, {d.desk.x, deskY + 0.45f, d.desk.y - 0.8f}, {0.5f, 0.08f, 0.5f});
    m.box(M::Metal, {d.desk.x, deskY + 0.22f, d.desk.y - 0.8f}, {0.08f, 0.44f, 0.08f});
    // Television on the back wall, facing the room.
    const glm::vec3 tv{backX + out * (wall + 0.06f), kFloor + 2.1f, d.tvZ};
    m.box(M::Metal, tv, {0.08f, 0.9f, 1.5f});
    m.box(M::Screen, tv + glm::vec3(out * 0.045f, 0, 0), {0.01f, 0.8f, 1.4f});
    m.point(n + ".tv", tv + glm::vec3(out * 0.05f, 0, 0), faceYaw);
    // Exposers face the glass, so cars show their front to the street.
    for (size_t i = 0; i < d.exposers.size(); ++i) {
        const glm::vec2 e = d.exposers[i];
        const std::string en = n + ".exposer" + std::to_string(i);
        m.point(en, {e.x, kFloor, e.y}, faceYaw);
        // Customers stop TownLayout::kCustomerReach short of a stand's point, coming in
        // through the door; the point lies that far beyond the front corner of the stand
        // where they should end up, kept inside the room.
        const glm::vec2 spot{e.x + out * 3.2f, e.y - 1.6f};
        const glm::vec2 away = glm::normalize(spot - glm::vec2(frontX, d.doorZ));
        const glm::vec2 standPoint =
            glm::clamp(spot + away * TownLayout::kCustomerReach, glm::vec2(f.minX + 1.2f, f.minZ + 1.2f),
                       glm::vec2(f.maxX - 1.2f, f.maxZ - 1.2f));
        m.point(en + ".stand", {standPoint.x, kFloor, standPoint.y}, inwardYaw);
        m.point(n + ".tablet" + std::to_string(i), {e.x + out * 2.9f, kFloor, e.y + 2.3f}, inwardYaw);
        m.box(M::Metal, {e.x + out * 2.9f, kFloor + 0.5f, e.y + 2.3f}, {0.1f, 1.0f, 0.1f});
        m.solid({e.x + out * 2.9f, kFloor + 0.5f, e.y + 2.3f}, {0.2f, 1.0f, 0.2f});
    }
    // A pale ceiling with light panels.
    m.slab(M::Ceiling, inner, top - 0.02f, top);
    for (float x = inner.minX + 3.0f; x < inner.maxX - 1.5f; x += 6.0f)
        for (float z = inner.minZ + 3.0f; z < inner.maxZ - 1.5f; z += 6.0f)
            m.box(M::LampHead, {x, top - 0.05f, z}, {1.2f, 0.05f, 1.2f});
    // A plant in the corner by the desk.
    m.piece(TownShape::Cylinder, M::Planter, {backX + out * 1.0f, kFloor + 0.3f, f.maxZ - 1.0f},
            {0.6f, 0.6f, 0.6f});
    m.piece(TownShape::Sphere, M::Hedge, {backX + out * 1.0f, kFloor + 1.0f, f.maxZ - 1.0f},
            {0.9f, 1.1f, 0.9f});
    m.group = 0;
}

// ---- bus stop ----

void makeBusStop(Maker& m) {
    const float kBusStopZ = m.def.busStop.z;
    const float x = -(kRoadHalf + kWalkWidth) + 0.8f; // shelter back near the inner edge of the sidewalk
    const float z0 = kBusStopZ - 6.5f, z1 = kBusStopZ - 2.5f;
    const float h = 2.5f;
    m.box(M::Glass, {x, kSW + h * 0.5f, (z0 + z1) * 0.5f}, {0.05f, h, z1 - z0}, 0, true);
    m.box(M::Glass, {x + 0.7f, kSW + h * 0.5f, z0}, {1.4f, h, 0.05f}, 0, true);
    m.box(M::Sign, {x + 0.75f, kSW + h + 0.08f, (z0 + z1) * 0.5f}, {1.7f, 0.12f, z1 - z0 + 0.3f}, 0, true);
    for (float z : {z0, z1})
        for (float dx : {0.0f, 1.4f})
            m.box(M::Metal, {x + dx, kSW + h * 0.5f, z}, {0.08f, h, 0.08f}, 0, true);
    m.solid({x, kSW + h * 0.5f, (z0 + z1) * 0.5f}, {0.15f, h, z1 - z0});
    m.solid({x + 0.7f, kSW + h * 0.5f, z0}, {1.4f, h, 0.15f});
    m.bench({x + 0.35f, kSW, (z0 + z1) * 0.5f}, 90);
    m.bin({x + 0.4f, kSW, z1 + 0.8f});
    // Sign on a pole at the kerb, ahead of the shelter.
    const float sx = -kRoadHalf - 0.6f, sz = kBusStopZ + 2.5f;
    m.piece(TownShape::Cylinder, M::Metal, {sx, kSW + 1.4f, sz}, {0.08f, 2.8f, 0.08f}, 0, true);
    m.box(M::Sign, {sx, kSW + 2.55f, sz}, {0.06f, 0.5f, 0.5f}, 0, true);
    m.solid({sx, kSW + 1.4f, sz}, {0.15f, 2.8f, 0.15f});
    m.reserved.push_back({x - 0.5f, z0 - 1.0f, -kRoadHalf, sz + 1.0f});

    m.point("bus.start", {-kLane, 0, m.def.busStop.startZ}, 180);
    m.point("bus.stop", {-kLane, 0, kBusStopZ}, 180);
    m.point("bus.stopMarker", {-kRoadHalf - 1.6f, kSW, kBusStopZ}, 90);
    m.point("bus.end", {-kLane, 0, m.def.busStop.endZ}, 180);
    m.point("bus.crosswalk", {0, 0, kBusStopZ + TownLayout::kBusCrosswalkDistance}, 180);
    // Across the street, looking at the stop and the first dealership behind it.
    m.point("bus.view", {kRoadHalf + 1.0f, kSW, kBusStopZ + 16.0f}, -150);
}

// ---- personal-car shop ----

void makeCarShop(Maker& m) {
    const TownCarShopDef& shop = m.def.carShop;
    const TownRect lot = shop.lot;
    m.slab(M::Paving, lot, 0, kFloor);
    m.solidSlab(lot, 0, kFloor, false);
    m.walk(lot, kFloor);
    m.reserved.push_back({lot.minX, lot.minZ - 1, lot.maxX + 1.5f, lot.maxZ + 1});
    // Hedges on the three sides away from the street.
    m.hedge({lot.minX + 6, lot.maxZ, lot.maxX + 0.8f, lot.maxZ + 0.8f}, kSW);
    m.hedge({lot.minX + 6, lot.minZ - 0.8f, lot.maxX + 0.8f, lot.minZ}, kSW);
    m.hedge({lot.maxX, lot.minZ, lot.maxX + 0.8f, lot.maxZ}, kSW);
    // Two rows of stands, facing the street.
    for (std::size_t i = 0; i < shop.exposers.size(); ++i)
        m.point("shop.exposer" + std::to_string(i), {shop.exposers[i].x, kFloor, shop.exposers[i].y}, -90);
    // The shop's screen on a kiosk by the sidewalk.
    const glm::vec3 k{shop.kiosk.x, kFloor, shop.kiosk.y};
    m.box(M::Metal, k + glm::vec3(0.1f, 1.1f, 0), {0.3f, 2.2f, 1.6f});
    m.box(M::Screen, k + glm::vec3(-0.06f, 1.3f, 0), {0.02f, 1.0f, 1.4f});
    m.solid(k + glm::vec3(0.1f, 1.1f, 0), {0.3f, 2.2f, 1.6f});
    m.point("shop.screen", k + glm::vec3(-0.08f, 1.3f, 0), -90);
    // Owned cars appear at the street end of the lot, nose to the street.
    m.point("shop.carSpawn", {shop.carSpawn.x, kFloor + 0.3f, shop.carSpawn.y}, -90);
    for (float z : shop.lampsZ)
        m.lamp(lot.minX + 1.0f, z, {-1, 0, 0});
}

// ---- greenery and furniture on the main street ----

void makeMainStreetProps(Maker& m) {
    // Trees along both sidewalks of the main street, between the lamps.
    const TownStreetsDef& s = m.def.streets;
    const float treeIn = kRoadHalf + s.treeInset;
    for (float z = s.bounds.minZ + 12; z < s.bounds.maxZ - 8; z += s.treeSpacing)
        for (float side : {-1.0f, 1.0f}) {
            const float x = side * treeIn;
            const TownRect foot{x - 1.7f, z - 1.7f, x + 1.7f, z + 1.7f};
            bool ok = true;
            for (const TownRect& o : m.reserved)
                ok = ok && !o.overlaps(foot);
            for (float cz : s.alongX)
                ok = ok && std::abs(z - cz) > kRoadHalf + 2.0f;
            if (!ok) continue;
            m.tree(x, z);
            m.reserved.push_back(foot);
        }
    for (const TownPropDef& p : m.def.props)
        m.prop(p);
}

/// A park in the block of the bus-road zebra: paths, benches and trees.
void makePark(Maker& m) {
    const TownParkDef& park = m.def.park;
    const TownRect path = park.path;
    if (path.maxX <= path.minX) return; // the town has no park
    m.slab(M::Paving, path, kSW, kSW + 0.06f);
    m.walk(path, kSW + 0.06f);
    m.reserved.push_back({path.minX, path.minZ - 0.5f, path.maxX, path.maxZ + 0.5f});
    const TownTreeRowDef& row = park.trees;
    int i = 0;
    for (float x = row.fromX; x < row.toX && !row.z.empty(); x += row.step, ++i) {
        const float z = row.z[static_cast<std::size_t>(i) % row.z.size()];
        m.tree(x, z, 1.0f + 0.3f * hash01(i, 5));
        m.reserved.push_back({x - 2, z - 2, x + 2, z + 2});
    }
    // Kept open: no background buildings in the park.
    if (park.open.maxX > park.open.minX) m.reserved.push_back(park.open);
    for (const TownPropDef& p : park.props)
        m.prop(p);
}

// A route along the streets' centre lines; traffic keeps kLaneOffset to its right. Every
// corner is rounded with an arc of `radius` metres (a few points on it, so the spline
// through them bends round and not across the kerb).
TownRoute loopRoute(std::string name, std::vector<glm::vec2> centre, float radius) {
    TownRoute r{std::move(name), {}};
    const size_t n = centre.size();
    for (size_t i = 0; i < n; ++i) {
        const glm::vec2 prev = centre[(i + n - 1) % n], cur = centre[i], next = centre[(i + 1) % n];
        const glm::vec2 dIn = glm::normalize(cur - prev), dOut = glm::normalize(next - cur);
        const glm::vec2 a = cur - dIn * radius, b = cur + dOut * radius;
        for (float t : {0.0f, 0.33f, 0.67f, 1.0f}) {
            // Quadratic Bezier with the corner as control point: close to an arc.
            const glm::vec2 p = (1 - t) * (1 - t) * a + 2 * (1 - t) * t * cur + t * t * b;
            r.points.push_back({p.x, 0, p.y});
        }
        // Points every 10 m along the straight to the next corner: a spline span much
        // longer than its neighbours bows sideways out of the lane.
        const glm::vec2 nextA = next - dOut * radius; // where the next corner's arc begins
        const float run = glm::length(nextA - b);
        const int parts = static_cast<int>(run / 10.0f);
        for (int k = 1; k < parts; ++k) {
            const glm::vec2 p = b + (nextA - b) * (static_cast<float>(k) / static_cast<float>(parts));
            r.points.push_back({p.x, 0, p.y});
        }
    }
    return r;
}

void makeRoutes(Maker& m) {
    for (const TownRouteDef& r : m.def.routes)
        m.t.routes.push_back(loopRoute(r.name, r.corners, r.radius));
}

} // namespace

TownLayout TownLayout::fromDefinition(const TownDefinition& town) {
    TownLayout t;
    t.palette = town.palette;
    Maker m{t, town};
    makeStreets(m);
    const std::vector<Block> blocks = townBlocks(town.streets);
    for (const Block& b : blocks)
        makeBlock(m, b);

    std::vector<TownRect> zebras;
    for (const TownZebraDef& z : town.zebras) {
        makeZebra(m, z.area, z.alongZ);
        zebras.push_back(z.area);
    }
    // Keep lamps and trees off the zebra landings, on the sidewalks at both ends.
    for (const TownZebraDef& z : town.zebras) {
        const TownRect r = z.area;
        m.reserved.push_back(
            z.alongZ ? TownRect{r.minX - kWalkWidth, r.minZ - 1, r.maxX + kWalkWidth, r.maxZ + 1}
                     : TownRect{r.minX - 1, r.minZ - kWalkWidth, r.maxX + 1, r.maxZ + kWalkWidth});
    }
    makeLaneMarkings(m, zebras);

    makeBusStop(m);
    for (const TownDealershipDef& d : town.dealerships)
        makeDealership(m, d);
    makeCarShop(m);
    makePark(m);
    makeMainStreetProps(m);
    for (const Block& b : blocks)
        makeLamps(m, b, town.streets.lampSpacing);
    int seed = town.streets.buildingSeed;
    for (const Block& b : blocks)
        makeBackgroundBuildings(m, b, seed++);
    for (const Block& b : blocks)
        makeLawnTrees(m, b, seed++, town.streets.lawnTreesPerBlock);

    for (const TownPointDef& p : town.points)
        m.point(p.name, p.at, p.yaw);
    makeRoutes(m);
    return t;
}

LoadResult<TownLayout> TownLayout::load(const std::filesystem::path& file) {
    LoadResult<TownDefinition> town = LoadTownDefinition(file);
    if (!town.ok()) return {{}, town.error};
    return {fromDefinition(town.value), {}};
}

TownLayout TownLayout::makeDefault() {
    LoadResult<TownLayout> town = load(eng::Paths::dataPath() / "town.json");
    if (!town.ok()) eng::logError("TownLayout: ", town.error, "; the town is left empty");
    return std::move(town.value);
}

void TownLayout::navTriangles(std::vector<glm::vec3>& vertices, std::vector<std::uint32_t>& indices) const {
    vertices = walkVertices;
    indices = walkIndices;
    // Corner k has bit 0 = +x, bit 1 = +y, bit 2 = +z; faces listed counter-clockwise from outside.
    static constexpr std::uint32_t faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                                  {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    for (const TownCollider& c : colliders) {
        if (!c.obstacle || c.size.x * c.size.z > kNavObstacleMaxArea) continue;
        const float r = glm::radians(c.yaw), cs = std::cos(r), sn = std::sin(r);
        const auto base = static_cast<std::uint32_t>(vertices.size());
        for (int k = 0; k < 8; ++k) {
            const glm::vec3 l = (glm::vec3(k & 1, (k >> 1) & 1, (k >> 2) & 1) - 0.5f) * c.size;
            // Yaw about +y: +z turns toward +x.
            vertices.push_back(c.center + glm::vec3(l.x * cs + l.z * sn, l.y, -l.x * sn + l.z * cs));
        }
        for (const auto& f : faces)
            for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
                indices.push_back(base + f[i]);
    }
}

const TownPoint* TownLayout::findPoint(const std::string& name) const {
    for (const TownPoint& p : points)
        if (p.name == name) return &p;
    return nullptr;
}

const TownPoint& TownLayout::point(const std::string& name) const {
    static const TownPoint missing{};
    if (const TownPoint* p = findPoint(name)) return *p;
    eng::logError("TownLayout::point: no point named ", name, "; check the name against the layout");
    return missing;
}

const TownDealership* TownLayout::dealership(int number) const {
    for (const TownDealership& d : dealerships)
        if (d.number == number) return &d;
    return nullptr;
}

int TownLayout::trianglesOf(TownShape shape) {
    switch (shape) {
    case TownShape::Box:
        return 12;
    case TownShape::Plane:
        return 2;
    case TownShape::Cylinder:
        return 4 * kCylinderSegments; // sides + two caps
    case TownShape::Sphere:
        return 2 * kSphereSegments * (kSphereRings - 1); // poles are fans
    }
    return 0;
}

int TownLayout::triangleEstimate() const {
    int n = 0;
    for (const TownPiece& p : pieces)
        n += trianglesOf(p.shape);
    n += static_cast<int>(doors.size()) * trianglesOf(TownShape::Box);
    return n;
}

glm::vec4 TownLayout::colorOf(TownMaterial m) const {
    const auto i = static_cast<std::size_t>(m);
    return i < palette.size() ? palette[i].color : TownMaterialDef{}.color;
}

TownShading TownLayout::shadingOf(TownMaterial m) const {
    const auto i = static_cast<std::size_t>(m);
    return i < palette.size() ? palette[i].shading : TownShading::Matte;
}

glm::vec3 TownLayout::emissionOf(TownMaterial m) const {
    const auto i = static_cast<std::size_t>(m);
    return i < palette.size() ? palette[i].emission : glm::vec3(0.0f);
}
