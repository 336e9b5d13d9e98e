#pragma once
// The user data behind every Bullet object of the world (internal to engine/physics).
// It maps a Bullet object back to its components through Refs, so a callback that
// outlives a destroyed component reads empty handles instead of freed memory.
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Object.h"

#include <LinearMath/btVector3.h>
#include <cstdint>
#include <vector>

class btCollisionObject;

namespace eng::detail {

enum class BodyKind : std::uint8_t { Static, Kinematic, Dynamic };

struct BodyLink {
    std::uint32_t id = 0; // creation order within the world; orders pairs and events
    BodyKind kind = BodyKind::Static;
    bool trigger = false;
    bool character = false;
    int layer = 0;
    Ref<Rigidbody> rigidbody;
    Ref<Collider> collider;              // object made of one collider
    std::vector<Ref<Collider>> children; // compound: the collider of each child shape
    // Velocities captured before the step's solve, for relative contact velocities.
    btVector3 preLinear{0, 0, 0};
    btVector3 preAngular{0, 0, 0};

    /// The collider behind a child shape index (Bullet reports -1 or a triangle index
    /// for objects that are not compounds).
    Collider* colliderAt(int childIndex) const {
        if (children.empty()) return collider.get();
        if (childIndex < 0 || childIndex >= static_cast<int>(children.size())) return nullptr;
        return children[static_cast<size_t>(childIndex)].get();
    }
};

inline BodyLink* linkOf(const btCollisionObject* o);

} // namespace eng::detail

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

inline eng::detail::BodyLink* eng::detail::linkOf(const btCollisionObject* o) {
    return o ? static_cast<BodyLink*>(o->getUserPointer()) : nullptr;
}
