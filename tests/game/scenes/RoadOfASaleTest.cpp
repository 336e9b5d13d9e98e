#include "engine/math/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/customers/BusHandler.h"
#include "game/customers/NpcHandler.h"
#include "game/dealership/CarDealerHandler.h"
#include "game/dealership/ExposerHandler.h"
#include "game/dealership/InventoryHandler.h"
#include "game/market/ShopHandler.h"
#include "tests/testsupport/HeadlessGame.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// The real game scene, entered from the loading screen with a save written
// beforehand, stepped headless at 60 frames a second with a fixed seed.
class RoadOfASale : public ::testing::Test {
  protected:
    void SetUp() override {
        GameConfig().Set("startup.window", "no");
        eng::Random::seed(20261223);
    }
    void writeSave(const GameData& record) { game.writeSave(record); }
    nlohmann::json savedRecord() {
        std::string why;
        auto text = game.describeSave(why);
        EXPECT_TRUE(text) << why;
        return text ? nlohmann::json::parse(*text) : nlohmann::json{};
    }
    /// Steps frames until `done` holds; the game time it took, or a negative value.
    template <class F> double until(F done, double maxSeconds) { return game.secondsUntil(done, maxSeconds); }
    testsupport::HeadlessGame game{testsupport::TempFolder("sale")};
};

} // namespace

TEST_F(RoadOfASale, ACarBoughtAtTheComputerAndPlacedAtAMarkUpIsSoldToACustomer) {
    GameData record;
    record.hasNeverSeenAnimation = false;
    record.hasToTutorial = false;
    record.moneyInWallet = 300000;
    writeSave(record);

    eng::SceneManager::loadScene(0);
    ASSERT_GE(until([] { return eng::SceneManager::activeScene().buildIndex() == 2; }, 10), 0);
    // The market fills itself at the start; buy the first offer a level-1 stand can show.
    ASSERT_GE(until([] { return ShopHandler::SINGLETON && !DataHandler::data->usedCarsInShop.empty(); }, 10),
              0);
    bool bought = false;
    for (int i = 0; i < static_cast<int>(DataHandler::data->usedCarsInShop.size()) && !bought; ++i)
        if (ShopHandler::SINGLETON->BuyOffer(ShopHandler::ShopType::Used, i, CommandMode::Try).Succeeded())
            bought = ShopHandler::SINGLETON->BuyOffer(ShopHandler::ShopType::Used, i, CommandMode::Execute)
                         .Succeeded();
    ASSERT_TRUE(bought);
    ASSERT_EQ(DataHandler::data->carsInInventory.size(), 1u);
    const std::int32_t price = DataHandler::data->carsInInventory[0].price;
    EXPECT_EQ(DataHandler::data->moneyInWallet, 300000 - price);

    // A 10% mark-up, in the inventory's steps of 5, then onto the stand.
    ASSERT_TRUE(InventoryHandler::SINGLETON);
    for (int guard = 0; guard < 40 && DataHandler::data->carsInInventory[0].priceInterest != 10; ++guard)
        InventoryHandler::SINGLETON->ChangePriceInterest(
            0, DataHandler::data->carsInInventory[0].priceInterest > 10 ? -5 : 5, CommandMode::Execute);
    ASSERT_EQ(DataHandler::data->carsInInventory[0].priceInterest, 10);
    const CarGeneratedItem car = DataHandler::data->carsInInventory[0];
    ASSERT_TRUE(InventoryHandler::SINGLETON->PlaceCar(0, CommandMode::Execute).Succeeded());
    ASSERT_EQ(DataHandler::data->carsOnExposure.size(), 1u);
    ASSERT_TRUE(CarDealerHandler::SINGLETON->ExposerAt(0)->HasCarOnExposure());

    // Customers come by bus until one buys it; a refusal sends the next bus's customer.
    bool walked = false;
    ASSERT_GE(until(
                  [&] {
                      if (BusHandler::SINGLETON && !BusHandler::SINGLETON->spawnedNpcs.empty())
                          if (auto& c = BusHandler::SINGLETON->spawnedNpcs[0])
                              walked = walked || c->getComponent<NpcHandler>()->IsWalking();
                      return DataHandler::data->carsOnExposure.empty();
                  },
                  15 * 60),
              0);
    EXPECT_TRUE(walked);
    const std::int32_t selling = static_cast<std::int32_t>(static_cast<float>(car.priceInterest) / 100.0f *
                                                               static_cast<float>(car.price) +
                                                           static_cast<float>(car.price));
    EXPECT_EQ(DataHandler::data->moneyInWallet, 300000 - price + selling);
    EXPECT_GT(selling, price);
    EXPECT_FALSE(CarDealerHandler::SINGLETON->ExposerAt(0)->HasCarOnExposure());
    const nlohmann::json saved = savedRecord();
    EXPECT_EQ(saved["moneyInWallet"], 300000 - price + selling);
    EXPECT_TRUE(saved["carsOnExposure"].empty());
    EXPECT_TRUE(saved["carsInInventory"].empty());
}

TEST_F(RoadOfASale, ACustomerOffTheBusBuysTheCarOnTheStand) {
    GameData record;
    record.hasNeverSeenAnimation = false;
    record.hasToTutorial = false;
    record.moneyInWallet = 1000;
    // A level-1 model at 10% mark-up: chance 90 - 9 = 81, price 4900 + 490.
    const CarGeneratedItem car{1, 42000, 4900, 90, 10, CarColor{200, 30, 40, 255}};
    record.carsOnExposure = {car};
    writeSave(record);

    eng::SceneManager::loadScene(0);
    ASSERT_GE(until([] { return eng::SceneManager::activeScene().buildIndex() == 2; }, 10), 0);
    ASSERT_GE(until([] { return BusHandler::SINGLETON && BusHandler::SINGLETON->bus_started; }, 5), 0);
    ASSERT_TRUE(CarDealerHandler::SINGLETON);
    ASSERT_EQ(BusHandler::SINGLETON->spawnedNpcs.size(), 1u); // one stand, one seat
    // From here the draws are the customer's alone (its shirt, then its decision).
    eng::Random::seed(1);

    // The bus comes; its customer walks to the stand, through the door, and buys.
    ASSERT_GE(until([] { return static_cast<bool>(BusHandler::SINGLETON->spawnedNpcs[0]); }, 90), 0);
    eng::GameObject* customer = BusHandler::SINGLETON->spawnedNpcs[0].get();
    auto* npc = customer->getComponent<NpcHandler>();
    const glm::vec3 stand = CarDealerHandler::SINGLETON->GetDealerExposerAtIndex(0)->getChild(1)->position();
    EXPECT_GT(glm::distance(customer->transform().position(), stand), npc->distanceError);
    bool walked = false;
    ASSERT_GE(until(
                  [&] {
                      walked = walked || npc->IsWalking();
                      return DataHandler::data->carsOnExposure.empty() ||
                             !BusHandler::SINGLETON->spawnedNpcs[0] ||
                             BusHandler::SINGLETON->spawnedNpcs[0].get() != customer;
                  },
                  15 * 60),
              0);
    EXPECT_TRUE(walked);
    // The seed makes the first customer buy; a refusal would leave the car and say why.
    ASSERT_TRUE(DataHandler::data->carsOnExposure.empty()) << npc->LastLine();
    EXPECT_EQ(DataHandler::data->moneyInWallet, 1000 + 4900 + 490);
    EXPECT_FALSE(CarDealerHandler::SINGLETON->ExposerAt(0)->HasCarOnExposure());
    EXPECT_NE(npc->LastLine().find("<sprite="), std::string::npos);
    EXPECT_NE(npc->SpeechBubble(), nullptr);

    const nlohmann::json saved = savedRecord();
    EXPECT_EQ(saved["moneyInWallet"], 1000 + 4900 + 490);
    EXPECT_TRUE(saved["carsOnExposure"].empty());

    // After its line the customer walks back and queues at the stop.
    // It finished its visit within reach of the stop, yet it walks on to its place in
    // the queue: standing short of it, it would never board.
    ASSERT_GE(until([&] { return npc->IsReadyToTakeTheBus(); }, 120), 0);

    // The bus's next visit takes it away and brings the seat a new customer.
    eng::Ref<eng::GameObject> leaving(customer);
    ASSERT_GE(until([&] { return BusHandler::SINGLETON->spawnedNpcs[0].get() != customer; }, 120), 0);
    eng::Runtime::get().step(1.0 / 60.0);
    EXPECT_FALSE(leaving);
    EXPECT_TRUE(BusHandler::SINGLETON->spawnedNpcs[0]);
}
