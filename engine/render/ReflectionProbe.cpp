#include "engine/render/ReflectionProbe.h"

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"

#include <cmath>

namespace eng {
namespace {
std::vector<ReflectionProbe*>& registry() {
    static auto* r = new std::vector<ReflectionProbe*>();
    return *r;
}
} // namespace

ReflectionProbe::ReflectionProbe() {
    registryIndex_ = registry().size();
    registry().push_back(this);
}

ReflectionProbe::~ReflectionProbe() {
    auto& r = registry();
    r.erase(r.begin() + long(registryIndex_));
    for (size_t i = registryIndex_; i < r.size(); ++i)
        r[i]->registryIndex_ = i;
}

void ReflectionProbe::awake() {
    // Disabled, so it never draws as a camera of its own; the backend points it
    // at each cube face in turn.
    GameObject* go = GameObject::create("ReflectionCapture", &transform());
    Camera* cam = go->addComponent<Camera>();
    cam->fieldOfView = 90.0f;
    cam->nearClipPlane = 0.05f;
    cam->farClipPlane = 300.0f;
    cam->setEnabled(false);
    camera_ = cam;
}

bool ReflectionProbe::contains(glm::vec3 point) const {
    const glm::vec3 d = glm::abs(point - transform().position());
    return d.x <= size.x * 0.5f && d.y <= size.y * 0.5f && d.z <= size.z * 0.5f;
}

const std::vector<ReflectionProbe*>& ReflectionProbe::all() {
    return registry();
}

} // namespace eng
