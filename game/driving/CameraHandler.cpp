/*
 * Moves its object toward the target plus offset on each update, then turns it to face the target;
 * with no target it stays still.
 */
#include "game/driving/CameraHandler.h"

#include "engine/math/Mathf.h"
#include "engine/scene/Time.h"

namespace {
constexpr float kFollowSpeed = 100; // m/s
}

void CameraHandler::start() {
    self_ = gameObject();
}

void CameraHandler::update() {
    eng::GameObject* self = self_.get();
    eng::GameObject* t = target.get();
    if (!self || !t) return;
    eng::Transform& tr = self->transform();
    const glm::vec3 goal = t->transform().position() + offset;
    // A frame of 0.02 s allows at most 2 m, so a distant goal takes several frames.
    tr.setPosition(eng::math::moveTowards(tr.position(), goal, eng::Time::deltaTime() * kFollowSpeed));
    tr.lookAt(t->transform().position());
}
