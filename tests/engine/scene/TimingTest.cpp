/*
 * Checks the clock, the fixed step and delayed calls against simulated frames of 1/60 s. Stepping
 * the runtime advances game time, which drives the 0.02 s fixed steps and the invoke schedule; the
 * time scale affects game time but not real time. Expected counts follow from the frames stepped,
 * so a rounding slip at a boundary, such as exactly 1 s after 60 frames, shows up as one call too
 * many or too few.
 */
#include "Fixture.h"

using namespace eng;

TEST_F(SceneTest, OneSecondOfSixtiethFramesGivesFiftyFixedSteps) {
    int fixed = 0;
    struct F : Component {
        int* n;
        void fixedUpdate() override {
            ++*n;
            // Inside fixedUpdate deltaTime reads as the fixed step, not as the 1/60 s frame, so 1
            // s gives 1 / 0.02 = 50 steps.
            EXPECT_FLOAT_EQ(Time::deltaTime(), 0.02f);
        }
    };
    GameObject::create()->addComponent<F>()->n = &fixed;
    frames(60);
    EXPECT_EQ(fixed, 50);
    EXPECT_NEAR(Time::time(), 1.0, 1e-6);
    EXPECT_EQ(Time::frameCount(), 60);
}

TEST_F(SceneTest, TimeScaleSlowsGameTimeButNotRealTime) {
    Time::setTimeScale(0.5f);
    frames(60);
    EXPECT_NEAR(Time::time(), 0.5, 1e-6);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 1.0, 1e-6);
    // Fixed steps follow scaled time: 0.5 s / 0.02 s = 25.
    EXPECT_EQ(rt().fixedStepCount(), 25);
}

// One row of the schedule table. A negative delay stands for the current frame time, which is
// known only once the test has stepped a frame.
struct InvokeCase {
    const char* what;
    float delay;
    float period; // < 0: once
    int frames;
    int expectedCalls;
};

class InvokeTiming : public SceneTest, public ::testing::WithParamInterface<InvokeCase> {};

TEST_P(InvokeTiming, FiresOnSchedule) {
    const InvokeCase& k = GetParam();
    SCOPED_TRACE(k.what);
    auto* c = GameObject::create()->addComponent<Component>();
    int calls = 0;
    rt().step(1.0 / 60.0); // so deltaTime is one frame
    const float delay = k.delay < 0 ? Time::deltaTime() : k.delay;
    if (k.period < 0)
        c->invoke("F", delay, [&] { ++calls; });
    else
        c->invokeRepeating("F", delay, k.period, [&] { ++calls; });
    frames(k.frames);
    EXPECT_EQ(calls, k.expectedCalls);
}

// Both ends of a repeating span count: 1 s from 0 over 3 s fires at 0, 1, 2 and 3, so 4 calls,
// while 0.02 s starting at 0.02 s fires 50 times up to 1 s.
INSTANTIATE_TEST_SUITE_P(Table, InvokeTiming,
                         ::testing::Values(InvokeCase{"zero delay fires on the next processing", 0, -1, 1, 1},
                                           InvokeCase{"one frame time fires next frame", -1, -1, 1, 1},
                                           InvokeCase{"one frame time not before", -1, -1, 0, 0},
                                           InvokeCase{"1 s not at 59 frames", 1, -1, 59, 0},
                                           InvokeCase{"1 s at 60 frames", 1, -1, 60, 1},
                                           InvokeCase{"repeating 0.02 over 1 s", 0.02f, 0.02f, 60, 50},
                                           InvokeCase{"repeating 1 s from 0 over 3 s", 0, 1, 180, 4}));

// Delayed calls are processed after update within a frame, so one armed there with no delay still
// fires in that step. The armed flag keeps later updates from adding more.
TEST_F(SceneTest, InvokeCalledInUpdateWithZeroDelayFiresSameFrame) {
    struct C : Component {
        int calls = 0;
        bool armed = false;
        void update() override {
            if (armed) return;
            armed = true;
            invoke("Now", 0, [this] { ++calls; });
        }
    };
    auto* c = GameObject::create()->addComponent<C>();
    rt().step(1.0 / 60.0);
    EXPECT_EQ(c->calls, 1);
}

TEST_F(SceneTest, CancelInvokeByNameAllAndOnDestroy) {
    auto* c = GameObject::create()->addComponent<Component>();
    int a = 0, b = 0;
    c->invokeRepeating("A", 0, 0.1f, [&] { ++a; });
    c->invokeRepeating("B", 0, 0.1f, [&] { ++b; });
    EXPECT_TRUE(c->isInvoking("A"));
    frames(1);
    c->cancelInvoke("A");
    EXPECT_FALSE(c->isInvoking("A"));
    EXPECT_TRUE(c->isInvoking("B"));
    frames(30);
    // A fired once in the single frame before it was cancelled. B went on for 31 frames, about
    // 0.52 s, so it has passed more than four periods of 0.1 s.
    EXPECT_EQ(a, 1);
    EXPECT_GT(b, 4);
    c->cancelInvoke();
    EXPECT_FALSE(c->isInvoking());

    auto* d = GameObject::create()->addComponent<Component>();
    int n = 0;
    d->invokeRepeating("R", 0.1f, 0.1f, [&] { ++n; });
    destroy(d->gameObject());
    // The first call would be due at 0.1 s, well inside these 0.5 s, so zero shows that destroying
    // the object dropped it.
    frames(30);
    EXPECT_EQ(n, 0);
}
