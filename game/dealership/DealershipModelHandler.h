#pragma once
// The town's dealership buildings: child n - 1 of this object is building n, each with
// a CarDealerHandler. Exactly the building in use (GameData.currentDealership) is shown,
// opened and filled with the player's cars; the others stand closed and hidden. The
// next building shows a sale panel while the wallet can pay for it.
//
// Index
//   DealershipShopStruct, SINGLETON    the buildings for sale (element n - 2 is building n)
//   ActivateRightDealership ...        showing and filling the building in use
//   BuyDealership                      moving into the next building, as a command
//   OnDealershipChanged                raised after a move (bus, computer, market follow)
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "game/core/CommandResult.h"

namespace eng {
class GameObject;
}
namespace eng::ui {
class Text;
}
class InterationCanvasHandler;

class DealershipModelHandler : public eng::Component {
  public:
    struct DealershipShopStruct {
        std::int32_t exposersQuantity = 1; ///< the level list grows to this length on purchase
        std::int32_t prize = 0;            ///< price, and the building's value once owned
        std::string name;
        /// From this building number on, the sale props below are removed.
        std::int32_t concessIndex = 0;
        eng::Ref<eng::GameObject> confetti; ///< shown for a moment after the purchase
        eng::Ref<eng::ui::Text> nameText, priceText;
        eng::Ref<eng::GameObject> interactableObject;     ///< the sale sign
        eng::Ref<eng::GameObject> dealershipViewPosition; ///< the camera's look after the purchase
        eng::Ref<InterationCanvasHandler> interationHandler;
        std::int32_t busWaitTime = 60;     ///< seconds between bus runs while this building is in use
        std::int32_t shopRefreshTime = 30; ///< minutes between market refreshes while in use
    };

    static eng::Ref<DealershipModelHandler> SINGLETON;
    /// Raised after a building was bought and moved into.
    static eng::Event<> OnDealershipChanged;

    std::vector<DealershipShopStruct> availableDealerships;
    /// Building 1's bus interval and market refresh time (it has no entry).
    std::int32_t firstBusWaitTime = 60, firstShopRefreshTime = 30;
    /// Off for demo starts that put the player somewhere else on purpose.
    bool placePlayerOnActivate = true;

    void awake() override;
    void start() override;
    void onDestroy() override;

    /// Shows, opens and (one frame later) fills the building in use and puts the player in it.
    void ActivateRightDealership();
    /// Names and prices on the sale panels; removes the props of buildings already owned.
    void StartupAndOptimizeDealerships();
    /// 0 for building 1, else the price of the building in use.
    std::int32_t GetDealershipValue() const;
    /// Seconds between bus runs and minutes between market refreshes for the building in use.
    std::int32_t BusWaitTime() const;
    std::int32_t ShopRefreshTime() const;
    /// The building object of number n (1-based), or null.
    eng::GameObject* Building(std::int32_t number) const;

    /// Buys building `dealershipIndex`, which must be the next one: pays the price less an
    /// incentive, grows the level list, saves and moves in. NotFound for any other number,
    /// NotEnoughMoney when the wallet holds less than the price.
    CommandResult BuyDealership(std::int32_t dealershipIndex, CommandMode mode);
    /// The sale panel's button: BuyDealership, or the refusal on the screen's message panel.
    void BuyDealership(std::int32_t dealershipIndex);

    /// Puts the stored exposed cars on the stands; a car no stand can take goes back to
    /// the inventory (saved), so none is ever lost.
    void SetupCarOnExposers();
    /// Once a second while a next building exists: its sale panel shows while affordable.
    void UpdateState();

  private:
    void DeactivateUselessDealerships();
    void OnGameVariablesInitialized();
};
