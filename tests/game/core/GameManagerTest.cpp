/*
 * Runs the game manager inside a simulated engine, where scenes are loaded and time advances frame
 * by frame under the test's control. Scene 2 is the game itself: entering it loads the catalogues,
 * and play time, cloud saves and the network clock reset are tied to it, while scenes 0 and 1
 * serve as the contrast. The manager and the network component are created before the first load
 * and have to survive later ones. The last test follows a storage notice from the data handler to
 * a message panel that exists only in the game scene.
 */
#include "game/core/GameManager.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/core/DataHandler.h"
#include "game/core/LevelLoaderHandler.h"
#include "game/core/MessageHandler.h"
#include "game/online/InternetHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// A manager living across loads of the three scenes, as the menu scene makes it.
class Manager : public ::testing::Test {
  protected:
    // The order matters: the engine and the static record are cleared first, then the data path
    // and scenes are set, and the components come last. The scenes are empty builders, so what a
    // test finds in them comes from the objects created here.
    void SetUp() override {
        eng::Runtime::reset();
        DataHandler::ForgetRecord();
        DataHandler::data = std::make_unique<GameData>();
        eng::Paths::setDataPath(std::string(AUTOSALONE_SOURCE_DIR) + "/data");
        for (int i = 0; i < 3; ++i)
            eng::SceneManager::registerScene(i, "scene" + std::to_string(i), [](eng::SceneBuild&) {});
        manager = eng::GameObject::create("manager")->addComponent<GameManager>();
        net = eng::GameObject::create("net")->addComponent<InternetHandler>();
        // The tests keep using this pointer after loading scenes, so its object must not be
        // destroyed with the scene it was created in.
        eng::dontDestroyOnLoad(net->gameObject());
    }
    void TearDown() override {
        eng::Runtime::reset();
        DataHandler::ForgetRecord();
    }
    // Runs one frame after the load, so callers find the new scene in place when this returns.
    void enter(int scene) {
        eng::SceneManager::loadScene(scene);
        eng::Runtime::get().step(1.0 / 60.0);
    }
    // Converts to whole frames at 60 per second; adding 0.5 rounds to the nearest, so 0.5 s
    // becomes 30 frames.
    void seconds(double s) { eng::Runtime::get().run(static_cast<int>(s * 60 + 0.5)); }
    GameManager* manager = nullptr;
    InternetHandler* net = nullptr;
};

} // namespace

TEST_F(Manager, EnteringTheGameLoadsCataloguesAndTopStats) {
    enter(2);
    ASSERT_GT(manager->GetExistingCarsNumber(), 20);
    ASSERT_GT(manager->PersonalCarsCount(), 5);
    // The maxima are worked out again from the single cars and then compared with the manager's
    // own, so the test does not depend on the catalogue's actual figures.
    int power = 0, weight = 0, capacity = 0;
    for (int i = 0; i < manager->PersonalCarsCount(); ++i) {
        const auto& c = manager->GetPersonalCarAt(i);
        power = std::max(power, c.carPower);
        weight = std::max(weight, c.carWeight);
        capacity = std::max(capacity, c.carCapacity);
        EXPECT_EQ(manager->GetPersonalCarWithID(c.carIndex)->carIndex, c.carIndex);
    }
    EXPECT_EQ(manager->GetMaxPersCarPower(), power);
    EXPECT_EQ(manager->GetMaxPersCarWeight(), weight);
    EXPECT_EQ(manager->GetMaxPersCarCapacity(), capacity);
    EXPECT_GT(power, 0);
    EXPECT_EQ(manager->GetPersonalCarWithID(-12345), nullptr);
}

TEST_F(Manager, CloudSavesAtPlayTimeMultiplesOnlyInTheGame) {
    manager->saveInterval = 60;
    enter(1);
    // More than two intervals pass here, so a manager that also saved outside the game scene would
    // already have a count.
    seconds(130);
    EXPECT_EQ(manager->CloudSaveRequests(), 0);
    enter(2);
    // The checks fall at about 0.5, 59.5, 60.5 and 120.5 seconds in the game, on either side of
    // the multiples of 60, so they do not depend on the exact frame of a save.
    seconds(0.5);
    EXPECT_EQ(manager->CloudSaveRequests(), 1); // play time 0
    seconds(59);
    EXPECT_EQ(manager->CloudSaveRequests(), 1);
    seconds(1);
    EXPECT_EQ(manager->CloudSaveRequests(), 2); // 60
    seconds(60);
    EXPECT_EQ(manager->CloudSaveRequests(), 3); // 120
    enter(0);
    seconds(120);
    EXPECT_EQ(manager->CloudSaveRequests(), 3);
}

TEST_F(Manager, PlayTimeRoundsHalvesToEven) {
    // 2.5 and 3.5 are both halfway and go to the even neighbour, 2 and 4. Rounding halves up would
    // give 3 for the first; cutting off the fraction would give 3 for the second.
    const struct {
        double at;
        int expect;
    } cases[] = {{2.5, 2}, {3.5, 4}, {2.49, 2}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.at);
        // The fixture is built once per test, not per row, so it is rebuilt by hand to start play
        // time from zero again.
        TearDown();
        SetUp();
        enter(2);
        double left = c.at; // in pieces: one long frame would be capped
        // The small tolerance ends the loop when repeated subtraction leaves a rounding remainder
        // instead of exactly zero.
        while (left > 1e-9) {
            const double dt = std::min(left, 0.25);
            eng::Runtime::get().step(dt);
            left -= dt;
        }
        EXPECT_EQ(manager->GetPlayTime(), c.expect);
    }
}

TEST_F(Manager, PauseResetsTheNetworkClockOnlyInTheGame) {
    enter(1); // the network component has started and the clock is known
    net->networkTime = LocalDateTime{2026, 12, 23, 10, 0, 0};
    eng::Runtime::get().applicationPause(true);
    EXPECT_NE(net->networkTime, net->nullDateTime);
    enter(2);
    eng::Runtime::get().applicationFocus(false);
    EXPECT_EQ(net->networkTime, net->nullDateTime);
}

TEST(LoadingScreen, ProgressValuesAndTexts) {
    const struct {
        float progress, value;
        const char* text;
    } cases[] = {{0.0f, 0.0f, "0%"}, {0.45f, 0.5f, "50%"}, {0.9f, 1.0f, "100%"}, {0.95f, 1.0f, "100%"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.progress);
        const float v = LevelLoaderHandler::ProgressValue(c.progress);
        EXPECT_FLOAT_EQ(v, c.value);
        EXPECT_EQ(LevelLoaderHandler::ProgressText(v), c.text);
    }
}

TEST_F(Manager, StoreNoticesWaitForTheGameScenePanel) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const auto root =
        std::filesystem::temp_directory_path() / ("autosalone-notices-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Saves");
    // The stream is a temporary, so it is closed and its text written out at the end of this
    // statement, before the store looks at the folder. The plain text is not a valid save, which
    // is what brings up the notice.
    std::ofstream(root / "Saves" / "a.txt") << "appunti";
    eng::Paths::setPersistentDataPath(root);
    DataHandler::ForgetRecord();
    MessageHandler* panel = nullptr;
    // Registers scene 2 again with a builder that creates a tagged panel. Until that scene is
    // entered there is no panel, so the notice raised by GetUserData has to wait in the store.
    eng::SceneManager::registerScene(2, "scene2", [&](eng::SceneBuild&) {
        auto* go = eng::GameObject::create("panel");
        go->setTag(MessageHandler::kScreenPanelTag);
        panel = go->addComponent<MessageHandler>();
    });
    auto* store = eng::GameObject::create("store")->addComponent<DataHandler>();
    store->hash = "frase dei test";
    store->GetUserData();
    seconds(0.2);
    ASSERT_TRUE(DataHandler::data);
    enter(0);
    enter(2);
    seconds(0.1);
    ASSERT_TRUE(panel);
    EXPECT_NE(panel->PanelText().find("SavesDamaged"), std::string::npos) << panel->PanelText();
    // An empty list shows that the notice was handed over once and is not kept for a second
    // showing.
    EXPECT_TRUE(store->TakeNotices().empty());
    std::filesystem::remove_all(root);
}
