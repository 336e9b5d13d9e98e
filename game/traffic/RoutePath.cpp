/*
 * Derives a ground-plane right vector from the route's direction and builds a rotation with that
 * vector as its up.
 */
#include "game/traffic/RoutePath.h"

#include "engine/math/Rotation.h"

glm::vec3 RoutePath::GetRightAtDistance(float distance) const {
    const glm::vec3 f = GetDirectionAtDistance(distance);
    const glm::vec3 r{f.z, 0.0f, -f.x}; // up x forward
    const float len = glm::length(r);
    // A vertical direction has no right; avoids dividing by zero.
    return len > 0 ? r / len : glm::vec3(1, 0, 0);
}

glm::quat RoutePath::GetRotationAtDistance(float distance) const {
    return eng::math::lookRotation(GetDirectionAtDistance(distance), GetRightAtDistance(distance));
}
