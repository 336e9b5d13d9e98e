#include "engine/math/Random.h"
#include "engine/physics/CharacterController.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/content/TownLayout.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/customers/BusHandler.h"
#include "game/customers/SubtitlesHandler.h"
#include "game/dealership/InventoryHandler.h"
#include "game/driving/InputHandler.h"
#include "game/driving/PlayerController.h"
#include "game/market/ShopHandler.h"
#include "game/ui/TutorialHandler.h"
#include "game/ui/UIHandler.h"
#include "tests/testsupport/HeadlessGame.h"

#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// The real game scene, entered from the loading screen offline, stepped headless; the
// tutorial reads the real screens.
class TutorialRun : public ::testing::Test {
  protected:
    void SetUp() override {
        GameConfig().Set("startup.window", "no");
        GameConfig().Set("debug.spawn", ""); // where the game puts a player: by the entrance
        eng::Random::seed(7);
        // The computer counts as in use only while its screen is in view.
        eng::Screen::set(1280, 720, 96);
        eng::RenderSystem::install();
    }
    void enterGame(GameData record) {
        record.hasNeverSeenAnimation = false;
        game.writeSave(record);
        eng::SceneManager::loadScene(0);
        ASSERT_TRUE(until([] { return eng::SceneManager::activeScene().buildIndex() == 2; }, 10));
        tutorial = TutorialHandler::SINGLETON;
    }
    template <class F> bool until(F done, double maxSeconds) {
        return game.secondsUntil(done, maxSeconds) >= 0;
    }
    /// Moves the player from where the game put it to the front of the desk, facing the screen.
    static void standAtComputer() {
        eng::GameObject* laptop = eng::GameObject::find("dealer1.laptop");
        PlayerController* player = PlayerController::SINGLETON.get();
        ASSERT_TRUE(laptop && player && player->controller && player->input);
        const glm::vec3 at = laptop->transform().position();
        player->controller->setEnabled(false);
        player->transform().setPosition({at.x + 0.45f, TownLayout::kFloorHeight + 0.05f, at.z + 1.7f});
        player->controller->setEnabled(true);
        player->input->mouseX = 180;
    }
    std::string line() const {
        UIHandler* ui = UIHandler::SINGLETON.get();
        return ui && ui->subtitlesText && ui->subtitlesText->gameObject()->activeInHierarchy()
                   ? ui->subtitlesText->text()
                   : std::string();
    }
    /// Waits until the tutorial shows message `index`; messages before it pass on their own.
    bool waitsAt(std::int32_t index, double maxSeconds = 60) {
        const std::string text = message(index);
        return until([&] { return tutorial && line() == text; }, maxSeconds);
    }
    std::string message(std::int32_t index) const {
        return messages.at(static_cast<std::size_t>(index)).messageTraduction.at(0);
    }
    static void press(const eng::Ref<eng::GameObject>& button) {
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->activeInHierarchy()) << button->name() << " is hidden";
        button->getComponent<eng::ui::Button>()->onClick.invoke();
    }
    bool savedTutorialFlag() {
        std::string why;
        auto text = game.describeSave(why);
        EXPECT_TRUE(text) << why;
        return text ? nlohmann::json::parse(*text).at("hasToTutorial").get<bool>() : true;
    }
    void expectEndedAndGameStarted() {
        ASSERT_TRUE(until([&] { return !tutorial; }, 90)) << "still at message " << tutorial->currentMessage;
        EXPECT_FALSE(DataHandler::data->hasToTutorial);
        EXPECT_FALSE(savedTutorialFlag());
        EXPECT_EQ(eng::GameObject::findWithTag(TutorialHandler::kColliderTag), nullptr);
        EXPECT_TRUE(until([] { return BusHandler::SINGLETON && BusHandler::SINGLETON->bus_started; }, 2));
    }

    testsupport::HeadlessGame game{testsupport::TempFolder("tutorial")};
    eng::Ref<TutorialHandler> tutorial;
    std::vector<TutorialHandler::TutorialMessageStruct> messages =
        TutorialHandler::LoadTutorialMessages(fs::path(AUTOSALONE_SOURCE_DIR) / "data" / "tutorial.json")
            .value;
};

// Message indices of the shipped sequence, by what they wait for.
std::int32_t IndexOf(const std::vector<TutorialHandler::TutorialMessageStruct>& m,
                     const std::string& condition) {
    for (std::size_t i = 0; i < m.size(); ++i)
        if (m[i].condition == condition) return static_cast<std::int32_t>(i);
    return -1;
}

} // namespace

TEST_F(TutorialRun, AFreshGameIsLedFromTheComputerToTheFirstCarOnDisplayAndThenStarts) {
    ASSERT_FALSE(messages.empty());
    enterGame(GameData{});
    ASSERT_TRUE(tutorial);
    eng::Ref<eng::GameObject> shopBTN = tutorial->shopBTN, bankBTN = tutorial->bankBTN,
                              inventoryBTN = tutorial->inventoryBTN;
    ASSERT_TRUE(shopBTN && bankBTN && inventoryBTN);
    EXPECT_NE(eng::GameObject::findWithTag(TutorialHandler::kColliderTag), nullptr);

    // Offline, the tutorial makes the first market at once (the market clock's first look comes a
    // second after the start), with every offer shown.
    ASSERT_TRUE(until([] { return DataHandler::data->usedCarsInShop.size() == 8; }, 0.6));
    EXPECT_EQ(DataHandler::data->newCarsInShop.size(), 8u);
    EXPECT_FALSE(shopBTN->activeSelf());
    EXPECT_FALSE(inventoryBTN->activeSelf());
    EXPECT_TRUE(bankBTN->activeSelf());

    ASSERT_TRUE(waitsAt(IndexOf(messages, "computer")));
    EXPECT_FALSE(UIHandler::SINGLETON->CanvasRenderer->enabled()) << "the player starts by the entrance";
    standAtComputer();
    // Standing at the computer passes the first waiting step as soon as the screen is on.
    ASSERT_TRUE(waitsAt(IndexOf(messages, "bank"))) << line();
    ASSERT_TRUE(UIHandler::SINGLETON->CanvasRenderer->enabled());
    // A line that replaces the waiting one is followed by the waiting one again.
    SubtitlesHandler::SINGLETON->SendSubtitle("Un cliente parla");
    ASSERT_TRUE(waitsAt(IndexOf(messages, "bank"), 1));
    EXPECT_FALSE(shopBTN->activeSelf());

    press(bankBTN);
    ASSERT_TRUE(waitsAt(IndexOf(messages, "shop")));
    EXPECT_TRUE(shopBTN->activeSelf());
    UIHandler::SINGLETON->StartAnimation("bankOUT");
    press(shopBTN);
    ASSERT_TRUE(waitsAt(IndexOf(messages, "buyCar"), 2));
    EXPECT_FALSE(inventoryBTN->activeSelf());

    // Buys the first offer it can afford, through the market screen's own confirmation.
    ShopHandler* shop = ShopHandler::SINGLETON.get();
    bool asked = false;
    for (std::int32_t i = 0; i < 8 && !asked; ++i)
        if (shop->BuyOffer(ShopHandler::ShopType::Used, i, CommandMode::Try).Succeeded()) {
            shop->StartBuyProcess(i);
            asked = true;
        }
    ASSERT_TRUE(asked);
    press(UIHandler::SINGLETON->shopConfirmButton->gameObject());
    ASSERT_EQ(DataHandler::data->carsInInventory.size(), 1u);
    ASSERT_TRUE(waitsAt(TutorialHandler::kInventoryResume, 2));
    EXPECT_TRUE(inventoryBTN->activeSelf());

    UIHandler::SINGLETON->StartAnimation("shopOUT");
    press(inventoryBTN);
    ASSERT_TRUE(waitsAt(IndexOf(messages, "showCar"), 2));
    EXPECT_TRUE(DataHandler::data->hasToTutorial);
    EXPECT_FALSE(BusHandler::SINGLETON->bus_started) << "no customers while the tutorial runs";

    ASSERT_TRUE(InventoryHandler::SINGLETON->PlaceCar(0, CommandMode::Execute).Succeeded());
    ASSERT_TRUE(
        until([&] { return tutorial && tutorial->currentMessage > TutorialHandler::kShowCarResume; }, 2));
    EXPECT_FALSE(DataHandler::data->hasToTutorial) << "the step that puts the car on display ends it";
    expectEndedAndGameStarted();
    EXPECT_TRUE(shopBTN->activeSelf() && bankBTN->activeSelf() && inventoryBTN->activeSelf());
}

const CarGeneratedItem kCar{1, 42000, 4900, 90, 10, CarColor{200, 30, 40, 255}};

TEST_F(TutorialRun, APlayerWhoAlreadyBoughtResumesAtTheInventoryStep) {
    GameData owner;
    owner.carsInInventory = {kCar};
    enterGame(owner);
    ASSERT_TRUE(waitsAt(TutorialHandler::kInventoryResume, 3));
    EXPECT_TRUE(tutorial->shopBTN->activeSelf() && tutorial->inventoryBTN->activeSelf());
}

TEST_F(TutorialRun, APlayerWithACarOnDisplayResumesNearTheEndAndTheEndClearsTheFlag) {
    // No step is left that would clear the flag: the end itself must.
    GameData dealer;
    dealer.carsOnExposure = {kCar};
    enterGame(dealer);
    ASSERT_TRUE(waitsAt(TutorialHandler::kShowCarResume, 3));
    expectEndedAndGameStarted();
}

TEST_F(TutorialRun, ADoneTutorialRemovesItselfAtOnceAndHidesNothing) {
    GameData record;
    record.hasToTutorial = false;
    enterGame(record);
    EXPECT_TRUE(until([&] { return !tutorial; }, 1));
    EXPECT_EQ(eng::GameObject::findWithTag(TutorialHandler::kColliderTag), nullptr);
    UIHandler* ui = UIHandler::SINGLETON.get();
    ASSERT_TRUE(ui);
    for (const char* name : {"Mercato", "Banca", "Inventario"})
        EXPECT_TRUE(ui->transform().find(name)->gameObject()->activeSelf()) << name;
    EXPECT_TRUE(until([] { return BusHandler::SINGLETON && BusHandler::SINGLETON->bus_started; }, 2));
}

TEST_F(TutorialRun, OnlineTheTutorialLeavesTheFirstMarketToTheClock) {
    // A time server that never answers: the clock waits before it takes the device's time.
    GameConfig().Set("net.reachable", "yes");
    GameConfig().Set("net.timeServer", "http://127.0.0.1:9/");
    enterGame(GameData{});
    until([] { return false; }, 3);
    EXPECT_TRUE(DataHandler::data->usedCarsInShop.empty());
    EXPECT_TRUE(DataHandler::data->newCarsInShop.empty());
    GameConfig().LoadFile(eng::Paths::dataPath() / "config.json");
}
