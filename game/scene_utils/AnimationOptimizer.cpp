/*
 * Start leaves the animator off; only a later visible call turns it on, and an unset one is
 * skipped.
 */
#include "game/scene_utils/AnimationOptimizer.h"

#include "engine/scene/Animator.h"

void AnimationOptimizer::start() {
    if (animator) animator->setEnabled(false);
}

void AnimationOptimizer::onBecameVisible() {
    if (animator) animator->setEnabled(true);
}

void AnimationOptimizer::onBecameInvisible() {
    if (animator) animator->setEnabled(false);
}
