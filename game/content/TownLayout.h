#pragma once
// The town of the game scene as plain data: what is drawn, what is solid, where people may
// walk and the named places the game's components are wired to. No scene objects here, so
// the whole layout can be checked headless; TownBuilder turns it into the scene. Where things
// stand comes from data/town.json (TownDefinition); how a bench or a dealership is shaped is
// code here.
//
// Axes: +y up, the main street (the bus road) runs along z at x = 0 and the bus drives
// toward -z in the lane at x = -kLaneOffset. Road surface at y = 0, sidewalks at
// y = kSidewalkHeight, dealership floors at y = kFloorHeight.
#include "game/content/TownDefinition.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

enum class TownShape : std::uint8_t {
    Box,      ///< unit cube scaled by size
    Plane,    ///< 1 x 1 quad facing +y scaled by size.x, size.z
    Cylinder, ///< upright, diameter size.x (and size.z), height size.y
    Sphere,   ///< ellipsoid of diameters size
};

/// One visible piece of geometry.
struct TownPiece {
    TownShape shape = TownShape::Box;
    TownMaterial material = TownMaterial::Wall;
    glm::vec3 center{0.0f}; ///< world centre of the piece
    glm::vec3 size{1.0f};   ///< full extents before the yaw, metres
    float yaw = 0;          ///< degrees about +y
    /// 0 for the always-shown town; n for the interior of dealership n, which is shown and
    /// hidden with that building.
    int group = 0;
    /// Street furniture and greenery: must keep off the carriageways.
    bool prop = false;
    glm::vec3 tint{1.0f}; ///< multiplied into the material colour
};

/// A solid box for physics.
struct TownCollider {
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    float yaw = 0;
    /// Stands in the way of walkers (walls, props); ground, sidewalks and floors do not.
    bool obstacle = true;
    int group = 0; ///< as TownPiece::group
    /// Part of the carriageway (tagged for the wheels' dust and tyre sound).
    bool street = false;
};

/// A sliding glass door of a dealership. Positions are world positions of the door's centre.
struct TownDoor {
    std::string name;
    int dealership = 0;
    glm::vec3 closedPos{0.0f};
    glm::vec3 openPos{0.0f};
    glm::vec3 size{1.0f};
    float yaw = 0;
};

/// A place the game's components are wired to, with a heading (degrees about +y; 0 faces +z).
struct TownPoint {
    std::string name;
    glm::vec3 position{0.0f};
    float yaw = 0;
};

/// A looping traffic route along the streets' centre lines, driven in the order of its
/// points with traffic keeping to the right of it; the last point joins the first.
struct TownRoute {
    std::string name;
    std::vector<glm::vec3> points;
};

struct TownDealership {
    int number = 0;     ///< 1-based, as GameData.currentDealership
    TownRect footprint; ///< outer walls
    int exposers = 0;
    TownMaterial accent = TownMaterial::Accent1;
};

class TownLayout {
  public:
    static constexpr float kSidewalkHeight = 0.15f;
    static constexpr float kFloorHeight = 0.2f;
    static constexpr float kLaneOffset = 1.75f;   ///< lane centre from the street's centre line
    static constexpr float kRoadHalfWidth = 4.0f; ///< carriageway
    static constexpr float kSidewalkWidth = 4.0f;
    /// The bus ignores obstacles 170..175 m before the stop (the crosswalk on its road); the
    /// zebra is painted there.
    static constexpr float kBusCrosswalkDistance = 172.5f;
    static constexpr int kShopExposers = TownCarShopDef::kExposers;
    /// How far short of its target a walking customer stops, metres.
    static constexpr float kCustomerReach = 4.5f;
    /// Visible triangles the software renderer can keep smooth.
    static constexpr int kTriangleBudget = 60000;

    /// The game's town, from data/town.json in the data folder. Deterministic: the same every
    /// call. A broken file (start-up refuses one) is logged and gives an empty town.
    static TownLayout makeDefault();
    /// The town of the definition file `file`, or the file's first problem.
    static LoadResult<TownLayout> load(const std::filesystem::path& file);
    /// The geometry of a definition.
    static TownLayout fromDefinition(const TownDefinition& town);

    std::vector<TownPiece> pieces;
    std::vector<TownCollider> colliders;
    std::vector<TownDoor> doors;
    std::vector<TownPoint> points;
    std::vector<TownRoute> routes;
    std::vector<TownDealership> dealerships;
    /// Carriageways (where cars drive).
    std::vector<TownRect> roads;
    /// Walkable surfaces for the navmesh bake, three indices per triangle, each triangle
    /// counter-clockwise seen from above (cross(b - a, c - a).y > 0).
    std::vector<glm::vec3> walkVertices;
    std::vector<std::uint32_t> walkIndices;

    /// What the navmesh bake takes, in world space: the walkable floors, then the boxes of the
    /// obstacles standing on them (props, walls, furniture), wound outward. Large solids such
    /// as roofs and background blocks are left out: they stand on no walkway, and their tops
    /// would only make unreachable islands.
    void navTriangles(std::vector<glm::vec3>& vertices, std::vector<std::uint32_t>& indices) const;
    /// Obstacles with a larger ground footprint than this (m^2) are left out of navTriangles.
    static constexpr float kNavObstacleMaxArea = 40.0f;

    /// The point called `name`; asserts in debug when missing, else returns the origin.
    const TownPoint& point(const std::string& name) const;
    const TownPoint* findPoint(const std::string& name) const;
    const TownDealership* dealership(int number) const;

    /// Triangles the builder's meshes will have for this layout.
    int triangleEstimate() const;
    static int trianglesOf(TownShape shape);
    /// Mesh resolution the builder uses for round shapes (kept low for software GL).
    static constexpr int kCylinderSegments = 8;
    static constexpr int kSphereSegments = 8;
    static constexpr int kSphereRings = 6;

    /// The palette, by material.
    std::array<TownMaterialDef, static_cast<std::size_t>(TownMaterial::Count)> palette{};
    glm::vec4 colorOf(TownMaterial m) const;
    TownShading shadingOf(TownMaterial m) const;
    /// Emission of emissive materials (lamp heads, screens), else zero.
    glm::vec3 emissionOf(TownMaterial m) const;
};
