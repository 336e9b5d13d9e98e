#pragma once
// The cars the player owns but does not show (GameData.carsInInventory), eight to a
// page on the computer, and placing one of them on the free stand of lowest
// sufficient level at a chosen mark-up. It keeps the paging and the selection and
// raises OnInventoryChanged; the computer's screen draws from that.
//
// Index
//   InventoryEvent, OnInventoryChanged   what the screen redraws
//   paging                               PreviousPage, NextPage, RefreshInventory
//   placing                              StartPlaceProcess, mark-up, HandleItemDeployment
//   commands                             PlaceCar, ChangePriceInterest
//   values                               what the inventory is worth
#include <cstdint>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "game/core/CarGeneratedItem.h"
#include "game/core/CommandResult.h"

class MessageHandler;

enum class InventoryEvent {
    Page,          ///< the page changed: rows, lock marks, page buttons, stands
    ConfirmAsked,  ///< open the confirm panel for the selected car
    ConfirmUpdate, ///< the selected car's mark-up changed: redraw the open panel
};

class InventoryHandler : public eng::Component {
  public:
    static constexpr std::int32_t kPageSize = 8;
    static constexpr std::int32_t kInterestStep = 5;

    static eng::Ref<InventoryHandler> SINGLETON;
    static eng::Event<InventoryEvent> OnInventoryChanged;

    /// Position of the selected car on its page, 0..7.
    std::int32_t selectedCarID = 0;
    /// The computer's message panel, where refusals go; handed in by the computer.
    eng::Ref<MessageHandler> laptopMessageHandler;

    void awake() override;
    void start() override;
    void onDestroy() override;

    void PreviousPage();
    void NextPage();
    /// Rebuilds the page: lock marks, page buttons, the stands filmed for its pictures.
    void RefreshInventory();
    void ResetInventoryToStartPage();
    /// Market stand i is active exactly when page position i holds a car.
    void EnableNeededExposers();
    /// A row was chosen: refuses a car no stand is high enough for, else asks for the panel.
    void StartPlaceProcess(std::int32_t buttonID);
    void IncreasePriceInterest();
    void DecreasePriceInterest();
    /// The confirm button: PlaceCar on the selection, or the refusal on the message panel.
    void HandleItemDeployment();

    /// Puts inventory car `index` on the free stand of lowest sufficient level and moves its
    /// record to the exposure list; saves. NotFound for a bad index, LevelTooLow when no
    /// stand is high enough, NoFreeSlot when the building is full.
    CommandResult PlaceCar(std::int32_t index, CommandMode mode);
    /// Moves car `index`'s mark-up by `delta` percent, within 0..95 from 25 in steps of 5;
    /// saves. AlreadyDone at the bound.
    CommandResult ChangePriceInterest(std::int32_t index, std::int32_t delta, CommandMode mode);

    /// Sum of the purchase prices of every inventory car.
    static std::int32_t GetInventoryValue();
    /// The same over the cars the building's stands reach by level.
    static std::int32_t GetInventoryValueOfCarsThatCanBeUsed();

    // What the screen draws.
    std::int32_t CurrentPageIndex() const { return currentPageIndex; }
    std::int32_t PageOffset() const { return pageOffset; }
    std::int32_t SelectedCarIDwithOffset() const { return selectedCarIDwithOffset; }
    /// Cars on the current page.
    std::int32_t ShownOnPage() const;
    /// Whether the car at list index `index` needs a higher stand than the building offers.
    bool IsLocked(std::int32_t index) const;
    bool PreviousPageInteractable() const { return currentPageIndex != 0; }
    bool NextPageInteractable() const;
    /// The selected car's record (all zero when the selection is gone).
    CarGeneratedItem SelectedCar() const;
    /// The highest stand level the lock marks compare with: over the free stands when the
    /// building has more than one, else the only stand's level even while it is taken.
    static std::int32_t HighestUsableLevel();

  private:
    void OnCarSold();

    std::int32_t currentPageIndex = 0;
    std::int32_t pageOffset = 0;
    std::int32_t selectedCarIDwithOffset = 0;
};
