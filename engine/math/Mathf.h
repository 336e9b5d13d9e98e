#pragma once
// Scalar and vector helpers with the behaviour game code expects from a typical 3D engine.
// Angles are in degrees. Axes: +x right, +y up, +z forward.
#include <cstdint>
#include <glm/glm.hpp>
#include <limits>

namespace eng::math {

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// Wraps t into [0, length]; works for negative t (repeat(-1, 360) = 359).
float repeat(float t, float length);
/// Goes 0 -> length -> 0 as t grows.
float pingPong(float t, float length);
float clamp01(float v);
/// a + (b - a) * t with t clamped to [0, 1].
float lerp(float a, float b, float t);
float lerpUnclamped(float a, float b, float t);
/// Where v lies between a and b, clamped to [0, 1]; 0 when a == b.
float inverseLerp(float a, float b, float v);
/// Shortest signed difference from a to b in degrees, in (-180, 180].
float deltaAngle(float a, float b);
/// Lerp along the shortest way round; the result may leave [0, 360).
float lerpAngle(float a, float b, float t);
/// Steps from current to target by at most maxDelta, never past the target.
float moveTowards(float current, float target, float maxDelta);
float moveTowardsAngle(float current, float target, float maxDelta);
/// Critically damped spring towards target. velocity is state the caller keeps between calls
/// (units per second); smoothTime is roughly the time to reach the target, in seconds.
/// A deltaTime <= 0 leaves current and velocity as they are.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);
float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                      float deltaTime);
/// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4); saturates like truncToInt.
int roundToInt(float v);
/// Truncates toward zero (-2.7 -> -2). Out-of-range values clamp to the int32 range; NaN gives 0.
int truncToInt(float v);
int floorToInt(float v);
/// A 64-bit sum brought back to 32 bits, saturating at the int32 limits.
std::int32_t clampToInt32(std::int64_t v);
int ceilToInt(float v);
/// Equal within a relative tolerance of 1e-6 (or a few denormals near zero).
bool approximately(float a, float b);
/// 1 for v >= 0 (including 0), -1 otherwise.
float sign(float v);

glm::vec3 moveTowards(glm::vec3 current, glm::vec3 target, float maxDistanceDelta);
glm::vec2 moveTowards(glm::vec2 current, glm::vec2 target, float maxDistanceDelta);
glm::vec3 smoothDamp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smoothTime,
                     float maxSpeed, float deltaTime);
/// Spherical interpolation of vectors: the direction turns by angle, the length changes
/// linearly. t is clamped to [0, 1].
glm::vec3 slerp(glm::vec3 a, glm::vec3 b, float t);
glm::vec3 slerpUnclamped(glm::vec3 a, glm::vec3 b, float t);
/// Unsigned angle between two vectors in degrees, [0, 180]; 0 if either is (near) zero.
float angle(glm::vec3 from, glm::vec3 to);
/// Angle from `from` to `to` in degrees, signed by the side of `axis` the turn goes round
/// (positive when cross(from, to) points along axis).
float signedAngle(glm::vec3 from, glm::vec3 to, glm::vec3 axis);
glm::vec3 project(glm::vec3 v, glm::vec3 onNormal);
/// Removes the component of v along planeNormal (which need not be unit length).
glm::vec3 projectOnPlane(glm::vec3 v, glm::vec3 planeNormal);
glm::vec3 clampMagnitude(glm::vec3 v, float maxLength);

} // namespace eng::math
