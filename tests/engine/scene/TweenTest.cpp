/*
 * Exercises easing curves, a single-value tween and a component that turns an object by tweens.
 * The first two are driven by hand, calling the curve or step() with seconds, so the expected
 * values can be worked out exactly. The runner test advances whole frames through the scene
 * fixture instead and reads the result from the object's transform.
 */
#include "Fixture.h"

#include "engine/math/Mathf.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/Tween.h"

using namespace eng;

TEST(Ease, EndsAreFixedAndInOutQuartIsSymmetric) {
    for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic,
                   Ease::InOutCubic, Ease::InQuart, Ease::OutQuart, Ease::InOutQuart}) {
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_FLOAT_EQ(evaluateEase(e, 0.0f), 0.0f);
        EXPECT_FLOAT_EQ(evaluateEase(e, 1.0f), 1.0f);
        // Input outside 0..1 is held to the ends, so -3 gives 0 and 7 gives 1 on every curve
        // listed.
        EXPECT_FLOAT_EQ(evaluateEase(e, -3.0f), 0.0f);
        EXPECT_FLOAT_EQ(evaluateEase(e, 7.0f), 1.0f);
    }
    // In-out quartic: 8 t^4 below the middle, mirrored above it.
    EXPECT_FLOAT_EQ(evaluateEase(Ease::InOutQuart, 0.25f), 8.0f * 0.25f * 0.25f * 0.25f * 0.25f);
    EXPECT_FLOAT_EQ(evaluateEase(Ease::InOutQuart, 0.5f), 0.5f);
    // At 0.25 the curve gives 8 * 0.25^4 = 0.03125, so its mirror at 0.75 is 0.96875.
    EXPECT_FLOAT_EQ(evaluateEase(Ease::InOutQuart, 0.75f), 1.0f - evaluateEase(Ease::InOutQuart, 0.25f));
}

TEST(TweenValue, UpdatesEveryStepAndCompletesOnceExactlyAtTheEnd) {
    Tween t(10.0f, 20.0f, 1.0f, Ease::Linear);
    int updates = 0, completions = 0;
    t.onUpdate = [&](float) { ++updates; };
    t.onComplete = [&] { ++completions; };
    t.step(0.25f);
    EXPECT_FLOAT_EQ(t.value(), 12.5f);
    t.pause();
    t.step(0.5f);
    EXPECT_FLOAT_EQ(t.value(), 12.5f) << "a paused tween stands still";
    t.play();
    t.step(0.5f);
    t.step(0.5f); // overshoots the duration: lands on the end value
    t.step(0.5f); // finished: nothing more
    EXPECT_FLOAT_EQ(t.value(), 20.0f);
    // The counted steps are 0.25, the 0.5 after play() and the 0.5 that overshoots to 1.25 s. The
    // paused step and the one after the end raise no update.
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(t.isComplete());

    Tween k(0.0f, 1.0f, 1.0f, Ease::Linear);
    bool done = false;
    k.onComplete = [&] { done = true; };
    k.step(0.5f);
    k.kill();
    k.step(1.0f);
    EXPECT_FALSE(done) << "a killed tween never completes";
    EXPECT_FLOAT_EQ(k.value(), 0.5f);
}

TEST_F(SceneTest, RunnerTurnsTheShortestWayInGameTimeAndDropsFinishedTweens) {
    auto* go = GameObject::create("Wheel");
    go->transform().setLocalEulerAngles({0, 0, 350});
    auto* runner = go->addComponent<TweenRunner>();
    frames(1);
    bool completed = false;
    auto tween = runner->rotateZ(10.0f, 1.0f, Ease::InOutQuart);
    tween->onComplete = [&] { completed = true; };
    frames(30); // half way: the shortest way from 350 to 10 passes 0, not 180
    const float half = go->transform().localEulerAngles().z;
    // deltaAngle is used because 359.9 and 0.1 are close as angles but far apart as numbers.
    EXPECT_NEAR(math::deltaAngle(half, 0.0f), 0.0f, 1.0f);
    frames(31);
    EXPECT_TRUE(completed);
    EXPECT_NEAR(math::deltaAngle(go->transform().localEulerAngles().z, 10.0f), 0.0f, 1e-3f);
    EXPECT_EQ(runner->running(), 0u);
}
