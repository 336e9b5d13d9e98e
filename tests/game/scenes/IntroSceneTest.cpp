/*
 * Plays the intro headless from scene 0 and checks that it ends in scene 2 with the saved record
 * marking it as seen. Game time moves only when a test steps it, so loading a scene, stepping and
 * then looking is the order throughout. Two tests let the intro run out and judge a summary
 * gathered along the way, one of them with the clip deleted first. The others stop in scene 1 to
 * press the skip button or to measure it against the subtitle box.
 */
#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/startup/AnimationHandler.h"
#include "game/startup/CameraFollow.h"
#include "tests/testsupport/HeadlessGame.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A new game from the loading screen, headless, in a fresh data folder. The game's
// data is a copy, so a case can take the clip away.
class IntroScene : public ::testing::Test {
  protected:
    void SetUp() override { GameConfig().Set("startup.window", "no"); }
    void seconds(double s) { game.seconds(s); }
    int scene() { return eng::SceneManager::activeScene().buildIndex(); }
    // Loads the record through LoadGame instead of reading DataHandler::data, so a flag changed
    // only in memory does not count. With no record to load the answer is false.
    bool savedAsSeen() {
        auto saved = DataHandler::SINGLETON->LoadGame();
        return saved && !saved->hasNeverSeenAnimation;
    }

    struct Seen {
        bool flight = false, video = false, dealer = false, reachedGame = false;
        std::string firstLine;
        int videoFrames = 0;
        double seconds = 0;
    };
    // Steps the intro in quarter seconds until the game scene is loaded, noting each part.
    Seen watch() {
        Seen seen;
        eng::SceneManager::loadScene(0);
        // At most 360 steps, or 90 game seconds. Running out is not a failure here; reachedGame
        // reports it to the caller.
        for (int q = 0; q < 4 * 90 && scene() != 2; ++q) {
            seconds(0.25);
            // Steps that end outside scene 1 are left out, so seen.seconds measures the intro
            // alone, without the loading screen.
            if (scene() != 1) continue;
            seen.seconds += 0.25;
            if (eng::Runtime::get().findObjectOfType<CameraFollow>()) seen.flight = true;
            if (auto* video = eng::Runtime::get().findObjectOfType<eng::VideoPlayer>()) {
                seen.video = seen.video || video->isPlaying();
                // Keeps the highest frame sampled, so the count survives the player going away or
                // its frame number dropping.
                seen.videoFrames = std::max(seen.videoFrames, static_cast<int>(video->frame()));
            }
            if (eng::GameObject* dealer = eng::GameObject::find("affarista");
                dealer && dealer->activeSelf()) {
                seen.dealer = true;
                eng::GameObject* line = eng::GameObject::find("DealerLine");
                // An empty text leaves firstLine empty, so the next step tries again; once filled,
                // later lines cannot replace it.
                if (seen.firstLine.empty() && line)
                    seen.firstLine = line->getComponent<eng::ui::Text>()->text();
            }
            // Exact comparison works because 0.25 has an exact binary form: 20 steps add up to
            // precisely 5.
            if (seen.seconds == 5) {
                EXPECT_FALSE(savedAsSeen()); // quitting now shows the intro again
            }
        }
        seen.reachedGame = scene() == 2;
        return seen;
    }
    testsupport::HeadlessGame game{testsupport::TempFolder("intro"), testsupport::HeadlessGame::Data::Copied};
};

} // namespace

TEST_F(IntroScene, FlightVideoAndDialogThenTheRecordSaysTheIntroWasSeen) {
    const Seen seen = watch();
    EXPECT_TRUE(seen.flight);
    EXPECT_TRUE(seen.video);
    EXPECT_EQ(seen.videoFrames, 120);
    EXPECT_TRUE(seen.dealer);
    EXPECT_EQ(seen.firstLine, "Ehi, tu! Cerchi un lavoro?");
    ASSERT_TRUE(seen.reachedGame);
    EXPECT_GT(seen.seconds, 20);
    EXPECT_LT(seen.seconds, 50);
    EXPECT_FALSE(DataHandler::data->hasNeverSeenAnimation);
    EXPECT_TRUE(savedAsSeen());
}

TEST_F(IntroScene, WithoutItsClipTheIntroGoesOn) {
    // Must come before watch(), which loads the scenes that would play the clip.
    fs::remove(game.root() / "data" / "intro.mp4");
    const Seen seen = watch();
    EXPECT_FALSE(seen.video);
    EXPECT_TRUE(seen.dealer);
    ASSERT_TRUE(seen.reachedGame);
    EXPECT_TRUE(savedAsSeen());
}

TEST_F(IntroScene, SaltaSkipsToTheGame) {
    eng::SceneManager::loadScene(0);
    seconds(1);
    ASSERT_EQ(scene(), 1);
    eng::GameObject* salta = eng::GameObject::find("Salta");
    ASSERT_NE(salta, nullptr);
    salta->getComponent<eng::ui::Button>()->onClick.invoke();
    seconds(1);
    EXPECT_EQ(scene(), 2);
    EXPECT_TRUE(savedAsSeen());
}

// "Salta" stays in view through the whole intro, the dealer's lines too: side by side at
// the bottom, in a wide window and in a squarer one.
TEST_F(IntroScene, TheSkipButtonCoversNothingOfTheDealersLine) {
    eng::SceneManager::loadScene(0);
    seconds(1);
    ASSERT_EQ(scene(), 1);
    eng::GameObject* salta = eng::GameObject::find("Salta");
    ASSERT_TRUE(salta && salta->transform().parent());
    // Hidden until the dealer speaks, so looked up beside the button.
    eng::Transform* boxAt = salta->transform().parent()->find("Subtitle");
    ASSERT_TRUE(boxAt);
    eng::GameObject* box = boxAt->gameObject();
    for (const glm::ivec2 w : {glm::ivec2(1280, 720), glm::ivec2(800, 600), glm::ivec2(2400, 1080)}) {
        SCOPED_TRACE(testing::Message() << w.x << "x" << w.y);
        eng::Screen::set(w.x, w.y, 96);
        // The new size needs some frames to reach the layout before the rectangles are read.
        seconds(0.1);
        const eng::ui::Rect a = salta->getComponent<eng::ui::RectTransform>()->rect();
        const eng::ui::Rect b = box->getComponent<eng::ui::RectTransform>()->rect();
        const eng::ui::Rect over = a.intersect(b);
        // Overlap needs both a positive width and a positive height, so boxes that merely share an
        // edge pass.
        EXPECT_FALSE(over.width() > 0 && over.height() > 0)
            << "Salta " << a.min.x << ".." << a.max.x << ", the line's box " << b.min.x << ".." << b.max.x;
    }
    // The screen size is set through a static call, not held by the fixture, so the last size
    // tried would otherwise remain in force.
    eng::Screen::set(1280, 720, 96);
}
