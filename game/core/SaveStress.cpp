/*
 * Makes one trade attempt at the end of each frame on the shared game record and saves it straight
 * after; frames before the record and its store exist are skipped.
 */
#include "game/core/SaveStress.h"

#include "game/core/DataHandler.h"
#include "game/core/GameData.h"

namespace {
constexpr std::int32_t kPrice = 1000;
constexpr std::size_t kMostCars = 40;
} // namespace

void SaveStress::Trade(GameData& data) {
    // At 40 cars, or with less than 1000 in the wallet, a sale takes the turn instead.
    const bool buy = data.carsInInventory.size() < kMostCars && data.moneyInWallet >= kPrice;
    if (buy) {
        data.RemoveMoneyInWallet(kPrice);
        data.AddCarFromCarsInInventoryAt(CarGeneratedItem(1, 100, kPrice, 50, 25, CarColor{}));
    } else if (!data.carsInInventory.empty()) {
        // Copied, because the removal below would leave a reference dangling.
        const CarGeneratedItem car = data.carsInInventory.back();
        data.RemoveCarFromCarsInInventoryAt(data.carsInInventory.size() - 1);
        // Multiplying in 64 bits before dividing avoids int32 overflow: a price of 1000 with
        // priceInterest 25 pays 1000 * 125 / 100 = 1250.
        data.AddMoneyInWallet(
            GameData::SaturatedMoney(std::int64_t{car.price} * (100 + car.priceInterest) / 100));
    }
}

std::int64_t SaveStress::Worth(const GameData& data) {
    std::int64_t worth = data.moneyInWallet;
    for (const auto* list : {&data.carsInInventory, &data.carsOnExposure})
        for (const CarGeneratedItem& car : *list)
            worth += car.price;
    return worth;
}

void SaveStress::install() {
    if (installed_) return;
    eng::Runtime::get().addSystem(this, 900);
    installed_ = true;
}

void SaveStress::uninstall() {
    if (!installed_) return;
    eng::Runtime::get().removeSystem(this);
    installed_ = false;
}

void SaveStress::endFrame() {
    if (!DataHandler::data || !DataHandler::SINGLETON) return;
    Trade(*DataHandler::data);
    DataHandler::SINGLETON->SaveGame();
}
