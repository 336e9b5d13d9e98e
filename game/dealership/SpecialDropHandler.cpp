/*
 * Spends one watched ad on one prize-wheel spin and stores the car won. SpinWheel is the hub: with
 * no reward pending it asks for an ad, and OnUserRewarded calls it again to start the spin. While
 * the wheel turns, the inactive spin button marks the spin as running, and SkipWheel re-enters
 * SpinWheel to shorten it. SpinWheelEnd uses up the reward, saves and unlocks the close button.
 */
#include "game/dealership/SpecialDropHandler.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/ui/Button.h"
#include "game/core/DataHandler.h"
#include "game/core/MessageHandler.h"
#include "game/core/SoundHandler.h"
#include "game/dealership/PickerWheel.h"
#include "game/market/ShopHandler.h"
#include "game/online/AdsHandler.h"

eng::Ref<SpecialDropHandler> SpecialDropHandler::SINGLETON;
eng::Event<> SpecialDropHandler::OnSpecialDropWon;

void SpecialDropHandler::awake() {
    if (SINGLETON && SINGLETON.get() != this) {
        // A duplicate leaves before taking the tag, and its onDestroy leaves SINGLETON alone
        // because it points elsewhere.
        eng::destroy(gameObject());
        return;
    }
    SINGLETON = this;
    // The screen-space message panel shares this object; the tag is how the network clock finds it.
    gameObject()->setTag(MessageHandler::kScreenPanelTag);
}

void SpecialDropHandler::onDestroy() {
    AdsHandler::OnUserRewarded.remove(this, &SpecialDropHandler::OnUserRewarded);
    if (SINGLETON == this) SINGLETON.reset();
}

void SpecialDropHandler::start() {
    if (!spinWheel) return; // the message panel's carrier in scenes without a wheel
    // A copy of the scene's weights, taken before TogglePanel overwrites the pieces' chances;
    // scaling from it keeps the income factor from compounding at each opening.
    startWheelChances.clear();
    for (const WheelPiece& p : spinWheel->wheelPieces)
        startWheelChances.push_back(p.Chance);
    UpdateAdsImage();
    TogglePanel(false);
    if (spinWheelButton) spinWheelButton->onClick.addListener([this] { SpinWheel(); });
    if (skipSpinButton) skipSpinButton->onClick.addListener([this] { SkipWheel(); });
    if (closePanelButton) closePanelButton->onClick.addListener([this] { TogglePanel(false); });
}

// An income of 2,000,000 gives factor 2: starting weights of 10, 10 and 10 become 5, 5 and 12.
std::vector<float> SpecialDropHandler::WeightsForIncome(const std::vector<float>& start, float income) {
    std::vector<float> w = start;
    const float factor = income / 1000000.0f;
    if (factor <= 1) return w;
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = i < 2 ? start[i] / factor : start[i] + factor / 10.0f * start[i];
    return w;
}

void SpecialDropHandler::TogglePanel(bool active) {
    if (active && spinWheel) {
        spinWheel->ResetColors();
        if (spinWheelButton) spinWheelButton->gameObject()->setActive(true);
        if (skipSpinButton) skipSpinButton->gameObject()->setActive(false);
        UpdateAdsImage();
        const float income =
            ShopHandler::SINGLETON ? static_cast<float>(ShopHandler::SINGLETON->GetDealershipIncome()) : 0.0f;
        if (income / 1000000.0f > 1) {
            const std::vector<float> w = WeightsForIncome(startWheelChances, income);
            for (std::size_t i = 0; i < w.size() && i < spinWheel->wheelPieces.size(); ++i)
                spinWheel->wheelPieces[i].Chance = w[i];
        }
    }
    if (specialDropPanel) specialDropPanel->setActive(active);
}

bool SpecialDropHandler::IsPanelShown() const {
    return specialDropPanel && specialDropPanel->activeInHierarchy();
}

void SpecialDropHandler::UpdateAdsImage() {
    // The ad picture shows while no reward is pending, which includes having no record at all.
    if (adsImage) adsImage->setActive(!(DataHandler::data && DataHandler::data->watchedVideo));
}

void SpecialDropHandler::SpinWheel() {
    if (!spinWheel) return;
    if (DataHandler::data && DataHandler::data->watchedVideo) {
        // The button was hidden when this spin began, so a further call means the wheel is
        // turning: restart the turn with the current spinDuration instead of starting a new draw.
        if (spinWheelButton && !spinWheelButton->gameObject()->activeSelf()) {
            spinWheel->SkipWheel();
            return;
        }
        if (spinWheelButton) spinWheelButton->gameObject()->setActive(false);
        if (skipSpinButton) {
            skipSpinButton->gameObject()->setActive(true);
            skipSpinButton->setInteractable(true);
        }
        // Locked until SpinWheelEnd, so the panel's close button cannot be used in mid-spin.
        if (closePanelButton) closePanelButton->setInteractable(false);
        // Set before each fresh spin, because the wheel drops its callbacks once a spin ends.
        spinWheel->onSpinEndEvent = [this](WheelPiece& piece) { SpinWheelEnd(piece); };
        spinWheel->ResetColors();
        spinWheel->Spin();
        // Skipping is allowed for the first half of the spin, in whole seconds: 4 of 8.
        invoke("DisableSkipButton", static_cast<float>(spinWheel->spinDuration / 2),
               [this] { DisableSkipButton(); });
        return;
    }
    // The flag keeps repeated presses from subscribing twice, which would let one reward call
    // SpinWheel twice.
    if (!hasAdsListener) {
        AdsHandler::OnUserRewarded.add(this, &SpecialDropHandler::OnUserRewarded);
        hasAdsListener = true;
    }
    if (AdsHandler::SINGLETON) AdsHandler::SINGLETON->ShowAd();
}

// watchedVideo must already be set when this runs; otherwise SpinWheel would subscribe again and
// ask for another ad.
void SpecialDropHandler::OnUserRewarded() {
    AdsHandler::OnUserRewarded.remove(this, &SpecialDropHandler::OnUserRewarded);
    hasAdsListener = false;
    UpdateAdsImage();
    SpinWheel();
}

void SpecialDropHandler::DisableSkipButton() {
    if (skipSpinButton) skipSpinButton->setInteractable(false);
}

// Meant for a running spin: the duration has to be 1 before SpinWheel restarts the turn, which
// then covers less than one full circle and ends on the piece already drawn.
void SpecialDropHandler::SkipWheel() {
    cancelInvoke();
    DisableSkipButton();
    if (spinWheel) spinWheel->spinDuration = 1;
    SpinWheel();
}

void SpecialDropHandler::SpinWheelEnd(WheelPiece& piece) {
    // Undoes the 1 second a skip leaves behind, so the next spin is a long one.
    spinWheel->spinDuration = 10;
    if (piece.Car) spinWheel->HighlightWonCar(piece.Car->carIndex);
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayWinSoundClip();
    if (DataHandler::data) {
        // The reward is cleared and the car added before SaveGame, so the saved record holds both
        // changes together.
        DataHandler::data->watchedVideo = false;
        if (piece.Car && ShopHandler::SINGLETON)
            DataHandler::data->AddCarFromCarsInInventoryAt(
                ShopHandler::SINGLETON->GenerateCarItem(ShopHandler::ShopType::New, *piece.Car));
    }
    if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
    if (closePanelButton) closePanelButton->setInteractable(true);
    OnSpecialDropWon.raise();
}
