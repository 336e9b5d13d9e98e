#include "game/ui/ComputerViewCamera.h"

#include "engine/math/Rotation.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/customers/SubtitlesHandler.h"
#include "game/ui/PauseMenuHandler.h"
#include "game/ui/UIHandler.h"

#include <algorithm>
#include <cmath>

namespace {

// Share of the window's height from its bottom edge up to the top of `go`'s rect, while it
// shows on a screen canvas; 0 otherwise.
float ShareCovered(const eng::GameObject* go) {
    if (!go || !go->activeInHierarchy()) return 0;
    const auto* rect = go->getComponent<eng::ui::RectTransform>();
    const eng::ui::Canvas* canvas = rect ? rect->canvas() : nullptr;
    if (!canvas || canvas->renderMode == eng::ui::RenderMode::WorldSpace || canvas->size().y <= 0) return 0;
    return std::clamp(rect->rect().max.y / canvas->size().y, 0.0f, 1.0f);
}

} // namespace

void ComputerViewCamera::lateUpdate() {
    eng::Camera* cam = eng::Camera::main();
    if (!cam || !computer) return;
    const bool inUse = computer->IsInUse();
    const float k = 1.0f - std::exp(-eng::Time::deltaTime() * 3.0f / std::max(glideTime, 0.01f));
    blend_ += ((inUse ? 1.0f : 0.0f) - blend_) * k;
    float covered = 0;
    if (const SubtitlesHandler* subtitles = SubtitlesHandler::SINGLETON.get())
        covered = std::max(covered, ShareCovered(subtitles->subtitlesObject.get()));
    if (const PauseMenuHandler* pause = PauseMenuHandler::SINGLETON.get(); pause && pause->backButton)
        covered = std::max(covered, ShareCovered(pause->backButton->gameObject()));
    const float target = covered > 0 ? std::min(covered + std::max(bottomMargin, 0.0f), 0.9f) : 0.0f;
    clear_ += (target - clear_) * k;
    if (blend_ < 0.001f) return;
    // The player's camera has been placed for this frame; lean from it toward the screen.
    eng::Transform& screen = computer->transform();
    const glm::vec3 centre = screen.position();
    // A world canvas is read looking along its +z, from the side its -z faces.
    const glm::vec3 along = glm::normalize(screen.forward());
    glm::vec2 size(1.0f);
    if (const eng::ui::Canvas* canvas = computer->CanvasRenderer.get(); canvas && canvas->pixelsPerUnit > 0) {
        const glm::vec3 scale = screen.lossyScale();
        size = canvas->worldSize / canvas->pixelsPerUnit * glm::vec2(std::abs(scale.x), std::abs(scale.y));
    }
    const float distance = FillDistance(size, cam->fieldOfView, cam->aspect(), screenFill, clear_);
    const glm::quat look = eng::math::lookRotation(along);
    // Lowering the eye lifts the screen to the middle of the band above the strip.
    const float tanHalf = std::tan(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 170.0f)) * 0.5f);
    const glm::vec3 eye =
        centre - along * distance - look * glm::vec3(0, 1, 0) * (distance * tanHalf * clear_);
    eng::Transform& t = cam->transform();
    t.setPosition(glm::mix(t.position(), eye, blend_));
    t.setRotation(glm::slerp(t.rotation(), look, blend_));
}

float ComputerViewCamera::FillDistance(glm::vec2 size, float verticalFov, float aspect, float fill,
                                       float clear) {
    const float tanHalf = std::tan(glm::radians(std::clamp(verticalFov, 1.0f, 170.0f)) * 0.5f);
    const float share = std::clamp(fill, 0.05f, 1.0f);
    const float forHeight = size.y / (2.0f * tanHalf * share * (1.0f - std::clamp(clear, 0.0f, 0.9f)));
    const float forWidth = size.x / (2.0f * tanHalf * std::max(aspect, 0.05f) * share);
    return std::max(forHeight, forWidth);
}
