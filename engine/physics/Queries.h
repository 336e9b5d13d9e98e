#pragma once
// Filtered Bullet queries shared by Physics, WheelCollider and CharacterController
// (internal to engine/physics).
#include "engine/physics/Physics.h"

#include <LinearMath/btTransform.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class btCollisionObject;
class btConvexShape;
class btStridingMeshInterface;

namespace eng::detail {

struct BodyLink;

struct QueryFilter {
    std::uint32_t mask = ~0u;
    const Rigidbody* ignoreBody = nullptr;           // a car's own body
    const btCollisionObject* ignoreObject = nullptr; // a controller's own capsule
    bool objectOk(const btCollisionObject* o) const;
    /// The collider of a hit child shape, or nullptr when filtered out.
    Collider* colliderOk(const BodyLink& link, int childIndex) const;
};

/// A small mesh's triangles, kept beside its shape (as the shape's user pointer) so that
/// rays need not gather them again, each with its bounds widened by the slack of Bullet's
/// triangle test (which lets a hit lie a little past a triangle's edges).
struct MeshTriangles {
    struct Triangle {
        btVector3 corner[3];
        btVector3 lo, hi;
        btVector3 normal;   ///< unit, the front face's (Bullet's winding)
        btScalar offset;    ///< normal · corner[0]
        btScalar edgeSlack; ///< how far (as twice an area) a hit may lie past an edge and still be looked at
        btScalar edgeLength[3]; ///< of the edge from corner e to the next
        int part, index;
    };
    std::vector<Triangle> triangles;
    /// Nullptr for a mesh too big to walk triangle by triangle, or of unusual storage.
    static std::unique_ptr<MeshTriangles> of(const btStridingMeshInterface& mesh);
};

/// Closest front-face hit on the segment from..to; `fraction` in [0, 1].
bool rayClosest(btVector3 from, btVector3 to, const QueryFilter& f, RaycastHit& hit, float& fraction);
/// The closest hit of each of `count` short rays that lie close together (the wheels
/// of one car): one broadphase query for their common bounds, then each ray against the
/// few objects found, as `rayClosest` would. A ray that hit nothing gets a hit without
/// a collider.
void rayClosestBatch(const btVector3* from, const btVector3* to, int count, const QueryFilter& f,
                     RaycastHit* hits);
/// Closest hit of a convex shape swept from..to. Hits at fraction 0 (overlap at the
/// start) are skipped when skipStartOverlap is set; surfaces the motion runs along or
/// away from (normal · motion >= 0) are skipped when skipGrazing is set.
bool sweepClosest(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                  const QueryFilter& f, bool skipStartOverlap, RaycastHit& hit, float& fraction,
                  bool skipGrazing = false);
/// Every point where `probe` touches or overlaps a filtered collider (distance <= slop).
/// `normal` points from the collider toward the probe; `depth` is the negative distance.
void contactsOf(btCollisionObject& probe, const QueryFilter& f, float slop,
                const std::function<void(Collider&, btVector3 normal, float distance)>& fn);

} // namespace eng::detail
