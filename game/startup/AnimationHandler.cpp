/*
 * Runs the animated part of the intro as two waits in a row. StartAnimating plays the video and
 * begins polling once a second, first for stopVideo and then for finishedDialog, after which
 * CloseAnimation ends the intro. The closed_ flag turns a late start or a second close into a
 * no-op.
 */
#include "game/startup/AnimationHandler.h"

#include "engine/scene/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/video/VideoPlayer.h"
#include "game/core/DataHandler.h"
#include "game/core/GameManager.h"
#include "game/core/SoundHandler.h"

eng::Ref<AnimationHandler> AnimationHandler::SINGLETON;

void AnimationHandler::awake() {
    // A second director removes its whole object and leaves the first in charge.
    if (SINGLETON && SINGLETON.get() != this) {
        eng::destroy(gameObject());
        return;
    }
    SINGLETON = this;
    if (animator) animator->setEnabled(false);
    if (affarista) affarista->setActive(false);
    if (playerCamera) playerCamera->setActive(false);
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->SetNightToMusicClip();
}

void AnimationHandler::onDestroy() {
    // A duplicate being destroyed must not clear the reference to the first director.
    if (SINGLETON.get() == this) SINGLETON.reset();
}

void AnimationHandler::EnableAnimator() {
    if (animator) animator->setEnabled(true);
}

void AnimationHandler::StartAnimating() {
    if (closed_) return;
    if (videoPlayer) videoPlayer->play();
    CheckIfNeedToStopVideo();
    if (playerCamera) playerCamera->setActive(true);
}

void AnimationHandler::CheckIfNeedToStopVideo() {
    if (!stopVideo) {
        // Polled, so the video can run about a second past the flag.
        invoke("CheckIfNeedToStopVideo", 1.0f, [this] { CheckIfNeedToStopVideo(); });
        return;
    }
    if (videoPlayer) videoPlayer->stop();
    CheckIfNeedToGotoMenu();
    if (blackUiImage) blackUiImage->transform().setAsLastSibling();
    invoke("ResetNightVolume", 10.0f, [] {
        if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->SetMusicVolume(0.5f);
    });
}

void AnimationHandler::CheckIfNeedToGotoMenu() {
    if (!finishedDialog) {
        invoke("CheckIfNeedToGotoMenu", 1.0f, [this] { CheckIfNeedToGotoMenu(); });
        return;
    }
    CloseAnimation();
}

void AnimationHandler::CloseAnimation() {
    if (closed_) return;
    closed_ = true;
    // Drops polls still queued, so neither check runs again after an early close.
    cancelInvoke();
    if (videoPlayer) videoPlayer->stop();
    // Set before SaveGame, so that the save can include it.
    if (DataHandler::data) DataHandler::data->hasNeverSeenAnimation = false;
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->SetBackMusicClip();
    if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
    if (GameManager::SINGLETON) GameManager::SINGLETON->GotoMenu();
}
