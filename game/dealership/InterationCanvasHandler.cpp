/*
 * Shows or hides a world-space panel by switching its canvas and leaf objects together, and runs a
 * repeating turn toward the player while it is shown.
 */
#include "game/dealership/InterationCanvasHandler.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "game/driving/PlayerController.h"

void InterationCanvasHandler::start() {
    CanvasRenderer = getComponent<eng::ui::Canvas>();
    if (!started) {
        started = true;
        if (CanvasRenderer) CanvasRenderer->setEnabled(false);
        ToggleCanvasGameObjects(transform());
    }
}

bool InterationCanvasHandler::IsShown() const {
    return CanvasRenderer && CanvasRenderer->enabled();
}

void InterationCanvasHandler::ToggleCanvas(bool enabled) {
    // Looked up here as well, so the panel can be toggled before start has run.
    if (!CanvasRenderer) CanvasRenderer = getComponent<eng::ui::Canvas>();
    if (!CanvasRenderer || CanvasRenderer->enabled() == enabled) return;
    if (enabled)
        invokeRepeating("FacePlayer", 0, kFacePeriod, [this] { FacePlayer(); });
    else
        cancelInvoke();
    // Set before the walk below, which reads the canvas state to decide whether leaves go on or
    // off.
    CanvasRenderer->setEnabled(enabled);
    ToggleCanvasGameObjects(transform());
}

void InterationCanvasHandler::ToggleCanvasGameObjects(eng::Transform& parent) {
    const bool on = CanvasRenderer && CanvasRenderer->enabled();
    for (eng::Transform* child : parent.children()) {
        if (child->childCount() == 0)
            child->gameObject()->setActive(on);
        else
            ToggleCanvasGameObjects(*child);
    }
}

void InterationCanvasHandler::FacePlayer() {
    PlayerController* player = PlayerController::SINGLETON.get();
    if (!player) return;
    const glm::vec3 d = player->transform().position() - transform().position();
    // Within a millimetre horizontally there is no usable direction, so the old facing stays.
    if (d.x * d.x + d.z * d.z < 1e-6f) return;
    // A world canvas is read looking along its +z, so +z points away from the reader.
    glm::vec3 euler = transform().eulerAngles();
    // Only yaw changes. A player 5 units along +x gives atan2(-5, 0), or -90 degrees, which points
    // +z along -x, away from them.
    euler.y = glm::degrees(std::atan2(-d.x, -d.z));
    transform().setEulerAngles(euler);
}
