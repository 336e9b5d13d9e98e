/*
 * Keeps one dealership building open among this object's children, fills its stands from the game
 * data and sells the next one. Awake closes the other buildings; once the game data is ready, the
 * current one is opened, the sale panels are updated and the stands are filled shortly after. From
 * then on a once-a-second check follows the next building's price, and a purchase raises
 * currentDealership and runs the same closing and opening steps again. The methods share that
 * number: building n is child n - 1, and its sale entry is element n - 2.
 */
#include "game/dealership/DealershipModelHandler.h"

#include <algorithm>
#include <cctype>

#include "engine/physics/CharacterController.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "game/core/DataHandler.h"
#include "game/core/GameData.h"
#include "game/core/MessageHandler.h"
#include "game/core/MoneyText.h"
#include "game/core/SoundHandler.h"
#include "game/dealership/CarDealerHandler.h"
#include "game/dealership/ExposerHandler.h"
#include "game/dealership/InterationCanvasHandler.h"
#include "game/driving/InputHandler.h"
#include "game/driving/PlayerController.h"
#include "game/market/CurrencyHandler.h"
#include "game/market/ShopHandler.h"
#include "game/online/InternetHandler.h"

eng::Ref<DealershipModelHandler> DealershipModelHandler::SINGLETON;
eng::Event<> DealershipModelHandler::OnDealershipChanged;

namespace {

// Without game data building 1 counts as the one in use, so awake can already run before the data
// is there.
std::int32_t CurrentDealership() {
    return DataHandler::data ? DataHandler::data->currentDealership : 1;
}

glm::vec4 ToVec(eng::Color32 c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

std::string Lower(std::string s) {
    // tolower is undefined for negative values other than EOF, so a char that may be signed goes
    // through unsigned char first.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

void DealershipModelHandler::awake() {
    SINGLETON = this;
    DeactivateUselessDealerships();
    DataHandler::OnGameVariablesInitialized.add(this, &DealershipModelHandler::OnGameVariablesInitialized);
}

void DealershipModelHandler::onDestroy() {
    DataHandler::OnGameVariablesInitialized.remove(this, &DealershipModelHandler::OnGameVariablesInitialized);
    // Cleared only while it still points here, so destroying an old instance does not drop a newer
    // one that has taken its place.
    if (SINGLETON == this) SINGLETON.reset();
}

void DealershipModelHandler::OnGameVariablesInitialized() {
    ActivateRightDealership();
    StartupAndOptimizeDealerships();
}

void DealershipModelHandler::start() {
    // The next building's entry is element current - 1. When the last building is in use there is
    // none, and the check is not started.
    if (CurrentDealership() - 1 < static_cast<std::int32_t>(availableDealerships.size()))
        invoke("UpdateState", 1, [this] { UpdateState(); });
}

// Numbers start at 1 and children at 0: number 3 is child 2. Zero, negative and too large numbers
// give null.
eng::GameObject* DealershipModelHandler::Building(std::int32_t number) const {
    eng::Transform& t = const_cast<DealershipModelHandler*>(this)->transform();
    if (number < 1 || number > t.childCount()) return nullptr;
    return t.getChild(number - 1)->gameObject();
}

void DealershipModelHandler::DeactivateUselessDealerships() {
    const std::int32_t current = CurrentDealership();
    for (int k = 0; k < transform().childCount(); ++k) {
        eng::GameObject* b = transform().getChild(k)->gameObject();
        auto* dealer = b->getComponent<CarDealerHandler>();
        // Child k is building k + 1. The current building is skipped, and so is a child with no
        // dealer, which keeps whatever state it has.
        if (k + 1 == current || !dealer) continue;
        dealer->DeactivateDealership();
        b->setActive(false);
    }
}

void DealershipModelHandler::ActivateRightDealership() {
    PlayerController* player = PlayerController::SINGLETON.get();
    eng::CharacterController* walker = player ? player->controller.get() : nullptr;
    if (placePlayerOnActivate) {
        if (walker) walker->setEnabled(false);
        if (player && player->input) {
            player->input->mouseX = 0;
            player->input->mouseY = 0;
        }
    }
    eng::GameObject* building = Building(CurrentDealership());
    if (!building) {
        eng::logError("DealershipModelHandler: no building ", CurrentDealership());
        return;
    }
    building->setActive(true);
    if (auto* dealer = building->getComponent<CarDealerHandler>()) dealer->ActivateDealership();
    eng::Transform& b = building->transform();
    if (b.childCount() > 1) b.getChild(1)->gameObject()->setActive(true);
    if (placePlayerOnActivate && player && b.childCount() > 0) {
        // Child 0 supplies the arrival position but not the facing: the rotation is reset to
        // identity (glm takes w first). The walker was switched off above, before this jump.
        player->transform().setPosition(b.getChild(0)->position());
        player->transform().setRotation(glm::quat(1, 0, 0, 0));
    }
    if (walker) walker->setEnabled(true);
    // The market follows the building in use.
    if (ShopHandler::SINGLETON) ShopHandler::SINGLETON->shopRefreshTimeInMinutes = ShopRefreshTime();
    // Delayed by one frame's time, so the stands are filled after the building has been activated
    // rather than in the middle of this call.
    invoke("SetupCarOnExposers", eng::Time::deltaTime(), [this] { SetupCarOnExposers(); });
}

// Rebuilds the stands from carsOnExposure and can run again after a move. Clearing a stand removes
// its model and leaves the stored list alone, so the list can be read right afterwards.
void DealershipModelHandler::SetupCarOnExposers() {
    GameData* data = DataHandler::data.get();
    CarDealerHandler* dealer = CarDealerHandler::SINGLETON.get();
    if (!data || !dealer) return;
    // Stands already showing a car (the same player's cars after a move) are cleared first.
    for (std::int32_t i = 0; i < dealer->GetDealerShipNPCsCapacity(); ++i)
        if (ExposerHandler* e = dealer->ExposerAt(i)) e->RemoveCarOnExposure();
    std::vector<CarGeneratedItem> placed, homeless;
    for (const CarGeneratedItem& car : data->carsOnExposure) {
        // A negative result means that no stand took the car.
        if (dealer->AddCarToExposureFromData(car) >= 0)
            placed.push_back(car);
        else
            homeless.push_back(car);
    }
    // With a stand for every car the stored list is already right, so it is neither rewritten nor
    // saved.
    if (homeless.empty()) return;
    // More stored cars than stands of their level (an edited save, a smaller building):
    // they wait in the inventory instead of vanishing from the game.
    eng::logWarning("DealershipModelHandler: ", homeless.size(),
                    " exposed cars had no stand; back to the inventory");
    // Replaced only after the loop, which walks this same list. With five stored cars and three
    // stands taken, three stay here and two are appended to the inventory.
    data->carsOnExposure = std::move(placed);
    for (const CarGeneratedItem& car : homeless)
        data->carsInInventory.push_back(car);
    if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
}

void DealershipModelHandler::StartupAndOptimizeDealerships() {
    const std::int32_t current = CurrentDealership();
    for (DealershipShopStruct& d : availableDealerships) {
        if (d.nameText) d.nameText->setText(d.name);
        if (d.priceText) d.priceText->setText(FormatNumberWithDotsEveryTousand(d.prize) + "$");
        // An entry with concessIndex 3 keeps its sale props while building 1 or 2 is in use and
        // loses them from building 3 on. The texts are outside this test and are set for each
        // entry.
        if (current >= d.concessIndex) {
            if (d.interactableObject) eng::destroy(d.interactableObject.get());
            if (d.confetti) eng::destroy(d.confetti.get());
            if (d.dealershipViewPosition) eng::destroy(d.dealershipViewPosition.get());
        }
    }
}

std::int32_t DealershipModelHandler::GetDealershipValue() const {
    const std::int32_t current = CurrentDealership();
    // Building 1 has no entry and is worth 0, as is a number past the end of the list. Building 3
    // reads element 1.
    if (current <= 1 || current - 2 >= static_cast<std::int32_t>(availableDealerships.size())) return 0;
    return availableDealerships[static_cast<size_t>(current - 2)].prize;
}

std::int32_t DealershipModelHandler::BusWaitTime() const {
    const std::int32_t current = CurrentDealership();
    // The same index rule as GetDealershipValue, but the fallback is building 1's own setting
    // instead of 0.
    if (current <= 1 || current - 2 >= static_cast<std::int32_t>(availableDealerships.size()))
        return firstBusWaitTime;
    return availableDealerships[static_cast<size_t>(current - 2)].busWaitTime;
}

std::int32_t DealershipModelHandler::ShopRefreshTime() const {
    const std::int32_t current = CurrentDealership();
    if (current <= 1 || current - 2 >= static_cast<std::int32_t>(availableDealerships.size()))
        return firstShopRefreshTime;
    return availableDealerships[static_cast<size_t>(current - 2)].shopRefreshTime;
}

// Looks at the building after the current one: with building 3 in use, next is 2, the entry of
// building 4.
void DealershipModelHandler::UpdateState() {
    const std::int32_t next = CurrentDealership() - 1;
    if (next < 0 || next >= static_cast<std::int32_t>(availableDealerships.size())) return;
    DealershipShopStruct& d = availableDealerships[static_cast<size_t>(next)];
    const bool affordable =
        CurrencyHandler::SINGLETON && CurrencyHandler::SINGLETON->HasEnoughtMoneysToReach(d.prize);
    if (d.interationHandler) d.interationHandler->ToggleCanvas(affordable);
    if (d.priceText)
        d.priceText->setColor(affordable ? ToVec(eng::Color32{60, 190, 90, 255})
                                         : ToVec(eng::Color32{232, 72, 68, 255}));
    // A single delayed call that each run renews. Once no next building exists, the return above
    // ends the chain.
    invoke("UpdateState", 1, [this] { UpdateState(); });
}

// The checks come before any change, so a refusal there leaves the data as it was. Try stops after
// them and reports the full price; Execute goes on to pay and move.
CommandResult DealershipModelHandler::BuyDealership(std::int32_t dealershipIndex, CommandMode mode) {
    GameData* data = DataHandler::data.get();
    if (!data || !CurrencyHandler::SINGLETON) return CommandResult::Fail(CommandError::Unavailable);
    // With building 2 in use, 3 passes and reads element 1, while 2 or 4 is NotFound. The range
    // test also covers a next number that has no entry.
    if (dealershipIndex != data->currentDealership + 1 || dealershipIndex - 2 < 0 ||
        dealershipIndex - 2 >= static_cast<std::int32_t>(availableDealerships.size()))
        return CommandResult::Fail(CommandError::NotFound);
    DealershipShopStruct& d = availableDealerships[static_cast<size_t>(dealershipIndex - 2)];
    if (!CurrencyHandler::SINGLETON->HasEnoughtMoneysToReach(d.prize))
        return CommandResult::Fail(CommandError::NotEnoughMoney, "Non possiedi abbastanza soldi!");
    if (mode == CommandMode::Try) return CommandResult::Ok(d.prize);
    // Kept to work out at the end what really left the wallet, which may differ from the price.
    const std::int32_t before = data->moneyInWallet;
    // The last step that can refuse, so it comes before currentDealership and the levels are
    // touched.
    if (!CurrencyHandler::SINGLETON->RemoveMoneys(d.prize, 0.25f, "per aver comperato la " + Lower(d.name)))
        return CommandResult::Fail(CommandError::NotEnoughMoney, "Non possiedi abbastanza soldi!");
    data->currentDealership += 1;
    auto& levels = data->dealershipExposersLevels;
    // The list only grows, so levels already reached are kept: {3, 2} with a quantity of 4 becomes
    // {3, 2, 1, 1}.
    while (static_cast<std::int32_t>(levels.size()) < d.exposersQuantity)
        levels.push_back(1);
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayWinSoundClip();
    if (PlayerController* player = PlayerController::SINGLETON.get()) {
        if (d.dealershipViewPosition) player->AnimateLookingAtDealership(d.dealershipViewPosition.get());
        // The clean-up can destroy this entry's view position and confetti, so it waits until the
        // player's look at the building is over. With no player it runs at once.
        invoke("StartupAndOptimizeDealerships", static_cast<float>(player->animateLookDuration),
               [this] { StartupAndOptimizeDealerships(); });
    } else {
        StartupAndOptimizeDealerships();
    }
    if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
    if (d.interationHandler) d.interationHandler->ToggleCanvas(false);
    // Both calls read currentDealership, which was raised above: the old building is closed here
    // and the new one opened next. Listeners are told after that, when the move is in place.
    DeactivateUselessDealerships();
    ActivateRightDealership();
    OnDealershipChanged.raise();
    if (d.confetti) d.confetti->setActive(true);
    if (CurrentDealership() - 1 < static_cast<std::int32_t>(availableDealerships.size()) &&
        !isInvoking("UpdateState"))
        invoke("UpdateState", 1, [this] { UpdateState(); });
    return CommandResult::Ok(static_cast<std::int64_t>(before) - data->moneyInWallet);
}

void DealershipModelHandler::BuyDealership(std::int32_t dealershipIndex) {
    const CommandResult r = BuyDealership(dealershipIndex, CommandMode::Execute);
    // Success, NotFound and Unavailable end here without a message; only the lack of money is
    // shown to the player.
    if (r.error != CommandError::NotEnoughMoney) return;
    if (InternetHandler::SINGLETON && InternetHandler::SINGLETON->screenSpaceMessageHandler)
        InternetHandler::SINGLETON->screenSpaceMessageHandler->SendMessageToUser(
            MittenteMessaggio::Banca, TipiDiMessaggio::Errore, r.message, 4);
}
