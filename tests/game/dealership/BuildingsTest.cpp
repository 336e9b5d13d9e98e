/*
 * Follows the move from a one-stand building to a three-stand one: the sale panel reacting to the
 * wallet, the refused and the accepted purchase, and the effects on the record, the save file, the
 * stands and the cars. The manager sits on the parent of both buildings and holds a single offer,
 * for building 2. Frames are run between steps because the panel and the car's return to a stand
 * follow later than the change in the record.
 */
#include "tests/game/dealership/DealerFixture.h"

#include "engine/ui/Canvas.h"
#include "game/content/UiFactory.h"
#include "game/dealership/InterationCanvasHandler.h"

namespace {

// Building 1 with one stand and building 2, for sale, with three.
class Buildings : public DealerTest {
  protected:
    DealershipModelHandler* manager = nullptr;
    InterationCanvasHandler* panel = nullptr;

    // Builds the scene in the order the start needs: record levels, buildings, manager, offer, and
    // then the start event. `levels` describes the stands of building 1 and `price` is what
    // building 2 costs.
    void Make(std::vector<std::int32_t> levels, std::int32_t price) {
        data().dealershipExposersLevels = levels;
        MakeBuilding(1);
        MakeBuilding(3);
        manager = buildings->addComponent<DealershipModelHandler>();
        // The scene contains no player to move.
        manager->placePlayerOnActivate = false;
        DealershipModelHandler::DealershipShopStruct next;
        // Matches the three stands given to the second building above.
        next.exposersQuantity = 3;
        next.prize = price;
        next.name = "Concessionaria del Viale";
        next.concessIndex = 2;
        next.shopRefreshTime = 20;
        eng::ui::Canvas* canvas = uifactory::WorldCanvas("PannelloVendita", {700, 420}, 350.0f);
        uifactory::Fill(canvas->gameObject(), "Sfondo");
        panel = canvas->gameObject()->addComponent<InterationCanvasHandler>();
        next.interationHandler = panel;
        // push_back stores a copy, so the offer has to be filled in completely before this line.
        manager->availableDealerships.push_back(next);
        frames(1);
        DataHandler::OnGameVariablesInitialized.raise(); // the start-of-game step
        frames(2);
    }
};

} // namespace

TEST_F(Buildings, BuyingTheNextBuildingMovesTheCarsIn) {
    Make({2}, 100000);
    EXPECT_EQ(CarDealerHandler::SINGLETON.get(), manager->Building(1)->getComponent<CarDealerHandler>());
    EXPECT_FALSE(manager->Building(2)->activeSelf());
    EXPECT_EQ(manager->GetDealershipValue(), 0);
    EXPECT_EQ(shop->shopRefreshTimeInMinutes, manager->firstShopRefreshTime);
    const CarGeneratedItem car = Car(2, 20000);
    // The car is entered in the record and placed on the stand separately; the purchase has to
    // carry both over.
    data().carsOnExposure = {car};
    ASSERT_EQ(CarDealerHandler::SINGLETON->AddCarToExposure(car), 0);

    // The sale panel shows only while the wallet holds the price.
    data().moneyInWallet = 99999;
    frames(70);
    EXPECT_FALSE(panel->IsShown());
    EXPECT_EQ(manager->BuyDealership(2, CommandMode::Execute).error, CommandError::NotEnoughMoney);
    EXPECT_EQ(data().currentDealership, 1);
    data().moneyInWallet = 100000;
    frames(70);
    EXPECT_TRUE(panel->IsShown());

    // Only building 2 is on offer, so number 3 is not found whatever the wallet holds.
    EXPECT_EQ(manager->BuyDealership(3, CommandMode::Try).error, CommandError::NotFound);
    const CommandResult bought = manager->BuyDealership(2, CommandMode::Execute);
    ASSERT_TRUE(bought);
    // The expected cost comes from the same incentive calculation, so the test does not fix the
    // discount as a number.
    EXPECT_EQ(bought.cost, 100000 - CurrencyHandler::Incentive(100000, 100000, 0.25f));
    EXPECT_EQ(data().currentDealership, 2);
    // The first stand keeps its level 2, and the two added stands start at level 1.
    EXPECT_EQ(data().dealershipExposersLevels, (std::vector<std::int32_t>{2, 1, 1}));
    EXPECT_FALSE(manager->Building(1)->activeSelf());
    EXPECT_TRUE(manager->Building(2)->activeSelf());
    CarDealerHandler* now = manager->Building(2)->getComponent<CarDealerHandler>();
    EXPECT_EQ(CarDealerHandler::SINGLETON.get(), now);
    EXPECT_EQ(manager->GetDealershipValue(), 100000);
    EXPECT_EQ(shop->shopRefreshTimeInMinutes, 20);
    // Read back from the file: the test never asks for a save, so the purchase must have made it.
    const GameData saved = Saved();
    EXPECT_EQ(saved.currentDealership, 2);
    EXPECT_EQ(saved.dealershipExposersLevels, (std::vector<std::int32_t>{2, 1, 1}));

    // A frame later the car stands again, on the level-2 stand of the new building.
    frames(2);
    // With levels 2, 1 and 1, stand 0 is the only one that can take this level-2 car.
    EXPECT_TRUE(now->ExposerAt(0)->HasCarOnExposure());
    EXPECT_EQ(now->ExposerAt(0)->GetCarOnExposure(), car);
    // Comparing the whole list also shows that the move did not enter the car a second time.
    EXPECT_EQ(data().carsOnExposure, std::vector<CarGeneratedItem>{car});
    // No further building: no panel, no purchase.
    EXPECT_EQ(manager->BuyDealership(3, CommandMode::Try).error, CommandError::NotFound);
    frames(70);
    EXPECT_FALSE(panel->IsShown());
}
