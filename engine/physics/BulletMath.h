#pragma once
// Conversions between glm and Bullet values. Bullet is built in single precision.
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng::detail {

inline btVector3 toBt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 toGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat toGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}
inline btTransform toBt(glm::vec3 p, glm::quat q) {
    return btTransform(toBt(q), toBt(p));
}

} // namespace eng::detail
