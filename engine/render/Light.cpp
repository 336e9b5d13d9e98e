/*
 * Keeps every existing light in one shared list in creation order. Each light remembers its slot,
 * so removing one must renumber those behind it.
 */
#include "engine/render/Light.h"

namespace eng {
namespace {
std::vector<Light*>& registry() {
    static auto* r = new std::vector<Light*>();
    return *r;
}
} // namespace

Light::Light() {
    registryIndex_ = registry().size();
    registry().push_back(this);
}

Light::~Light() {
    auto& r = registry();
    r.erase(r.begin() + long(registryIndex_));
    for (size_t i = registryIndex_; i < r.size(); ++i)
        r[i]->registryIndex_ = i;
}

const std::vector<Light*>& Light::all() {
    return registry();
}

} // namespace eng
