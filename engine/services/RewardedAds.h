#pragma once
// A rewarded-advertisement network, as a phone build gets it from an ad mediation
// plug-in: initialise once, create an ad for an ad unit, load it, show it. Completions
// and the ad's events arrive on the main thread, later than the call that caused them.
#include "engine/scene/Event.h"

#include <functional>
#include <memory>
#include <string>

namespace eng {

class RewardedAd {
  public:
    virtual ~RewardedAd() = default;
    virtual bool isLoaded() const = 0;
    /// Loads; `done` gets false and the network's message on failure.
    virtual void load(std::function<void(bool ok, const std::string& error)> done) = 0;
    /// Shows a loaded ad and loads the next one after it closes; `done` gets false when it
    /// could not be shown.
    virtual void show(std::function<void(bool ok)> done) = 0;
    virtual void release() = 0;

    // The ad's events. Handlers are added by owner; removing the owner's handlers is safe
    // at any time.
    Event<> closed;
    Event<> clicked;
    Event<> loaded;
    Event<const std::string&> failedToLoad;
    Event<> userRewarded;
};

class AdService {
  public:
    virtual ~AdService() = default;
    virtual void initialize(const std::string& gameId,
                            std::function<void(bool ok, const std::string& error)> done) = 0;
    virtual std::shared_ptr<RewardedAd> createRewardedAd(const std::string& adUnitId) = 0;
    /// Raised with the ad unit and the impression data as JSON text ("" when none).
    Event<const std::string&, const std::string&> impression;
};

} // namespace eng
