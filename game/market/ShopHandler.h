#pragma once
// The market component: orders the tradeable catalogue, regenerates the used
// and new markets (GameData.usedCarsInShop / newCarsInShop) from the player's
// worth and the highest exposer level, and runs the once-a-second check of the
// refresh clock kept by InternetHandler.
//
// Index
//   ShopType, SINGLETON, settings         the market's scene values
//   RefreshShop, GenerateCar(Item)        making offers
//   GetDealershipIncome, MaxIndex...      what the player may be offered
//   GetCarWhichIndexIs, IndexOfCarType    catalogue lookups in price order
//   CheckIfIsNeededToRefreshShop          the clock check
//   MarketEvent, OnMarketChanged          what the computer screen and the stands draw from
//   BuyOffer                              the purchase as a command
//   MarketServices                        where the market reaches the rest of the game
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "game/core/CarGeneratedItem.h"
#include "game/core/CarScripObj.h"
#include "game/core/CommandResult.h"

class GameData;
class MessageHandler;

/// What changed on the market, so the screen and the stands redraw the part they own.
/// The market never touches their widgets or objects itself.
enum class MarketEvent {
    Shown,          ///< currentPage was shown: fill the rows and put its offers on the stands
    Tabs,           ///< colour the tabs for currentPage
    Prices,         ///< re-check the lock and price colour of every row (only while the screen is open)
    StandsNeeded,   ///< activate exactly the stands that hold an offer of currentPage
    StandsReleased, ///< deactivate every market stand
    Refreshed,      ///< new offers: tell the player, close the confirmation, redraw if open
    ListToTop,      ///< scroll the list to its top
    ConfirmAsked,   ///< open the confirmation panel for the offer at selectedCarID
    RefreshInfo,    ///< the clock's text (refreshInfoText) changed: show it on the market screen
};

/// What the market needs from the rest of the game.
class MarketServices {
  public:
    virtual ~MarketServices() = default;
    /// The live game record; nullptr before one is loaded (then the market does nothing).
    virtual GameData* Record() = 0;
    /// The tradeable catalogue in the asset loader's order; the entries outlive the game scene.
    virtual std::vector<const CarScripObj*> Catalogue() = 0;
    /// Writes the record.
    virtual void SaveGame() = 0;
    /// Uniform draws: integers in [a, b), floats in [a, b].
    virtual std::int32_t RandomInt(std::int32_t a, std::int32_t b) = 0;
    virtual float RandomFloat(float a, float b) = 0;
};
/// The save store's record and save, the game manager's catalogue, the engine's random source.
std::shared_ptr<MarketServices> GameMarketServices();
/// No record, no catalogue, saves nothing, every draw its lower bound.
std::shared_ptr<MarketServices> NullMarketServices();

/// What the market reads of the dealership in use: the level its stands reach and the
/// worth of the cars it holds. Without one the record's lists stand in.
class DealershipStock {
  public:
    virtual ~DealershipStock() = default;
    /// The highest stand level of the building in use, -1 when it has none.
    virtual std::int32_t HighestExposerLevel() = 0;
    /// Purchase prices of the inventory cars the stands can show.
    virtual std::int32_t UsableInventoryValue() = 0;
    /// Purchase prices of the cars on the stands.
    virtual std::int32_t CarsOnExposureValue() = 0;
};

class ShopHandler : public eng::Component {
  public:
    using CarGeneratedItem = ::CarGeneratedItem;
    enum class ShopType : std::int32_t { Used = 1, New = 2 };

    /// The market of the loaded game scene; set at creation, replacing any earlier one.
    static eng::Ref<ShopHandler> SINGLETON;
    /// Raised by the market after each change the computer screen or the stands show.
    /// Handlers may read the market but must not raise it again for the same change.
    static eng::Event<MarketEvent> OnMarketChanged;

  private:
    /// The catalogue sorted by carPrice, cheapest first, ties in catalogue order.
    /// The entries belong to the catalogue, which outlives the game scene's components.
    std::vector<const CarScripObj*> carsFromCheapest;

  public:
    // Scene values. With the shipped catalogue (4,900 $ to 445,000 $) and a
    // starting wallet of 6,000 $ these keep both markets small enough to read
    // on the computer screen yet varied; see the notes in the scene builder.
    std::int32_t minCarsThatShow = 4;
    std::int32_t maxCarsThatShow = 8; ///< never more than the market's stands and live pictures
    std::int32_t minKilometerUsage = 5000;
    std::int32_t maxKilometerUsage = 200000; ///< must be positive
    std::int32_t middleKilometerUsage = 0;   ///< set at start; the customers' decision reads it
    std::int32_t shopRefreshTimeInMinutes = 30;
    std::int32_t carThatWillNowShow = 0;
    ShopType currentPage = ShopType::Used;
    std::int32_t selectedCarID = 0;
    std::int32_t highestCarCost = 0;
    std::int32_t dealershipIncome = 0;
    std::int32_t indexOfMaxCarCanGet = 0;

    void awake() override;
    void start() override;
    void onDestroy() override;

    /// Regenerates both markets and saves. `offline` leaves the refresh date and the clock alone.
    void RefreshShop(bool offline);
    /// Draws one model among the first indexOfMaxCarCanGet and appends an offer of it to that market.
    void GenerateCar(ShopType shopType);
    void GenerateCarToShow(ShopType shopType) { GenerateCar(shopType); }
    /// One offer of the model, not stored. Draws kilometres (used only), then red, green, blue.
    CarGeneratedItem GenerateCarItem(ShopType shopType, const CarScripObj& car);
    /// Resale chance in percent for a kilometre ratio (0..1) and a price.
    std::int32_t GetCarBoughtChance(float KMUsageMedium, std::int32_t price) const;

    /// Wallet + usable inventory cars + exposed cars, dollars.
    std::int32_t GetDealershipIncome() const;
    /// The last position of carsFromCheapest the player may be offered; 0 when none qualifies.
    std::int32_t MaxIndexCarThatPlayerCanGet(bool usedShop) const;

    /// The catalogue entry with this carIndex (first in price order), or nullptr.
    const CarScripObj* GetCarWhichIndexIs(std::int32_t index) const;
    /// Position of that very entry in carsFromCheapest as text, or "-1".
    std::string IndexOfCarType(const CarScripObj* item) const;
    bool IsExistingCarInCarsFromCheapest(const CarScripObj* obj) const;
    const std::vector<const CarScripObj*>& GetAllTheCars() const { return carsFromCheapest; }

    /// Run once a second: asks the clock for its text and refreshes when it is due.
    void CheckIfIsNeededToRefreshShop();
    /// The clock's text of the last check, for the market screen.
    std::string refreshInfoText;

    // The market screen of the computer (widgets on UIHandler, stands on ShopExposersHandler).
    /// Fills the rows and stands with that market's offers and drops rows left from a longer list.
    void ShowShop(ShopType shopType);
    /// The tab buttons: 1 used, 2 new; shows it, clicks and scrolls the list to its top.
    void ShowShop_UsedIsOne_NewIsTwo(std::int32_t shopType);
    void ResetShopToStartPage();
    /// Stand i is active exactly when i is below the number of offers of currentPage.
    void EnableNeededExposers();
    void DisableAllExposers();
    void HighlightActiveShopPanel();
    /// Re-checks lock and price colour of every row while the market screen is open.
    void UpdateShopPricesColor();
    /// A row was chosen: refuses locked and unaffordable offers, else opens the confirmation.
    void StartBuyProcess(std::int32_t buttonID);
    /// The purchase was confirmed: BuyOffer on selectedCarID, then the purchase sound, or the
    /// refusal on the computer's message panel.
    void HandleItemBuy();
    /// Buying the offer at `offerIndex` of that market. Refuses a missing offer (NotFound), a
    /// model the exposers cannot show (LevelTooLow) and a price above the wallet (NotEnoughMoney);
    /// on Execute pays, moves the offer unchanged to the inventory, saves and shows the market
    /// again. The cost is the price paid.
    CommandResult BuyOffer(ShopType page, std::int32_t offerIndex, CommandMode mode);
    /// The computer's message panel, where the market's refusals go; the computer hands it in.
    eng::Ref<MessageHandler> laptopMessageHandler;
    /// Whether the model of `item` needs a higher exposer than `highestLevel`.
    bool IsLocked(const CarGeneratedItem& item, std::int32_t highestLevel) const;
    /// The offers of currentPage, or nullptr without a record.
    std::vector<CarGeneratedItem>* CurrentList() const;
    /// Anchored vertical position of the list content at its top.
    static constexpr float kListTop = 0.1595302f;

    /// Where the record, the catalogue, the save and the draws come from; the game's own
    /// unless a test or a benchmark hands in another before the market starts.
    std::shared_ptr<MarketServices> services = GameMarketServices();
    /// The dealership in use, handed in by the scene; empty means the record's lists.
    std::shared_ptr<DealershipStock> dealership;

    std::int32_t HighestExposerLevel() const;

  private:
    GameData* Record() const;
    void Save() const;
    std::int32_t DrawInt(std::int32_t a, std::int32_t b) const;
    float DrawFloat(float a, float b) const;
};
