/*
 * Turns a collision into dents in the car's own meshes. start() collects the renderers, gives each
 * a private mesh copy and squares the dent radius, so it has to run before the first hit.
 * onCollisionEnter() reduces the first contact to a force of 0..1, and OnMeshForce() uses it to
 * push the vertices near the contact point. The touched vertices are flagged so that reshade()
 * recomputes normals for those alone before the mesh is applied.
 */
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
    // Nearly parallel directions make sin(angle) close to 0, and the division below would blow up,
    // so the first direction is kept.
    if (angle < 1e-4f) return na * len;
    const float s = std::sin(angle);
    return (na * std::sin((1 - t) * angle) / s + nb * std::sin(t * angle) / s) * len;
}

// Normals of the moved vertices from their faces, so a dent shows as a crease in the
// light. The rest of the mesh keeps its authored normals, and a vertex that only a flat
// cap shares keeps that cap's edge crisp.
void reshade(eng::Mesh& m, const std::vector<char>& moved) {
    if (m.normals.size() != m.positions.size()) return;
    std::vector<glm::vec3> sum(m.positions.size(), glm::vec3(0.0f));
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
        if (a >= m.positions.size() || b >= m.positions.size() || c >= m.positions.size()) continue;
        if (!moved[a] && !moved[b] && !moved[c]) continue;
        // Left unnormalised on purpose: its length is twice the triangle's area, so larger faces
        // weigh more in the sum.
        const glm::vec3 n = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        for (uint32_t v : {a, b, c})
            if (moved[v]) sum[v] += n;
    }
    for (size_t v = 0; v < sum.size(); ++v) {
        if (!moved[v]) continue;
        const float len = glm::length(sum[v]);
        if (len < 1e-12f) continue;
        glm::vec3 n = sum[v] / len;
        if (glm::dot(n, m.normals[v]) < 0) n = -n; // whatever the winding, keep the outside out
        m.normals[v] = n;
    }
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
    // OnMeshForce() compares squared distances and so needs no square root; changing
    // demolutionRange later has no effect until start() runs again.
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
    // The sign matters: a normal pointing away from the car's origin gives a negative strength,
    // which the clamps below turn into silence and no dent. With the default limit of 50, a
    // horizontal speed of 30 along the normal gives a force of 0.6.
    colStrength = glm::length(glm::vec3(v.x, v.y * YforceDamp, v.z)) * glm::dot(c.normal, toMe);
    // A crash sound that is still playing also holds back the dent, so a burst of contacts counts
    // as one hit.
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
        std::vector<char> moved(m.positions.size(), 0);
        bool any = false;
        for (size_t i = 0; i < m.positions.size(); ++i) {
            glm::vec3& p = m.positions[i];
            const glm::vec3 w = meshPos + rot * (p * scale);
            const glm::vec3 d = w - originPos;
            const float d2 = glm::dot(d, d);
            if (d2 >= sqrDemRange_) continue;
            // Fades with the square of the distance: with a range of 0.5, a vertex 0.25 away has
            // d2 0.0625 and keeps 0.75 of the push.
            const float falloff = 1 - std::clamp(d2 / sqrDemRange_, 0.0f, 1.0f);
            glm::vec3 toCentre = carPos - w;
            toCentre.y = 0;
            // At 0 the vertex moves straight away from the impact point; at 1 it moves
            // horizontally towards the car's origin.
            glm::vec3 dir = slerpDir(d, toCentre, impactDirManipulator);
            const float len = glm::length(dir);
            // A vertex exactly on the impact point may have no direction, and dividing by its
            // length would fill the mesh with NaN.
            if (len < 1e-6f) continue;
            dir /= len;
            p += inv * (dir * force * falloff * maxMoveDelta);
            moved[i] = 1;
            any = true;
        }
        if (!any) continue;
        reshade(m, moved);
        m.apply();
    }
}
