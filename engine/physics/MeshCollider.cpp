/*
 * Filters a triangle list down to usable triangles and turns it into a Bullet mesh shape. setMesh
 * stores the positions with the indices that passed and calls changed(); makeShape reads both and
 * bakes the scale into a fresh shape. That shape owns its own triangles, so it does not depend on
 * the collider's arrays afterwards.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/physics/BulletMath.h"
#include "engine/physics/Queries.h"
#include "engine/scene/Log.h"

#include <btBulletCollisionCommon.h>
#include <cmath>

namespace eng {
namespace {

// Bullet's mesh shape only points at its triangles; this one owns them, and a small
// mesh also keeps them ready for rays.
struct OwnedMeshShape final : btBvhTriangleMeshShape {
    // The base is built first, from m.get(), while m still owns the mesh; the members follow in
    // declaration order, so triangles must stay below mesh, which it reads.
    explicit OwnedMeshShape(std::unique_ptr<btTriangleMesh> m)
        : btBvhTriangleMeshShape(m.get(), true), mesh(std::move(m)),
          triangles(detail::MeshTriangles::of(*mesh)) {
        setUserPointer(triangles.get());
    }
    std::unique_ptr<btTriangleMesh> mesh;
    std::unique_ptr<detail::MeshTriangles> triangles;
};

bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

void MeshCollider::setMesh(std::vector<glm::vec3> positions, std::vector<std::uint32_t> indices) {
    std::vector<std::uint32_t> kept;
    kept.reserve(indices.size());
    size_t dropped = indices.size() % 3;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        const size_t n = positions.size();
        // The range tests come first because the later ones subscript positions. The cross
        // product's length is twice the triangle's area: corners at x = 0, 1 and 2 on one line
        // give 0 and are dropped.
        if (a >= n || b >= n || c >= n || !finite(positions[a]) || !finite(positions[b]) ||
            !finite(positions[c]) ||
            glm::length(glm::cross(positions[b] - positions[a], positions[c] - positions[a])) <= 1e-12f) {
            dropped += 3;
            continue;
        }
        kept.insert(kept.end(), {a, b, c});
    }
    if (dropped > 0) logWarning("MeshCollider: dropped ", dropped, " bad indices of ", indices.size());
    positions_ = std::move(positions);
    indices_ = std::move(kept);
    changed();
}

std::unique_ptr<btCollisionShape> MeshCollider::makeShape(glm::vec3 scale) const {
    // Without triangles there is no shape, so callers must expect null here.
    if (indices_.empty()) return nullptr;
    auto mesh = std::make_unique<btTriangleMesh>(true, false);
    for (size_t i = 0; i < indices_.size(); i += 3)
        mesh->addTriangle(detail::toBt(positions_[indices_[i]] * scale),
                          detail::toBt(positions_[indices_[i + 1]] * scale),
                          detail::toBt(positions_[indices_[i + 2]] * scale), false);
    return std::make_unique<OwnedMeshShape>(std::move(mesh));
}

} // namespace eng
