#pragma once
// A navigation mesh baked with Recast from walkable geometry, queried with Detour.
//
//   std::vector<eng::NavGeometry> geo = ...;          // the scene's walkable meshes
//   auto mesh = eng::NavMesh::bake(geo, {}, cacheDir); // cached on disk by content
//   eng::NavMeshPath path;
//   mesh->calculatePath(a, b, path);
//
// Floors may come with either winding: a triangle is walkable when it is flat
// enough, seen from above or below, so meshes from any exporter work.
#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;

namespace eng {

/// One triangle mesh of walkable (or blocking) geometry, in its own space.
struct NavGeometry {
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices; ///< three per triangle
    glm::mat4 transform{1.0f};     ///< local to world
};

/// Baking settings; the defaults fit a walking person.
struct NavMeshSettings {
    float cellSize = 0.15f;  ///< horizontal voxel size, metres
    float cellHeight = 0.2f; ///< vertical voxel size, metres
    float agentRadius = 0.4f;
    float agentHeight = 1.8f;
    float agentMaxClimb = 0.4f;  ///< highest step walked up, metres
    float agentMaxSlope = 45.0f; ///< degrees
    float regionMinSize = 8.0f;  ///< cells; smaller islands are dropped
    float regionMergeSize = 20.0f;
    float edgeMaxLength = 12.0f;       ///< metres
    float edgeMaxError = 1.3f;         ///< cells
    float detailSampleDistance = 6.0f; ///< cells
    float detailSampleMaxError = 1.0f; ///< cells of height
};

enum class NavMeshPathStatus { Complete, Partial, Invalid };

/// A path as its corner points, start first.
struct NavMeshPath {
    NavMeshPathStatus status = NavMeshPathStatus::Invalid;
    std::vector<glm::vec3> corners;
    /// Length along the corners, metres.
    float length() const;
};

struct NavMeshHit {
    glm::vec3 position{0.0f};
    float distance = 0;
    bool hit = false;
};

class NavMesh {
  public:
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    /// Bakes a mesh from the geometry. A mesh baked earlier from the same geometry
    /// and settings is read back instead: first from `prebuiltFolder` (files shipped
    /// with the program, only read), then from `cacheFolder`, where a new bake is
    /// stored. A file is used only when its key and checksum match. Returns null when
    /// nothing walkable was found or the bake failed (logged).
    static std::shared_ptr<NavMesh> bake(const std::vector<NavGeometry>& geometry,
                                         const NavMeshSettings& settings = {},
                                         const std::filesystem::path& cacheFolder = {},
                                         const std::filesystem::path& prebuiltFolder = {});
    /// The file name a bake of this key is stored under, in either folder.
    static std::string cacheFileName(uint64_t key);
    /// The cache key of a bake: a hash of the world-space geometry and the settings.
    static uint64_t contentHash(const std::vector<NavGeometry>& geometry, const NavMeshSettings& settings);

    /// The nearest point on the mesh within `maxDistance` of p (hit.hit false when none).
    bool samplePosition(glm::vec3 p, float maxDistance, NavMeshHit& hit) const;
    /// Finds a path; partial when the end cannot be reached (the path then ends at the
    /// reachable point nearest to it), invalid when start or end is off the mesh.
    NavMeshPathStatus calculatePath(glm::vec3 start, glm::vec3 end, NavMeshPath& path) const;
    /// Walks the mesh surface from start toward end; true when an edge blocks the way,
    /// with hit.position the point where it does. Start must be on the mesh.
    bool raycast(glm::vec3 start, glm::vec3 end, NavMeshHit& hit) const;

    const NavMeshSettings& settings() const { return settings_; }
    /// Read back from the cache folder or the prebuilt one rather than baked.
    bool loadedFromCache() const { return fromCache_ || fromPrebuilt_; }
    bool loadedFromPrebuilt() const { return fromPrebuilt_; }
    int polygonCount() const;
    /// How far from a point the start and end polygons of a query are searched.
    glm::vec3 queryExtents() const;

    dtNavMesh* detourMesh() const { return mesh_; }
    dtNavMeshQuery* detourQuery() const { return query_; }

  private:
    NavMesh() = default;
    bool initFromData(unsigned char* data, int size); // takes the data (Detour allocator)

    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    NavMeshSettings settings_;
    bool fromCache_ = false;
    bool fromPrebuilt_ = false;
};

} // namespace eng
