#include "game/driving/VehicleDamage.h"

#include "engine/physics/Collision.h"
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace {

// Spherical interpolation of directions (lengths blended linearly), safe for parallel inputs.
glm::vec3 slerpDir(glm::vec3 a, glm::vec3 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-6f || lb < 1e-6f) return a + (b - a) * t;
    const glm::vec3 na = a / la, nb = b / lb;
    const float angle = std::acos(std::clamp(glm::dot(na, nb), -1.0f, 1.0f));
    const float len = la + (lb - la) * t;
    if (angle < 1e-4f) return na * len;
    const float s = std::sin(angle);
    return (na * std::sin((1 - t) * angle) / s + nb * std::sin(t * angle) / s) * len;
}

} // namespace

void VehicleDamage::start() {
    meshfilters_.clear();
    if (!optionalMeshList.empty()) {
        for (const auto& r : optionalMeshList)
            if (r) meshfilters_.push_back(r);
    } else {
        for (eng::MeshRenderer* r : gameObject()->getComponentsInChildren<eng::MeshRenderer>(true))
            meshfilters_.push_back(r);
    }
    // Model meshes are shared by every car of the model: dent a copy of our own.
    for (const auto& r : meshfilters_)
        if (r->mesh) r->mesh = std::make_shared<eng::Mesh>(*r->mesh);
    sqrDemRange_ = demolutionRange * demolutionRange;
}

void VehicleDamage::onCollisionEnter(const eng::Collision& collision) {
    if (!damageCar) {
        if (crashSound) crashSound->play();
        return;
    }
    if (collision.contacts.empty()) return;
    const eng::ContactPoint& c = collision.contacts.front();
    const glm::vec3 v = collision.relativeVelocity;
    colPointToMe = transform().position() - c.point;
    const float dist = glm::length(colPointToMe);
    const glm::vec3 toMe = dist > 1e-6f ? colPointToMe / dist : glm::vec3(0.0f);
    colStrength = glm::length(glm::vec3(v.x, v.y * YforceDamp, v.z)) * glm::dot(c.normal, toMe);
    if (dist <= 1 || (crashSound && crashSound->isPlaying())) return;
    if (crashSound) {
        crashSound->volume = std::clamp(colStrength / 200.0f, 0.0f, 1.0f);
        crashSound->play();
    }
    OnMeshForce(c.point, std::clamp(colStrength / maxCollisionStrength, 0.0f, 1.0f));
}

void VehicleDamage::OnMeshForce(glm::vec3 originPos, float force) {
    force = std::clamp(force, 0.0f, 1.0f);
    if (force <= 0) return;
    const glm::vec3 carPos = transform().position();
    const glm::vec3 scale = transform().localScale();
    for (const auto& r : meshfilters_) {
        if (!r || !r->mesh) continue;
        eng::Mesh& m = *r->mesh;
        const eng::Transform& mt = r->transform();
        const glm::vec3 meshPos = mt.position();
        const glm::quat rot = mt.rotation(), inv = glm::inverse(rot);
        bool moved = false;
        for (glm::vec3& p : m.positions) {
            const glm::vec3 w = meshPos + rot * (p * scale);
            const glm::vec3 d = w - originPos;
            const float d2 = glm::dot(d, d);
            if (d2 >= sqrDemRange_) continue;
            const float falloff = 1 - std::clamp(d2 / sqrDemRange_, 0.0f, 1.0f);
            glm::vec3 toCentre = carPos - w;
            toCentre.y = 0;
            glm::vec3 dir = slerpDir(d, toCentre, impactDirManipulator);
            const float len = glm::length(dir);
            if (len < 1e-6f) continue;
            dir /= len;
            p += inv * (dir * force * falloff * maxMoveDelta);
            moved = true;
        }
        if (moved) m.apply(); // normals stay: a dent reads as a crease, not a smoothed bulge
    }
}
