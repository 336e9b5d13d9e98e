/*
 * Keeps skid points in a ring and joins each to its predecessor as a quad of one mesh. AddSkidMark
 * only writes ring entries and sets `updated`; lateUpdate later rebuilds the mesh, so several
 * wheels adding points in one frame cost one rebuild. Mark numbers keep counting up while slots
 * are reused, and the difference between the two tells whether a predecessor still exists.
 */
#include "game/driving/Skidmarks.h"

#include "engine/render/MeshRenderer.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Time.h"

#include <algorithm>

namespace {

// Dark, blended by the vertex alpha: the strips' opacity is their intensity.
std::shared_ptr<eng::Material> markMaterial() {
    // One material is shared by all skid mark objects that had none of their own, so changing it
    // changes them all.
    static const auto m = [] {
        auto mat = eng::Material::lit({0.05f, 0.05f, 0.05f, 1.0f}, 0.1f);
        mat->kind = eng::MaterialKind::Transparent;
        return mat;
    }();
    return m;
}

} // namespace

void Skidmarks::awake() {
    // The ring fills as marks come: most cars never skid, and twenty full rings were 1.5 MB.
    skidmarks.clear();
    auto* r = getComponent<eng::MeshRenderer>();
    if (!r) r = gameObject()->addComponent<eng::MeshRenderer>();
    if (!r->mesh) r->mesh = std::make_shared<eng::Mesh>();
    if (!r->material()) r->setMaterial(markMaterial());
    r->castShadows = false;
    r->receiveShadows = false;
    mesh_ = r->mesh;
}

// Whether a car was set is remembered here, so that lateUpdate can tell a car that has gone from
// one that never existed. Assign `car` before this runs, or the marks will outlive it.
void Skidmarks::start() {
    if (transform().position() != glm::vec3(0.0f)) transform().setPosition(glm::vec3(0.0f));
    ownedByCar_ = static_cast<bool>(car);
}

// Callers pass the returned number back as `lastIndex` to continue a strip, or -1 to begin one.
// Intensity above 1 is capped; a negative one adds nothing and returns -1, which also ends the
// strip.
std::int32_t Skidmarks::AddSkidMark(glm::vec3 pos, glm::vec3 normal, float intensity,
                                    std::int32_t lastIndex) {
    intensity = std::min(intensity, 1.0f);
    if (intensity < 0) return -1;
    const std::int32_t ring = std::max(1, maxMarks);
    // With a ring of 1024, mark 1025 lands in slot 1 and overwrites mark 1.
    const auto at = static_cast<size_t>(numMarks % ring);
    if (at >= skidmarks.size()) {
        // Grown in steps but never past the ring.
        if (skidmarks.size() == skidmarks.capacity())
            skidmarks.reserve(
                std::min(static_cast<size_t>(ring), std::max<size_t>(64, skidmarks.size() * 2)));
        skidmarks.resize(at + 1);
    }
    markSection& cur = skidmarks[at];
    cur.pos = pos + normal * groundOffset;
    cur.normal = normal;
    cur.intensity = intensity;
    cur.lastIndex = lastIndex;
    cur.bornAt = eng::Time::timeSinceLevelLoad();
    // The double remainder keeps the slot non-negative: -1 gives 1023 in a ring of 1024, and the
    // test below then rejects it as a strip start.
    const auto prevAt = static_cast<size_t>(((lastIndex % ring) + ring) % ring);
    if (lastIndex != -1 && prevAt < skidmarks.size()) {
        markSection& prev = skidmarks[prevAt];
        // The cross product of travel and surface normal points sideways across the strip, and the
        // edges lie half of markWidth to either side. Points that coincide give no direction, so
        // both edges fall on the centre instead of dividing by zero.
        glm::vec3 x = glm::cross(cur.pos - prev.pos, normal);
        const float len = glm::length(x);
        x = len > 1e-6f ? x / len : glm::vec3(0.0f);
        cur.posl = cur.pos + x * markWidth * 0.5f;
        cur.posr = cur.pos - x * markWidth * 0.5f;
        cur.tangent = glm::vec4(x, 1.0f);
        // A strip's first point had no direction when it was added, so it borrows the edges of the
        // second; the first quad then starts with no length.
        if (prev.lastIndex == -1) { // the first piece of a strip has no area
            prev.tangent = cur.tangent;
            prev.posl = cur.posl;
            prev.posr = cur.posr;
        }
    }
    updated = true;
    return numMarks++;
}

void Skidmarks::lateUpdate() {
    if (ownedByCar_ && !car) { // the marks go with their car
        eng::destroy(gameObject());
        return;
    }
    // Fading marks need a fresh mesh now and then, not every frame.
    const float now = eng::Time::timeSinceLevelLoad();
    // Fading alone triggers a rebuild at most every half second, while a new point triggers one in
    // the same frame.
    if (fadeTime > 0 && numMarks > 0 && now >= nextFadeRebuild_) updated = true;
    if (!updated) return;
    updated = false;
    nextFadeRebuild_ = now + 0.5f;
    RebuildMesh();
}

void Skidmarks::RebuildMesh() {
    if (!mesh_) return;
    eng::Mesh& m = *mesh_;
    m.positions.clear();
    m.normals.clear();
    m.colors.clear();
    m.uvs.clear();
    m.indices.clear();
    const std::int32_t ring = std::max(1, maxMarks);
    const auto count =
        static_cast<std::int32_t>(std::min(static_cast<size_t>(std::max(numMarks, 0)), skidmarks.size()));
    const float now = eng::Time::timeSinceLevelLoad();
    auto alpha = [&](const markSection& s) {
        if (fadeTime <= 0) return s.intensity;
        // Opacity falls linearly with age: intensity 0.8 after 15 s of a 30 s fade gives 0.4.
        return s.intensity * std::clamp(1.0f - (now - s.bornAt) / fadeTime, 0.0f, 1.0f);
    };
    for (std::int32_t i = 0; i < count; ++i) {
        const markSection& cur = skidmarks[static_cast<size_t>(i)];
        // A quad needs its previous point still in the ring: the oldest kept is numMarks - ring.
        if (cur.lastIndex == -1 || cur.lastIndex < numMarks - ring) continue;
        const markSection& prev = skidmarks[static_cast<size_t>(cur.lastIndex % ring)];
        const float a0 = alpha(prev), a1 = alpha(cur);
        // Both ends must be invisible, so a strip's tail can fade smoothly into its older end.
        if (a0 <= 0 && a1 <= 0) continue; // faded out
        const auto k = static_cast<std::uint32_t>(m.positions.size());
        m.positions.insert(m.positions.end(), {prev.posl, prev.posr, cur.posl, cur.posr});
        m.normals.insert(m.normals.end(), {prev.normal, prev.normal, cur.normal, cur.normal});
        m.colors.insert(m.colors.end(), {glm::vec4(0, 0, 0, a0), glm::vec4(0, 0, 0, a0),
                                         glm::vec4(0, 0, 0, a1), glm::vec4(0, 0, 0, a1)});
        m.uvs.insert(m.uvs.end(), {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(0, 1), glm::vec2(1, 1)});
        // Two triangles share the edge between vertices k + 1 and k + 2; keep the winding, as it
        // decides which side faces up.
        m.indices.insert(m.indices.end(), {k, k + 2, k + 1, k + 2, k + 3, k + 1});
    }
    m.apply();
}
