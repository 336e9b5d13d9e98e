#include "engine/math/Rotation.h"

#include <algorithm>
#include <cmath>

namespace eng::math {
namespace {

float wrap360(float deg) {
    float d = std::fmod(deg, 360.0f);
    if (d < 0.0f) d += 360.0f;
    // A tiny negative angle rounds up to exactly 360 after the addition.
    if (d >= 360.0f) d -= 360.0f;
    return d;
}

// Built by hand rather than through glm helpers so the handedness stays obvious:
// about x by a, +z maps to (0, -sin a, cos a); about y by a, +z maps to (sin a, 0, cos a).
glm::quat axisQuat(float radians, glm::vec3 unitAxis) {
    const float h = radians * 0.5f;
    const float s = std::sin(h);
    return glm::quat(std::cos(h), unitAxis.x * s, unitAxis.y * s, unitAxis.z * s);
}

} // namespace

glm::quat angleAxis(float degrees, glm::vec3 axis) {
    const float len = glm::length(axis);
    if (len < 1e-12f) return glm::quat(1, 0, 0, 0);
    return axisQuat(glm::radians(degrees), axis / len);
}

glm::quat quatFromEuler(glm::vec3 degrees) {
    const glm::vec3 r = glm::radians(degrees);
    return axisQuat(r.y, {0, 1, 0}) * axisQuat(r.x, {1, 0, 0}) * axisQuat(r.z, {0, 0, 1});
}

glm::vec3 eulerFromQuat(glm::quat q) {
    // M = Ry * Rx * Rz; its third column is (cx*sy, -sx, cx*cy) and its second row is
    // (cx*sz, cx*cz, -sx). glm indexes m[column][row].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x, y, z;
    if (std::abs(sx) < 0.9999995f) {
        x = std::asin(sx);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: y and z turn about the same axis; put it all in y.
        x = sx > 0.0f ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {wrap360(glm::degrees(x)), wrap360(glm::degrees(y)), wrap360(glm::degrees(z))};
}

glm::quat fromToRotation(glm::vec3 a, glm::vec3 b) {
    const float la = glm::length(a);
    const float lb = glm::length(b);
    if (la < 1e-12f || lb < 1e-12f) return glm::quat(1, 0, 0, 0);
    a /= la;
    b /= lb;
    const float d = glm::dot(a, b);
    if (d >= 1.0f - 1e-6f) return glm::quat(1, 0, 0, 0);
    if (d <= -1.0f + 1e-6f) {
        // Half turn about any axis perpendicular to a.
        glm::vec3 axis = glm::cross(a, std::abs(a.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0));
        axis = glm::normalize(axis);
        return glm::quat(0, axis.x, axis.y, axis.z);
    }
    const glm::vec3 c = glm::cross(a, b);
    return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

glm::quat lookRotation(glm::vec3 forward, glm::vec3 up) {
    const float len = glm::length(forward);
    if (len < 1e-12f) return glm::quat(1, 0, 0, 0);
    const glm::vec3 f = forward / len;
    glm::vec3 x = glm::cross(up, f);
    const float xl = glm::length(x);
    if (xl < 1e-6f) return fromToRotation(glm::vec3(0, 0, 1), f);
    x /= xl;
    const glm::vec3 y = glm::cross(f, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, f)));
}

float angle(glm::quat a, glm::quat b) {
    const float d = std::abs(glm::dot(a, b));
    if (d > 1.0f - 1e-6f) return 0.0f;
    return glm::degrees(2.0f * std::acos(std::min(d, 1.0f)));
}

glm::quat slerpUnclamped(glm::quat a, glm::quat b, float t) {
    float d = glm::dot(a, b);
    if (d < 0.0f) {
        b = -b;
        d = -d;
    }
    if (d > 0.9995f) return glm::normalize(a + (b - a) * t);
    const float theta = std::acos(std::min(d, 1.0f));
    const float s = std::sin(theta);
    const float wa = std::sin((1.0f - t) * theta) / s;
    const float wb = std::sin(t * theta) / s;
    return glm::normalize(a * wa + b * wb);
}

glm::quat slerp(glm::quat a, glm::quat b, float t) {
    return slerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
}

glm::quat rotateTowards(glm::quat from, glm::quat to, float maxDegrees) {
    const float a = angle(from, to);
    if (a == 0.0f) return to;
    return slerpUnclamped(from, to, std::min(1.0f, maxDegrees / a));
}

} // namespace eng::math
