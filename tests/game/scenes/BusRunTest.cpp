/*
 * Plays the opening of the game headless, from a written save through the loading scene to the
 * first bus, once for each building and display state. Each case writes a record, waits for the
 * town and the bus, then watches the customers until they have all spoken or time runs out. It
 * ends by saving and reading the file back. The save has to be written before the first scene
 * loads, because the game takes its record from there.
 */
#include "engine/math/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/customers/BusHandler.h"
#include "game/customers/NpcHandler.h"
#include "game/dealership/CarDealerHandler.h"
#include "tests/testsupport/HeadlessGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One test case. The number of stands must agree with the capacity the game reports for that
// building, which the test checks.
struct Building {
    std::int32_t number;
    std::int32_t stands;
    bool carsOnDisplay;
};

// GoogleTest finds this by its name and argument type and uses it to print the parameter in
// messages.
void PrintTo(const Building& b, std::ostream* os) {
    *os << "dealership " << b.number << ", " << b.stands << " stands"
        << (b.carsOnDisplay ? ", cars on display" : "");
}

// Test names must be unique and made of letters, digits or underscores; number and display state
// are enough, as in "Dealership2WithCars".
std::string Name(const ::testing::TestParamInfo<Building>& info) {
    return "Dealership" + std::to_string(info.param.number) +
           (info.param.carsOnDisplay ? "WithCars" : "Empty");
}

// Whichever building the player has reached, and whether or not its stands show a car,
// the first bus brings one customer a stand and each walks to its stand and speaks.
class BusRun : public ::testing::TestWithParam<Building> {
  protected:
    void SetUp() override {
        GameConfig().Set("startup.window", "no");
        eng::Random::seed(20261223);
    }
    // Constructed before SetUp runs, so the settings made there come after the game's own setup.
    testsupport::HeadlessGame game{testsupport::TempFolder("busrun")};
};

TEST_P(BusRun, EveryStandGetsACustomerOffTheFirstBus) {
    const Building b = GetParam();
    GameData record;
    // With the intro marked as seen and no tutorial pending, loading goes straight on to the town.
    record.hasNeverSeenAnimation = false;
    record.hasToTutorial = false;
    record.currentDealership = b.number;
    record.dealershipExposersLevels.assign(static_cast<size_t>(b.stands), 1);
    if (b.carsOnDisplay)
        for (std::int32_t i = 0; i < b.stands; ++i)
            record.carsOnExposure.push_back(
                CarGeneratedItem{1, 42000, 4900, 90, 10, CarColor{200, 30, 40, 255}});
    game.writeSave(record);

    eng::SceneManager::loadScene(0);
    ASSERT_GE(game.secondsUntil([] { return eng::SceneManager::activeScene().buildIndex() == 2; }, 10), 0);
    // The handler may not exist in the first frames, so it is tested before use. A negative result
    // means the wait timed out.
    ASSERT_GE(
        game.secondsUntil([] { return BusHandler::SINGLETON && BusHandler::SINGLETON->bus_started; }, 5), 0)
        << "the bus never set off";
    ASSERT_TRUE(CarDealerHandler::SINGLETON);
    EXPECT_EQ(CarDealerHandler::SINGLETON->GetDealerShipNPCsCapacity(), b.stands);
    if (b.carsOnDisplay) {
        EXPECT_EQ(DataHandler::data->carsOnExposure.size(), static_cast<size_t>(b.stands));
    }
    const auto& seats = BusHandler::SINGLETON->spawnedNpcs;
    ASSERT_EQ(seats.size(), static_cast<size_t>(b.stands));

    // Both flags latch: a customer may stop walking, or its seat become empty, before the last one
    // speaks.
    std::vector<bool> walked(seats.size()), spoke(seats.size());
    const double took = game.secondsUntil(
        [&] {
            for (size_t i = 0; i < seats.size(); ++i)
                if (seats[i])
                    if (const auto* npc = seats[i]->getComponent<NpcHandler>()) {
                        walked[i] = walked[i] || npc->IsWalking();
                        spoke[i] = spoke[i] || !npc->LastLine().empty();
                    }
            // Only speech ends the wait; walking is judged afterwards.
            return std::find(spoke.begin(), spoke.end(), false) == spoke.end();
        },
        150);
    // Checked stand by stand before the total time, so a timeout also names the stands that
    // failed.
    for (size_t i = 0; i < seats.size(); ++i) {
        EXPECT_TRUE(walked[i]) << "stand " << i << ": its customer never walked";
        EXPECT_TRUE(spoke[i]) << "stand " << i << ": no customer reached it";
    }
    EXPECT_GE(took, 0);

    // The game keeps saving to the file it loaded.
    DataHandler::data->moneyInWallet = 12345;
    DataHandler::SINGLETON->SaveGame();
    std::string why;
    const auto saved = game.describeSave(why);
    ASSERT_TRUE(saved) << why;
    // Matches the raw text, so it relies on the JSON having no space after the colon.
    EXPECT_NE(saved->find("\"moneyInWallet\":12345"), std::string::npos);
}

// Capacities of 1, 3 and 6, each with empty and with filled stands.
INSTANTIATE_TEST_SUITE_P(Buildings, BusRun,
                         ::testing::Values(Building{1, 1, false}, Building{1, 1, true}, Building{2, 3, false},
                                           Building{2, 3, true}, Building{3, 6, false}, Building{3, 6, true}),
                         Name);

} // namespace
