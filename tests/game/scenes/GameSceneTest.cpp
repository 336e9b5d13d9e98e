#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/core/GameManager.h"
#include "game/core/MessageHandler.h"
#include "game/core/SaveCodec.h"
#include "game/customers/SubtitlesHandler.h"
#include "game/dealership/CarDealerHandler.h"
#include "game/dealership/DealershipModelHandler.h"
#include "game/dealership/ExposerHandler.h"
#include "game/driving/FixedJoystick.h"
#include "game/driving/InputHandler.h"
#include "game/driving/PlayerController.h"
#include "game/online/InternetHandler.h"
#include "game/scene_utils/WalkableWorld.h"
#include "game/startup/GameStartupManager.h"
#include "game/ui/MessagePanelAnimator.h"
#include "game/ui/PauseMenuHandler.h"
#include "game/ui/TutorialHandler.h"
#include "game/ui/UIHandler.h"
#include "tests/testsupport/HeadlessGame.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The real scenes, built by the game's own builders and stepped headless from the
// loading screen, in a fresh data folder with the network switched off.
class Scenes : public ::testing::Test {
  protected:
    void seconds(double s) { game.seconds(s); }
    /// A new game past the intro, half a second into the town.
    void enterTown() {
        DataHandler::data = std::make_unique<GameData>();
        DataHandler::data->hasNeverSeenAnimation = false;
        eng::SceneManager::loadScene(2);
        seconds(0.5);
    }
    static eng::ui::Rect rectOf(const eng::Component* c) {
        return c->gameObject()->getComponent<eng::ui::RectTransform>()->rect();
    }
    static bool overlap(const eng::ui::Rect& a, const eng::ui::Rect& b) {
        const eng::ui::Rect over = a.intersect(b);
        return over.width() > 0 && over.height() > 0;
    }
    testsupport::HeadlessGame game{testsupport::TempFolder("scenes")};
};

} // namespace

TEST_F(Scenes, NewGameGoesThroughTheIntroIntoTheTown) {
    eng::SceneManager::loadScene(0);
    seconds(1);
    EXPECT_EQ(eng::SceneManager::activeScene().buildIndex(), 1); // a new record has not seen the intro
    EXPECT_TRUE(fs::exists(game.saves() / "GameSave.json"));
    for (int s = 0; s < 60 && eng::SceneManager::activeScene().buildIndex() != 2; ++s)
        seconds(1);
    ASSERT_EQ(eng::SceneManager::activeScene().buildIndex(), 2);
    ASSERT_TRUE(DataHandler::data);
    EXPECT_FALSE(DataHandler::data->hasNeverSeenAnimation);

    // The screen panel is found and the computer stands on the desk; a new game owns no
    // personal car, so none waits at the lot.
    ASSERT_TRUE(InternetHandler::SINGLETON);
    EXPECT_TRUE(InternetHandler::SINGLETON->screenSpaceMessageHandler);
    EXPECT_NE(eng::Runtime::get().findObjectOfType<UIHandler>(), nullptr);
    EXPECT_EQ(eng::GameObject::find("PersonalCar"), nullptr);
    EXPECT_GT(GameManager::SINGLETON->GetExistingCarsNumber(), 20);

    // Customers can walk from the bus stop into the first dealership.
    ASSERT_TRUE(WalkableWorld::SINGLETON);
    ASSERT_TRUE(WalkableWorld::SINGLETON->Mesh());
    eng::GameObject* stop = eng::GameObject::find("bus.stopMarker");
    eng::GameObject* arrival = eng::GameObject::find("dealer1.arrival");
    ASSERT_NE(stop, nullptr);
    ASSERT_NE(arrival, nullptr);
    eng::NavMeshPath path;
    EXPECT_EQ(WalkableWorld::SINGLETON->Mesh()->calculatePath(stop->transform().position(),
                                                              arrival->transform().position(), path),
              eng::NavMeshPathStatus::Complete);
}

TEST_F(Scenes, ThePlayerWalksIntoTheFirstDealershipThroughItsOpenDoors) {
    DataHandler::data = std::make_unique<GameData>();
    DataHandler::data->hasNeverSeenAnimation = false;
    // From the sidewalk rather than inside, where entering the game puts the player.
    GameConfig().Set("debug.spawn", "player.spawn");
    eng::SceneManager::loadScene(2);
    seconds(1);
    // Started without the save store, so the start-of-game step that opens the building is run here.
    ASSERT_TRUE(DealershipModelHandler::SINGLETON);
    DealershipModelHandler::SINGLETON->ActivateRightDealership();
    eng::GameObject* player = eng::GameObject::find("Player");
    if (!player) {
        auto* pc = eng::Runtime::get().findObjectOfType<PlayerController>();
        ASSERT_NE(pc, nullptr);
        player = pc->gameObject();
    }
    // From the sidewalk spawn (facing the dealership along -x): step left to the
    // door's line, then walk in and on to the desk.
    auto hold = [&](eng::Key k, double s) {
        eng::Input::keyDown(k);
        for (int i = 0; i < static_cast<int>(s * 60); ++i) {
            eng::Input::beginFrame();
            eng::Runtime::get().step(1.0 / 60.0);
        }
        eng::Input::keyUp(k);
        eng::Input::beginFrame();
        eng::Runtime::get().step(1.0 / 60.0);
    };
    const float doorZ = 0.0f;
    for (int i = 0; i < 40 && player->transform().position().z > doorZ + 0.3f; ++i)
        hold(eng::Key::A, 0.1);
    EXPECT_NEAR(player->transform().position().z, doorZ, 0.6f);
    hold(eng::Key::W, 6);
    const glm::vec3 inside = player->transform().position();
    EXPECT_LT(inside.x, -15.0f) << "stopped at x " << inside.x; // past the glass front at about x -12
    EXPECT_GT(inside.y, 0.1f);
}

TEST_F(Scenes, StoredCarsWithoutAStandWaitInTheInventory) {
    // A save edited by hand: three cars on display for the one stand of the first building.
    GameData saved;
    saved.hasNeverSeenAnimation = false;
    saved.hasToTutorial = false;
    for (std::int32_t price : {5000, 6000, 7000})
        saved.carsOnExposure.push_back(CarGeneratedItem(1, 1000, price, 60, 25, CarColor{}));
    game.writeSave(saved);
    eng::SceneManager::loadScene(0);
    seconds(4);
    ASSERT_EQ(eng::SceneManager::activeScene().buildIndex(), 2);
    ASSERT_TRUE(CarDealerHandler::SINGLETON);
    CarDealerHandler* dealer = CarDealerHandler::SINGLETON.get();
    EXPECT_EQ(dealer->GetDealerShipNPCsCapacity(), 1);
    EXPECT_TRUE(dealer->ExposerAt(0)->HasCarOnExposure());
    EXPECT_EQ(dealer->ExposerAt(0)->GetCarOnExposure().price, 5000);
    ASSERT_EQ(DataHandler::data->carsOnExposure.size(), 1u);
    ASSERT_EQ(DataHandler::data->carsInInventory.size(), 2u);
    EXPECT_EQ(DataHandler::data->carsInInventory[0].price, 6000);
    EXPECT_EQ(DataHandler::data->carsInInventory[1].price, 7000);
    std::string why;
    const auto text = game.describeSave(why);
    ASSERT_TRUE(text) << why;
    const auto onDisk = SaveCodec::FromJson(*text);
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->carsOnExposure.size(), 1u);
    EXPECT_EQ(onDisk->carsInInventory.size(), 2u);

    // Only the first building is shown, its doors open; the others are hidden.
    ASSERT_TRUE(DealershipModelHandler::SINGLETON);
    EXPECT_TRUE(DealershipModelHandler::SINGLETON->Building(1)->activeInHierarchy());
    EXPECT_FALSE(DealershipModelHandler::SINGLETON->Building(2)->activeInHierarchy());
    EXPECT_FALSE(DealershipModelHandler::SINGLETON->Building(3)->activeInHierarchy());
    // Each building has its own computer; the one in use is the first building's.
    EXPECT_EQ(eng::Runtime::get().findObjectsOfType<UIHandler>(true).size(), 3u);
    ASSERT_TRUE(UIHandler::SINGLETON);
    EXPECT_TRUE(UIHandler::SINGLETON->gameObject()->activeInHierarchy());
    // Its bank counts the building in use: the total is the wallet and the parts it shows.
    ASSERT_TRUE(UIHandler::SINGLETON->accounts && UIHandler::SINGLETON->screens)
        << "handed in by the builder";
    const DealershipAccounts& bank = UIHandler::SINGLETON->Accounts();
    EXPECT_GT(bank.CarsOnExposureValue(), 0);
    EXPECT_EQ(bank.TotalValue(), DataHandler::data->moneyInWallet + bank.InventoryValue() +
                                     bank.CarsOnExposureValue() + bank.ExposersValue() +
                                     bank.DealershipValue());

    // Buying the next building moves the player's cars and computer there.
    const std::int32_t price = DealershipModelHandler::SINGLETON->availableDealerships.at(0).prize;
    DataHandler::data->moneyInWallet = price;
    ASSERT_TRUE(DealershipModelHandler::SINGLETON->BuyDealership(2, CommandMode::Execute));
    seconds(1);
    EXPECT_EQ(DataHandler::data->currentDealership, 2);
    EXPECT_FALSE(DealershipModelHandler::SINGLETON->Building(1)->activeInHierarchy());
    ASSERT_TRUE(CarDealerHandler::SINGLETON);
    EXPECT_EQ(CarDealerHandler::SINGLETON->GetDealerShipNPCsCapacity(), 3);
    EXPECT_TRUE(CarDealerHandler::SINGLETON->ExposerAt(0)->HasCarOnExposure());
    EXPECT_EQ(DataHandler::data->dealershipExposersLevels, (std::vector<std::int32_t>{1, 1, 1}));
    EXPECT_EQ(eng::Runtime::get().findObjectsOfType<UIHandler>(true).size(), 2u);
    ASSERT_TRUE(UIHandler::SINGLETON);
    EXPECT_TRUE(UIHandler::SINGLETON->gameObject()->activeInHierarchy());
}

TEST_F(Scenes, TheStartupWindowOpensOnItsFirstPageWithNumberedPageButtons) {
    GameData saved;
    saved.hasNeverSeenAnimation = false;
    game.writeSave(saved);
    eng::SceneManager::loadScene(0);
    seconds(3);
    ASSERT_EQ(eng::SceneManager::activeScene().buildIndex(), 2);
    GameStartupManager* window = GameStartupManager::SINGLETON.get();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->IsClosed());
    ASSERT_EQ(window->targetPanels.size(), window->defaultPanels.size());
    ASSERT_GE(window->targetPanels.size(), 3u);
    EXPECT_TRUE(window->targetPanels[0]->activeInHierarchy());
    eng::Transform& grid = window->pagesNumberGrid->transform();
    ASSERT_EQ(grid.childCount(), static_cast<int>(window->targetPanels.size()) + 1);
    for (int i = 1; i < grid.childCount(); ++i) {
        const auto* label = grid.getChild(i)->gameObject()->getComponentInChildren<eng::ui::Text>();
        ASSERT_NE(label, nullptr) << "page button " << i << " has no label";
        EXPECT_EQ(label->text(), std::to_string(i));
        EXPECT_TRUE(grid.getChild(i)->gameObject()->activeInHierarchy());
    }
    EXPECT_FALSE(window->exitBTN->activeSelf());

    // The tutorial keeps quiet behind the window and speaks once it is closed.
    SubtitlesHandler* subtitles = SubtitlesHandler::SINGLETON.get();
    ASSERT_TRUE(subtitles && TutorialHandler::SINGLETON);
    EXPECT_FALSE(subtitles->subtitlesObject->activeSelf());
    window->ClosePanel();
    seconds(1.5);
    ASSERT_TRUE(subtitles->subtitlesObject->activeSelf());
    EXPECT_EQ(subtitles->subtitlesObject->transform()
                  .getChild(0)
                  ->gameObject()
                  ->getComponent<eng::ui::Text>()
                  ->text(),
              TutorialHandler::SINGLETON->messages.at(0).messageTraduction.at(0));
}

// The wheel's pointer sits above the disc, below the line that explains the prize.
TEST_F(Scenes, ThePrizeWheelsPointerLeavesTheLineUnderTheTitleReadable) {
    GameData saved;
    saved.hasNeverSeenAnimation = false;
    saved.hasToTutorial = false;
    game.writeSave(saved);
    GameConfig().Set("startup.window", "no");
    GameConfig().Set("debug.specialDrop", "open");
    eng::SceneManager::loadScene(0);
    seconds(3);
    ASSERT_EQ(eng::SceneManager::activeScene().buildIndex(), 2);
    eng::GameObject* pointer = eng::GameObject::find("Indicatore");
    eng::GameObject* line = eng::GameObject::find("Sottotitolo");
    eng::GameObject* disc = eng::GameObject::find("Ruota");
    ASSERT_TRUE(pointer && line && disc) << "the wheel is open";
    const auto rectOf = [](eng::GameObject* go) {
        return go->getComponent<eng::ui::RectTransform>()->rect();
    };
    const eng::ui::Rect overlap = rectOf(pointer).intersect(rectOf(line));
    EXPECT_EQ(overlap.width() * overlap.height(), 0.0f) << "the pointer covers the line";
    EXPECT_GE(rectOf(pointer).min.y, rectOf(disc).max.y - 40) << "and still points into the wheel";
}

TEST_F(Scenes, TheMarketScreenStaysOpenWhileTheMarketRefreshes) {
    GameData saved;
    saved.hasNeverSeenAnimation = false;
    saved.hasToTutorial = true;
    game.writeSave(saved);
    GameConfig().Set("startup.window", "no");
    GameConfig().Set("debug.spawn", "dealer1.laptop");
    // Online, but the time server never answers: the market waits for the device's clock,
    // as a player's first start does, and refreshes while its screen is open.
    GameConfig().Set("net.reachable", "yes");
    GameConfig().Set("net.timeServer", "http://127.0.0.1:9/");
    struct Restore {
        ~Restore() {
            GameConfig().Set("debug.spawn", "");
            GameConfig().Set("startup.window", "yes");
            GameConfig().Set("net.reachable", "no");
            GameConfig().LoadFile(eng::Paths::dataPath() / "config.json");
        }
    } restore;
    eng::Screen::set(1280, 720, 96);
    eng::RenderSystem::install(); // the computer is in use only while its screen is in view
    eng::SceneManager::loadScene(0);
    seconds(3);
    ASSERT_EQ(eng::SceneManager::activeScene().buildIndex(), 2);
    UIHandler* ui = UIHandler::SINGLETON.get();
    ASSERT_TRUE(ui && ui->CanvasRenderer->enabled());
    ui->StartAnimation("shopIN");
    const std::string before = DataHandler::data->lastShopRefreshDate;
    ASSERT_TRUE(DataHandler::data->usedCarsInShop.empty()) << "refreshed before the screen opened";
    int refreshedAt = -1;
    for (int s = 0; s < 40 && (refreshedAt < 0 || s < refreshedAt + 3); ++s) {
        seconds(1);
        ASSERT_TRUE(ui->shopPanel->activeInHierarchy()) << "closed after " << s + 1 << " s";
        if (refreshedAt < 0 && DataHandler::data->lastShopRefreshDate != before) refreshedAt = s;
    }
    EXPECT_GE(refreshedAt, 0) << "no refresh happened meanwhile";
    EXPECT_FALSE(DataHandler::data->usedCarsInShop.empty());
}

TEST_F(Scenes, AnAdCoversEveryOtherScreenOfTheGame) {
    DataHandler::data = std::make_unique<GameData>();
    DataHandler::data->hasNeverSeenAnimation = false;
    eng::SceneManager::loadScene(2);
    seconds(0.5);
    const eng::ui::Canvas* ad = nullptr;
    const eng::ui::Canvas* loading = nullptr;
    std::vector<const eng::ui::Canvas*> others;
    for (const eng::ui::Canvas* c : eng::Runtime::get().findObjectsOfType<eng::ui::Canvas>(true)) {
        if (c->renderMode != eng::ui::RenderMode::ScreenSpaceOverlay) continue;
        const std::string& name = c->gameObject()->name();
        if (name == "Pubblicita")
            ad = c;
        else if (name == "CaricamentoPubblicita")
            loading = c;
        else
            others.push_back(c);
    }
    ASSERT_TRUE(ad && loading);
    ASSERT_FALSE(others.empty());
    EXPECT_GT(ad->sortOrder, loading->sortOrder);
    for (const eng::ui::Canvas* c : others)
        EXPECT_LT(c->sortOrder, loading->sortOrder) << c->gameObject()->name() << " draws over the ad";
}

// The build bakes the town's navigation mesh from this same scene; the game must find
// it beside its data and take it, or every first start bakes for most of a second.
TEST_F(Scenes, TheTownReadsTheNavMeshTheBuildBaked) {
    eng::Paths::setDataPath(fs::path(AUTOSALONE_BINARY_DIR) / "data");
    DataHandler::data = std::make_unique<GameData>();
    eng::SceneManager::loadScene(2);
    eng::Runtime::get().step(1.0 / 60.0);
    ASSERT_TRUE(WalkableWorld::SINGLETON);
    ASSERT_TRUE(WalkableWorld::SINGLETON->Mesh());
    EXPECT_TRUE(WalkableWorld::SINGLETON->Mesh()->loadedFromPrebuilt())
        << "no mesh for this town in " << eng::Paths::prebuiltPath();
    EXPECT_FALSE(fs::exists(game.root() / "navcache")) << "a shipped mesh needs no cache";
}

// A button's label that wraps reads as two broken words on a phone; every label the
// game builds, on the screens and on the screens in the town, stays on one line.
TEST_F(Scenes, EveryButtonsLabelFitsOnOneLine) {
    DataHandler::data = std::make_unique<GameData>();
    DataHandler::data->hasNeverSeenAnimation = false;
    eng::Screen::set(1280, 720, 96);
    eng::SceneManager::loadScene(2);
    seconds(0.5);
    int checked = 0;
    for (eng::ui::Button* button : eng::Runtime::get().findObjectsOfType<eng::ui::Button>(true)) {
        eng::ui::Text* label = button->gameObject()->getComponentInChildren<eng::ui::Text>(true);
        if (!label || label->text().empty()) continue;
        ++checked;
        EXPECT_EQ(label->lineCount(), 1) << button->gameObject()->name() << ": \"" << label->text() << "\"";
    }
    EXPECT_GT(checked, 20) << "the labels were found";
}

// The tutorial talks while the player walks to the computer and works at it: its line
// along the bottom must leave the walking controls and the computer's "Indietro" in view.
TEST_F(Scenes, TheSubtitleLineCoversNoControlAtTheBottom) {
    enterTown();
    SubtitlesHandler* subtitles = SubtitlesHandler::SINGLETON.get();
    InputHandler* input = eng::Runtime::get().findObjectOfType<InputHandler>(true);
    PauseMenuHandler* pause = PauseMenuHandler::SINGLETON.get();
    ASSERT_TRUE(subtitles && subtitles->subtitlesObject && input && input->joystick && pause);
    const struct {
        const char* name;
        const eng::Component* control;
    } controls[] = {
        {"the stick", input->joystick.get()},          {"Salta", input->jumpButton.get()},
        {"Corri", input->changeWalkStateButton.get()}, {"Sali in auto", input->enterInCarButton.get()},
        {"Indietro", pause->backButton.get()},
    };
    for (const glm::ivec2 w : {glm::ivec2(1280, 720), glm::ivec2(800, 600), glm::ivec2(2400, 1080)}) {
        eng::Screen::set(w.x, w.y, 96);
        seconds(0.1);
        const eng::ui::Rect line = subtitles->subtitlesObject->getComponent<eng::ui::RectTransform>()->rect();
        for (const auto& c : controls) {
            SCOPED_TRACE(testing::Message() << w.x << "x" << w.y << ", " << c.name);
            ASSERT_TRUE(c.control);
            EXPECT_FALSE(overlap(line, rectOf(c.control)));
        }
    }
    eng::Screen::set(1280, 720, 96);
}

// At the wheel the car's controls fill both bottom corners: the line moves up, clear of
// them and of the message panel, and goes back to the bottom when the player gets out.
TEST_F(Scenes, AtTheWheelTheSubtitleLineCoversNoCarControl) {
    enterTown();
    SubtitlesHandler* subtitles = SubtitlesHandler::SINGLETON.get();
    InputHandler* input = eng::Runtime::get().findObjectOfType<InputHandler>(true);
    MessagePanelAnimator* messages = nullptr; // the screen's, not the showroom's board
    for (MessagePanelAnimator* m : eng::Runtime::get().findObjectsOfType<MessagePanelAnimator>(true))
        if (m->panel && m->panel->gameObject()->name() == "MessagePanel") messages = m;
    ASSERT_TRUE(subtitles && subtitles->subtitlesObject && input && input->carUIContainer && messages &&
                messages->panel);
    const auto line = [&] {
        return subtitles->subtitlesObject->getComponent<eng::ui::RectTransform>()->rect();
    };
    const eng::ui::Rect walking = line();

    input->EnableCarUI();
    const std::vector<eng::ui::Button*> buttons =
        input->carUIContainer->getComponentsInChildren<eng::ui::Button>();
    ASSERT_GE(buttons.size(), 5u) << "steering, pedals, hand brake, turbo and the way out";
    for (const glm::ivec2 w : {glm::ivec2(1280, 720), glm::ivec2(800, 600), glm::ivec2(2400, 1080)}) {
        eng::Screen::set(w.x, w.y, 96);
        seconds(0.1);
        const eng::ui::Rect now = line();
        for (const eng::ui::Button* b : buttons) {
            SCOPED_TRACE(testing::Message() << w.x << "x" << w.y << ", " << b->gameObject()->name());
            EXPECT_FALSE(overlap(now, rectOf(b)));
        }
        SCOPED_TRACE(testing::Message() << w.x << "x" << w.y);
        // Where the panel rests while a message shows.
        messages->panel->setAnchoredPosition(messages->shownPosition);
        EXPECT_FALSE(overlap(now, messages->panel->rect())) << "the message panel";
    }
    eng::Screen::set(1280, 720, 96);
    input->DisableCarUI();
    seconds(0.1);
    EXPECT_EQ(line(), walking);
}
