/*
 * Turns the position of one finger on the base into a deflection and a knob offset. The first
 * finger to press owns the stick, and others are ignored until it lifts or the component is
 * disabled. Both endings go through letGo, which recentres the stick and calls onRelease.
 */
#include "game/driving/FixedJoystick.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

using eng::ui::PointerEventData;
using eng::ui::RectTransform;

void FixedJoystick::onPointerDown(const PointerEventData& e) {
    if (finger_ >= 0 && finger_ != e.fingerId) return; // a second finger on the base does not steal it
    finger_ = e.fingerId;
    if (onGrab) onGrab(finger_);
    follow(e.position);
}

void FixedJoystick::onDrag(const PointerEventData& e) {
    if (e.fingerId == finger_) follow(e.position);
}

void FixedJoystick::onPointerUp(const PointerEventData& e) {
    if (e.fingerId == finger_) letGo();
}

// Hidden while driving: a finger still on it must not leave the stick deflected.
void FixedJoystick::onDisable() {
    if (finger_ >= 0) letGo();
}

void FixedJoystick::follow(glm::vec2 canvasPoint) {
    auto* base = gameObject()->getComponent<RectTransform>();
    if (!base) return;
    const eng::ui::Rect r = base->rect();
    const float radius = std::max(1.0f, 0.5f * std::min(r.width(), r.height()));
    glm::vec2 d = (canvasPoint - r.center()) / radius;
    const float len = glm::length(d);
    if (len > 1.0f) d /= len;
    // Only the reported value has a dead zone; the knob still follows the finger. With radius 80,
    // a finger 120 to the right is clamped to 1 and moves the knob 80 * 0.55 = 44.
    value_ = len < deadZone ? glm::vec2(0.0f) : d;
    if (handle) handle->setAnchoredPosition(d * radius * handleRange);
}

void FixedJoystick::letGo() {
    finger_ = -1;
    value_ = glm::vec2(0.0f);
    if (handle) handle->setAnchoredPosition({0, 0});
    if (onRelease) onRelease();
}
