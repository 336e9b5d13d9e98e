#pragma once
// Planes and view frustums for culling, with no dependence on a graphics API.
#include "engine/math/Bounds.h"

#include <array>
#include <glm/glm.hpp>

namespace eng::math {

/// Points p with dot(normal, p) + distance = 0; positive on the side the normal points to.
struct Plane {
    glm::vec3 normal{0, 1, 0};
    float distance = 0.0f;

    static Plane fromNormalPoint(glm::vec3 normal, glm::vec3 point);
    /// Normal from the winding a -> b -> c by cross(b - a, c - a).
    static Plane fromPoints(glm::vec3 a, glm::vec3 b, glm::vec3 c);

    float signedDistance(glm::vec3 p) const { return glm::dot(normal, p) + distance; }
    bool side(glm::vec3 p) const { return signedDistance(p) > 0.0f; }
    glm::vec3 closestPoint(glm::vec3 p) const { return p - normal * signedDistance(p); }
};

/// Six inward-facing planes in the order left, right, bottom, top, near, far.
struct Frustum {
    std::array<Plane, 6> planes;

    /// From a projection * view matrix with GLM's clip space (x, y, z all in -1..1).
    static Frustum fromMatrix(const glm::mat4& viewProjection);

    bool contains(glm::vec3 p) const;
    /// False only when the box lies wholly outside one plane; a box near a corner may pass
    /// although it is outside, which costs a draw but never hides something visible.
    bool intersects(const Bounds& b) const;
};

} // namespace eng::math
