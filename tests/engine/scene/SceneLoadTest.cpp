/*
 * Covers scene loading through SceneManager: a builder registered under an index creates objects
 * and may queue further steps, which run over several frames. Objects built this way stay asleep
 * and cannot be found until activation, which replaces the old scene and raises sceneLoaded. Tests
 * step frames and watch the returned operation's progress and isDone, since no load completes
 * inside the call that requests it.
 */
#include "Fixture.h"

using namespace eng;

namespace {
struct Marker : Component {
    static inline int awakes = 0;
    void awake() override { ++awakes; }
};
} // namespace

TEST_F(SceneTest, AsyncLoadReportsProgressThenActivates) {
    // The counter is static and outlives the runtime reset, so it is set to zero by hand.
    Marker::awakes = 0;
    // The builder and its three steps make four units of work, so progress climbs by 0.9 / 4 =
    // 0.225 per frame: 0, 0.225, 0.45, 0.675, 0.9. The last tenth is left for activation.
    SceneManager::registerScene(2, "Game", [](SceneBuild& b) {
        GameObject::create("first")->addComponent<Marker>();
        for (int i = 0; i < 3; ++i)
            b.addStep([i] { GameObject::create("part" + std::to_string(i))->addComponent<Marker>(); });
    });
    GameObject* old = GameObject::create("old");
    Ref<GameObject> oldRef(old);
    GameObject* kept = GameObject::create("kept");
    dontDestroyOnLoad(kept);
    int loadedEvents = 0;
    SceneManager::sceneLoaded().add(this, 1, [&](Scene& s) {
        ++loadedEvents;
        EXPECT_EQ(s.buildIndex(), 2);
        EXPECT_EQ(Marker::awakes, 4); // awake has run before the notification
    });
    auto op = SceneManager::loadSceneAsync(2);
    std::vector<float> progress;
    // The cap of 10 keeps a load that never finishes from hanging the test; the assert after the
    // loop then reports it.
    for (int i = 0; i < 10 && !op->isDone; ++i) {
        progress.push_back(op->progress);
        EXPECT_EQ(Marker::awakes, 0); // nothing wakes before activation
        EXPECT_EQ(GameObject::find("first"), nullptr);
        frames(1);
    }
    ASSERT_TRUE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    ASSERT_GE(progress.size(), 5u);
    EXPECT_FLOAT_EQ(progress[0], 0.0f);
    EXPECT_FLOAT_EQ(progress[1], 0.9f * 1 / 4);
    EXPECT_FLOAT_EQ(progress[4], 0.9f);
    EXPECT_EQ(loadedEvents, 1);
    EXPECT_FALSE(oldRef);
    EXPECT_EQ(GameObject::find("kept"), kept);
    EXPECT_NE(GameObject::find("part2"), nullptr);
    EXPECT_EQ(SceneManager::activeScene().buildIndex(), 2);
}

TEST_F(SceneTest, ActivationWaitsWhileNotAllowedAndLevelTimeRestarts) {
    SceneManager::registerScene(1, "Intro", [](SceneBuild&) { GameObject::create("intro"); });
    frames(30);
    auto op = SceneManager::loadSceneAsync(1);
    // The scene is built but parks at 0.9, however many frames pass, until the flag is set again.
    op->allowSceneActivation = false;
    frames(5);
    EXPECT_FALSE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    op->allowSceneActivation = true;
    frames(1);
    EXPECT_TRUE(op->isDone);
    // Level time restarts in the frame that activates, so the 35 frames before it do not count,
    // and the 60 that follow give 1 s.
    EXPECT_NEAR(Time::timeSinceLevelLoad(), 0.0f, 1e-6);
    frames(60);
    EXPECT_NEAR(Time::timeSinceLevelLoad(), 1.0f, 1e-5);
}

TEST_F(SceneTest, SyncLoadReplacesSceneAtEndOfFrame) {
    SceneManager::registerScene(0, "Menu", [](SceneBuild&) { GameObject::create("menu"); });
    SceneManager::loadScene(0);
    EXPECT_EQ(GameObject::find("menu"), nullptr);
    frames(1);
    EXPECT_NE(GameObject::find("menu"), nullptr);
    EXPECT_EQ(SceneManager::activeScene().name(), "Menu");
}

TEST_F(SceneTest, DelayedCallsOfASceneBeingBuiltWaitForItsActivation) {
    struct Starter : Component {
        bool started = false;
        bool sawStartFirst = false;
        void start() override { started = true; }
    };
    Starter* s = nullptr;
    // Captured by reference, because the builder runs later and fills in the pointer that the test
    // reads at the end.
    SceneManager::registerScene(2, "Game", [&s](SceneBuild& b) {
        s = GameObject::create("starter")->addComponent<Starter>();
        s->invoke("AfterStart", 0, [&s] { s->sawStartFirst = s->started; });
        // The empty steps stretch the load over more frames, giving a zero-delay call the chance
        // to fire before activation if it were not held back.
        b.addStep([] {});
        b.addStep([] {});
    });
    auto op = SceneManager::loadSceneAsync(2);
    for (int i = 0; i < 10 && !op->isDone; ++i)
        frames(1);
    frames(2);
    ASSERT_NE(s, nullptr);
    // False if the call ran before start, and also if it never ran at all.
    EXPECT_TRUE(s->sawStartFirst);
}
