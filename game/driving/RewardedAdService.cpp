/*
 * Without a game record the flag and the save are skipped, yet listeners are still told; without a
 * handler the flag is set unsaved.
 */
#include "game/driving/RewardedAdService.h"

#include "engine/scene/Log.h"
#include "game/core/DataHandler.h"

void RewardedAdService::GrantReward() {
    if (DataHandler::data) {
        DataHandler::data->watchedVideo = true;
        if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
    }
    OnUserRewarded.raise();
}

void InstantRewardedAdService::ShowAd() {
    eng::logInfo("Ads: no ad service; the reward is granted at once");
    GrantReward();
}
