/*
 * Turns the animator's flag into a visibility between 0 and 1 that moves a little each frame, then
 * derives the group's alpha and the panel's height from it.
 */
#include "game/ui/MessagePanelAnimator.h"

#include "engine/scene/Animator.h"
#include "engine/scene/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

void MessagePanelAnimator::start() {
    visibility_ = 0;
    if (group) group->alpha = 0;
}

void MessagePanelAnimator::update() {
    if (!animator) return;
    const bool showing = animator->getBool("IsAnimating");
    // The floor keeps a zero or negative playback speed from freezing or reversing the motion; at
    // speed 2 a 0.35-second clip takes 0.175 seconds.
    const float speed = std::max(animator->speed, 0.01f);
    const float dt = eng::Time::deltaTime() * speed;
    visibility_ =
        showing ? std::min(1.0f, visibility_ + dt / showClip) : std::max(0.0f, visibility_ - dt / hideClip);
    // Ease out on the way in, linear on the way out.
    const float k = showing ? 1.0f - (1.0f - visibility_) * (1.0f - visibility_) : visibility_;
    if (group) {
        group->alpha = k;
        group->blocksRaycasts = false;
    }
    if (panel) panel->setAnchoredPosition(shownPosition + glm::vec2(0, (1.0f - k) * dropDistance));
}
