/*
 * Builds meshes as plain vertex and index arrays: a few basic shapes, plus a merge of many placed
 * meshes into one. The shape builders wind their triangles counter-clockwise as seen from outside,
 * and every builder ends with apply(), which derives the bounds and stamps a new version. Code
 * that edits the arrays afterwards has to call apply() again, or the bounds and version go on
 * describing the old data. recalculateNormals() changes neither of them.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace eng {
namespace {
constexpr float kPi = 3.14159265358979f;
// Versions are unique across all meshes, so a backend cache keyed by address
// can never mistake a new mesh at a reused address for the old one.
std::atomic<uint64_t> g_nextVersion{1};
} // namespace

void Mesh::apply() {
    if (positions.empty()) {
        boundsMin_ = boundsMax_ = glm::vec3(0.0f);
    } else {
        // Starting from a real vertex keeps the origin out of the box: x values from 5 to 7 give
        // 5..7, not 0..7.
        boundsMin_ = boundsMax_ = positions[0];
        for (const glm::vec3& p : positions) {
            boundsMin_ = glm::min(boundsMin_, p);
            boundsMax_ = glm::max(boundsMax_, p);
        }
    }
    // Every call takes a new number, even if the data did not change. The atomic counter keeps
    // numbers distinct when meshes are built on several threads.
    version_ = g_nextVersion.fetch_add(1);
}

// Triangles that share a vertex index blend their normals there, which looks smooth. Vertices
// duplicated at the same place are not blended, so a mesh like box(), with separate corners for
// each face, keeps its hard edges.
void Mesh::recalculateNormals() {
    normals.assign(positions.size(), glm::vec3(0.0f));
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // A triangle with an index past the vertices is skipped whole, so it adds to none of its
        // corners.
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // Left unnormalised on purpose of weighting: its length is twice the triangle's area, so
        // large triangles pull the shared normal more. Legs of 2 and 1 at a right angle add a
        // vector of length 2.
        glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (glm::vec3& n : normals) {
        float l = glm::length(n);
        // Vertices no triangle uses, or whose normals cancel out, have no direction to normalise
        // and get straight up.
        n = l > 1e-12f ? n / l : glm::vec3(0, 1, 0);
    }
}

Mesh::SubMesh Mesh::subMesh(size_t i) const {
    // A mesh without submeshes counts as one that spans all indices, whatever i is. Otherwise at()
    // throws when i is out of range.
    if (subMeshes.empty()) return {0, static_cast<uint32_t>(indices.size())};
    return subMeshes.at(i);
}

// Corners are not shared between faces, as each face needs its own normal and uvs: 24 vertices and
// 36 indices.
std::shared_ptr<Mesh> Mesh::box(glm::vec3 size) {
    auto m = std::make_shared<Mesh>();
    const glm::vec3 h = size * 0.5f;
    // Each face: normal, and two axes u, v with cross(u, v) == normal.
    const glm::vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (auto& f : faces) {
        const glm::vec3 n = f[0], u = f[1], v = f[2];
        const uint32_t base = static_cast<uint32_t>(m->positions.size());
        const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const glm::vec2& c : corners) {
            // The sum is a corner of the cube from -1 to 1, and h scales it per axis. For size (2,
            // 4, 6), the first corner of the +x face is (1, -1, 1) * (1, 2, 3) = (1, -2, 3).
            m->positions.push_back((n + u * c.x + v * c.y) * h);
            m->normals.push_back(n);
            m->uvs.push_back(c * 0.5f + 0.5f);
        }
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            m->indices.push_back(base + i);
    }
    m->apply();
    return m;
}

std::shared_ptr<Mesh> Mesh::plane(glm::vec2 size, int divisions) {
    auto m = std::make_shared<Mesh>();
    // n cells need n + 1 vertices along each side: 2 divisions give 9 vertices and 8 triangles.
    const int n = std::max(1, divisions);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float u = float(i) / float(n), v = float(j) / float(n);
            m->positions.push_back({(u - 0.5f) * size.x, 0.0f, (v - 0.5f) * size.y});
            m->normals.push_back({0, 1, 0});
            m->uvs.push_back({u, v});
        }
    const uint32_t row = static_cast<uint32_t>(n + 1);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // a and b are neighbours along x, c and d the same pair one row further along z. With
            // n = 2, cell i = 1, j = 1 has a = 4, b = 5, c = 7 and d = 8.
            const uint32_t a = uint32_t(j) * row + uint32_t(i), b = a + 1, c = a + row, d = c + 1;
            // Seen from above (+y), a -> c -> b runs counter-clockwise.
            for (uint32_t k : {a, c, b, b, c, d})
                m->indices.push_back(k);
        }
    m->apply();
    return m;
}

std::shared_ptr<Mesh> Mesh::cylinder(float radius, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    const int s = std::max(3, segments);
    const float h = height * 0.5f;
    // Side: a seam column duplicated so uvs wrap.
    for (int i = 0; i <= s; ++i) {
        const float a = 2 * kPi * float(i) / float(s);
        const glm::vec3 n(std::sin(a), 0, std::cos(a));
        for (int k = 0; k < 2; ++k) {
            m->positions.push_back(n * radius + glm::vec3(0, k ? h : -h, 0));
            m->normals.push_back(n);
            m->uvs.push_back({float(i) / float(s), float(k)});
        }
    }
    for (int i = 0; i < s; ++i) {
        // Each column holds its bottom vertex at an even index and its top vertex at the next odd
        // one, so c and d are the bottom and top of the next column.
        const uint32_t a = uint32_t(2 * i), b = a + 1, c = a + 2, d = a + 3;
        for (uint32_t k : {a, c, b, b, c, d})
            m->indices.push_back(k);
    }
    // The caps repeat the rim vertices because their normals point along y, not outwards. With 8
    // segments the side has 18 vertices and each cap 10, 38 in all.
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap ? h : -h;
        const glm::vec3 n(0, cap ? 1 : -1, 0);
        const uint32_t centre = static_cast<uint32_t>(m->positions.size());
        m->positions.push_back({0, y, 0});
        m->normals.push_back(n);
        m->uvs.push_back({0.5f, 0.5f});
        for (int i = 0; i <= s; ++i) {
            const float a = 2 * kPi * float(i) / float(s);
            m->positions.push_back({std::sin(a) * radius, y, std::cos(a) * radius});
            m->normals.push_back(n);
            m->uvs.push_back({0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
        }
        for (int i = 0; i < s; ++i) {
            const uint32_t p = centre + 1 + uint32_t(i), q = p + 1;
            // The angle runs counter-clockwise seen from above, so the bottom cap swaps.
            if (cap) {
                for (uint32_t k : {centre, p, q})
                    m->indices.push_back(k);
            } else {
                for (uint32_t k : {centre, q, p})
                    m->indices.push_back(k);
            }
        }
    }
    m->apply();
    return m;
}

std::shared_ptr<Mesh> Mesh::sphere(float radius, int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    const int s = std::max(3, segments), r = std::max(2, rings);
    for (int j = 0; j <= r; ++j) {
        const float v = float(j) / float(r), phi = v * kPi; // 0 at the bottom pole
        for (int i = 0; i <= s; ++i) {
            const float u = float(i) / float(s), th = u * 2 * kPi;
            // The first and last columns share positions but differ in u, 0 against 1, so a
            // texture closes at the seam instead of running backwards across the last segment.
            const glm::vec3 n(std::sin(phi) * std::sin(th), -std::cos(phi), std::sin(phi) * std::cos(th));
            m->positions.push_back(n * radius);
            m->normals.push_back(n);
            m->uvs.push_back({u, v});
        }
    }
    const uint32_t row = uint32_t(s + 1);
    for (int j = 0; j < r; ++j)
        for (int i = 0; i < s; ++i) {
            const uint32_t a = uint32_t(j) * row + uint32_t(i), b = a + 1, c = a + row, d = c + 1;
            // At a pole a whole row of vertices falls on one point, so one triangle of each cell
            // there has no area and is left out. 8 segments and 4 rings give 48 triangles instead
            // of 64.
            if (j != 0)
                for (uint32_t k : {a, b, c})
                    m->indices.push_back(k);
            if (j != r - 1)
                for (uint32_t k : {b, d, c})
                    m->indices.push_back(k);
        }
    m->apply();
    return m;
}

std::shared_ptr<Mesh> Mesh::combine(const std::vector<Instance>& parts, bool mergeSubMeshes,
                                    float cullRunSize) {
    auto out = std::make_shared<Mesh>();
    bool anyUv = false;
    size_t vertices = 0, indices = 0;
    for (const Instance& p : parts)
        if (p.mesh) {
            anyUv = anyUv || !p.mesh->uvs.empty();
            vertices += p.mesh->positions.size();
            // Rounded down to whole triangles, to match the copy loop below, which drops leftover
            // indices: 7 count as 6.
            indices += p.mesh->indices.size() / 3 * 3;
        }
    // Batched meshes stay for the whole scene: sized exactly, not with the slack of growth.
    out->positions.reserve(vertices);
    out->normals.reserve(vertices);
    if (anyUv) out->uvs.reserve(vertices);
    out->colors.reserve(vertices);
    out->indices.reserve(indices);
    if (!mergeSubMeshes) out->subMeshes.reserve(parts.size());
    for (const Instance& p : parts) {
        if (!p.mesh) continue;
        const Mesh& src = *p.mesh;
        const uint32_t base = static_cast<uint32_t>(out->positions.size());
        const uint32_t first = static_cast<uint32_t>(out->indices.size());
        // Normals need the inverse transpose to stay perpendicular under uneven scaling: a scale
        // of (2, 1, 1) turns (1, 1, 0) into (0.5, 1, 0) before it is normalised.
        const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(p.transform)));
        // A mirroring transform flips the winding; swap two corners to keep faces outward.
        const bool mirrored = glm::determinant(glm::mat3(p.transform)) < 0;
        glm::vec3 lo(1e30f), hi(-1e30f);
        for (size_t i = 0; i < src.positions.size(); ++i) {
            out->positions.push_back(glm::vec3(p.transform * glm::vec4(src.positions[i], 1.0f)));
            lo = glm::min(lo, out->positions.back());
            hi = glm::max(hi, out->positions.back());
            // Attributes a source lacks are filled in here and below, up for normals, zero for uvs
            // and white for colours, so the output arrays stay as long as positions.
            glm::vec3 n = i < src.normals.size() ? nm * src.normals[i] : glm::vec3(0, 1, 0);
            const float l = glm::length(n);
            out->normals.push_back(l > 1e-12f ? n / l : glm::vec3(0, 1, 0));
            if (anyUv) out->uvs.push_back(i < src.uvs.size() ? src.uvs[i] : glm::vec2(0.0f));
            out->colors.push_back((i < src.colors.size() ? src.colors[i] : glm::vec4(1.0f)) * p.color);
        }
        for (size_t i = 0; i + 2 < src.indices.size(); i += 3) {
            out->indices.push_back(base + src.indices[i]);
            out->indices.push_back(base + src.indices[i + (mirrored ? 2 : 1)]);
            out->indices.push_back(base + src.indices[i + (mirrored ? 1 : 2)]);
        }
        // A part without triangles still gets a submesh, of zero indices, but a part with a null
        // mesh gets none. Submesh numbers therefore count only the parts that have a mesh.
        if (!mergeSubMeshes)
            out->subMeshes.push_back({first, static_cast<uint32_t>(out->indices.size()) - first});
        const auto count = static_cast<uint32_t>(out->indices.size()) - first;
        if (!mergeSubMeshes || cullRunSize <= 0.0f || count == 0) continue;
        // Runs follow the instances' order, so drawing the runs in view in order keeps
        // which of two coplanar faces ends on top.
        if (!out->cullRuns.empty()) {
            CullRun& run = out->cullRuns.back();
            const glm::vec3 mn = glm::min(run.boundsMin, lo), mx = glm::max(run.boundsMax, hi);
            // Only the latest run can grow, which keeps its indices in one unbroken range. With
            // cullRunSize 20, a run spanning x 0..12 takes in a part at 10..18, but one at 25..30
            // would stretch it to 30 and starts a new run.
            if (std::max({mx.x - mn.x, mx.y - mn.y, mx.z - mn.z}) <= cullRunSize) {
                run.indexCount += count;
                run.boundsMin = mn;
                run.boundsMax = mx;
                continue;
            }
        }
        // A part larger than cullRunSize still gets a run of its own; the limit only stops
        // merging.
        out->cullRuns.push_back({first, count, lo, hi});
    }
    // A single run would cover the whole mesh and cull nothing that the mesh's own bounds do not.
    if (out->cullRuns.size() < 2) out->cullRuns.clear();
    out->apply();
    return out;
}

} // namespace eng
