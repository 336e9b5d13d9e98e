/*
 * Gives game code static access to the clock that the single Runtime keeps; no time is stored
 * here. The detail functions at the end supply the wait awaiters in Task.h with the frame and
 * times at which a wait begins.
 */
#include "engine/scene/Time.h"

#include "engine/scene/Runtime.h"

namespace eng {

float Time::time() {
    return static_cast<float>(Runtime::get().time());
}
double Time::timeAsDouble() {
    return Runtime::get().time();
}
float Time::timeSinceLevelLoad() {
    auto& r = Runtime::get();
    // Subtracts in double and narrows only the difference, which keeps small steps exact even when
    // the total time is large.
    return static_cast<float>(r.time() - r.levelLoadTime());
}
float Time::deltaTime() {
    return Runtime::get().deltaTime();
}
float Time::unscaledDeltaTime() {
    return Runtime::get().unscaledDeltaTime();
}
float Time::fixedDeltaTime() {
    return Runtime::get().fixedDeltaTime();
}
void Time::setFixedDeltaTime(float dt) {
    Runtime::get().setFixedDeltaTime(dt);
}
float Time::timeScale() {
    return Runtime::get().timeScale();
}
void Time::setTimeScale(float s) {
    Runtime::get().setTimeScale(s);
}
long long Time::frameCount() {
    return Runtime::get().frameCount();
}
float Time::realtimeSinceStartup() {
    return static_cast<float>(Runtime::get().realTime());
}
bool Time::inFixedStep() {
    return Runtime::get().inFixedStep();
}

namespace detail {
long long currentFrame() {
    return Runtime::get().frameCount();
}
double currentTime() {
    return Runtime::get().time();
}
double currentRealTime() {
    return Runtime::get().realTime();
}
} // namespace detail

} // namespace eng
