/*
 * Changes the money and the car lists of the game record in memory. Money is computed in 64 bits
 * and then held to the 32-bit range. Removals by position share one bounds-checked helper, and
 * only removals from the exposure raise an event, after the list has changed, so listeners see the
 * new list.
 */
#include "game/core/GameData.h"

#include <algorithm>

#include "engine/math/Mathf.h"
#include "engine/scene/Check.h"
#include "game/core/DateText.h"

// Static, so a removal on any GameData object raises it, not just one on the live record.
eng::Event<> GameData::OnExposureRemoved;

namespace {

void RemoveAt(std::vector<CarGeneratedItem>& list, std::size_t index) {
    ENG_FAIL_COND_MSG(index >= list.size(), "GameData: car list removal needs a position inside the list");
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

void NotifyExposureRemoved() {
    GameData::OnExposureRemoved.raise();
}

} // namespace

// An empty string would not parse as a date, so a new record starts with the null date's text.
GameData::GameData() : lastShopRefreshDate(NullDateText()) {}

void GameData::AddMoneyInWallet(std::int32_t amout) {
    // Saturates: a fortune that wrapped negative would be "repaired" to 500,000.
    moneyInWallet = SaturatedMoney(std::int64_t{moneyInWallet} + amout);
}

// The balance may go below zero: 100 less 300 gives -200. A negative amount adds money.
void GameData::RemoveMoneyInWallet(std::int32_t amout) {
    moneyInWallet = SaturatedMoney(std::int64_t{moneyInWallet} - amout);
}

std::int32_t GameData::SaturatedMoney(std::int64_t amount) {
    return eng::math::clampToInt32(amount);
}

void GameData::ResetAllShopLists() {
    newCarsInShop = {};
    usedCarsInShop = {};
}

void GameData::RemoveCarFromNewCarsInShopAt(std::size_t index) {
    RemoveAt(newCarsInShop, index);
}
void GameData::AddCarFromNewCarsInShopAt(const CarGeneratedItem& item) {
    newCarsInShop.push_back(item);
}
void GameData::RemoveCarFromUsedCarsInShopAt(std::size_t index) {
    RemoveAt(usedCarsInShop, index);
}
void GameData::AddCarFromUsedCarsInShopAt(const CarGeneratedItem& item) {
    usedCarsInShop.push_back(item);
}
void GameData::RemoveCarFromCarsInInventoryAt(std::size_t index) {
    RemoveAt(carsInInventory, index);
}
void GameData::AddCarFromCarsInInventoryAt(const CarGeneratedItem& item) {
    carsInInventory.push_back(item);
}
void GameData::AddCarFromCarsOnExposureAt(const CarGeneratedItem& item) {
    carsOnExposure.push_back(item);
}

void GameData::RemoveCarFromCarsOnExposureAt(std::size_t index) {
    RemoveAt(carsOnExposure, index);
    NotifyExposureRemoved();
}

void GameData::RemoveCarFromCarsOnExposureAt(const CarGeneratedItem& item) {
    // Of several equal cars one goes, and the others keep their order.
    const auto it = std::find(carsOnExposure.begin(), carsOnExposure.end(), item);
    if (it != carsOnExposure.end()) carsOnExposure.erase(it);
    NotifyExposureRemoved();
}

// Duplicates are not refused; a caller that minds asks OwnsPersonalCar first.
void GameData::AddPersonalCar(const PersonalCar& car) {
    personalCars.push_back(car);
}

bool GameData::OwnsPersonalCar(std::int32_t ID) const {
    return std::any_of(personalCars.begin(), personalCars.end(),
                       [ID](const PersonalCar& c) { return c.ID == ID; });
}

// A fresh record gives "6000;0;0;0;0;2001-01-01 01:11:11".
std::string GameData::Debug() const {
    return std::to_string(moneyInWallet) + ';' + std::to_string(newCarsInShop.size()) + ';' +
           std::to_string(usedCarsInShop.size()) + ';' + std::to_string(carsInInventory.size()) + ';' +
           std::to_string(carsOnExposure.size()) + ';' + lastShopRefreshDate;
}
