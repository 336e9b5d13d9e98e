/*
 * Exercises the dealer's stands: which one a car is given, when a customer's attempt ends in a
 * sale, and what activation sets up. The sale cases pass in the draw, so chance plays no part, and
 * check the wallet, the stand, the record and the save file together. The announcement of a sale
 * comes a frame after the sale itself, so frames are run before it is counted.
 */
#include "tests/game/dealership/DealerFixture.h"

namespace {

class Dealer : public DealerTest {};

} // namespace

TEST_F(Dealer, CarsGoToTheFreeStandOfLowestSufficientLevel) {
    // Indexes and levels differ here: a level-1 car goes to index 1, the first of the two level-1
    // stands, a level-2 car to index 2 and a level-3 car to index 0. Level 4 finds nothing and
    // gives -1.
    CarDealerHandler* dealer = MakeDealer({3, 1, 2, 1});
    const struct { std::int32_t level, expected; } cases[] = {{1, 1}, {2, 2}, {3, 0}, {4, -1}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(dealer->HasSpaceInDealershipForCarLevel(c.level), c.expected);
    }
    EXPECT_EQ(dealer->GetHighestLevelExposerInDealership(true), 3);

    // Placing fills the cheapest stand that can take each car, leaving the higher ones free.
    EXPECT_EQ(dealer->AddCarToExposure(Car(1, 8000)), 1);
    EXPECT_EQ(dealer->AddCarToExposure(Car(1, 8100)), 3);
    // Both level-1 stands are now taken, so the third small car moves up to the level-2 stand.
    EXPECT_EQ(dealer->AddCarToExposure(Car(1, 8200)), 2);
    // Without a car level the answer is a free stand's index, and 0 is the only one left.
    EXPECT_EQ(dealer->HasSpaceInDealership(), 0);
    EXPECT_EQ(dealer->AddCarToExposure(Car(4, 120000)), -1); // no level-4 stand: nothing is touched
    EXPECT_EQ(dealer->AddCarToExposure(Car(3, 50000)), 0);
    EXPECT_EQ(dealer->HasSpaceInDealership(), -1);
    EXPECT_EQ(dealer->HasSpaceInDealershipForCarLevel(1), -1);
    // With true only free stands count, so a full dealership gives -1; with false the occupied
    // ones count too.
    EXPECT_EQ(dealer->GetHighestLevelExposerInDealership(true), -1);
    EXPECT_EQ(dealer->GetHighestLevelExposerInDealership(false), 3);
    EXPECT_EQ(dealer->AddCarToExposure(Car(1, 1)), -1); // full: no stand is touched
    // The two refused cars, at 120000 and 1, are not part of the sum.
    EXPECT_EQ(dealer->GetCarsOnExposureValue(), 8000 + 8100 + 8200 + 50000);
}

// A draw up to the final chance buys. The price paid is the cost plus the mark-up: 10000 and 25
// percent make 12500. When the draw fails, the kilometres choose the reason: up to the middle
// value the car is too expensive, above it has too many kilometres. Without a mark-up even a draw
// of 99 against a chance of 10 sells.
TEST_F(Dealer, CustomerAttemptFollowsTheDrawTheMarkUpAndTheKilometres) {
    // Taken from the shop, so the two kilometre cases stay on either side of the limit if its
    // setting changes.
    const std::int32_t middle = shop->middleKilometerUsage;
    ASSERT_GT(middle, 0);
    const struct {
        const char* why;
        CarGeneratedItem car;
        std::int32_t draw;
        CarDealerHandler::DealerExposerStates expected;
        std::int32_t paid;
    } cases[] = {
        {"chance 60 - 15 = 45: a draw of 45 buys", Car(1, 10000, 1000, 60, 25), 45,
         CarDealerHandler::DealerExposerStates::Bought, 12500},
        {"a draw of 46 does not", Car(1, 10000, middle, 60, 25), 46,
         CarDealerHandler::DealerExposerStates::TooExpensive, 0},
        {"one kilometre over the middle", Car(1, 10000, middle + 1, 60, 25), 46,
         CarDealerHandler::DealerExposerStates::TooManyKms, 0},
        {"no mark-up always sells at cost", Car(1, 9999, 190000, 10, 0), 99,
         CarDealerHandler::DealerExposerStates::Bought, 9999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        CarDealerHandler* dealer = MakeDealer({1});
        data().moneyInWallet = 1000;
        data().carsOnExposure = {c.car};
        ASSERT_EQ(dealer->AddCarToExposure(c.car), 0);
        int sold = 0;
        // Registered under `this` so that the removal at the end of the case can find it.
        DataHandler::OnCarSold.add(this, 7, [&sold] { ++sold; });

        EXPECT_EQ(dealer->AttemptBuyDealerExposerCarAtIndex(0, c.draw), c.expected);
        EXPECT_EQ(data().moneyInWallet, 1000 + c.paid);
        const bool bought = c.expected == CarDealerHandler::DealerExposerStates::Bought;
        EXPECT_EQ(dealer->ExposerAt(0)->HasCarOnExposure(), !bought);
        EXPECT_EQ(data().carsOnExposure.empty(), bought);
        EXPECT_EQ(sold, 0); // the sale is announced a frame later
        frames(2);
        EXPECT_EQ(sold, bought ? 1 : 0);
        if (bought) {
            const GameData saved = Saved();
            EXPECT_EQ(saved.moneyInWallet, 1000 + c.paid);
            EXPECT_TRUE(saved.carsOnExposure.empty());
        }
        // The callback refers to the local `sold`, so it has to go before this pass of the loop
        // ends.
        DataHandler::OnCarSold.removeAll(this);
        // The old building is switched off and destroyed, and a frame is run, before the next case
        // makes its own dealer.
        dealer->gameObject()->setActive(false);
        eng::destroy(dealer->gameObject());
        frames(1);
    }
}

TEST_F(Dealer, AnAttemptAtAnEmptyStandChangesNothing) {
    CarDealerHandler* dealer = MakeDealer({1, 1});
    data().moneyInWallet = 1234;
    EXPECT_EQ(dealer->AttemptBuyDealerExposerCarAtIndex(1), CarDealerHandler::DealerExposerStates::Empty);
    // 0 is the lowest draw, so only the missing car can prevent a sale. Index 5 lies beyond the
    // two stands and must also be answered with Empty.
    EXPECT_EQ(dealer->AttemptBuyDealerExposerCarAtIndex(1, 0), CarDealerHandler::DealerExposerStates::Empty);
    EXPECT_EQ(dealer->AttemptBuyDealerExposerCarAtIndex(5, 0), CarDealerHandler::DealerExposerStates::Empty);
    EXPECT_EQ(data().moneyInWallet, 1234);
}

TEST_F(Dealer, ActivationOpensTheDoorsAndWakesTheTablets) {
    // MakeDealer would activate at once; here the door and the levels must be in place before
    // activation.
    CarDealerHandler* dealer = MakeBuilding(2);
    eng::GameObject* door = eng::GameObject::create("porta");
    // The first position and rotation are the pose taken on activation; deactivation brings the
    // position back to zero.
    dealer->doorInfos.push_back({door, {1, 0, 0}, {0, 90, 0}, {0, 0, 0}, {0, 0, 0}});
    data().dealershipExposersLevels = {2, 3};
    dealer->ActivateDealership();
    EXPECT_EQ(CarDealerHandler::SINGLETON.get(), dealer);
    EXPECT_EQ(door->transform().localPosition(), glm::vec3(1, 0, 0));
    EXPECT_NEAR(door->transform().localEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(dealer->ExposerLevel(0), 2);
    EXPECT_EQ(dealer->ExposerLevel(1), 3);
    // Each tablet must know its own stand, so the second one is checked for both index and stand.
    EXPECT_EQ(dealer->carDealerHandlers[1]->GetDealershipExposerIndex(), 1);
    EXPECT_EQ(dealer->carDealerHandlers[1]->Exposer(), dealer->ExposerAt(1));
    // Levels 2 and 3 are worth the costs of the levels reached.
    const auto& levels = dealer->carDealerHandlers[0]->exposerLevels;
    // A stand at level 2 counts the first two costs and one at level 3 the first three, which
    // makes the first two costs count twice and the third once. The size check protects the reads
    // up to index 2.
    ASSERT_GE(levels.size(), 3u);
    EXPECT_EQ(dealer->GetExposersValue(),
              2 * levels[0].levelCost + 2 * levels[1].levelCost + levels[2].levelCost);
    dealer->DeactivateDealership();
    EXPECT_EQ(door->transform().localPosition(), glm::vec3(0));
}
