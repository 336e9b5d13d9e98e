/*
 * Decides once a second whether its own object is active. The repeating call has to go on while
 * the object is inactive, or a hidden panel would never come back.
 */
#include "game/scene_utils/UI_GMSP_OPT.h"

#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/driving/PlayerController.h"

#include <glm/glm.hpp>

void UI_GMSP_OPT::start() {
    cached_ = gameObject();
    invokeRepeating("OptimizeRendering", 1.0f, 1.0f, [this] { OptimizeRendering(); });
}

void UI_GMSP_OPT::OptimizeRendering() {
    if (!cached_) return;
    bool show = false;
    if (parentRenderer && parentRenderer->isVisible() && PlayerController::SINGLETON) {
        const glm::vec3 a = cached_->transform().position();
        const glm::vec3 b = PlayerController::SINGLETON->transform().position();
        // Height is left out: offsets of 9 and 12 give 15, which is not below the default 15, so
        // the panel hides.
        show = glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)) < showDistance;
    }
    if (cached_->activeSelf() != show) cached_->setActive(show);
}
