#pragma once
// Eased changes over time: a Tween moves one number from a start to an end value over
// a duration of game time; a TweenRunner steps the tweens of its object each frame and
// offers the common case of turning the object about its local z axis.
#include "engine/scene/Component.h"

#include <functional>
#include <memory>
#include <vector>

namespace eng {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart
};

/// The eased progress for linear progress t in [0, 1]; 0 maps to 0 and 1 to 1.
float evaluateEase(Ease ease, float t);

class Tween {
  public:
    /// A duration <= 0 completes on the first step.
    Tween(float from, float to, float duration, Ease ease);

    /// Advances by dt seconds: calls onUpdate with the new value, then onComplete once when
    /// the end is reached. Does nothing while paused, completed or killed.
    void step(float dt);
    /// Stops where it is; step() does nothing until play(). A paused tween is abandoned
    /// unless someone plays it again.
    void pause() { paused_ = true; }
    void play() { paused_ = false; }
    /// Ends without reaching the end value and without calling onComplete.
    void kill() { killed_ = true; }

    bool isPaused() const { return paused_; }
    bool isComplete() const { return complete_; }
    /// Completed or killed: its runner drops it.
    bool isFinished() const { return complete_ || killed_; }
    float value() const { return value_; }
    float elapsed() const { return elapsed_; }
    float duration() const { return duration_; }

    /// Called after every step with the current value.
    std::function<void(float)> onUpdate;
    /// Called once, after the last onUpdate.
    std::function<void()> onComplete;

  private:
    float from_, to_, duration_;
    Ease ease_;
    float elapsed_ = 0.0f;
    float value_;
    bool paused_ = false, complete_ = false, killed_ = false;
};

class TweenRunner : public Component {
  public:
    /// Turns the object about its local z axis from its current angle to `zDegrees` by the
    /// shortest way, over `duration` seconds of game time. The runner keeps the tween alive
    /// until it finishes; keep the returned pointer to pause, kill or watch it.
    std::shared_ptr<Tween> rotateZ(float zDegrees, float duration, Ease ease);
    /// Steps any tween; the runner holds it until it finishes.
    std::shared_ptr<Tween> add(std::shared_ptr<Tween> tween);
    /// Kills every running tween of this runner.
    void killAll();
    std::size_t running() const { return tweens_.size(); }

    void update() override;

  private:
    std::vector<std::shared_ptr<Tween>> tweens_;
};

} // namespace eng
