/*
 * Moves numbers over time: evaluateEase shapes linear progress, Tween::step turns elapsed time
 * into a value and hands it to onUpdate, and TweenRunner steps its tweens on each update, then
 * drops the finished ones. Callbacks run inside step, so they can kill or add tweens while a pass
 * is under way.
 */
#include "engine/scene/Tween.h"

#include "engine/math/Mathf.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace eng {

float evaluateEase(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // The second half mirrors the first about the midpoint: with power 2, t = 0.25 gives 0.125 and
    // t = 0.75 gives 0.875.
    const auto inOut = [t](float power) {
        if (t < 0.5f) return 0.5f * std::pow(2.0f * t, power);
        return 1.0f - 0.5f * std::pow(2.0f * (1.0f - t), power);
    };
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::InOutQuad:
        return inOut(2.0f);
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic:
        return 1.0f - std::pow(1.0f - t, 3.0f);
    case Ease::InOutCubic:
        return inOut(3.0f);
    case Ease::InQuart:
        return t * t * t * t;
    case Ease::OutQuart:
        return 1.0f - std::pow(1.0f - t, 4.0f);
    case Ease::InOutQuart:
        return inOut(4.0f);
    }
    return t;
}

Tween::Tween(float from, float to, float duration, Ease ease)
    : from_(from), to_(to), duration_(duration), ease_(ease), value_(from) {}

void Tween::step(float dt) {
    if (paused_ || isFinished()) return;
    elapsed_ += std::max(dt, 0.0f);
    const float t = duration_ > 0.0f ? std::min(elapsed_ / duration_, 1.0f) : 1.0f;
    // Lands on to_ itself at the end, so rounding in the blend leaves no residue.
    value_ = t >= 1.0f ? to_ : from_ + (to_ - from_) * evaluateEase(ease_, t);
    if (onUpdate) onUpdate(value_);
    // onUpdate may have just killed this tween, and a killed one must not complete.
    if (t >= 1.0f && !killed_) {
        complete_ = true;
        // The callback may start a new tween on the same runner; it is held by value here.
        if (auto done = std::move(onComplete)) done();
    }
}

std::shared_ptr<Tween> TweenRunner::rotateZ(float zDegrees, float duration, Ease ease) {
    const glm::vec3 start = transform().localEulerAngles();
    // The end may lie beyond a full turn: 350 with a delta of 20 gives 370, so the value climbs on
    // instead of swinging back to 10.
    const float to = start.z + math::deltaAngle(start.z, zDegrees);
    auto tween = std::make_shared<Tween>(start.z, to, duration, ease);
    Transform* t = &transform();
    tween->onUpdate = [t](float z) {
        glm::vec3 e = t->localEulerAngles();
        e.z = z;
        t->setLocalEulerAngles(e);
    };
    return add(std::move(tween));
}

std::shared_ptr<Tween> TweenRunner::add(std::shared_ptr<Tween> tween) {
    tweens_.push_back(tween);
    return tween;
}

// Marks before clearing: update() may still hold these tweens in its copy, and step() skips killed
// ones.
void TweenRunner::killAll() {
    for (auto& t : tweens_)
        t->kill();
    tweens_.clear();
}

void TweenRunner::update() {
    // Steps a copy: a completion may add tweens or kill others.
    std::vector<std::shared_ptr<Tween>> now = tweens_;
    const float dt = Time::deltaTime();
    for (auto& t : now)
        t->step(dt);
    std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) { return t->isFinished(); });
}

} // namespace eng
