#pragma once
// Rewarded advertisements on request: a loading panel with a spinning image covers the
// screen while the ad is prepared; a watched ad sets the record's pending reward and
// raises OnUserRewarded; every failure closes the panel and becomes a message.
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "engine/services/RewardedAds.h"

#include <memory>
#include <string>

class MessageHandler;
enum class TipiDiMessaggio;

class AdsHandler : public eng::Component {
  public:
    static eng::Ref<AdsHandler> SINGLETON;
    /// Raised once per earned reward. Consumers subscribe before ShowAd and unsubscribe
    /// when they receive it.
    static eng::Event<> OnUserRewarded;
    /// Raised when the ad has loaded; holds ShowLoadedAd while a show waits for a load.
    eng::Event<> OnAdLoaded;

    std::string adUnitId = "Rewarded_Android";
    std::string gameId;
    eng::Ref<eng::GameObject> loadingAdsPanel;
    eng::Ref<eng::GameObject> loadingImage;
    std::shared_ptr<eng::RewardedAd> ad;
    bool loaded = false;
    bool rewarded = false;
    bool servicesInizialized = false;

    /// The ad network; handed in by the scene builder. None fails every request.
    std::shared_ptr<eng::AdService> service;
    /// Where the messages go; none means the network component's screen-space panel.
    eng::Ref<MessageHandler> messagePanel;

    void awake() override;
    void onDestroy() override;

    void ShowAd();
    void Dispose();

  private:
    /// Stops listening to the current ad's events.
    void LeaveAd();
    void InitServices();
    void InitializationCompleteAsync();
    void SetupAd();
    void LoadAd();
    void ShowLoadedAd();
    eng::Task RotateLoadingImage();
    void ShowError();
    void WarnUser();
    void CloseLoadingPanelWithError(const std::string& error);
    void AdLoaded();
    void AdFailedLoad(const std::string& error);
    void AdClosed();
    void AdClicked() {}
    void UserRewarded();
    void ImpressionEvent(const std::string& adUnit, const std::string& data);
    void InitializationFailed(const std::string& error);
    void TellPubblicita(TipiDiMessaggio type, const std::string& text);
};
