/*
 * Drives the personal-car shop screen from a repeating distance check. On approach, EnableUI finds
 * the browsed model in the catalogue, fills the panels and borrows an empty market stand to show
 * the car; on leaving, DisableUI gives the stand back. Browsing, buying and painting share
 * position_, currentCarIndex and chosenColor, and the first two must be updated together before
 * any refresh. Buying and painting are static commands that check first, change the saved data and
 * then save. A test drive goes through the same SpawnCar as an owned car, with a timer that
 * removes it afterwards.
 */
#include "game/dealership/CarSpawnerHandler.h"

#include "engine/math/Rotation.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/content/CarModels.h"
#include "game/core/DataHandler.h"
#include "game/core/GameManager.h"
#include "game/core/MessageHandler.h"
#include "game/core/PersCarScripObj.h"
#include "game/core/SoundHandler.h"
#include "game/dealership/ColorPickerHandler.h"
#include "game/dealership/ExposerHandler.h"
#include "game/dealership/ShopExposersHandler.h"
#include "game/driving/PlayerController.h"
#include "game/driving/RewardedAdService.h"
#include "game/driving/VehicleControl.h"
#include "game/market/CurrencyHandler.h"
#include "game/online/InternetHandler.h"

#include <cmath>

namespace {

// 1234567 -> "1.234.567"
std::string withDots(std::int32_t n) {
    // Widened to 64 bits before negating, because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    std::string digits = std::to_string(n < 0 ? -static_cast<std::int64_t>(n) : n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A dot goes in wherever the digits still to come are a multiple of three. For 1234567
        // that is at i = 1 with six left and at i = 4 with three left; i > 0 prevents a leading
        // dot in numbers such as 123456.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

float ratio(std::int32_t value, std::int32_t best) {
    // A best value of zero gives an empty bar instead of a division by zero.
    return best > 0 ? static_cast<float>(value) / static_cast<float>(best) : 0.0f;
}

void show(const eng::Ref<eng::GameObject>& go, bool on) {
    if (go) go->setActive(on);
}

constexpr eng::Color32 kWhite{255, 255, 255, 255};

CarColor toCarColor(eng::Color32 c) {
    return {c.r, c.g, c.b, c.a};
}

// Returns a pointer into the saved list of cars, or null when the model is not owned. Don't keep
// it across a change to that list.
const PersonalCar* ownedCar(std::int32_t ID) {
    const GameData* d = DataHandler::data.get();
    if (!d) return nullptr;
    // The most recent purchase wins, as when the game picks the car to spawn.
    for (auto it = d->personalCars.rbegin(); it != d->personalCars.rend(); ++it)
        if (it->ID == ID) return &*it;
    return nullptr;
}

} // namespace

void SliderWithGradient::SetValueOfSlider(float value) {
    eng::ui::Slider* s = slider.get();
    if (!s) return;
    // Sets the value without raising the slider's change event, as this is display only.
    s->setValueWithoutNotify(value);
    const eng::Color c = gradient.evaluate(value);
    const glm::vec4 colour{c.r, c.g, c.b, c.a};
    if (s->fillRect)
        if (auto* fill = s->fillRect->gameObject()->getComponent<eng::ui::Image>()) fill->setColor(colour);
    // The first child is taken to be the bar's background. It gets the same colour divided by 1.2,
    // alpha included, so a channel of 0.6 becomes 0.5.
    if (!s->transform().children().empty())
        if (auto* back = s->transform().children().front()->gameObject()->getComponent<eng::ui::Image>())
            back->setColor(colour / 1.2f);
}

void CarSpawnerHandler::start() {
    if (buyCarBtn) buyCarBtn->onClick.addListener([this] { BuyCar(); });
    if (spawnCarBtn) spawnCarBtn->onClick.addListener([this] { SpawnCar(); });
    if (testDriveCarBtn) testDriveCarBtn->onClick.addListener([this] { AskToTestDrive(); });
    if (nextCarBtn) nextCarBtn->onClick.addListener([this] { ScrollToNextCar(); });
    if (previousCarBtn) previousCarBtn->onClick.addListener([this] { ScrollToPreviousCar(); });
    // -1 makes the first EnableUI choose a starting model, and -1 for the stand means none is in
    // use.
    currentCarIndex = -1;
    usingShopExposerIndex = -1;
    show(spawnCarPanel, false);
    show(buyCarPanel, false);
    // Polls once a second instead of every frame, so the screen can react up to a second after the
    // player arrives or leaves.
    invokeRepeating("UpdateState", 1, 1, [this] { UpdateState(); });
}

void CarSpawnerHandler::onDestroy() {
    // The ad service is shared and can outlive this component, so a listener still waiting for a
    // reward must not keep pointing at it.
    if (ads) ads->OnUserRewarded.removeAll(this);
}

// The catalogue entry at position_, or null before the first activation, without a GameManager or
// when the position is out of range. Button handlers rely on that null to do nothing.
const PersCarScripObj* CarSpawnerHandler::browsed() const {
    GameManager* gm = GameManager::SINGLETON.get();
    if (!gm || position_ < 0 || position_ >= gm->PersonalCarsCount()) return nullptr;
    return &gm->GetPersonalCarAt(position_);
}

// The model shown first: the car bought last, else the first catalogue entry, else 0.
std::int32_t CarSpawnerHandler::GetCarIndex() const {
    const GameData* d = DataHandler::data.get();
    if (d && !d->personalCars.empty()) return d->personalCars.back().ID;
    GameManager* gm = GameManager::SINGLETON.get();
    return gm && gm->PersonalCarsCount() > 0 ? gm->GetPersonalCarAt(0).carIndex : 0;
}

void CarSpawnerHandler::UpdateState() {
    PlayerController* player = PlayerController::SINGLETON.get();
    bool near = false;
    if (player) {
        // Height is ignored: only x and z count towards showDistance.
        const glm::vec3 d = player->transform().position() - transform().position();
        near = glm::length(glm::vec2(d.x, d.z)) < showDistance;
    }
    if (carSpawner && carSpawner->isVisible() && near)
        EnableUI();
    else
        DisableUI();
}

// Runs on each check while the player is near. The canvas and the ad mark are refreshed every
// time; the rest is skipped once a stand is in use, so the player's browsing is not reset.
void CarSpawnerHandler::EnableUI() {
    if (canvas) canvas->setEnabled(true);
    UpdateAdsImage();
    if (usingShopExposerIndex != -1) return;
    GameManager* gm = GameManager::SINGLETON.get();
    if (!gm || gm->PersonalCarsCount() == 0) return;
    if (currentCarIndex == -1) currentCarIndex = GetCarIndex();
    // The catalogue's IDs need not start at 0 or be dense: browse by position, keep the ID.
    position_ = 0;
    for (int i = 0; i < gm->PersonalCarsCount(); ++i)
        if (gm->GetPersonalCarAt(i).carIndex == currentCarIndex) position_ = i;
    // If no entry has the wanted ID, position_ stays 0 and the ID is replaced by that entry's,
    // which keeps the two in agreement.
    currentCarIndex = gm->GetPersonalCarAt(position_).carIndex;
    const PersCarScripObj& model = *browsed();
    RefreshCurrentCarUI(model);
    // When this gives -1 the panels are filled but no car is shown, and the next check tries again
    // because the index still says no stand is in use.
    usingShopExposerIndex = ShopExposersHandler::FindFirstEmptyExposer();
    if (usingShopExposerIndex >= 0 && ShopExposersHandler::SINGLETON) {
        const auto stands = ShopExposersHandler::SINGLETON->GetAllExposers();
        if (static_cast<size_t>(usingShopExposerIndex) < stands.size() &&
            stands[static_cast<size_t>(usingShopExposerIndex)])
            stands[static_cast<size_t>(usingShopExposerIndex)]->setActive(true);
        RefreshCarOnExposer(model);
        // Picture i belongs to stand i, so the screen has to switch to the texture of the stand
        // just taken.
        if (carImage && static_cast<size_t>(usingShopExposerIndex) < standPictures.size())
            carImage->texture = standPictures[static_cast<size_t>(usingShopExposerIndex)].get();
    }
}

void CarSpawnerHandler::DisableUI() {
    // UpdateState calls this on every check while the player is away; the enabled test makes the
    // closing work run once per departure.
    if (!canvas || !canvas->enabled()) return;
    canvas->setEnabled(false);
    if (colorPicker) colorPicker->Close();
    DisableUsedExposer();
}

void CarSpawnerHandler::DisableUsedExposer() {
    if (usingShopExposerIndex >= 0 && ShopExposersHandler::SINGLETON) {
        const auto stands = ShopExposersHandler::SINGLETON->GetAllExposers();
        if (static_cast<size_t>(usingShopExposerIndex) < stands.size() &&
            stands[static_cast<size_t>(usingShopExposerIndex)])
            stands[static_cast<size_t>(usingShopExposerIndex)]->setActive(false);
    }
    // Reset even if no stand could be switched off, so that the next EnableUI searches afresh.
    usingShopExposerIndex = -1;
}

void CarSpawnerHandler::UpdateAdsImage() {
    // The mark shows that a test drive will cost an ad; watchedVideo means one is already earned,
    // as AskToTestDrive then skips the ad.
    show(adsImage, !(DataHandler::data && DataHandler::data->watchedVideo));
}

void CarSpawnerHandler::RefreshCurrentCarUI(const PersCarScripObj& model) {
    // Ownership is looked up by currentCarIndex, not by the model passed in, so callers must set
    // that index to the model's ID first.
    const bool owned = DataHandler::data && DataHandler::data->OwnsPersonalCar(currentCarIndex);
    show(spawnCarPanel, owned);
    show(buyCarPanel, !owned);
    show(colorButton, model.canChangeColor);
    // The picker may still be open from the previous model; it is closed when this one cannot be
    // painted.
    if (!model.canChangeColor && colorPicker) colorPicker->Close();
    // An owned, paintable car loads its saved colour into chosenColor. For other models
    // chosenColor stays as it was.
    if (const PersonalCar* car = owned && model.canChangeColor ? ownedCar(currentCarIndex) : nullptr)
        chosenColor = {car->carColor.r, car->carColor.g, car->carColor.b, 255};
    if (carNameText) carNameText->setText(model.carName);
    if (GameManager* gm = GameManager::SINGLETON.get()) {
        carPowerSlider.SetValueOfSlider(ratio(model.carPower, gm->GetMaxPersCarPower()));
        carWeightSlider.SetValueOfSlider(ratio(model.carWeight, gm->GetMaxPersCarWeight()));
        carCapacitySlider.SetValueOfSlider(ratio(model.carCapacity, gm->GetMaxPersCarCapacity()));
    }
    // A price of 25000 is shown as 25.000$.
    if (carPriceText) carPriceText->setText(withDots(model.carPrice) + "$");
}

void CarSpawnerHandler::RefreshCarOnExposer(const PersCarScripObj& model) {
    if (usingShopExposerIndex < 0 || !ShopExposersHandler::SINGLETON) return;
    const auto handlers = ShopExposersHandler::SINGLETON->GetAllExposersHandlers();
    if (static_cast<size_t>(usingShopExposerIndex) >= handlers.size()) return;
    ExposerHandler* stand = handlers[static_cast<size_t>(usingShopExposerIndex)].get();
    if (!stand) return;
    // The shown copy is the model's look only: it stands still on the turntable.
    const eng::Color32 colour = ColorFor(model);
    const bool paint = model.canChangeColor;
    const eng::Prefab look = PersonalCarPrefab(model);
    // The stand receives a recipe that builds the car. Look, colour and paint flag are captured by
    // value, so the recipe does not depend on the model reference staying valid.
    stand->ChangeCarOnExposure({look.name,
                                [look, colour, paint] {
                                    eng::GameObject* car = look.build();
                                    if (paint) SetCarColor(car, colour);
                                    return car;
                                }},
                               model.rightHeightForExposer);
}

void CarSpawnerHandler::ScrollToNextCar() {
    GameManager* gm = GameManager::SINGLETON.get();
    if (!gm || gm->PersonalCarsCount() == 0) return;
    // Wraps from the last model to the first: with 5 models, position 4 goes to 0. The ID is
    // updated before the refreshes because they read it.
    position_ = position_ + 1 >= gm->PersonalCarsCount() ? 0 : position_ + 1;
    currentCarIndex = gm->GetPersonalCarAt(position_).carIndex;
    RefreshCurrentCarUI(*browsed());
    RefreshCarOnExposer(*browsed());
}

void CarSpawnerHandler::ScrollToPreviousCar() {
    GameManager* gm = GameManager::SINGLETON.get();
    if (!gm || gm->PersonalCarsCount() == 0) return;
    // Wraps the other way: with 5 models, position 0 goes to 4.
    position_ = position_ - 1 < 0 ? gm->PersonalCarsCount() - 1 : position_ - 1;
    currentCarIndex = gm->GetPersonalCarAt(position_).carIndex;
    RefreshCurrentCarUI(*browsed());
    RefreshCarOnExposer(*browsed());
}

// Try runs the checks and returns the list price without changing anything; Execute runs the same
// checks and then pays. The checks go from missing data to already owned to too little money, and
// the first that fails decides the error.
CommandResult CarSpawnerHandler::BuyPersonalCar(const PersCarScripObj& model, CommandMode mode,
                                                eng::Color32 colour) {
    GameData* d = DataHandler::data.get();
    CurrencyHandler* wallet = CurrencyHandler::SINGLETON.get();
    if (!d || !wallet) return CommandResult::Fail(CommandError::Unavailable);
    if (d->OwnsPersonalCar(model.carIndex)) return CommandResult::Fail(CommandError::AlreadyDone);
    if (d->moneyInWallet < model.carPrice)
        return CommandResult::Fail(CommandError::NotEnoughMoney, "Non possiedi abbastanza soldi!");
    if (mode == CommandMode::Try) return CommandResult::Ok(model.carPrice);
    // Remembered so that the result can report what really left the wallet, which may differ from
    // the list price: 50000 before and 32000 after gives 18000.
    const std::int32_t before = d->moneyInWallet;
    // Payment comes before the car is added, so a refusal by the wallet leaves the list of cars
    // untouched.
    if (!wallet->RemoveMoneys(model.carPrice, 0.1f, "per aver comperato una macchina personale"))
        return CommandResult::Fail(CommandError::NotEnoughMoney, "Non possiedi abbastanza soldi!");
    // Models with fixed paint are stored as white, whatever colour was passed.
    d->AddPersonalCar(PersonalCar(model.carIndex, toCarColor(model.canChangeColor ? colour : kWhite)));
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayOggettoComperatoClip();
    if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
    return CommandResult::Ok(static_cast<std::int64_t>(before) - d->moneyInWallet);
}

void CarSpawnerHandler::BuyCar() {
    const PersCarScripObj* model = browsed();
    if (!model) return;
    const CommandResult r = BuyPersonalCar(*model, CommandMode::Execute, ColorFor(*model));
    if (!r) {
        // Only a lack of money is reported to the player; other failures leave the screen as it
        // was.
        if (r.error == CommandError::NotEnoughMoney && messageHandler)
            messageHandler->SendMessageToUser(MittenteMessaggio::Banca, TipiDiMessaggio::Errore, r.message,
                                              4);
        return;
    }
    // The model is now owned, so this swaps the buy panel for the spawn panel.
    RefreshCurrentCarUI(*model);
}

// Painting is free, so success reports 0. Try confirms that the car is owned and stops before any
// change.
CommandResult CarSpawnerHandler::PaintPersonalCar(std::int32_t ID, eng::Color32 colour, CommandMode mode) {
    GameData* d = DataHandler::data.get();
    if (!d) return CommandResult::Fail(CommandError::Unavailable);
    if (!d->OwnsPersonalCar(ID)) return CommandResult::Fail(CommandError::NotFound);
    if (mode == CommandMode::Try) return CommandResult::Ok(0);
    colour.a = 255; // paint is opaque whatever the picker carried
    // Every car with this ID is painted, so the colour does not depend on which of them ownedCar
    // finds.
    for (PersonalCar& car : d->personalCars)
        if (car.ID == ID) car.carColor = toCarColor(colour);
    if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
    return CommandResult::Ok(0);
}

// Fixed-paint models come first, then the saved colour of an owned car, then the player's pick.
// Alpha is forced to 255 in the last two cases.
eng::Color32 CarSpawnerHandler::ColorFor(const PersCarScripObj& model) const {
    if (!model.canChangeColor) return kWhite;
    if (const PersonalCar* car = ownedCar(model.carIndex)) {
        const CarColor c = car->carColor;
        return {c.r, c.g, c.b, 255};
    }
    return {chosenColor.r, chosenColor.g, chosenColor.b, 255};
}

void CarSpawnerHandler::PreviewColor(eng::Color c) {
    const PersCarScripObj* model = browsed();
    if (!model || !model->canChangeColor) return;
    // Stored before the stand is looked up, so the pick is kept for a purchase even when no car is
    // on show.
    chosenColor = eng::toColor32({c.r, c.g, c.b, 1.0f});
    // Repaint the copy on the stand rather than rebuild it on every drag.
    if (usingShopExposerIndex < 0 || !ShopExposersHandler::SINGLETON) return;
    const auto handlers = ShopExposersHandler::SINGLETON->GetAllExposersHandlers();
    if (static_cast<size_t>(usingShopExposerIndex) >= handlers.size()) return;
    if (ExposerHandler* stand = handlers[static_cast<size_t>(usingShopExposerIndex)].get())
        SetCarColor(stand->CurrentCarObject(), chosenColor);
}

void CarSpawnerHandler::ChooseColor(eng::Color c) {
    const PersCarScripObj* model = browsed();
    if (!model || !model->canChangeColor) return;
    const bool owned = DataHandler::data && DataHandler::data->OwnsPersonalCar(model->carIndex);
    // Must come before painting: PreviewColor converts the pick into chosenColor, which is the
    // value saved on the owned car.
    PreviewColor(c);
    if (owned) PaintPersonalCar(model->carIndex, chosenColor, CommandMode::Execute);
}

// Returns null when the scene has set no drivable template. Colour is applied only to models that
// allow it, so the others keep the template's own paint.
eng::GameObject* CarSpawnerHandler::MakeCar(const PersCarScripObj& model, glm::vec3 position, float heading,
                                            eng::Color32 colour) const {
    if (!drivableTemplate) return nullptr;
    eng::GameObject* car =
        eng::instantiate(drivableTemplate(model), position, eng::math::quatFromEuler({0, heading, 0}));
    if (model.canChangeColor) SetCarColor(car, colour);
    return car;
}

// Does not check ownership, because TestDrive also uses it for models the player has not bought.
// It does nothing while the player is driving.
void CarSpawnerHandler::SpawnCar() {
    PlayerController* player = PlayerController::SINGLETON.get();
    const PersCarScripObj* model = browsed();
    if (!player || !model || player->IsDriving()) return;
    // The previous personal car goes first, so the new one takes its place instead of joining it.
    player->DestroyPersonalCar();
    const glm::vec3 at = carSpawnPosition ? carSpawnPosition->transform().position() : transform().position();
    // The car is turned a quarter from the spawner's heading: 30 degrees becomes 120, and without
    // a spawner it is 90.
    const float heading = (carSpawner ? carSpawner->transform().eulerAngles().y : 0.0f) + 90.0f;
    player->UpdatePersonalCar(MakeCar(*model, at, heading, ColorFor(*model)));
}

void CarSpawnerHandler::AskToTestDrive() {
    if (DataHandler::data && DataHandler::data->watchedVideo) {
        TestDrive();
        return;
    }
    if (!ads) return;
    // Pressing the button again before the reward arrives must not add a second listener, or one
    // reward would start the test drive twice.
    if (!hasAdsListener) {
        ads->OnUserRewarded.add(this, &CarSpawnerHandler::TestDrive);
        hasAdsListener = true;
    }
    ads->ShowAd();
}

void CarSpawnerHandler::TestDrive() {
    // Unsubscribed first, so that a later reward does not start another drive unless the player
    // asks for one. This also runs when the drive began without an ad.
    if (ads) ads->OnUserRewarded.remove(this, &CarSpawnerHandler::TestDrive);
    hasAdsListener = false;
    SpawnCar();
    if (InternetHandler::SINGLETON && InternetHandler::SINGLETON->screenSpaceMessageHandler)
        InternetHandler::SINGLETON->screenSpaceMessageHandler->SendMessageToUser(
            MittenteMessaggio::Pubblicita, TipiDiMessaggio::Successo,
            "Ecco a te una macchina in prova per 5 minuti!", 6);
    // The earned drive is used up and saved, so the next request needs an ad again unless the flag
    // is set anew.
    if (DataHandler::data) DataHandler::data->watchedVideo = false;
    if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
    // 300 seconds are the five minutes promised in the message.
    invoke("DestroyTestCar", 300, [this] { DestroyTestCar(); });
}

void CarSpawnerHandler::DestroyTestCar() {
    PlayerController* player = PlayerController::SINGLETON.get();
    if (!player) return;
    // The car is not taken away from under the player: while they are driving, the check repeats
    // every second, and the car goes at the first check after they get out.
    if (player->IsDriving()) {
        invoke("DestroyTestCar", 1, [this] { DestroyTestCar(); });
        return;
    }
    player->DestroyPersonalCar();
}
