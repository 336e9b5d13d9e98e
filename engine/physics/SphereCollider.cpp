/*
 * Builds a Bullet sphere and computes its volume from one radius and the scale.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <btBulletCollisionCommon.h>

namespace eng {

void SphereCollider::setRadius(float r) {
    radius_ = std::max(1e-4f, r);
    changed();
}

std::unique_ptr<btCollisionShape> SphereCollider::makeShape(glm::vec3 scale) const {
    // Clamped again, since a tiny or zero scale can undo setRadius's floor.
    return std::make_unique<btSphereShape>(std::max(1e-4f, radius_ * std::max({scale.x, scale.y, scale.z})));
}

float SphereCollider::volume(glm::vec3 scale) const {
    const float r = radius_ * std::max({scale.x, scale.y, scale.z});
    // 4π/3 · r³: radius 0.5 at unit scale gives about 0.524.
    return 4.18879f * r * r * r;
}

} // namespace eng
