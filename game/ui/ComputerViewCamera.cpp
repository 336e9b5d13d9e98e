#include "game/ui/ComputerViewCamera.h"

#include "engine/math/Rotation.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "game/ui/UIHandler.h"

#include <algorithm>
#include <cmath>

void ComputerViewCamera::lateUpdate() {
    eng::Camera* cam = eng::Camera::main();
    if (!cam || !computer) return;
    const bool inUse = computer->IsInUse();
    const float k = 1.0f - std::exp(-eng::Time::deltaTime() * 3.0f / std::max(glideTime, 0.01f));
    blend_ += ((inUse ? 1.0f : 0.0f) - blend_) * k;
    if (blend_ < 0.001f) return;
    // The player's camera has been placed for this frame; lean from it toward the screen.
    eng::Transform& screen = computer->transform();
    const glm::vec3 centre = screen.position();
    // A world canvas is read looking along its +z, from the side its -z faces.
    const glm::vec3 along = glm::normalize(screen.forward());
    const glm::vec3 eye = centre - along * viewDistance;
    const glm::quat look = eng::math::lookRotation(along);
    eng::Transform& t = cam->transform();
    t.setPosition(glm::mix(t.position(), eye, blend_));
    t.setRotation(glm::slerp(t.rotation(), look, blend_));
}
