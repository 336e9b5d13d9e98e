/*
 * Holds the one shared settings object and picks the light that acts as the sun.
 */
#include "engine/render/RenderSettings.h"

#include "engine/scene/GameObject.h"

namespace eng {

RenderSettings& RenderSettings::get() {
    static RenderSettings s;
    return s;
}

void RenderSettings::reset() {
    get() = RenderSettings();
}

Light* RenderSettings::activeSun() {
    // An assigned sun wins while active, whatever its type; otherwise the first usable directional
    // light does.
    if (Light* s = get().sun.get(); s && s->isActiveAndEnabled()) return s;
    for (Light* l : Light::all())
        if (l->type == LightType::Directional && l->isActiveAndEnabled() && !l->isDestroyPending()) return l;
    return nullptr;
}

} // namespace eng
