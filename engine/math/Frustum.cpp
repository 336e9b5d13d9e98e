#include "engine/math/Frustum.h"

#include <cmath>

namespace eng::math {

Plane Plane::fromNormalPoint(glm::vec3 normal, glm::vec3 point) {
    const glm::vec3 n = glm::normalize(normal);
    return {n, -glm::dot(n, point)};
}

Plane Plane::fromPoints(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    return fromNormalPoint(glm::cross(b - a, c - a), a);
}

Frustum Frustum::fromMatrix(const glm::mat4& m) {
    // Gribb-Hartmann: a clip-space bound -w <= x <= w becomes a plane from row 3 +- row k.
    // glm stores columns, so row i is (m[0][i], m[1][i], m[2][i], m[3][i]).
    auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const glm::vec4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    Frustum f;
    for (int i = 0; i < 6; ++i) {
        const glm::vec3 n(raw[i]);
        const float len = glm::length(n);
        // A degenerate matrix gives a zero plane; keep it as "everything inside".
        f.planes[static_cast<size_t>(i)] =
            len > 0.0f ? Plane{n / len, raw[i].w / len} : Plane{glm::vec3(0), 0.0f};
    }
    return f;
}

bool Frustum::contains(glm::vec3 p) const {
    for (const Plane& pl : planes) {
        if (pl.signedDistance(p) < 0.0f) return false;
    }
    return true;
}

bool Frustum::intersects(const Bounds& b) const {
    for (const Plane& pl : planes) {
        // Projected radius of the box onto the plane normal.
        const float r = glm::dot(b.extents, glm::abs(pl.normal));
        if (pl.signedDistance(b.center) + r < 0.0f) return false;
    }
    return true;
}

} // namespace eng::math
