#pragma once
// The ad network of the desktop build: its ads are LocalAdPanel's ads for the game
// itself. A mode makes it fail in each of the ways a real network can, so every
// message the game gives about ads can be seen (the setting ads.provider).
#include "engine/scene/Object.h"
#include "engine/services/RewardedAds.h"
#include "game/online/LocalAdPanel.h"

class LocalAdService : public eng::AdService {
  public:
    enum class Mode {
        Working,
        FailInit,  ///< initialisation fails
        FailLoad,  ///< every load fails
        FailShow,  ///< loads, then cannot be shown
        NeverLoad, ///< loads never complete (the request times out)
    };
    /// "local" (or empty), "fail", "fail-load", "fail-show", "never"; anything else is
    /// logged and taken as "local".
    static Mode ModeFromSetting(const std::string& value);

    LocalAdService(eng::Ref<LocalAdPanel> panel, Mode mode) : panel_(std::move(panel)), mode_(mode) {}

    void initialize(const std::string& gameId, std::function<void(bool, const std::string&)> done) override;
    std::shared_ptr<eng::RewardedAd> createRewardedAd(const std::string& adUnitId) override;

    /// Seconds of real time a load takes.
    float loadSeconds = 0.4f;

  private:
    eng::Ref<LocalAdPanel> panel_;
    Mode mode_;
};
