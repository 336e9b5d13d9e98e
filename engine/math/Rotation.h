#pragma once
// Quaternion helpers in the game's axis convention: +x right, +y up, +z forward, degrees.
// A positive rotation about +y turns +z towards +x; a positive rotation about +x turns +z
// towards -y (pitching down). Euler angles apply z first, then x, then y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng::math {

/// Rotation by `degrees` about `axis` (normalized here); identity for a zero axis.
glm::quat angleAxis(float degrees, glm::vec3 axis);
/// q = Ry * Rx * Rz for Euler angles in degrees.
glm::quat quatFromEuler(glm::vec3 degrees);
/// Euler angles of q in degrees, each in [0, 360) (a pitch of -10 reads as 350).
glm::vec3 eulerFromQuat(glm::quat q);
/// Rotation whose +z points along forward and whose +y is as close to up as possible.
/// A zero forward gives identity; forward parallel to up gives the shortest turn from +z.
glm::quat lookRotation(glm::vec3 forward, glm::vec3 up = glm::vec3(0, 1, 0));
/// Shortest rotation that turns direction a into direction b; identity if either is zero.
glm::quat fromToRotation(glm::vec3 a, glm::vec3 b);
/// Angle in degrees between two orientations, [0, 180].
float angle(glm::quat a, glm::quat b);
/// Turns from towards to by at most maxDegrees (a negative value turns away).
glm::quat rotateTowards(glm::quat from, glm::quat to, float maxDegrees);
/// Spherical interpolation along the shorter arc; t clamped to [0, 1].
glm::quat slerp(glm::quat a, glm::quat b, float t);
glm::quat slerpUnclamped(glm::quat a, glm::quat b, float t);

} // namespace eng::math
