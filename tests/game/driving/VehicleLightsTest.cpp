/*
 * Checks the timing of a bus's brake and blinker lamps on a small object tree, without a vehicle
 * or physics scene. Each frame advances the clock by 0.1 s, so the brake delay of 0.25 s needs
 * three frames and a blink phase of 0.5 s takes five.
 */
#include "game/driving/VehicleLights.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"

#include <gtest/gtest.h>

namespace {

class Lights : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Runtime::reset();
        auto* go = eng::GameObject::create("Bus");
        brake = eng::GameObject::create("Stop", &go->transform());
        left = eng::GameObject::create("Left", &go->transform());
        right = eng::GameObject::create("Right", &go->transform());
        lights = go->addComponent<VehicleLights>();
        lights->brakeLights = brake;
        lights->blinkerLeft = left;
        lights->blinkerRight = right;
        lights->blinkSpeed = 0.5f;
        lights->brakeChangeDelay = 0.25f;
        frame();
    }
    void TearDown() override { eng::Runtime::reset(); }
    void frame() { eng::Runtime::get().step(0.1); }
    eng::GameObject *brake = nullptr, *left = nullptr, *right = nullptr;
    VehicleLights* lights = nullptr;
};

} // namespace

TEST_F(Lights, StartDark) {
    EXPECT_FALSE(brake->activeSelf());
    EXPECT_FALSE(left->activeSelf());
    EXPECT_FALSE(right->activeSelf());
}

// The lamp goes on at 0 s, the call at 0.1 s is dropped and the one at 0.3 s succeeds. That last
// call comes only 0.2 s after the dropped one, so a dropped call must not restart the delay.
TEST_F(Lights, BrakeChangesFasterThanTheDelayAreDroppedNotDelayed) {
    frame();
    frame();
    frame(); // past the delay armed at start
    lights->ToggleBrake(true);
    EXPECT_TRUE(brake->activeSelf());
    frame();
    lights->ToggleBrake(false); // 0.1 s later: dropped
    EXPECT_TRUE(brake->activeSelf());
    frame();
    EXPECT_TRUE(brake->activeSelf()); // and not applied later either
    frame();
    lights->ToggleBrake(false); // 0.3 s after the last change

    EXPECT_FALSE(brake->activeSelf());
}

// In 2.5 s a phase of 0.5 s gives about five changes, and 3 to 5 are accepted. If a repeated
// request restarted the cycle, the lamp would never get through a phase.
TEST_F(Lights, AWantedBlinkerBlinksAtTheBlinkPeriodEvenWhenAskedEveryFrame) {
    std::vector<bool> seen;
    for (int i = 0; i < 25; ++i) {
        lights->ToggleRightBlinker(true);
        frame();
        seen.push_back(right->activeSelf());
    }
    int changes = 0;
    for (size_t i = 1; i < seen.size(); ++i)
        changes += seen[i] != seen[i - 1];
    EXPECT_GE(changes, 3); // 2.5 s at a 0.5 s half-period
    EXPECT_LE(changes, 5);
    EXPECT_FALSE(left->activeSelf());
    lights->ToggleRightBlinker(false);
    frame();
    lights->ToggleRightBlinker(false); // the cycle stopped: this one puts the lamp out
    EXPECT_FALSE(right->activeSelf());
}
