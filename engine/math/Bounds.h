#pragma once
// Axis-aligned box stored as centre and half-size (extents).
#include <glm/glm.hpp>

namespace eng::math {

struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f}; ///< half the size on each axis, >= 0

    static Bounds fromCenterSize(glm::vec3 center, glm::vec3 size) { return {center, size * 0.5f}; }
    static Bounds fromMinMax(glm::vec3 lo, glm::vec3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }

    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    glm::vec3 size() const { return extents * 2.0f; }

    /// Grows the box to include p.
    void encapsulate(glm::vec3 p) { *this = fromMinMax(glm::min(min(), p), glm::max(max(), p)); }
    void encapsulate(const Bounds& b) {
        *this = fromMinMax(glm::min(min(), b.min()), glm::max(max(), b.max()));
    }
    /// Grows the size (not the extents) by amount on every axis.
    void expand(float amount) { extents += glm::vec3(amount * 0.5f); }

    /// Points on the surface count as inside.
    bool contains(glm::vec3 p) const {
        const glm::vec3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    /// Boxes that only touch count as intersecting.
    bool intersects(const Bounds& b) const {
        const glm::vec3 lo = min(), hi = max(), blo = b.min(), bhi = b.max();
        return lo.x <= bhi.x && hi.x >= blo.x && lo.y <= bhi.y && hi.y >= blo.y && lo.z <= bhi.z &&
               hi.z >= blo.z;
    }
    glm::vec3 closestPoint(glm::vec3 p) const { return glm::clamp(p, min(), max()); }

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

/// World-space box around a local box carried by an affine matrix (it may be larger than the
/// tightest box, never smaller).
inline Bounds transformBounds(const glm::mat4& m, const Bounds& b) {
    const glm::vec3 c = glm::vec3(m * glm::vec4(b.center, 1.0f));
    const glm::mat3 r(m);
    const glm::mat3 a(glm::abs(r[0]), glm::abs(r[1]), glm::abs(r[2]));
    return {c, a * b.extents};
}

} // namespace eng::math
