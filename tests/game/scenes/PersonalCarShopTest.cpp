#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Text.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/core/GameManager.h"
#include "game/core/MessageHandler.h"
#include "game/dealership/CarSpawnerHandler.h"
#include "game/dealership/ColorPickerHandler.h"
#include "game/dealership/ExposerHandler.h"
#include "game/dealership/ShopExposersHandler.h"
#include "game/driving/PlayerController.h"
#include "game/driving/VehicleControl.h"
#include "game/online/LocalAdPanel.h"
#include "tests/testsupport/HeadlessGame.h"

#include <gtest/gtest.h>

namespace {

// The game scene as the game builds it, without traffic (not what is tested here), in a
// fresh data folder.
class CarShop : public ::testing::Test {
  protected:
    void SetUp() override { GameConfig().Set("traffic.cars", "0"); }
    // From the loading screen (it makes the record and the game manager) into the town.
    void enterGame(std::int32_t money) {
        eng::SceneManager::loadScene(0);
        seconds(1);
        ASSERT_TRUE(DataHandler::data);
        DataHandler::data->hasNeverSeenAnimation = false;
        DataHandler::data->moneyInWallet = money;
        eng::SceneManager::loadScene(2);
        seconds(1);
        shop = eng::Runtime::get().findObjectOfType<CarSpawnerHandler>();
        ASSERT_NE(shop, nullptr);
        shop->EnableUI(); // as when the player walks up to the kiosk
    }
    // Browse to the model with this catalogue id.
    void browseTo(std::int32_t id) {
        for (int i = 0; i < 20 && shop->currentCarIndex != id; ++i)
            shop->ScrollToNextCar();
        ASSERT_EQ(shop->currentCarIndex, id);
    }
    void seconds(double s) { game.seconds(s); }
    testsupport::HeadlessGame game{testsupport::TempFolder("carshop")};
    CarSpawnerHandler* shop = nullptr;
};

} // namespace

TEST_F(CarShop, BrowsingStartsAtTheFirstModelAndWrapsBothWays) {
    enterGame(0);
    GameManager* gm = GameManager::SINGLETON.get();
    const int n = gm->PersonalCarsCount();
    ASSERT_GE(n, 2);
    EXPECT_EQ(shop->currentCarIndex, gm->GetPersonalCarAt(0).carIndex) << "owns none: the first model";
    shop->ScrollToPreviousCar();
    EXPECT_EQ(shop->currentCarIndex, gm->GetPersonalCarAt(n - 1).carIndex);
    shop->ScrollToNextCar();
    EXPECT_EQ(shop->currentCarIndex, gm->GetPersonalCarAt(0).carIndex);
}

TEST_F(CarShop, ABoughtCarIsInTheRecordAndWaitsAtTheLotNextStart) {
    enterGame(20000);
    browseTo(2); // 18.000$
    shop->BuyCar();
    ASSERT_TRUE(DataHandler::data->OwnsPersonalCar(2));
    // The incentive of a purchase: (18000 / 20000) x 0.1 x 18000 back, 1619 in 32-bit floats.
    EXPECT_EQ(DataHandler::data->moneyInWallet, 20000 - 18000 + 1619);
    EXPECT_TRUE(shop->spawnCarPanel->activeSelf());
    EXPECT_FALSE(shop->buyCarPanel->activeSelf());

    // Saved at once: a fresh start from the file has the car at the lot, the player's to drive.
    game.restart();
    eng::SceneManager::loadScene(0);
    seconds(3);
    ASSERT_EQ(eng::SceneManager::activeScene().buildIndex(), 2);
    ASSERT_TRUE(DataHandler::data->OwnsPersonalCar(2));
    eng::GameObject* car = eng::GameObject::find("PersonalCar");
    ASSERT_NE(car, nullptr);
    eng::GameObject* lot = eng::GameObject::find("shop.carSpawn");
    ASSERT_NE(lot, nullptr);
    EXPECT_LT(glm::length(car->transform().position() - lot->transform().position()), 1.0f);
    ASSERT_TRUE(PlayerController::SINGLETON);
    EXPECT_EQ(PlayerController::SINGLETON->personalCarTransform.get(), car);
}

TEST_F(CarShop, BuyingWithoutTheMoneyChangesNothing) {
    enterGame(5000);
    browseTo(2);
    shop->BuyCar();
    EXPECT_FALSE(DataHandler::data->OwnsPersonalCar(2));
    EXPECT_EQ(DataHandler::data->moneyInWallet, 5000);
    ASSERT_TRUE(shop->messageHandler);
    EXPECT_TRUE(shop->messageHandler->MessageExists("Non possiedi abbastanza soldi!"));
    EXPECT_TRUE(shop->buyCarPanel->activeSelf());
}

TEST_F(CarShop, ATestDriveEndsAfterFiveMinutesButNeverUnderTheDriver) {
    enterGame(0);
    browseTo(4);
    ASSERT_FALSE(DataHandler::data->watchedVideo);
    EXPECT_TRUE(shop->adsImage->activeSelf()) << "an ad must be watched";
    shop->AskToTestDrive();
    // The game's own ad: it loads, counts down, and pays when watched to the end.
    seconds(1.0);
    auto ads = eng::Runtime::get().findObjectsOfType<LocalAdPanel>();
    ASSERT_EQ(ads.size(), 1u);
    ASSERT_TRUE(ads[0]->IsShowing());
    seconds(static_cast<double>(ads[0]->watchSeconds) + 0.5);
    ads[0]->Close();
    seconds(0.1);
    PlayerController* player = PlayerController::SINGLETON.get();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->personalCar) << "the test car is the player's";
    eng::Ref<eng::GameObject> car = player->personalCarTransform;
    EXPECT_FALSE(DataHandler::data->watchedVideo) << "the ad is used up";
    seconds(290);
    EXPECT_TRUE(car) << "still there before five minutes";
    // At the five minutes the player is at the wheel: the car stays until the player gets out.
    player->isDriving = true;
    seconds(15);
    EXPECT_TRUE(car);
    player->isDriving = false;
    seconds(1.5);
    EXPECT_FALSE(car) << "gone within a second of getting out";
}

namespace {

glm::vec4 bodyColour(eng::GameObject* car) {
    eng::Transform* body = car ? car->transform().find("Body") : nullptr;
    auto* r = body ? body->gameObject()->getComponent<eng::MeshRenderer>() : nullptr;
    return r && r->material() ? r->material()->color : glm::vec4(-1);
}

} // namespace

TEST_F(CarShop, APickedColourPaintsTheShownCarGoesWithThePurchaseAndComesBackNextStart) {
    enterGame(20000);
    browseTo(2); // 18.000$, may be painted
    ASSERT_TRUE(shop->colorButton && shop->colorPicker);
    EXPECT_TRUE(shop->colorButton->activeSelf());
    ColorPickerHandler* handler = shop->colorPicker.get();
    handler->ActivateColorPicker();
    ASSERT_TRUE(handler->IsOpen());
    EXPECT_EQ(handler->titleText->text(), "Scegli un colore");
    eng::ui::ColorPicker* picker = handler->picker.get();
    EXPECT_TRUE(eng::approximately(picker->color(), eng::Color::white)) << "opens at white";

    // A drag repaints the car on the stand at once; the pick closes the picker.
    const eng::Color red{0.8f, 0.1f, 0.0f, 1};
    handler->OnColorChanged.invoke(red);
    ASSERT_GE(shop->usingShopExposerIndex, 0);
    ASSERT_TRUE(ShopExposersHandler::SINGLETON);
    ExposerHandler* stand = ShopExposersHandler::SINGLETON
                                ->GetAllExposersHandlers()[static_cast<size_t>(shop->usingShopExposerIndex)]
                                .get();
    ASSERT_NE(stand, nullptr);
    EXPECT_NEAR(bodyColour(stand->CurrentCarObject()).r, 0.8f, 0.01f);
    picker->setColor(red);
    picker->confirm();
    EXPECT_FALSE(handler->IsOpen());
    EXPECT_EQ(shop->chosenColor, eng::toColor32(red));
    EXPECT_EQ(ColorPickerHandler::SelectionLogLine(red), "<color=#CC1A00>Colore</color>");

    shop->BuyCar();
    ASSERT_EQ(DataHandler::data->personalCars.size(), 1u);
    EXPECT_EQ(DataHandler::data->personalCars[0].carColor, (CarColor{204, 26, 0, 255}));

    // A model that keeps its paint hides the button and is bought white.
    browseTo(3);
    EXPECT_FALSE(shop->colorButton->activeSelf());
    // Browsing back to the owned car shows its own colour again.
    browseTo(2);
    EXPECT_EQ(shop->chosenColor, eng::toColor32(red));

    // Repainting the owned car is kept at once.
    handler->ActivateColorPicker();
    picker->setColor({0, 0.2f, 1, 1});
    picker->confirm();
    EXPECT_EQ(DataHandler::data->personalCars[0].carColor, (CarColor{0, 51, 255, 255}));

    // A fresh start from the file: the car waiting at the lot wears that colour.
    game.restart();
    eng::SceneManager::loadScene(0);
    seconds(3);
    ASSERT_EQ(eng::SceneManager::activeScene().buildIndex(), 2);
    const glm::vec4 c = bodyColour(eng::GameObject::find("PersonalCar"));
    EXPECT_NEAR(c.r, 0.0f, 1e-3f);
    EXPECT_NEAR(c.g, 0.2f, 1e-3f);
    EXPECT_NEAR(c.b, 1.0f, 1e-3f);
}
