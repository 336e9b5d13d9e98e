/*
 * Keeps the stands, tablets and doors of one dealership building working together. Placing a car
 * looks up its level in the shop's catalogue, picks a free stand by tablet level and hands the
 * record to that stand. A customer's attempt compares a draw with the sale chance and, on success,
 * pays, clears the stand, drops the record from the saved data and saves. Stands and tablets are
 * matched by index, so both vectors must keep the same order. ActivateDealership has to run before
 * other code can reach the building through SINGLETON.
 */
#include "game/dealership/CarDealerHandler.h"

#include <algorithm>
#include <limits>

#include "engine/math/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Transform.h"
#include "game/core/DataHandler.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/SoundHandler.h"
#include "game/dealership/ExposerHandler.h"
#include "game/dealership/IpadHandler.h"
#include "game/dealership/SaleRule.h"
#include "game/market/CurrencyHandler.h"
#include "game/market/ShopHandler.h"

eng::Ref<CarDealerHandler> CarDealerHandler::SINGLETON;

// Clears SINGLETON only when it refers to this building, so destroying an inactive one leaves the
// active one reachable.
void CarDealerHandler::onDestroy() {
    if (SINGLETON == this) SINGLETON.reset();
}

// The bounds check for the stand lookups here: a bad index and an empty slot both give null, so
// callers need a single test.
ExposerHandler* CarDealerHandler::ExposerAt(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int32_t>(carDealerExposers.size())) return nullptr;
    return carDealerExposers[static_cast<size_t>(index)].get();
}

std::int32_t CarDealerHandler::ExposerLevel(std::int32_t index) const {
    if (index >= 0 && index < static_cast<std::int32_t>(carDealerHandlers.size()))
        if (const IpadHandler* tablet = carDealerHandlers[static_cast<size_t>(index)].get())
            return tablet->GetDealershipExposerLevel();
    // Reached when the index has no tablet, either because it is out of range or because the slot
    // is empty. The saved level is used if there is one.
    const GameData* data = DataHandler::data.get();
    if (data && index >= 0 && index < static_cast<std::int32_t>(data->dealershipExposersLevels.size()))
        return data->dealershipExposersLevels[static_cast<size_t>(index)];
    return 1;
}

std::int32_t CarDealerHandler::HasSpaceInDealership() const {
    for (std::int32_t i = 0; i < GetDealerShipNPCsCapacity(); ++i) {
        const ExposerHandler* e = ExposerAt(i);
        if (e && !e->HasCarOnExposure()) return i;
    }
    return -1;
}

std::int32_t CarDealerHandler::HasSpaceInDealershipForCarLevel(std::int32_t level) const {
    // 999 acts as an upper bound, so a stand has to be below that level to be chosen. With free
    // stands of levels 3, 1, 2, 2 and a car of level 2, stand 0 is taken first, stand 1 is too
    // low, stand 2 replaces stand 0, and stand 3 only ties, so the result is 2.
    std::int32_t best = -1, bestLevel = 999;
    for (std::int32_t i = 0; i < GetDealerShipNPCsCapacity(); ++i) {
        const ExposerHandler* e = ExposerAt(i);
        if (!e || e->HasCarOnExposure()) continue;
        const std::int32_t l = ExposerLevel(i);
        if (l >= level && l < bestLevel) {
            best = i;
            bestLevel = l;
        }
    }
    return best;
}

std::int32_t CarDealerHandler::GetHighestLevelExposerInDealership(bool hasToHaveSpace) const {
    std::int32_t highest = -1;
    for (std::int32_t i = 0; i < GetDealerShipNPCsCapacity(); ++i) {
        const ExposerHandler* e = ExposerAt(i);
        // With hasToHaveSpace false, occupied stands count too; empty slots are skipped in both
        // cases.
        if (!e || (hasToHaveSpace && e->HasCarOnExposure())) continue;
        highest = std::max(highest, ExposerLevel(i));
    }
    return highest;
}

std::int32_t CarDealerHandler::AddCarToExposure(const CarGeneratedItem& carItem) {
    // The record carries only the model's index, so its level has to come from the shop's
    // catalogue. With no shop the entry is null and the car is not placed.
    const CarScripObj* entry =
        ShopHandler::SINGLETON ? ShopHandler::SINGLETON->GetCarWhichIndexIs(carItem.carTypeIndex) : nullptr;
    if (!entry) {
        eng::logWarning("CarDealerHandler: no catalogue model ", carItem.carTypeIndex, "; not placed");
        return -1;
    }
    const std::int32_t index = HasSpaceInDealershipForCarLevel(entry->carLevel);
    if (index < 0) {
        // Callers check level and space first; a miss here must not touch any stand.
        eng::logWarning("CarDealerHandler: no free stand of level ", entry->carLevel, " for model ",
                        carItem.carTypeIndex);
        return -1;
    }
    // The index comes from a search that skips null stands, so ExposerAt cannot return null here.
    ExposerAt(index)->ChangeCarOnExposure(carItem);
    AskGameManagerToBakeReflections();
    return index;
}

eng::Transform* CarDealerHandler::GetDealerExposerAtIndex(std::int32_t index) const {
    ExposerHandler* e = ExposerAt(index);
    return e ? &e->transform() : nullptr;
}

std::int32_t CarDealerHandler::SaleChance(const CarGeneratedItem& car) {
    return salerule::SaleChance(car);
}

std::int32_t CarDealerHandler::SalePrice(const CarGeneratedItem& car) {
    return salerule::SalePrice(car);
}

CarDealerHandler::DealerExposerStates
CarDealerHandler::AttemptBuyDealerExposerCarAtIndex(std::int32_t index) {
    const ExposerHandler* e = ExposerAt(index);
    // Tested before drawing so that an empty stand does not consume a random number; the overload
    // tests again because it can be called directly.
    if (!e || !e->HasCarOnExposure()) return DealerExposerStates::Empty;
    return AttemptBuyDealerExposerCarAtIndex(index, eng::Random::range(0, 100));
}

CarDealerHandler::DealerExposerStates CarDealerHandler::AttemptBuyDealerExposerCarAtIndex(std::int32_t index,
                                                                                          std::int32_t draw) {
    ExposerHandler* e = ExposerAt(index);
    if (!e || !e->HasCarOnExposure()) return DealerExposerStates::Empty;
    // A copy, because the stand is cleared below while the record is still needed to find its
    // entry in the saved data.
    const CarGeneratedItem record = e->GetCarOnExposure();
    // A draw equal to the chance still sells: with a chance of 40, a draw of 40 buys and 41
    // refuses.
    if (draw > SaleChance(record)) {
        const std::int32_t middle = ShopHandler::SINGLETON ? ShopHandler::SINGLETON->middleKilometerUsage : 0;
        // The refusal's reason depends on kilometres alone. With a middle of 80000, a car at 80000
        // is TooExpensive and one at 80001 is TooManyKms. Without a shop the middle is 0.
        return record.madeKM <= middle ? DealerExposerStates::TooExpensive : DealerExposerStates::TooManyKms;
    }
    const std::int32_t paid = SalePrice(record);
    // CurrencyHandler takes the payment when there is one; otherwise the money goes straight into
    // the saved wallet.
    if (CurrencyHandler::SINGLETON)
        CurrencyHandler::SINGLETON->AddMoneys(paid);
    else if (DataHandler::data)
        DataHandler::data->AddMoneyInWallet(paid);
    e->RemoveCarOnExposure();
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayOggettoComperatoClip();
    if (DataHandler::data) DataHandler::data->RemoveCarFromCarsOnExposureAt(record);
    AskGameManagerToBakeReflections();
    // Saved last, so that the payment and the removed record are written together.
    if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
    return DealerExposerStates::Bought;
}

std::int32_t CarDealerHandler::GetCarsOnExposureValue() const {
    // Summed in 64 bits and clamped, since a few dear cars can exceed 32 bits: three at 1000000000
    // add up to 3000000000, which is returned as 2147483647.
    std::int64_t sum = 0;
    for (const auto& e : carDealerExposers)
        if (e && e->HasCarOnExposure()) sum += e->GetCarOnExposure().price;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(sum, 0, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t CarDealerHandler::GetExposersValue() const {
    std::int64_t sum = 0;
    for (const auto& t : carDealerHandlers)
        if (t) sum += t->GetDealershipExposerValue();
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(sum, 0, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t CarDealerHandler::GetHandlerIndex(const IpadHandler* comparison) const {
    for (size_t i = 0; i < carDealerHandlers.size(); ++i)
        if (carDealerHandlers[i].get() == comparison) return static_cast<std::int32_t>(i);
    return -1;
}

void CarDealerHandler::ActivateDealership() {
    // First: each tablet learns its index from the building in use.
    SINGLETON = this;
    // Each tablet is given its position in carDealerHandlers, which is also the index of its
    // stand.
    for (const auto& t : carDealerHandlers)
        if (t) t->Activate(GetHandlerIndex(t.get()));
    for (const DoorInfo& d : doorInfos) {
        if (!d.door) continue;
        d.door->transform().setLocalPosition(d.openPos);
        d.door->transform().setLocalEulerAngles(d.openRot);
    }
}

// Puts back the doors' closed poses and then deactivates the tablets. SINGLETON is left as it is;
// it changes when another building activates or this one is destroyed.
void CarDealerHandler::DeactivateDealership() {
    for (const DoorInfo& d : doorInfos) {
        if (!d.door) continue;
        d.door->transform().setLocalPosition(d.closedPos);
        d.door->transform().setLocalEulerAngles(d.closedRot);
    }
    for (const auto& t : carDealerHandlers)
        if (t) t->DeActivate();
}

void CarDealerHandler::AskGameManagerToBakeReflections() {
    // Baking is requested only while the player's data has realtime reflections switched on.
    if (DataHandler::data && DataHandler::data->realtimeReflections && GameManager::SINGLETON)
        GameManager::SINGLETON->BakeReflectionPrope();
}
