/*
 * Turns a full edge length and the object's scale into a Bullet box and its volume; a new size
 * goes through changed(), which marks the shape stale.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/physics/BulletMath.h"

#include <algorithm>
#include <btBulletCollisionCommon.h>

namespace eng {

void BoxCollider::setSize(glm::vec3 s) {
    size_ = glm::max(glm::abs(s), glm::vec3(1e-4f));
    changed();
}

std::unique_ptr<btCollisionShape> BoxCollider::makeShape(glm::vec3 scale) const {
    // Bullet wants half extents: size 2 at scale 3 gives 3.
    const glm::vec3 half = glm::max(size_ * scale * 0.5f, glm::vec3(1e-4f));
    auto box = std::make_unique<btBoxShape>(detail::toBt(half));
    // The margin lies inside the box; thin boxes need a thinner one.
    box->setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.5f));
    return box;
}

float BoxCollider::volume(glm::vec3 scale) const {
    const glm::vec3 s = size_ * scale;
    return s.x * s.y * s.z;
}

} // namespace eng
