/*
 * Pages through the cars the player owns but does not show, and moves a chosen one onto a
 * dealership stand. The page index is the source of the paging: RefreshInventory derives the
 * offset from it, puts the page's cars on the market stands, switches those stands and then raises
 * the event the screen draws from. Placing takes two steps: StartPlaceProcess stores the selection
 * and asks for the panel, and HandleItemDeployment later runs PlaceCar on that selection. PlaceCar
 * and ChangePriceInterest check everything first, so Try mode answers without changing anything.
 */
#include "game/dealership/InventoryHandler.h"

#include <algorithm>
#include <limits>

#include "engine/scene/GameObject.h"
#include "game/core/DataHandler.h"
#include "game/core/GameData.h"
#include "game/core/MessageHandler.h"
#include "game/core/SoundHandler.h"
#include "game/dealership/CarDealerHandler.h"
#include "game/dealership/ExposerHandler.h"
#include "game/dealership/ShopExposersHandler.h"
#include "game/market/ShopHandler.h"

eng::Ref<InventoryHandler> InventoryHandler::SINGLETON;
eng::Event<InventoryEvent> InventoryHandler::OnInventoryChanged;

namespace {

// Gives 0 without a record, so the index checks below refuse every index in that case. It is
// signed because callers subtract the page offset, which can pass the end of the list.
std::int32_t Count() {
    return DataHandler::data ? static_cast<std::int32_t>(DataHandler::data->carsInInventory.size()) : 0;
}

// The huge level for an unknown model makes IsLocked true and keeps the car out of the usable
// value.
std::int32_t LevelOf(const CarGeneratedItem& car) {
    const CarScripObj* entry =
        ShopHandler::SINGLETON ? ShopHandler::SINGLETON->GetCarWhichIndexIs(car.carTypeIndex) : nullptr;
    // A model the catalogue lacks can stand nowhere.
    return entry ? entry->carLevel : std::numeric_limits<std::int32_t>::max();
}

void Click() {
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayMouseClip();
}

void Save() {
    if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
}

// Totals are added in 64 bits and cut here: 3,000,000,000 becomes 2,147,483,647, and a negative
// total becomes 0.
std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

void InventoryHandler::awake() {
    SINGLETON = this;
}

void InventoryHandler::onDestroy() {
    DataHandler::OnCarSold.remove(this, &InventoryHandler::OnCarSold);
    // Another instance may have taken the place in awake since, and its reference must survive
    // this one's end.
    if (SINGLETON == this) SINGLETON.reset();
}

void InventoryHandler::start() {
    // With one stand the lock marks do not depend on whether it is taken.
    if (DataHandler::data && DataHandler::data->dealershipExposersLevels.size() >= 2)
        DataHandler::OnCarSold.add(this, &InventoryHandler::OnCarSold);
}

// A sale frees a stand, which can raise HighestUsableLevel and so open cars that were locked.
void InventoryHandler::OnCarSold() {
    RefreshInventory();
}

// Without a dealer the answer is -1, below level 0, so cars of level 0 and up count as locked.
std::int32_t InventoryHandler::HighestUsableLevel() {
    const CarDealerHandler* dealer = CarDealerHandler::SINGLETON.get();
    if (!dealer) return -1;
    const bool hasToHaveSpace = DataHandler::data && DataHandler::data->dealershipExposersLevels.size() > 1;
    return dealer->GetHighestLevelExposerInDealership(hasToHaveSpace);
}

std::int32_t InventoryHandler::ShownOnPage() const {
    // With 19 cars, offset 16 gives 3 and offset 8 gives 11, cut to 8. An offset past the end
    // gives a negative number, cut to 0.
    return std::clamp(Count() - pageOffset, 0, kPageSize);
}

bool InventoryHandler::IsLocked(std::int32_t index) const {
    if (!DataHandler::data || index < 0 || index >= Count()) return true;
    // The comparison is strict: a stand of exactly the car's level is high enough.
    return HighestUsableLevel() < LevelOf(DataHandler::data->carsInInventory[static_cast<size_t>(index)]);
}

bool InventoryHandler::NextPageInteractable() const {
    // With 16 cars the second page has offset 8, and 8 + 8 is not below 16, so no empty third page
    // is offered.
    return pageOffset + kPageSize < Count();
}

CarGeneratedItem InventoryHandler::SelectedCar() const {
    if (!DataHandler::data || selectedCarIDwithOffset < 0 || selectedCarIDwithOffset >= Count())
        return CarGeneratedItem(0, 0, 0, 0, 0, CarColor{0, 0, 0, 0});
    return DataHandler::data->carsInInventory[static_cast<size_t>(selectedCarIDwithOffset)];
}

void InventoryHandler::PreviousPage() {
    currentPageIndex -= 1;
    RefreshInventory();
    Click();
}

void InventoryHandler::NextPage() {
    currentPageIndex += 1;
    RefreshInventory();
    Click();
}

void InventoryHandler::ResetInventoryToStartPage() {
    currentPageIndex = 0;
    RefreshInventory();
}

void InventoryHandler::RefreshInventory() {
    // The clamp must come before the offset is computed: stepping back from page 0 gives -1, which
    // would otherwise make an offset of -8.
    currentPageIndex = std::max(currentPageIndex, 0);
    pageOffset = currentPageIndex * kPageSize;
    ShopExposersHandler* stands = ShopExposersHandler::SINGLETON.get();
    const std::int32_t shown = ShownOnPage();
    // A count above 0 means a record exists, so the body can read it without its own check.
    for (std::int32_t k = 0; k < shown && stands; ++k) {
        const size_t i = static_cast<size_t>(k);
        if (i < stands->exposersHandlers.size() && stands->exposersHandlers[i])
            stands->exposersHandlers[i]->ChangeCarOnExposure(
                DataHandler::data->carsInInventory[static_cast<size_t>(pageOffset + k)]);
    }
    EnableNeededExposers();
    // Raised last, so listeners read the new offset and find the stands already switched.
    OnInventoryChanged.raise(InventoryEvent::Page);
}

void InventoryHandler::EnableNeededExposers() {
    ShopExposersHandler* stands = ShopExposersHandler::SINGLETON.get();
    if (!stands) return;
    // With 11 cars and offset 8 this is 3, so stands 0 to 2 go on and the rest off. It can exceed
    // the page size or be negative; the comparison copes with both.
    const std::int32_t needed = Count() - pageOffset;
    for (size_t i = 0; i < stands->exposersTransform.size(); ++i)
        if (eng::GameObject* go = stands->exposersTransform[i].get()) {
            const bool on = static_cast<std::int32_t>(i) < needed;
            if (go->activeSelf() != on) go->setActive(on);
        }
}

void InventoryHandler::StartPlaceProcess(std::int32_t buttonID) {
    // Adds the page offset to the row: row 2 on the page at offset 8 is list index 10. A refused
    // car stays selected too.
    selectedCarIDwithOffset = buttonID + pageOffset;
    selectedCarID = buttonID;
    if (IsLocked(selectedCarIDwithOffset)) {
        if (laptopMessageHandler)
            laptopMessageHandler->SendMessageToUser(
                MittenteMessaggio::Inventario, TipiDiMessaggio::Errore,
                "Il livello del tuo espositore e' troppo basso, potenzialo!", 6);
        return;
    }
    Click();
    OnInventoryChanged.raise(InventoryEvent::ConfirmAsked);
}

// Only the sign of delta matters; the step is kInterestStep. Without a record or with a bad index
// the answer is NotFound.
CommandResult InventoryHandler::ChangePriceInterest(std::int32_t index, std::int32_t delta,
                                                    CommandMode mode) {
    GameData* data = DataHandler::data.get();
    if (!data || index < 0 || index >= Count()) return CommandResult::Fail(CommandError::NotFound);
    CarGeneratedItem car = data->carsInInventory[static_cast<size_t>(index)];
    // From 90 a raise reaches 95, and the next is refused; from 5 a cut reaches 0, and the next is
    // refused.
    if ((delta > 0 && car.priceInterest > 94) || (delta < 0 && car.priceInterest < 1) || delta == 0)
        return CommandResult::Fail(CommandError::AlreadyDone);
    if (mode == CommandMode::Try) return CommandResult::Ok();
    car.priceInterest += delta > 0 ? kInterestStep : -kInterestStep;
    data->carsInInventory[static_cast<size_t>(index)] = car;
    Save();
    return CommandResult::Ok();
}

void InventoryHandler::IncreasePriceInterest() {
    if (!ChangePriceInterest(selectedCarIDwithOffset, +1, CommandMode::Execute)) return;
    OnInventoryChanged.raise(InventoryEvent::ConfirmUpdate);
    Click();
}

void InventoryHandler::DecreasePriceInterest() {
    if (!ChangePriceInterest(selectedCarIDwithOffset, -1, CommandMode::Execute)) return;
    OnInventoryChanged.raise(InventoryEvent::ConfirmUpdate);
    Click();
}

CommandResult InventoryHandler::PlaceCar(std::int32_t index, CommandMode mode) {
    GameData* data = DataHandler::data.get();
    CarDealerHandler* dealer = CarDealerHandler::SINGLETON.get();
    if (!data || !dealer) return CommandResult::Fail(CommandError::Unavailable);
    if (index < 0 || index >= Count()) return CommandResult::Fail(CommandError::NotFound);
    const CarGeneratedItem car = data->carsInInventory[static_cast<size_t>(index)];
    // Checked before the search for space, so a car above the usable level gets the advice to
    // upgrade and not the message that the building is full.
    if (IsLocked(index))
        return CommandResult::Fail(CommandError::LevelTooLow,
                                   "Il livello del tuo espositore e' troppo basso, potenzialo!");
    // A free stand of the car's level: with one stand taken, or higher stands all full,
    // the building has no room for it.
    if (dealer->HasSpaceInDealership() < 0 || dealer->HasSpaceInDealershipForCarLevel(LevelOf(car)) < 0)
        return CommandResult::Fail(CommandError::NoFreeSlot, "La concessionaria e' piena!");
    if (mode == CommandMode::Try) return CommandResult::Ok();
    // The stand must accept the car before the records change; a refusal here leaves both lists as
    // they were.
    if (dealer->AddCarToExposure(car) < 0)
        return CommandResult::Fail(CommandError::NoFreeSlot, "La concessionaria e' piena!");
    data->AddCarFromCarsOnExposureAt(car);
    data->RemoveCarFromCarsInInventoryAt(static_cast<size_t>(index));
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayEsposizioneMacchinaClip();
    // Saved after both list changes, so the car is not stored in both lists or in neither.
    Save();
    return CommandResult::Ok();
}

void InventoryHandler::HandleItemDeployment() {
    const CommandResult r = PlaceCar(selectedCarIDwithOffset, CommandMode::Execute);
    if (!r) {
        // LevelTooLow and NoFreeSlot carry a text; NotFound and Unavailable do not and stay
        // silent.
        if (laptopMessageHandler && !r.message.empty())
            laptopMessageHandler->SendMessageToUser(MittenteMessaggio::Inventario, TipiDiMessaggio::Errore,
                                                    r.message, 6);
        return;
    }
    // Placing the ninth of nine cars from the second page leaves 8 cars at offset 8, an empty
    // page, so the view steps back one.
    if (pageOffset >= Count() && currentPageIndex != 0) PreviousPage();
    RefreshInventory();
}

std::int32_t InventoryHandler::GetInventoryValue() {
    if (!DataHandler::data) return 0;
    std::int64_t sum = 0;
    for (const CarGeneratedItem& car : DataHandler::data->carsInInventory)
        sum += car.price;
    return Clamp32(sum);
}

std::int32_t InventoryHandler::GetInventoryValueOfCarsThatCanBeUsed() {
    if (!DataHandler::data) return 0;
    // Passing false counts taken stands as well, so this value does not drop merely because stands
    // are occupied, unlike the lock marks.
    const std::int32_t highest = CarDealerHandler::SINGLETON
                                     ? CarDealerHandler::SINGLETON->GetHighestLevelExposerInDealership(false)
                                     : -1;
    std::int64_t sum = 0;
    for (const CarGeneratedItem& car : DataHandler::data->carsInInventory)
        if (LevelOf(car) <= highest) sum += car.price;
    return Clamp32(sum);
}
