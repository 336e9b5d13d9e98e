#pragma once
// The one persisted game record. The save store owns the live instance and
// every component reads and changes its fields directly; the record checks
// nothing and saves nothing itself. Field order is the order of the save file.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Event.h"
#include "game/core/CarGeneratedItem.h"
#include "game/core/PersonalCar.h"

class GameData {
  public:
    std::int32_t moneyInWallet = 6000;
    std::string
        lastShopRefreshDate; ///< local date-time text (DateText.h); the null date when never refreshed
    std::optional<std::string> savePCbackgroundPath; ///< computer background picture; not set by default
    std::vector<CarGeneratedItem> newCarsInShop;
    std::vector<CarGeneratedItem> usedCarsInShop;
    std::vector<CarGeneratedItem> carsInInventory;
    std::vector<CarGeneratedItem> carsOnExposure;
    float gameVolume = 1.0f;
    float musicVolume = 0.25f;
    float sensibility = 0.2f;
    float rendererScale = 0.85f;
    std::int32_t qualityLevel = 1;
    std::int32_t detailsQuality = 1;
    bool anisotropicFiltering = true;
    bool realtimeReflections = true;
    bool postProcessing = true;
    bool hasToTutorial = true;
    bool hasNeverSeenAnimation = true;
    bool watchedVideo = false;
    bool canRecoverGame = true;
    std::int32_t dealershipValueRecordSent = 0;
    std::int32_t currentDealership = 1;
    std::vector<PersonalCar> personalCars;
    std::vector<std::int32_t> dealershipExposersLevels{1};

    /// Raised after every removal from carsOnExposure. The save store listens to
    /// schedule its delayed "InvokeCarSold" one frame later.
    static eng::Event<> OnExposureRemoved;

    GameData();

    /// Both stop at the 32-bit limits instead of wrapping.
    void AddMoneyInWallet(std::int32_t amout);
    void RemoveMoneyInWallet(std::int32_t amout);
    /// An amount of money held to the 32-bit range.
    static std::int32_t SaturatedMoney(std::int64_t amount);
    std::int32_t GetMoneyInWallet() const { return moneyInWallet; }

    void UpdateLastShopRefreshDate(const std::string& currentDate) { lastShopRefreshDate = currentDate; }
    const std::string& GetLastShopRefreshDate() const { return lastShopRefreshDate; }

    /// Empties both markets; inventory and exposure stay.
    void ResetAllShopLists();

    // The Remove...At(index) operations need a position inside the list. The
    // Add... ones append a copy (the name notwithstanding, they take no position).
    void RemoveCarFromNewCarsInShopAt(std::size_t index);
    void AddCarFromNewCarsInShopAt(const CarGeneratedItem& item);
    void RemoveCarFromUsedCarsInShopAt(std::size_t index);
    void AddCarFromUsedCarsInShopAt(const CarGeneratedItem& item);
    void RemoveCarFromCarsInInventoryAt(std::size_t index);
    void AddCarFromCarsInInventoryAt(const CarGeneratedItem& item);
    void AddCarFromCarsOnExposureAt(const CarGeneratedItem& item);
    /// Removes the car at the position, then raises OnExposureRemoved.
    void RemoveCarFromCarsOnExposureAt(std::size_t index);
    /// Removes the first car equal to the item (if any), then raises OnExposureRemoved
    /// even when nothing was removed.
    void RemoveCarFromCarsOnExposureAt(const CarGeneratedItem& item);

    void AddPersonalCar(const PersonalCar& car);
    bool OwnsPersonalCar(std::int32_t ID) const;
    bool CanRecoverGame() const { return canRecoverGame; }

    /// "money;new;used;inventory;exposure;lastShopRefreshDate".
    std::string Debug() const;

    bool operator==(const GameData&) const = default;
};
