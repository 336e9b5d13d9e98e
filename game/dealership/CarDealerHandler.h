#pragma once
// One dealership building: its stands in a fixed order (the index of a stand is
// the index used everywhere: customers' targets, bus seats, tablets and
// GameData.dealershipExposersLevels), one tablet per stand and the doors. Only the
// active building is reached through SINGLETON. It decides where a car may stand,
// carries out a customer's attempt to buy a car and adds up what is on display.
//
// Index
//   DealerExposerStates, DoorInfo      the outcome of an attempt, a door's two poses
//   capacity and placement             free stands, levels, placing a record
//   AttemptBuyDealerExposerCarAtIndex  a customer at a stand
//   values                             what the cars and stands are worth
//   ActivateDealership / Deactivate    becoming the building in use
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/core/CarGeneratedItem.h"

namespace eng {
class GameObject;
class Transform;
} // namespace eng
class ExposerHandler;
class IpadHandler;

class CarDealerHandler : public eng::Component {
  public:
    enum class DealerExposerStates : std::int32_t {
        Empty = 0,        ///< the stand holds no car
        Bought = 1,       ///< the customer bought the car
        TooManyKms = 2,   ///< refused: more kilometres than the market's middle value
        TooExpensive = 3, ///< refused: at most the middle value, so the mark-up put them off
    };

    /// A door of the building; positions are local to the door's parent, rotations local
    /// Euler angles in degrees.
    struct DoorInfo {
        eng::Ref<eng::GameObject> door;
        glm::vec3 openPos{0.0f}, openRot{0.0f}, closedPos{0.0f}, closedRot{0.0f};
    };

    /// The building in use; set only by ActivateDealership.
    static eng::Ref<CarDealerHandler> SINGLETON;

    std::vector<eng::Ref<ExposerHandler>> carDealerExposers;
    /// One per stand, same order; tablet i holds the level of stand i.
    std::vector<eng::Ref<IpadHandler>> carDealerHandlers;
    std::vector<DoorInfo> doorInfos;

    void onDestroy() override;

    /// Index of the first stand without a car, or -1.
    std::int32_t HasSpaceInDealership() const;
    /// The free stand of lowest level that is at least `level` (lowest index on a tie), or -1.
    std::int32_t HasSpaceInDealershipForCarLevel(std::int32_t level) const;
    /// The highest stand level over all stands, or over the free ones; -1 when none counts.
    std::int32_t GetHighestLevelExposerInDealership(bool hasToHaveSpace) const;
    /// Level of stand `index`: its tablet's, else the record's, else 1.
    std::int32_t ExposerLevel(std::int32_t index) const;
    /// Puts the record on the free stand of lowest sufficient level. The caller keeps
    /// GameData.carsOnExposure in step. Returns the stand's index, or -1 (logged) when no
    /// stand can take it, in which case nothing changes.
    std::int32_t AddCarToExposure(const CarGeneratedItem& carItem);
    std::int32_t AddCarToExposureFromData(const CarGeneratedItem& carItem) {
        return AddCarToExposure(carItem);
    }
    /// Number of stands: as many cars and customers as the building takes.
    std::int32_t GetDealerShipNPCsCapacity() const {
        return static_cast<std::int32_t>(carDealerExposers.size());
    }
    /// The stand's object (child 0 the turntable, child 1 where a customer stands), or null.
    eng::Transform* GetDealerExposerAtIndex(std::int32_t index) const;
    ExposerHandler* ExposerAt(std::int32_t index) const;

    /// A customer looks at the car on stand `index`: draws 0..99 and sells when the draw
    /// is at most the sale chance (pays price plus mark-up, clears the stand, removes the
    /// record, saves). An empty stand returns Empty and draws nothing.
    DealerExposerStates AttemptBuyDealerExposerCarAtIndex(std::int32_t index);
    /// The same with the draw given (0..99).
    DealerExposerStates AttemptBuyDealerExposerCarAtIndex(std::int32_t index, std::int32_t draw);

    /// Percent chance that a customer buys the car: 100 without mark-up, else
    /// boughtChance less the mark-up's share of it (single precision, truncated).
    static std::int32_t SaleChance(const CarGeneratedItem& car);
    /// What a sale pays: price plus the mark-up (single precision, truncated).
    static std::int32_t SalePrice(const CarGeneratedItem& car);

    /// Sum of the purchase prices of the cars on the stands (no mark-up).
    std::int32_t GetCarsOnExposureValue() const;
    /// Sum of what the stands' levels cost.
    std::int32_t GetExposersValue() const;
    /// Index of the tablet in carDealerHandlers, or -1.
    std::int32_t GetHandlerIndex(const IpadHandler* comparison) const;

    /// Becomes SINGLETON, wakes every tablet and opens the doors.
    void ActivateDealership();
    /// Closes the doors and puts the tablets to sleep.
    void DeactivateDealership();

  private:
    static void AskGameManagerToBakeReflections();
};
