/*
 * Runs the loading screen as coroutines that advance once per frame. LoadData waits until the game
 * record exists, picks the intro or the game from it, and hands over to LoadAsynchronously, which
 * LoadLevel also starts directly. That one passes the saved quality to the renderer before the
 * scene load begins, then updates the widgets until the load is done.
 */
#include "game/core/LevelLoaderHandler.h"

#include "engine/render/RenderQuality.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/core/GameData.h"

#include <algorithm>
#include <charconv>
#include <glm/gtc/quaternion.hpp>

namespace {

// The town's settings manager applies the saved quality when it starts, as the town's
// first frame is drawn; told now, the renderer can get ready for it while the town loads.
void ExpectSavedQuality(const GameData& d) {
    eng::RenderQuality::Expected e;
    e.level = d.qualityLevel;
    e.renderScale = d.rendererScale;
    e.anisotropicFiltering = d.anisotropicFiltering;
    e.postProcessing = e.hdr = d.postProcessing;
    // Debug settings come after the saved values so that they override them, each only when it is
    // present.
    const Config& config = GameConfig();
    if (config.Has("debug.quality")) e.level = config.getInt("debug.quality", 1);
    if (config.Has("debug.postProcessing"))
        e.postProcessing = e.hdr = config.getBool("debug.postProcessing", true);
    eng::RenderQuality::get().expect(e);
}

} // namespace

void LevelLoaderHandler::start() {
    startCoroutine(LoadData());
}

void LevelLoaderHandler::LoadLevel(int level) {
    startCoroutine(LoadAsynchronously(level));
}

// Stretches 0..0.9 to the full slider: 0.45 gives 0.5, and 0.9 or more gives 1.
float LevelLoaderHandler::ProgressValue(float loadProgress) {
    return std::clamp(loadProgress / 0.9f, 0.0f, 1.0f);
}

std::string LevelLoaderHandler::ProgressText(float value) {
    char buf[32];
    // A value of 0.5 becomes "50%"; digits after the point are kept, not rounded away.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value * 100.0f);
    if (ec != std::errc()) return "0%";
    return std::string(buf, end) + "%";
}

eng::Task LevelLoaderHandler::LoadData() {
    if (!DataHandler::data) {
        if (InfoText) InfoText->setText("Caricamento dati...");
        if (DataHandler::SINGLETON) DataHandler::SINGLETON->GetUserData();
        // GetUserData may not have the record ready on return, so this checks again each frame.
        while (!DataHandler::data)
            co_await eng::nextFrame();
    }
    const Levels next = DataHandler::data->hasNeverSeenAnimation ? Levels::Intro : Levels::Game;
    co_await LoadAsynchronously(static_cast<int>(next));
}

eng::Task LevelLoaderHandler::LoadAsynchronously(int level) {
    // Without a record there is nothing to announce, and the scene loads all the same.
    if (DataHandler::data) ExpectSavedQuality(*DataHandler::data);
    auto op = eng::SceneManager::loadSceneAsync(level);
    if (InfoText) InfoText->setText("Caricamento mondo...");
    while (!op->isDone) {
        const float value = ProgressValue(op->progress);
        if (LoadingText) LoadingText->setText(ProgressText(value));
        if (LoadingSlider) LoadingSlider->setValue(value);
        if (LoadingImage) {
            auto& t = LoadingImage->gameObject()->transform();
            // Ten degrees per frame, so a full turn takes 36 frames.
            t.setLocalRotation(t.localRotation() * glm::angleAxis(glm::radians(10.0f), glm::vec3(0, 0, 1)));
        }
        co_await eng::nextFrame();
    }
}
