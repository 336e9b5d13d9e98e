/*
 * Drives the pause menu and the computer's screens with simulated key presses and touches, then
 * checks what is shown, whether the computer is in use and how fast time runs. One Esc press
 * undoes one layer: a panel, the screen under it, then the computer itself, and only after that
 * does Esc open the pause menu. The fixture tests start with the player already at the computer,
 * and some move or turn that player to change what Esc acts on. The quit test builds its own
 * runtime with a save folder on disk, because it has to read back what was written.
 */
#include "ComputerFixture.h"

#include "engine/input/Input.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/SaveCodec.h"
#include "game/driving/FixedJoystick.h"
#include "game/driving/InputHandler.h"
#include "game/driving/PlayerPrefab.h"
#include "game/ui/PauseMenuHandler.h"
#include "game/ui/SettingsManager.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <unistd.h>

using eng::Input;
using eng::Key;

namespace {

// Adds an event system and the pause menu to the computer scene. Each test starts with the
// computer awake, so the first Esc goes to the computer and not to the menu unless the test moves
// the player away first.
class PauseMenuTest : public ComputerTest {
  protected:
    void SetUp() override {
        ComputerTest::SetUp();
        eng::GameObject::create("EventSystem")->addComponent<eng::ui::EventSystem>();
        menu = BuildPauseMenu();
        seconds(1.1); // the computer wakes for the player standing at it
        // A failure here makes GoogleTest skip the test body, which relies on the computer being
        // in use.
        ASSERT_TRUE(ui->IsInUse());
    }
    void TearDown() override {
        // Input and the time scale are global and would carry over into the next test. A test may
        // end while paused, with the scale still at 0.
        eng::Input::reset();
        ComputerTest::TearDown();
        eng::Time::setTimeScale(1);
    }
    // Gives the press and the release an input frame each and steps the scene after both, so two
    // calls in a row count as two separate presses.
    void press(Key k) {
        Input::beginFrame();
        Input::keyDown(k);
        frames(1);
        Input::beginFrame();
        Input::keyUp(k);
        frames(1);
    }
    // A click where the button is drawn, through the event system.
    void click(eng::ui::Button* b) {
        auto* r = b->gameObject()->getComponent<eng::ui::RectTransform>();
        // The rect is in canvas units and touches are in screen pixels, so the centre is
        // multiplied by the canvas scale: a centre of (100, 50) at scale 2 is touched at (200,
        // 100). This suits a canvas laid flat on the screen; the computer's canvas stands in the
        // world and needs a ray.
        const glm::vec2 at = r->rect().center() * r->canvas()->effectiveScale();
        Input::beginFrame();
        Input::touchDown(0, at);
        frames(1);
        Input::beginFrame();
        Input::touchUp(0, at);
        frames(1);
        Input::beginFrame();
        frames(1);
    }
    bool menuShown() const { return menu->menuPanel->activeInHierarchy(); }
    PauseMenuHandler* menu = nullptr;
};

TEST_F(PauseMenuTest, EscClosesTheScreenThenLeavesTheComputerThenPauses) {
    // One offer is enough to open the shop and the confirmation over it, which gives Esc two
    // layers to close before the computer itself.
    data().usedCarsInShop = {Offer(1, 1000, 5000)};
    ui->StartAnimation("shopIN");
    ui->SetupShopConfirmPanel(data().usedCarsInShop[0]);
    ASSERT_TRUE(ui->shopConfirmPanel->activeInHierarchy());

    press(Key::Escape);
    EXPECT_FALSE(ui->shopConfirmPanel->activeInHierarchy()) << "the confirmation goes first";
    EXPECT_TRUE(ui->shopPanel->activeInHierarchy());
    press(Key::Escape);
    EXPECT_FALSE(ui->shopPanel->activeInHierarchy()) << "then the screen";
    EXPECT_TRUE(ui->IsInUse());
    EXPECT_FALSE(menuShown());

    press(Key::Escape);
    EXPECT_FALSE(ui->IsInUse()) << "then the computer, though the player still stands at it";
    EXPECT_FALSE(ui->CanvasRenderer->enabled());
    EXPECT_FALSE(menuShown());
    // Twice the 1.1 seconds that woke the computer in the setup, so a computer that woke again by
    // itself would show up here.
    seconds(2.2);
    EXPECT_FALSE(ui->CanvasRenderer->enabled()) << "stays off while the player does not move";

    press(Key::Escape);
    EXPECT_TRUE(menuShown()) << "and only then the pause menu";
    EXPECT_TRUE(menu->IsPaused());
    EXPECT_EQ(eng::Time::timeScale(), 0.0f);
    // With the scale at 0 the frames add no game time, so the two readings can be compared
    // exactly.
    const float before = eng::Time::timeSinceLevelLoad();
    seconds(2);
    EXPECT_EQ(eng::Time::timeSinceLevelLoad(), before) << "game time stands still";

    press(Key::Escape);
    EXPECT_FALSE(menuShown()) << "Esc in the menu resumes";
    EXPECT_EQ(eng::Time::timeScale(), 1.0f);
}

// The reward wheel sits over the screen it was opened from, so Esc closes it first.
TEST_F(PauseMenuTest, EscClosesTheRewardWheelBeforeTheScreenUnderIt) {
    ui->StartAnimation("bankIN");
    ui->StartAnimation("specialIN");
    ASSERT_TRUE(screens->wheelShown);
    // Counted from before the press, so one Esc has to close the wheel exactly once.
    const int closedBefore = screens->wheelClosed;
    press(Key::Escape);
    EXPECT_FALSE(screens->wheelShown);
    EXPECT_EQ(screens->wheelClosed, closedBefore + 1);
    EXPECT_TRUE(ui->bankPanel->activeInHierarchy()) << "the bank stays for the next Esc";
    press(Key::Escape);
    EXPECT_FALSE(ui->bankPanel->activeInHierarchy());
    EXPECT_FALSE(menuShown());
}

TEST_F(PauseMenuTest, TheComputerWakesAgainOnceThePlayerHasLookedAway) {
    press(Key::Escape);
    ASSERT_FALSE(ui->IsInUse());
    // The player turns away and back without leaving the spot. Each pose is held for 1.1 seconds,
    // the time the setup also gives the computer to wake.
    playerForward = {0, 0, 1};
    seconds(1.1);
    playerForward = {0, 0, -1};
    seconds(1.1);
    EXPECT_TRUE(ui->IsInUse());
    EXPECT_TRUE(ui->CanvasRenderer->enabled());
}

// Touch has no Esc: while the computer fills the window its stick gives way to "Indietro".
TEST_F(PauseMenuTest, IndietroStandsInForTheStickAtTheComputer) {
    InputHandler* touch = playerprefab::BuildTouchControls();
    // The menu hides and shows the stick through this handler; the two frames let it do so before
    // the check.
    menu->input = touch;
    frames(2);
    EXPECT_TRUE(menu->backButton->gameObject()->activeInHierarchy());
    EXPECT_FALSE(touch->joystick->gameObject()->activeInHierarchy()) << "it would cover the screen";

    ui->StartAnimation("bankIN");
    click(menu->backButton.get());
    EXPECT_FALSE(ui->bankPanel->activeInHierarchy()) << "closes the open screen, as Esc does";
    click(menu->backButton.get());
    EXPECT_FALSE(ui->IsInUse()) << "then leaves the computer";
    EXPECT_FALSE(menu->backButton->gameObject()->activeInHierarchy());
    EXPECT_TRUE(touch->joystick->gameObject()->activeInHierarchy()) << "the stick is back to walk away";
    EXPECT_FALSE(menu->IsPaused());
}

TEST_F(PauseMenuTest, MenuButtonsWorkWhileTimeStandsStill) {
    playerPosition = {0, 0, 40}; // away from the computer: Esc pauses at once
    seconds(1.1);
    press(Key::Escape);
    ASSERT_TRUE(menu->IsPaused());

    // With no callback in openSettings the menu shows its own pages and hides the box with the
    // buttons. It stays paused, so the click has to work without any game time passing.
    click(menu->settingsButton.get());
    EXPECT_TRUE(menu->IsPaused());
    EXPECT_TRUE(menu->SettingsShown()) << "the settings pages in place of the buttons";
    EXPECT_FALSE(menu->menuBox->activeSelf());
    press(Key::Escape);
    EXPECT_TRUE(menu->IsPaused()) << "Esc first leaves the settings";
    EXPECT_FALSE(menu->SettingsShown());
    EXPECT_TRUE(menu->menuBox->activeSelf());

    int opened = 0;
    // From here a click on the settings button runs this callback, and the count shows that one
    // click calls it once.
    menu->openSettings = [&] { ++opened; };
    click(menu->settingsButton.get());
    EXPECT_EQ(opened, 1) << "the settings screen, once the game has one";

    click(menu->resumeButton.get());
    EXPECT_FALSE(menu->IsPaused());
    EXPECT_EQ(eng::Time::timeScale(), 1.0f);
    EXPECT_FALSE(eng::Runtime::get().quitRequested());
}

// "Esci" and the window's close button both keep the record before the program ends.
TEST(PauseMenuQuit, EsciAndTheEndOfTheProgramSaveTheRecord) {
    namespace fs = std::filesystem;
    eng::Runtime::reset();
    DataHandler::ForgetRecord();
    const fs::path root = fs::temp_directory_path() / ("autosalone-pause-" + std::to_string(::getpid()));
    // A folder left by an earlier run with the same process id would bring an old save into the
    // test.
    fs::remove_all(root);
    eng::Paths::setPersistentDataPath(root);
    constexpr const char* kPhrase = "chiave della pausa";
    auto* store = eng::GameObject::create("GameSystems")->addComponent<DataHandler>();
    store->hash = kPhrase;
    store->GetUserData();
    // The record may not exist yet when GetUserData returns, so the loop gives it up to 20 frames,
    // a third of a second, and stops as soon as it is there.
    for (int i = 0; i < 20 && !DataHandler::data; ++i)
        eng::Runtime::get().step(1.0 / 60.0);
    ASSERT_TRUE(DataHandler::data);
    PauseMenuHandler* menu = BuildPauseMenu();
    eng::Runtime::get().step(1.0 / 60.0);

    // Reads the save back from disk, not the record in memory. An unreadable save or a missing
    // field gives -1, which matches neither amount below.
    auto savedMoney = [&] {
        std::string why;
        auto json = DataHandler::DescribeSave(root / "Saves", kPhrase, why);
        EXPECT_TRUE(json) << why;
        return json ? nlohmann::json::parse(*json).value("moneyInWallet", -1) : -1;
    };
    DataHandler::data->moneyInWallet = 123456;
    menu->SaveAndQuit();
    EXPECT_TRUE(eng::Runtime::get().quitRequested());
    EXPECT_EQ(savedMoney(), 123456);

    // A second, different amount shows that closing the window writes again; the earlier save
    // would still hold 123456.
    DataHandler::data->moneyInWallet = 654321;
    eng::Runtime::get().applicationQuit(); // the window closed
    EXPECT_EQ(savedMoney(), 654321);

    eng::Runtime::reset();
    DataHandler::ForgetRecord();
    fs::remove_all(root);
}

} // namespace

namespace {

// The page buttons of both settings screens answer real taps (nothing drawn over them takes the tap).
TEST_F(PauseMenuTest, SettingsPageButtonsAnswerTaps) {
    ui->StartAnimation("settingsIN");
    frames(1);
    auto* settings = ui->gameObject()->getComponent<SettingsManager>();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->settingsPanels[0]->activeInHierarchy());
    auto* graphics = ui->graphicsPanelImage->gameObject()->getComponent<eng::ui::Button>();
    // The computer's canvas is hit by a ray from the camera through the tapped pixel.
    eng::Camera* cam = camera;
    eng::Runtime::get().findObjectOfType<eng::ui::EventSystem>()->setRaySource(
        [cam](glm::vec2 screen, glm::vec3& o, glm::vec3& d) {
            const eng::Ray ray = cam->screenPointToRay(screen);
            o = ray.origin;
            d = ray.direction;
            return true;
        });
    auto* r = graphics->gameObject()->getComponent<eng::ui::RectTransform>();
    // The button's centre goes from the canvas into the world through the model matrix, then to a
    // pixel through the camera. The ray source above turns that pixel back into a ray through the
    // same point. The w of 1 makes the matrix apply its translation.
    const glm::vec3 world = glm::vec3(r->canvas()->modelMatrix() * glm::vec4(r->rect().center(), 0, 1));
    const glm::vec2 at(camera->worldToScreenPoint(world));
    Input::beginFrame();
    Input::touchDown(0, at);
    frames(1);
    Input::beginFrame();
    Input::touchUp(0, at);
    frames(2);
    EXPECT_FALSE(settings->settingsPanels[0]->activeInHierarchy());
    EXPECT_TRUE(settings->settingsPanels[1]->activeInHierarchy());

    // Away from the computer, Esc opens the pause menu, whose buttons can be tapped with click().
    playerPosition = {0, 0, 40};
    seconds(1.1);
    press(Key::Escape);
    click(menu->settingsButton.get());
    ASSERT_TRUE(menu->SettingsShown());
    SettingsWidgets& pause = menu->settingsPages;
    // Gameplay is tapped first, so the graphics tap after it has a page to switch away from.
    click(pause.gameplayButton.get());
    EXPECT_TRUE(pause.pages[0]->activeInHierarchy()) << "the pause menu opens on the gameplay page";
    click(pause.graphicsButton.get());
    EXPECT_TRUE(pause.pages[1]->activeInHierarchy());
    EXPECT_FALSE(pause.pages[0]->activeInHierarchy());
}

} // namespace
