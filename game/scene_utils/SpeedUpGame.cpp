#include "game/scene_utils/SpeedUpGame.h"

#include "engine/input/Input.h"
#include "engine/scene/Log.h"
#include "engine/scene/Time.h"

#include <algorithm>

namespace {

// Past these the fixed physics steps per frame or the frames per game second run away.
constexpr float kFastest = 64.0f;
constexpr float kSlowest = 1.0f / 64.0f;

void setScale(float scale) {
    eng::Time::setTimeScale(scale);
    eng::logInfo("time scale ", eng::Time::timeScale());
}

} // namespace

void SpeedUpGame::update() {
    if (!keysEnabled) return;
    if (eng::Input::getKeyDown(eng::Key::PageUp)) Faster();
    if (eng::Input::getKeyDown(eng::Key::PageDown)) Slower();
}

void SpeedUpGame::Faster() {
    setScale(std::min(kFastest, eng::Time::timeScale() * 2.0f));
}

void SpeedUpGame::Slower() {
    setScale(std::max(kSlowest, eng::Time::timeScale() / 2.0f));
}
