#include "game/driving/ScreenViewCamera.h"

#include "engine/math/Rotation.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

void ScreenViewCamera::lateUpdate() {
    eng::Camera* cam = eng::Camera::main();
    const eng::ui::Canvas* canvas = screen.get();
    if (!cam || !canvas || canvas->pixelsPerUnit <= 0) return;
    const bool using_ = inUse && inUse();
    const float k = 1.0f - std::exp(-eng::Time::deltaTime() * 3.0f / std::max(glideTime, 0.01f));
    blend_ += ((using_ ? 1.0f : 0.0f) - blend_) * k;
    if (blend_ < 0.001f) return;
    // The player's camera has been placed for this frame; lean from it toward the screen.
    const eng::Transform& t = canvas->transform();
    const glm::vec3 scale = t.lossyScale();
    const glm::vec2 size =
        canvas->worldSize / canvas->pixelsPerUnit * glm::vec2(std::abs(scale.x), std::abs(scale.y));
    // A world canvas is read looking along its +z; its pivot is its centre.
    const glm::vec3 along = glm::normalize(t.forward());
    const float tanHalf = std::tan(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 170.0f)) * 0.5f);
    const float fill = std::clamp(screenFill, 0.05f, 1.0f);
    const float aspect = std::max(cam->aspect(), 0.05f);
    const float clear = std::clamp(bottomClear, 0.0f, 0.9f);
    const float distance = std::max(size.y / (2.0f * tanHalf * fill * (1.0f - clear)),
                                    size.x / (2.0f * tanHalf * aspect * fill));
    const float spare = std::max(0.0f, 2.0f * distance * tanHalf * aspect - size.x) * 0.5f;
    const glm::quat look = eng::math::lookRotation(along);
    // Lowering the eye lifts the screen to the middle of the band above the clear strip.
    const float lift = distance * tanHalf * clear;
    const glm::vec3 eye = t.position() - along * distance -
                          t.right() * (spare * std::clamp(slideRight, 0.0f, 1.0f)) -
                          look * glm::vec3(0, 1, 0) * lift;
    eng::Transform& view = cam->transform();
    view.setPosition(glm::mix(view.position(), eye, blend_));
    view.setRotation(glm::slerp(view.rotation(), look, blend_));
}
