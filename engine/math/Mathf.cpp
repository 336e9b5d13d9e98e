/*
 * Provides scalar, angle and vector helpers that keep no state of their own; the smoothing
 * functions store theirs in the caller's velocity. Angles are in degrees, and the angle blends all
 * go through deltaAngle to take the shorter way round. Float-to-int conversions all end in
 * truncToInt, which saturates.
 */
#include "engine/math/Mathf.h"

#include <algorithm>
#include <cmath>

namespace eng::math {

float repeat(float t, float length) {
    // length must be positive. Using floor wraps negatives upward: t = -1 with length 3 gives 2.
    // Rounding can make the result equal length itself.
    return std::clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float pingPong(float t, float length) {
    t = repeat(t, length * 2.0f);
    // With length 3, t = 4 lies 1 past the peak and gives 2.
    return length - std::abs(t - length);
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

float lerp(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}

float lerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}

float inverseLerp(float a, float b, float v) {
    // Equal ends would divide by zero. Descending ranges work: from 10 to 0, v = 2.5 gives 0.75.
    if (a == b) return 0.0f;
    return clamp01((v - a) / (b - a));
}

float deltaAngle(float a, float b) {
    float d = repeat(b - a, 360.0f);
    // The result lies above -180 and up to 180. From 10 to 350 the raw 340 becomes -20.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float lerpAngle(float a, float b, float t) {
    // The result is not wrapped: halfway from 350 to 10 is 360.
    return a + deltaAngle(a, b) * clamp01(t);
}

float moveTowards(float current, float target, float maxDelta) {
    // Arriving is tested first so a step cannot overshoot. A negative maxDelta moves away from the
    // target.
    if (std::abs(target - current) <= maxDelta) return target;
    return current + sign(target - current) * maxDelta;
}

float moveTowardsAngle(float current, float target, float maxDelta) {
    const float d = deltaAngle(current, target);
    // Within reach, the target is returned as given; otherwise the value runs on unwrapped. From
    // 350 to 10, a step of 5 gives 355 and a step of 30 gives 10.
    if (-maxDelta < d && d < maxDelta) return target;
    return moveTowards(current, current + d, maxDelta);
}

// velocity carries over between calls, so each smoothed value needs its own variable, kept from
// frame to frame.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    // With no time step the overshoot fix-up below would divide by zero.
    if (!(deltaTime > 0.0f)) return current;
    // The floor keeps omega finite when smoothTime is zero or negative.
    const float st = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / st;
    const float x = omega * deltaTime;
    // A cheap approximation of exp(-x), the decay of a critically damped spring.
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float maxChange = maxSpeed * st;
    // Limiting the distance considered limits the speed. From 0 to 10 at rest, with smoothTime 1,
    // step 0.5 and no effective speed limit, e is about 0.368, so out is about 2.63 and velocity
    // 7.37.
    const float change = std::clamp(current - target, -maxChange, maxChange);
    const float clampedTarget = current - change;
    const float tmp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * tmp) * e;
    float out = clampedTarget + (change + tmp) * e;
    // True when out has passed the real target, not the clamped one, from either side; velocity is
    // cleared so the value rests there.
    if ((target - current > 0.0f) == (out > target)) {
        out = target;
        velocity = 0.0f;
    }
    return out;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                      float deltaTime) {
    // Aims at the nearest equivalent of the target, so 350 towards 10 heads for 370.
    return smoothDamp(current, current + deltaAngle(current, target), velocity, smoothTime, maxSpeed,
                      deltaTime);
}

int truncToInt(float v) {
    // Casting NaN or an out-of-range float to int is undefined, so these cases are handled before
    // the cast.
    if (std::isnan(v)) return 0;
    // 2^31 is exact in float; anything at or above it does not fit.
    if (v >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

static_assert(sizeof(int) == sizeof(std::int32_t), "truncToInt saturates at the int32 limits");

std::int32_t clampToInt32(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

int roundToInt(float v) {
    // In the default rounding mode ties go to even: 2.5 gives 2 and 3.5 gives 4.
    return truncToInt(std::nearbyint(v));
}
int floorToInt(float v) {
    return truncToInt(std::floor(v));
}
int ceilToInt(float v) {
    return truncToInt(std::ceil(v));
}

bool approximately(float a, float b) {
    // The tolerance scales with the larger value, about 0.001 at 1000. The tiny floor lets 0 equal
    // 0 under the strict comparison.
    const float tolerance =
        std::max(1e-6f * std::max(std::abs(a), std::abs(b)), std::numeric_limits<float>::denorm_min() * 8.0f);
    return std::abs(b - a) < tolerance;
}

float sign(float v) {
    // Zero counts as positive, so the result is never 0.
    return v >= 0.0f ? 1.0f : -1.0f;
}

glm::vec3 moveTowards(glm::vec3 current, glm::vec3 target, float maxDistanceDelta) {
    const glm::vec3 d = target - current;
    const float len = glm::length(d);
    // The zero test matters for a negative step, where the second test fails and d / len would
    // divide by zero.
    if (len == 0.0f || len <= maxDistanceDelta) return target;
    return current + d / len * maxDistanceDelta;
}

glm::vec2 moveTowards(glm::vec2 current, glm::vec2 target, float maxDistanceDelta) {
    const glm::vec2 d = target - current;
    const float len = glm::length(d);
    if (len == 0.0f || len <= maxDistanceDelta) return target;
    return current + d / len * maxDistanceDelta;
}

glm::vec3 smoothDamp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smoothTime,
                     float maxSpeed, float deltaTime) {
    if (!(deltaTime > 0.0f)) return current;
    const float st = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / st;
    const float x = omega * deltaTime;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    // Limits the length of the offset rather than each axis, so its direction is kept.
    const glm::vec3 change = clampMagnitude(current - target, maxSpeed * st);
    const glm::vec3 clampedTarget = current - change;
    const glm::vec3 tmp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * tmp) * e;
    glm::vec3 out = clampedTarget + (change + tmp) * e;
    // Past the target along the approach direction: stop on it.
    if (glm::dot(target - current, out - target) > 0.0f) {
        out = target;
        velocity = glm::vec3(0.0f);
    }
    return out;
}

glm::vec3 slerp(glm::vec3 a, glm::vec3 b, float t) {
    return slerpUnclamped(a, b, clamp01(t));
}

glm::vec3 slerpUnclamped(glm::vec3 a, glm::vec3 b, float t) {
    const float la = glm::length(a);
    const float lb = glm::length(b);
    // A near-zero vector has no direction to turn, so blend in a straight line.
    if (la < 1e-12f || lb < 1e-12f) return a + (b - a) * t;
    const glm::vec3 da = a / la;
    const glm::vec3 db = b / lb;
    const float len = la + (lb - la) * t;
    const float cosTheta = std::clamp(glm::dot(da, db), -1.0f, 1.0f);
    // Nearly parallel vectors give a cross product too small for a reliable axis; a normalised
    // blend is close enough.
    if (cosTheta > 0.9999f) return glm::normalize(da + (db - da) * t) * len;
    const float theta = std::acos(cosTheta);
    // Turn da about an axis perpendicular to it; opposite vectors have no cross product,
    // so pick any perpendicular axis for them.
    glm::vec3 axis = glm::cross(da, db);
    if (glm::dot(axis, axis) < 1e-8f) {
        // The helper axis switches to y when da lies mostly along x, since that cross product
        // would nearly vanish.
        axis = glm::cross(da, std::abs(da.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0));
    }
    axis = glm::normalize(axis);
    const float phi = theta * t;
    // Rotation about an axis perpendicular to da needs only these two terms. From (1, 0, 0) to (0,
    // 3, 0) at t = 0.5, the turn is 45 degrees and the length 2, giving about (1.41, 1.41, 0).
    const glm::vec3 dir = da * std::cos(phi) + glm::cross(axis, da) * std::sin(phi);
    return glm::normalize(dir) * len;
}

float angle(glm::vec3 from, glm::vec3 to) {
    const float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine just past 1, where acos returns NaN.
    const float c = std::clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
    return glm::degrees(std::acos(c));
}

float signedAngle(glm::vec3 from, glm::vec3 to, glm::vec3 axis) {
    // Positive follows the right-hand rule: x to y about z is +90. Opposite vectors give +180,
    // because sign(0) is 1.
    return angle(from, to) * sign(glm::dot(axis, glm::cross(from, to)));
}

glm::vec3 project(glm::vec3 v, glm::vec3 onNormal) {
    const float sq = glm::dot(onNormal, onNormal);
    if (sq < 1e-12f) return glm::vec3(0.0f);
    // Dividing by the squared length means onNormal need not be a unit vector.
    return onNormal * (glm::dot(v, onNormal) / sq);
}

glm::vec3 projectOnPlane(glm::vec3 v, glm::vec3 planeNormal) {
    const float sq = glm::dot(planeNormal, planeNormal);
    // project returns zero for the same input, so the two parts still add up to v.
    if (sq < 1e-12f) return v;
    return v - planeNormal * (glm::dot(v, planeNormal) / sq);
}

glm::vec3 clampMagnitude(glm::vec3 v, float maxLength) {
    const float sq = glm::dot(v, v);
    // Comparing squares saves the root when v is short enough, and sq is above zero whenever the
    // division runs.
    if (sq > maxLength * maxLength) return v * (maxLength / std::sqrt(sq));
    return v;
}

} // namespace eng::math
