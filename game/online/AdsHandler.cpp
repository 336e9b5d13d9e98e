/*
 * Drives one rewarded ad from request to reward. A show request reuses an ad that is already
 * loaded; otherwise it initialises the service, creates a fresh ad and loads it while a spinner
 * turns and a ten-second timeout runs. The load event then triggers the show. A reward is written
 * to the saved record before listeners hear of it, and closing the ad checks a moment later
 * whether a reward came. The two flags reset at each request tie this together: one ends the
 * spinner, the other decides whether the player is warned.
 */
#include "game/online/AdsHandler.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "game/core/DataHandler.h"
#include "game/core/MessageHandler.h"
#include "game/online/InternetHandler.h"

#include <nlohmann/json.hpp>

eng::Ref<AdsHandler> AdsHandler::SINGLETON;
eng::Event<> AdsHandler::OnUserRewarded;

// The panel handed in wins over the network component's; with neither, the message is dropped
// silently.
void AdsHandler::TellPubblicita(TipiDiMessaggio type, const std::string& text) {
    MessageHandler* panel = messagePanel.get();
    if (!panel && InternetHandler::SINGLETON)
        panel = InternetHandler::SINGLETON->screenSpaceMessageHandler.get();
    if (panel) panel->SendMessageToUser(MittenteMessaggio::Pubblicita, type, text, 6);
}

void AdsHandler::awake() {
    SINGLETON = this;
    servicesInizialized = false;
}

void AdsHandler::onDestroy() {
    // The ad and the service are shared and can outlive this component, so handlers bound to it
    // must be removed here.
    LeaveAd();
    if (service) service->impression.removeAll(this);
    // A newer instance may have taken over in awake; its reference must stay.
    if (SINGLETON == this) SINGLETON.reset();
}

void AdsHandler::LeaveAd() {
    if (!ad) return;
    ad->closed.removeAll(this);
    ad->clicked.removeAll(this);
    ad->loaded.removeAll(this);
    ad->failedToLoad.removeAll(this);
    ad->userRewarded.removeAll(this);
}

void AdsHandler::ShowAd() {
    loaded = false;
    rewarded = false;
    if (loadingAdsPanel) loadingAdsPanel->setActive(true);
    startCoroutine(RotateLoadingImage());
    if (ad && ad->isLoaded()) {
        ShowLoadedAd();
        return;
    }
    // The timeout and the subscription come before InitServices, so that a load finishing inside
    // that call still finds a show waiting for it.
    invoke("ShowError", 10, [this] { ShowError(); });
    OnAdLoaded.add(this, &AdsHandler::ShowLoadedAd);
    InitServices();
}

void AdsHandler::InitServices() {
    if (!service) {
        InitializationFailed("Servizio pubblicitario non disponibile");
        return;
    }
    // The answer may come after the scene has closed, so the callback holds a Ref and tests it
    // instead of using a bare this.
    eng::Ref<AdsHandler> self(this);
    service->initialize(gameId, [self](bool ok, const std::string& error) {
        if (!self) return;
        if (!ok) {
            self->InitializationFailed(error);
            return;
        }
        self->InitializationCompleteAsync();
    });
}

void AdsHandler::InitializationFailed(const std::string& error) {
    CloseLoadingPanelWithError(error);
}

void AdsHandler::InitializationCompleteAsync() {
    SetupAd();
    LoadAd();
    servicesInizialized = true;
}

void AdsHandler::SetupAd() {
    // The old ad object is replaced, not released; its events no longer reach us.
    LeaveAd();
    ad = service->createRewardedAd(adUnitId);
    // Without an ad LoadAd returns too, so the player hears of it only through the ShowError
    // timeout.
    if (!ad) return;
    ad->closed.add(this, &AdsHandler::AdClosed);
    ad->clicked.add(this, &AdsHandler::AdClicked);
    ad->loaded.add(this, &AdsHandler::AdLoaded);
    ad->failedToLoad.add(this, &AdsHandler::AdFailedLoad);
    ad->userRewarded.add(this, &AdsHandler::UserRewarded);
    service->impression.add(this, &AdsHandler::ImpressionEvent);
}

void AdsHandler::LoadAd() {
    if (!ad) return;
    eng::Ref<AdsHandler> self(this);
    // Only failure is handled here; success arrives through the ad's loaded event, which leads to
    // AdLoaded.
    ad->load([self](bool ok, const std::string& error) {
        if (self && !ok) self->CloseLoadingPanelWithError(error);
    });
}

// If no show is waiting any more, the raise does not start the ad. It stays loaded, and the next
// ShowAd can show it at once.
void AdsHandler::AdLoaded() {
    OnAdLoaded.raise();
    loaded = true;
}

void AdsHandler::ShowLoadedAd() {
    cancelInvoke("ShowError");
    OnAdLoaded.remove(this, &AdsHandler::ShowLoadedAd);
    if (!ad) return;
    eng::Ref<AdsHandler> self(this);
    ad->show([self](bool ok) {
        if (self && !ok) self->CloseLoadingPanelWithError("Non e' stato possibile caricare la pubblicità!");
    });
}

// The record is marked and saved before the event, so a listener finds watchedVideo already set.
// Without a record the event is still raised.
void AdsHandler::UserRewarded() {
    rewarded = true;
    if (DataHandler::data) DataHandler::data->watchedVideo = true;
    if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
    OnUserRewarded.raise();
}

// The check waits for the length of one frame, about 0.017 s at 60 frames per second.
void AdsHandler::AdClosed() {
    if (loadingAdsPanel) loadingAdsPanel->setActive(false);
    // A reward that arrives before this runs still counts.
    invoke("WarnUser", eng::Time::deltaTime(), [this] { WarnUser(); });
}

void AdsHandler::WarnUser() {
    if (!rewarded)
        TellPubblicita(TipiDiMessaggio::Avviso,
                       "Saltare la pubblicita' non ti permettera' di ricevere il premio!");
}

void AdsHandler::ShowError() {
    // An ad that loads after the timeout must not open over the game unasked.
    OnAdLoaded.remove(this, &AdsHandler::ShowLoadedAd);
    CloseLoadingPanelWithError("Timeout, attesa troppo lunga!");
}

void AdsHandler::CloseLoadingPanelWithError(const std::string& error) {
    // Ends RotateLoadingImage, which would otherwise loop for as long as loaded stays false.
    stopAllCoroutines();
    if (loadingAdsPanel) loadingAdsPanel->setActive(false);
    TellPubblicita(TipiDiMessaggio::Errore, error);
}

void AdsHandler::AdFailedLoad(const std::string& error) {
    CloseLoadingPanelWithError(error);
}

// Logs the data as indented JSON: {"a":1} takes three lines. Empty data is logged as null, and
// text that does not parse is logged unchanged.
void AdsHandler::ImpressionEvent(const std::string& adUnit, const std::string& data) {
    std::string shown = "null";
    if (!data.empty()) {
        try {
            shown = nlohmann::json::parse(data).dump(2);
        } catch (const std::exception&) {
            shown = data;
        }
    }
    eng::logInfo("Impression event from ad unit id ", adUnit, " ", shown);
}

// Turns by a fixed step per frame, so its speed follows the frame rate. It stops at the first end
// of frame that finds loaded set.
eng::Task AdsHandler::RotateLoadingImage() {
    if (loadingImage) loadingImage->setActive(true);
    while (true) {
        co_await eng::endOfFrame();
        if (loaded) {
            if (loadingImage) loadingImage->setActive(false);
            co_return;
        }
        if (loadingImage) loadingImage->transform().rotate(glm::vec3(0, 0, 10));
    }
}

void AdsHandler::Dispose() {
    // Unlike SetupAd, which only replaces the ad, this releases it. With ad empty, the next ShowAd
    // takes the full path of initialising and loading.
    if (ad) ad->release();
    ad.reset();
}
