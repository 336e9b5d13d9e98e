/*
 * Bakes world geometry into a Detour navigation mesh, stores the result on disk and answers
 * position, path and ray queries on it. Geometry is flattened into one triangle list, which feeds
 * both the content hash that names the cache file and the Recast build. A bake tries the prebuilt
 * folder, then the cache folder, then builds afresh; all three routes end in initFromData, which
 * creates the mesh and its query object. The queries need both of these, and they snap their input
 * points to the mesh before searching.
 */
#include "engine/nav/NavMesh.h"

#include "engine/scene/Log.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

namespace eng {

namespace {

constexpr unsigned short kWalkFlag = 1;
// Caps both the polygon corridor and the corner list of one path; a path cut off by it is reported
// as Partial.
constexpr int kMaxPathPolys = 2048;
// Size of the search node pool in query_. A path search that uses it up still gives a route,
// marked Partial.
constexpr int kQueryNodes = 16384;
constexpr char kCacheMagic[4] = {'A', 'N', 'A', 'V'};
// Goes into both the key hash and the file header, so changing it makes files written earlier
// unusable.
constexpr uint32_t kCacheVersion = 1;

// Xor-then-multiply hash over single bytes, with the product wrapping at 64 bits. It gives both
// the cache key and the checksum of stored data, so any change here invalidates existing files.
// The order of calls affects the result.
struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    // Hashes the raw object bytes, so T must have no padding, whose contents could differ between
    // equal values.
    template <class T> void value(const T& v) { bytes(&v, sizeof v); }
};

// World-space triangle soup in Recast's layout.
struct Soup {
    std::vector<float> verts;
    std::vector<int> tris;
};

// Merges all meshes into one list in world space. Bad triangles are dropped, but their vertices
// stay and still count towards the bounds.
Soup collect(const std::vector<NavGeometry>& geometry) {
    Soup s;
    for (const NavGeometry& g : geometry) {
        // Indices are local to each mesh, so they are shifted by the vertices already stored:
        // after 12 floats base is 4, and local index 0 becomes 4.
        const int base = static_cast<int>(s.verts.size() / 3);
        for (glm::vec3 v : g.vertices) {
            glm::vec3 w = glm::vec3(g.transform * glm::vec4(v, 1.0f));
            s.verts.insert(s.verts.end(), {w.x, w.y, w.z});
        }
        // Ignores an incomplete last triangle: 8 indices give 8 / 3 * 3 = 6, so two triangles are
        // read.
        const size_t n = g.indices.size() / 3 * 3;
        for (size_t i = 0; i < n; i += 3) {
            uint32_t a = g.indices[i], b = g.indices[i + 1], c = g.indices[i + 2];
            if (a >= g.vertices.size() || b >= g.vertices.size() || c >= g.vertices.size()) continue;
            // Recast calls a triangle a floor only when (b-a)x(c-a) points up; turn
            // downward ones over so the winding of the source mesh does not matter.
            glm::vec3 pa = g.vertices[a], pb = g.vertices[b], pc = g.vertices[c];
            glm::vec3 wa = glm::vec3(g.transform * glm::vec4(pa, 1)),
                      wb = glm::vec3(g.transform * glm::vec4(pb, 1)),
                      wc = glm::vec3(g.transform * glm::vec4(pc, 1));
            // The test uses transformed points, so a mirroring transform is covered as well.
            // Swapping b and c reverses the normal; a vertical triangle gives 0 and keeps its
            // order.
            if (glm::cross(wb - wa, wc - wa).y < 0) std::swap(b, c);
            s.tris.insert(s.tris.end(), {base + static_cast<int>(a), base + static_cast<int>(b),
                                         base + static_cast<int>(c)});
        }
    }
    return s;
}

// Owns the intermediate Recast objects, so every early return in buildData frees whatever was
// allocated by then. Members not reached yet are null, which the free functions accept.
struct RecastParts {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    ~RecastParts() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};

// Builds Detour tile data (Detour allocator) or returns null.
unsigned char* buildData(const Soup& soup, const NavMeshSettings& st, int& outSize) {
    const int nverts = static_cast<int>(soup.verts.size() / 3);
    const int ntris = static_cast<int>(soup.tris.size() / 3);
    if (ntris == 0) return nullptr;

    rcConfig cfg{};
    cfg.cs = st.cellSize;
    cfg.ch = st.cellHeight;
    cfg.walkableSlopeAngle = st.agentMaxSlope;
    // Height and radius round up and climb rounds down, so voxel rounding never grants the agent
    // more room or reach than it has. With 0.3 cells a radius of 0.5 becomes 2 cells; with 0.2
    // cell height a climb of 0.5 becomes 2 steps.
    cfg.walkableHeight = static_cast<int>(std::ceil(st.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(st.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(st.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(st.edgeMaxLength / cfg.cs);
    cfg.maxSimplificationError = st.edgeMaxError;
    // Region sizes are side lengths in cells and Recast wants areas, so a size of 8 becomes 64
    // cells.
    cfg.minRegionArea = static_cast<int>(st.regionMinSize * st.regionMinSize);
    cfg.mergeRegionArea = static_cast<int>(st.regionMergeSize * st.regionMergeSize);
    cfg.maxVertsPerPoly = 6;
    // The setting is a multiple of the cell size: 6 with 0.3 cells samples every 1.8 units. Below
    // 0.9 it becomes 0, which turns detail sampling off.
    cfg.detailSampleDist = st.detailSampleDistance < 0.9f ? 0 : cfg.cs * st.detailSampleDistance;
    cfg.detailSampleMaxError = cfg.ch * st.detailSampleMaxError;

    rcContext ctx(false);
    rcCalcBounds(soup.verts.data(), nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Detour keeps polygon vertices as 16-bit cell coordinates.
    if (cfg.width <= 0 || cfg.height <= 0 || cfg.width >= 0xffff || cfg.height >= 0xffff) {
        logError("NavMesh: geometry too large for one mesh (", cfg.width, " x ", cfg.height, " cells)");
        return nullptr;
    }

    RecastParts p;
    p.solid = rcAllocHeightfield();
    if (!p.solid ||
        !rcCreateHeightfield(&ctx, *p.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return nullptr;
    // Area 0 means not walkable; the next call marks only triangles within the slope limit, and
    // the rest are still rasterized as obstacles.
    std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, soup.verts.data(), nverts, soup.tris.data(), ntris,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, soup.verts.data(), nverts, soup.tris.data(), areas.data(), ntris,
                              *p.solid, cfg.walkableClimb))
        return nullptr;
    // Order matters: the first filter makes low obstacles such as kerbs walkable, and the next two
    // can still remove spans at ledges or under low ceilings.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *p.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *p.solid);

    p.chf = rcAllocCompactHeightfield();
    if (!p.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid, *p.chf))
        return nullptr;
    // The compact field replaces the solid one, so its memory is released early. The pointer must
    // be cleared, or RecastParts would free it a second time.
    rcFreeHeightField(p.solid);
    p.solid = nullptr;
    // Shrinks the walkable area by the agent radius, so later path queries can treat the agent as
    // a point. This has to happen before regions are cut from the area.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *p.chf)) return nullptr;
    // rcBuildRegions grows its regions from this distance field, so the field must be built first.
    if (!rcBuildDistanceField(&ctx, *p.chf)) return nullptr;
    if (!rcBuildRegions(&ctx, *p.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return nullptr;

    p.cset = rcAllocContourSet();
    if (!p.cset || !rcBuildContours(&ctx, *p.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *p.cset))
        return nullptr;
    p.pmesh = rcAllocPolyMesh();
    if (!p.pmesh || !rcBuildPolyMesh(&ctx, *p.cset, cfg.maxVertsPerPoly, *p.pmesh)) return nullptr;
    p.dmesh = rcAllocPolyMeshDetail();
    if (!p.dmesh || !rcBuildPolyMeshDetail(&ctx, *p.pmesh, *p.chf, cfg.detailSampleDist,
                                           cfg.detailSampleMaxError, *p.dmesh))
        return nullptr;
    if (p.pmesh->npolys == 0) return nullptr;

    // The default query filter only walks polygons with a flag set.
    for (int i = 0; i < p.pmesh->npolys; ++i)
        if (p.pmesh->areas[i] == RC_WALKABLE_AREA) p.pmesh->flags[i] = kWalkFlag;

    dtNavMeshCreateParams params{};
    params.verts = p.pmesh->verts;
    params.vertCount = p.pmesh->nverts;
    params.polys = p.pmesh->polys;
    params.polyAreas = p.pmesh->areas;
    params.polyFlags = p.pmesh->flags;
    params.polyCount = p.pmesh->npolys;
    params.nvp = p.pmesh->nvp;
    params.detailMeshes = p.dmesh->meshes;
    params.detailVerts = p.dmesh->verts;
    params.detailVertsCount = p.dmesh->nverts;
    params.detailTris = p.dmesh->tris;
    params.detailTriCount = p.dmesh->ntris;
    // Detour takes these three in world units, unlike the voxel counts in cfg.
    params.walkableHeight = st.agentHeight;
    params.walkableRadius = st.agentRadius;
    params.walkableClimb = st.agentMaxClimb;
    rcVcopy(params.bmin, p.pmesh->bmin);
    rcVcopy(params.bmax, p.pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    if (!dtCreateNavMeshData(&params, &data, &outSize)) return nullptr;
    return data;
}

std::filesystem::path cachePath(const std::filesystem::path& folder, uint64_t key) {
    return folder / NavMesh::cacheFileName(key);
}

// Returns a block from the Detour allocator that the caller owns, or null. A missing file is
// silent, as that is the normal first run. Header fields must be read in the order writeCache
// writes them: magic, version, key, byte count, checksum.
unsigned char* readCache(const std::filesystem::path& file, uint64_t key, int& size) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    char magic[4];
    uint32_t version = 0, bytes = 0;
    uint64_t storedKey = 0;
    in.read(magic, 4);
    in.read(reinterpret_cast<char*>(&version), sizeof version);
    in.read(reinterpret_cast<char*>(&storedKey), sizeof storedKey);
    in.read(reinterpret_cast<char*>(&bytes), sizeof bytes);
    uint64_t sum = 0;
    in.read(reinterpret_cast<char*>(&sum), sizeof sum);
    // The byte count is checked before it is used for the allocation: zero or more than 1 GiB is
    // refused. The stored key must match too, so a renamed file is not taken for another mesh.
    if (!in || std::memcmp(magic, kCacheMagic, 4) != 0 || version != kCacheVersion || storedKey != key ||
        bytes == 0 || bytes > (1u << 30)) {
        logWarning("NavMesh: ignoring unusable cache file ", file.string());
        return nullptr;
    }
    // Must come from dtAlloc, because initFromData passes the block to Detour, which releases it
    // with its own allocator.
    auto* data = static_cast<unsigned char*>(dtAlloc(bytes, DT_ALLOC_PERM));
    if (!data) return nullptr;
    in.read(reinterpret_cast<char*>(data), bytes);
    // Detour checks only the header's magic, so damaged polygon data would be
    // trusted and crash a later query: the whole block carries a checksum.
    Hasher h;
    if (in) h.bytes(data, bytes);
    if (!in || in.gcount() != static_cast<std::streamsize>(bytes) || h.h != sum) {
        logWarning("NavMesh: cache file ", file.string(), " is damaged");
        dtFree(data);
        return nullptr;
    }
    size = static_cast<int>(bytes);
    return data;
}

// Failures here only log a warning, since the caller still holds the baked data and can go on
// without a cache file.
void writeCache(const std::filesystem::path& file, uint64_t key, const unsigned char* data, int size) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Written aside and renamed, so a crash never leaves half a file under the real name.
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    {
        // The enclosing block closes the stream before the rename below, so buffered data is
        // written out first.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        const uint32_t version = kCacheVersion, bytes = static_cast<uint32_t>(size);
        out.write(kCacheMagic, 4);
        out.write(reinterpret_cast<const char*>(&version), sizeof version);
        out.write(reinterpret_cast<const char*>(&key), sizeof key);
        out.write(reinterpret_cast<const char*>(&bytes), sizeof bytes);
        Hasher h;
        h.bytes(data, static_cast<size_t>(size));
        out.write(reinterpret_cast<const char*>(&h.h), sizeof h.h);
        out.write(reinterpret_cast<const char*>(data), size);
        if (!out) {
            logWarning("NavMesh: could not write cache file ", tmp.string());
            std::filesystem::remove(tmp, ec);
            return;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) logWarning("NavMesh: could not store cache file ", file.string(), ": ", ec.message());
}

} // namespace

float NavMeshPath::length() const {
    float d = 0;
    for (size_t i = 1; i < corners.size(); ++i)
        d += glm::distance(corners[i - 1], corners[i]);
    return d;
}

// The query points into the mesh, so it goes first. Either pointer may still be null after a
// failed initFromData.
NavMesh::~NavMesh() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

// Pads the key to 16 hex digits, so names have a fixed length: key 255 gives
// navmesh-00000000000000ff.bin. That is 28 characters and fits the buffer.
std::string NavMesh::cacheFileName(uint64_t key) {
    char name[40];
    std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(key));
    return name;
}

// Hashes the settings and the flattened triangles, so a moved object changes the key just as an
// edited mesh does. A setting that affects the bake must be in the fields list, or changing it
// would load an outdated mesh.
uint64_t NavMesh::contentHash(const std::vector<NavGeometry>& geometry, const NavMeshSettings& s) {
    Hasher h;
    h.value(kCacheVersion);
    const float fields[] = {s.cellSize,      s.cellHeight,    s.agentRadius,          s.agentHeight,
                            s.agentMaxClimb, s.agentMaxSlope, s.regionMinSize,        s.regionMergeSize,
                            s.edgeMaxLength, s.edgeMaxError,  s.detailSampleDistance, s.detailSampleMaxError};
    h.bytes(fields, sizeof fields);
    Soup soup = collect(geometry);
    h.bytes(soup.verts.data(), soup.verts.size() * sizeof(float));
    h.bytes(soup.tris.data(), soup.tris.size() * sizeof(int));
    return h.h;
}

// Takes over data whatever the result, so callers must not free it afterwards. Once init succeeds,
// DT_TILE_FREE_DATA makes the mesh the owner, even if creating the query then fails.
bool NavMesh::initFromData(unsigned char* data, int size) {
    mesh_ = dtAllocNavMesh();
    if (!mesh_ || dtStatusFailed(mesh_->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data); // init does not take the data when it fails
        return false;
    }
    query_ = dtAllocNavMeshQuery();
    return query_ && !dtStatusFailed(query_->init(mesh_, kQueryNodes));
}

std::shared_ptr<NavMesh> NavMesh::bake(const std::vector<NavGeometry>& geometry,
                                       const NavMeshSettings& settings,
                                       const std::filesystem::path& cacheFolder,
                                       const std::filesystem::path& prebuiltFolder) {
    std::shared_ptr<NavMesh> nm(new NavMesh());
    nm->settings_ = settings;
    uint64_t key = 0;
    // Hashing walks all the geometry, so it is skipped when there is no folder to look in; the key
    // is not used then.
    if (!cacheFolder.empty() || !prebuiltFolder.empty()) key = contentHash(geometry, settings);
    // Prebuilt comes first, so a shipped mesh wins over a locally cached one with the same key.
    for (const std::filesystem::path* folder : {&prebuiltFolder, &cacheFolder}) {
        if (folder->empty()) continue;
        int size = 0;
        if (unsigned char* data = readCache(cachePath(*folder, key), key, size)) {
            if (nm->initFromData(data, size)) {
                (folder == &prebuiltFolder ? nm->fromPrebuilt_ : nm->fromCache_) = true;
                return nm;
            }
            logWarning("NavMesh: stored mesh ", cachePath(*folder, key).string(), " rejected by Detour");
            // The failed attempt may have left mesh_ or query_ set. A new object releases them and
            // starts clean, which also means the settings must be copied again.
            nm.reset(new NavMesh());
            nm->settings_ = settings;
        }
    }

    int size = 0;
    unsigned char* data = buildData(collect(geometry), settings, size);
    if (!data) {
        logError("NavMesh: bake produced no walkable mesh");
        return nullptr;
    }
    // Must run before initFromData, which takes the block over and frees it on failure.
    if (!cacheFolder.empty()) writeCache(cachePath(cacheFolder, key), key, data, size);
    if (!nm->initFromData(data, size)) {
        logError("NavMesh: Detour refused the baked mesh");
        return nullptr;
    }
    return nm;
}

int NavMesh::polygonCount() const {
    const dtNavMesh* m = mesh_;
    int n = 0;
    // getMaxTiles counts slots, not loaded tiles, so slots without a header are skipped.
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* t = m->getTile(i);
        if (t && t->header) n += t->header->polyCount;
    }
    return n;
}

// Half sizes of the box in which path and ray endpoints look for a polygon. Radius 0.5 and height
// 2 search 2 units to each side as well as 2 up and down.
glm::vec3 NavMesh::queryExtents() const {
    return {settings_.agentRadius * 4, settings_.agentHeight, settings_.agentRadius * 4};
}

bool NavMesh::samplePosition(glm::vec3 p, float maxDistance, NavMeshHit& hit) const {
    hit = {};
    // The negated comparison also rejects a NaN distance, and one infinite or NaN coordinate makes
    // the sum non-finite.
    if (!(maxDistance >= 0) || !std::isfinite(p.x + p.y + p.z)) return false;
    dtQueryFilter filter;
    const float ext[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    float nearest[3];
    // Detour reports success even when the box holds no polygon, so the reference has to be tested
    // as well.
    if (dtStatusFailed(query_->findNearestPoly(&p.x, ext, &filter, &ref, nearest)) || !ref) return false;
    glm::vec3 q(nearest[0], nearest[1], nearest[2]);
    const float d = glm::distance(p, q);
    if (d > maxDistance) return false; // the box search reaches corners outside the sphere
    hit.position = q;
    hit.distance = d;
    hit.hit = true;
    return true;
}

// Works in two stages: findPath gives a corridor of polygons, then findStraightPath pulls it tight
// into corner points. Until both succeed the status is Invalid and the corners are empty, so a
// reused path keeps nothing from an earlier call.
NavMeshPathStatus NavMesh::calculatePath(glm::vec3 start, glm::vec3 end, NavMeshPath& path) const {
    path.corners.clear();
    path.status = NavMeshPathStatus::Invalid;
    if (!std::isfinite(start.x + start.y + start.z + end.x + end.y + end.z)) return path.status;
    dtQueryFilter filter;
    const glm::vec3 ext = queryExtents();
    dtPolyRef startRef = 0, endRef = 0;
    float s[3], e[3];
    if (dtStatusFailed(query_->findNearestPoly(&start.x, &ext.x, &filter, &startRef, s)) || !startRef)
        return path.status;
    if (dtStatusFailed(query_->findNearestPoly(&end.x, &ext.x, &filter, &endRef, e)) || !endRef)
        return path.status;

    std::vector<dtPolyRef> polys(kMaxPathPolys);
    int npolys = 0;
    // An unreachable end is not a failure: the corridor then leads to the polygon closest to it,
    // and the status detail says the result is partial.
    dtStatus st = query_->findPath(startRef, endRef, s, e, &filter, polys.data(), &npolys, kMaxPathPolys);
    if (dtStatusFailed(st) || npolys == 0) return path.status;

    // When the end is out of reach, aim at the nearest point of the last polygon reached.
    float target[3] = {e[0], e[1], e[2]};
    // If this call fails, target keeps the snapped end point it was initialised with.
    if (polys[static_cast<size_t>(npolys - 1)] != endRef)
        query_->closestPointOnPoly(polys[static_cast<size_t>(npolys - 1)], e, target, nullptr);

    std::vector<float> pts(static_cast<size_t>(kMaxPathPolys) * 3);
    int npts = 0;
    dtStatus sst = query_->findStraightPath(s, target, polys.data(), npolys, pts.data(), nullptr, nullptr,
                                            &npts, kMaxPathPolys);
    if (dtStatusFailed(sst) || npts == 0) return path.status;
    for (int i = 0; i < npts; ++i)
        path.corners.emplace_back(pts[static_cast<size_t>(i) * 3], pts[static_cast<size_t>(i) * 3 + 1],
                                  pts[static_cast<size_t>(i) * 3 + 2]);

    // The path is Complete only if the corridor ends in the end polygon and neither stage hit a
    // limit. Partial paths still carry usable corners.
    const bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) ||
                         polys[static_cast<size_t>(npolys - 1)] != endRef ||
                         dtStatusDetail(st, DT_BUFFER_TOO_SMALL) || dtStatusDetail(st, DT_OUT_OF_NODES) ||
                         dtStatusDetail(sst, DT_BUFFER_TOO_SMALL);
    path.status = partial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
    return path.status;
}

// Returns true when the way is blocked, and hit.hit holds the same value. Distances are measured
// from the snapped start, not from the point passed in.
bool NavMesh::raycast(glm::vec3 start, glm::vec3 end, NavMeshHit& hit) const {
    hit = {};
    dtQueryFilter filter;
    const glm::vec3 ext = queryExtents();
    dtPolyRef startRef = 0;
    float s[3];
    if (dtStatusFailed(query_->findNearestPoly(&start.x, &ext.x, &filter, &startRef, s)) || !startRef) {
        hit.position = start;
        hit.hit = true; // no mesh under the start: blocked at once
        return true;
    }
    float t = 0, normal[3];
    dtPolyRef polys[256];
    int npolys = 0;
    // A failed query counts as blocked at the start, so callers never take an error for a clear
    // line.
    if (dtStatusFailed(query_->raycast(startRef, s, &end.x, &filter, &t, normal, polys, &npolys, 256))) {
        hit.position = start;
        hit.hit = true;
        return true;
    }
    const glm::vec3 from(s[0], s[1], s[2]);
    // Detour sets t to the largest float when the ray reaches the end unhindered. The reported
    // position is then end as given, without snapping it to the surface.
    if (t >= 1.0f || t == std::numeric_limits<float>::max()) {
        hit.position = end;
        hit.distance = glm::distance(from, end);
        return false;
    }
    // t is the fraction of the way to the wall: from x = 0 to x = 8 with t = 0.25 the hit is at x
    // = 2.
    hit.position = from + (end - from) * t;
    if (npolys > 0) { // put the point on the surface height of the last polygon crossed
        float h = hit.position.y;
        // If the point lies outside that polygon the lookup can fail, and the interpolated height
        // stays.
        if (dtStatusSucceed(query_->getPolyHeight(polys[npolys - 1], &hit.position.x, &h)))
            hit.position.y = h;
    }
    hit.distance = glm::distance(from, hit.position);
    hit.hit = true;
    return true;
}

} // namespace eng
