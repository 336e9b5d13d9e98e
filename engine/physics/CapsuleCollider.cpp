/*
 * Builds a Bullet capsule along a chosen local axis and computes its volume. Both take their
 * dimensions from scaled(), so shape and volume agree under uneven scale.
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/scene/Log.h"

#include <algorithm>
#include <btBulletCollisionCommon.h>

namespace eng {

void CapsuleCollider::setRadius(float r) {
    radius_ = std::max(1e-4f, r);
    changed();
}
void CapsuleCollider::setHeight(float h) {
    height_ = std::max(0.0f, h);
    changed();
}
void CapsuleCollider::setDirection(int axis) {
    if (axis < 0 || axis > 2) {
        logWarning("CapsuleCollider: direction ", axis, " is not 0, 1 or 2; keeping ", direction_);
        return;
    }
    direction_ = axis;
    changed();
}

void CapsuleCollider::scaled(glm::vec3 scale, float& r, float& cylinder) const {
    const float along = scale[direction_];
    // The larger cross-axis scale wins, which keeps the caps round. Radius 0.5, height 2,
    // direction 1, scale (1, 2, 3): r is 1.5 and the cylinder is 4 - 3 = 1.
    const float across = std::max(scale[(direction_ + 1) % 3], scale[(direction_ + 2) % 3]);
    r = std::max(1e-4f, radius_ * across);
    cylinder = std::max(0.0f, height_ * along - 2 * r); // a short capsule is a sphere
}

std::unique_ptr<btCollisionShape> CapsuleCollider::makeShape(glm::vec3 scale) const {
    float r, h;
    scaled(scale, r, h);
    switch (direction_) {
    case 0:
        return std::make_unique<btCapsuleShapeX>(r, h);
    case 2:
        return std::make_unique<btCapsuleShapeZ>(r, h);
    default:
        // Bullet's plain capsule runs along y, which is direction 1.
        return std::make_unique<btCapsuleShape>(r, h);
    }
}

float CapsuleCollider::volume(glm::vec3 scale) const {
    float r, h;
    scaled(scale, r, h);
    // Cylinder plus sphere, with pi r squared factored out.
    return 3.14159265f * r * r * (h + 4.0f / 3.0f * r);
}

} // namespace eng
