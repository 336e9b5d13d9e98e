#pragma once
// The rewarded advertisement a feature asks for (a test drive, a spin of the wheel). A
// watched ad sets GameData.watchedVideo, saves, then raises OnUserRewarded on the main
// thread. Handed in where the scene is built; the instant service below stands in until
// the game has real ads.
#include "engine/scene/Event.h"

class RewardedAdService {
  public:
    virtual ~RewardedAdService() = default;
    /// Shows an ad; OnUserRewarded is raised when the player has earned the reward.
    virtual void ShowAd() = 0;

    eng::Event<> OnUserRewarded;

  protected:
    /// Banks the reward in the record and tells the listeners.
    void GrantReward();
};

/// Grants the reward at once, saying so in the log.
class InstantRewardedAdService : public RewardedAdService {
  public:
    void ShowAd() override;
};
