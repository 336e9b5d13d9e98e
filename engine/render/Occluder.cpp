/*
 * Keeps the occluders listed in creation order and works out each rectangle's world corners and
 * whether it masks depth.
 */
#include "engine/render/Occluder.h"

#include "engine/scene/GameObject.h"

namespace eng {
namespace {
std::vector<Occluder*>& registry() {
    static auto* r = new std::vector<Occluder*>();
    return *r;
}
} // namespace

Occluder::Occluder() {
    registryIndex_ = registry().size();
    registry().push_back(this);
}

Occluder::~Occluder() {
    auto& r = registry();
    // Erasing shifts the later entries down, so their indices are rewritten: removing slot 1 of 4
    // renumbers old 2 and 3.
    r.erase(r.begin() + long(registryIndex_));
    for (size_t i = registryIndex_; i < r.size(); ++i)
        r[i]->registryIndex_ = i;
}

std::array<glm::vec3, 4> Occluder::worldCorners() const {
    const glm::mat4& m = transform().localToWorldMatrix();
    // A size of (4, 2) gives local corners at x ±2 and y ±1.
    const glm::vec2 h = size * 0.5f;
    return {glm::vec3(m * glm::vec4(-h.x, -h.y, 0, 1)), glm::vec3(m * glm::vec4(h.x, -h.y, 0, 1)),
            glm::vec3(m * glm::vec4(h.x, h.y, 0, 1)), glm::vec3(m * glm::vec4(-h.x, h.y, 0, 1))};
}

bool Occluder::masksDepth() const {
    const Component* cover = coveredBy.get();
    return cover && cover->isActiveAndEnabled() && !cover->isDestroyPending();
}

const std::vector<Occluder*>& Occluder::all() {
    return registry();
}

} // namespace eng
