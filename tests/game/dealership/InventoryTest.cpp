#include "tests/game/dealership/DealerFixture.h"

#include "game/core/MessageHandler.h"
#include "game/dealership/InventoryHandler.h"

namespace {

class Inventory : public DealerTest {
  protected:
    InventoryHandler* inventory = nullptr;
    CarDealerHandler* dealer = nullptr;

    void Make(std::vector<std::int32_t> levels, int cars) {
        dealer = MakeDealer(levels);
        for (int i = 0; i < cars; ++i)
            data().carsInInventory.push_back(Car(1, 1000 + i));
        inventory = eng::GameObject::create("Inventario")->addComponent<InventoryHandler>();
        frames(1);
        inventory->ResetInventoryToStartPage();
    }
    int StandsInUse() const {
        int n = 0;
        for (const auto& go : stands->exposersTransform)
            n += go && go->activeSelf() ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(Inventory, SeventeenCarsMakeTwoFullPagesAndOneOfOne) {
    Make({1}, 17);
    const struct {
        int shown;
        bool previous, next;
    } pages[] = {{8, false, true}, {8, true, true}, {1, true, false}};
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(inventory->CurrentPageIndex(), p);
        EXPECT_EQ(inventory->ShownOnPage(), pages[p].shown);
        EXPECT_EQ(StandsInUse(), pages[p].shown);
        EXPECT_EQ(inventory->PreviousPageInteractable(), pages[p].previous);
        EXPECT_EQ(inventory->NextPageInteractable(), pages[p].next);
        // Each stand of the page films that page's car.
        EXPECT_EQ(stands->exposersHandlers[0]->GetCarOnExposure(), data().carsInInventory[size_t(p) * 8]);
        if (p < 2) inventory->NextPage();
    }

    // Placing the only car of the last page goes back to the previous page.
    inventory->StartPlaceProcess(0);
    EXPECT_EQ(inventory->SelectedCarIDwithOffset(), 16);
    inventory->HandleItemDeployment();
    EXPECT_EQ(dealer->ExposerAt(0)->GetCarOnExposure(), Car(1, 1016));
    EXPECT_EQ(inventory->CurrentPageIndex(), 1);
    EXPECT_EQ(inventory->ShownOnPage(), 8);
    EXPECT_EQ(data().carsOnExposure, std::vector<CarGeneratedItem>{Car(1, 1016)});
    EXPECT_EQ(Saved().carsInInventory.size(), 16u);
}

TEST_F(Inventory, MarkUpMovesInStepsOfFiveWithinItsBounds) {
    Make({1}, 1);
    inventory->StartPlaceProcess(0);
    std::vector<std::int32_t> seen;
    for (int i = 0; i < 20; ++i) {
        inventory->IncreasePriceInterest();
        seen.push_back(inventory->SelectedCar().priceInterest);
    }
    EXPECT_EQ(seen.front(), 30);
    EXPECT_EQ(seen[13], 95);
    EXPECT_EQ(seen.back(), 95);
    EXPECT_EQ(inventory->ChangePriceInterest(0, +1, CommandMode::Try).error, CommandError::AlreadyDone);
    EXPECT_EQ(Saved().carsInInventory[0].priceInterest, 95);
    for (int i = 0; i < 25; ++i)
        inventory->DecreasePriceInterest();
    EXPECT_EQ(inventory->SelectedCar().priceInterest, 0);
    EXPECT_EQ(Saved().carsInInventory[0].priceInterest, 0);
    // At no mark-up the car always sells, at its price.
    EXPECT_EQ(CarDealerHandler::SaleChance(inventory->SelectedCar()), 100);
    EXPECT_EQ(CarDealerHandler::SalePrice(inventory->SelectedCar()), 1000);
}

TEST_F(Inventory, AFullBuildingRefusesTheCarAndKeepsIt) {
    // One stand: its level counts even while it is taken, so the car is not locked...
    Make({1}, 2);
    ASSERT_TRUE(inventory->PlaceCar(0, CommandMode::Execute));
    EXPECT_FALSE(inventory->IsLocked(0));
    // ...and the confirmation then finds the building full.
    const CommandResult full = inventory->PlaceCar(0, CommandMode::Execute);
    EXPECT_EQ(full.error, CommandError::NoFreeSlot);
    EXPECT_EQ(full.message, "La concessionaria e' piena!");
    EXPECT_EQ(data().carsInInventory.size(), 1u);
    EXPECT_EQ(data().carsOnExposure.size(), 1u);
}

TEST_F(Inventory, WithEveryStandTakenEveryCarIsLocked) {
    Make({1, 3}, 4);
    data().carsInInventory.push_back(Car(3, 50000));
    ASSERT_TRUE(inventory->PlaceCar(0, CommandMode::Execute));
    EXPECT_FALSE(inventory->IsLocked(3)); // the level-3 model still fits the free level-3 stand
    ASSERT_TRUE(inventory->PlaceCar(0, CommandMode::Execute));
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(inventory->IsLocked(i)) << i;
    EXPECT_EQ(inventory->PlaceCar(0, CommandMode::Try).error, CommandError::LevelTooLow);
    EXPECT_EQ(InventoryHandler::GetInventoryValue(), 1002 + 1003 + 50000);
    // The market counts the cars the stands reach by level, taken or not.
    EXPECT_EQ(InventoryHandler::GetInventoryValueOfCarsThatCanBeUsed(), 1002 + 1003 + 50000);
}
