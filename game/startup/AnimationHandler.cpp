#include "game/startup/AnimationHandler.h"

#include "engine/math/Mathf.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Time.h"
#include "engine/ui/Text.h"
#include "game/core/DataHandler.h"
#include "game/core/GameManager.h"
#include "game/core/SoundHandler.h"

#include <cmath>

eng::Ref<AnimationHandler> AnimationHandler::SINGLETON;

void AnimationHandler::awake() {
    if (SINGLETON && SINGLETON.get() != this) {
        eng::destroy(gameObject());
        return;
    }
    SINGLETON = this;
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->SetNightToMusicClip();
}

void AnimationHandler::onDestroy() {
    if (SINGLETON.get() == this) SINGLETON.reset();
}

void AnimationHandler::start() {
    elapsed_ = 0;
}

void AnimationHandler::update() {
    if (closed_) return;
    elapsed_ += eng::Time::deltaTime();
    if (flyingCamera) {
        // A slow arc over the sleeping town, looking at its centre.
        const float a = 0.35f + elapsed_ * 0.06f;
        auto& t = flyingCamera->transform();
        t.setPosition({std::sin(a) * 60.0f, 22.0f - elapsed_ * 0.8f, std::cos(a) * 60.0f});
        t.lookAt({0, 2, 0});
    }
    if (titleText && !titles.empty()) {
        const float per = flightSeconds / static_cast<float>(titles.size());
        const size_t i = std::min(titles.size() - 1, static_cast<size_t>(elapsed_ / per));
        const float local = std::fmod(elapsed_, per) / per;
        titleText->setText(titles[i]);
        // Fade each title in and out within its share of the flight.
        const float alpha = eng::math::clamp01(std::min(local, 1.0f - local) * 5.0f);
        auto c = titleText->color();
        c.a = alpha;
        titleText->setColor(c);
    }
    if (elapsed_ >= flightSeconds) CloseAnimation();
}

void AnimationHandler::CloseAnimation() {
    if (closed_) return;
    closed_ = true;
    if (DataHandler::data) DataHandler::data->hasNeverSeenAnimation = false;
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->SetBackMusicClip();
    if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
    if (GameManager::SINGLETON) GameManager::SINGLETON->GotoMenu();
}
