/*
 * Builds a player figure in a freshly reset runtime and compares its leg swing at standing,
 * walking and running speeds. Animator parameters go in first, then simulated time is stepped and
 * the leg's angle read after each step. Figure and animator carry their state from one measurement
 * to the next.
 */
#include "game/content/PlayerFigure.h"

#include "engine/render/MeshRenderer.h"
#include "engine/scene/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

class PlayerFigureTest : public ::testing::Test {
  protected:
    void SetUp() override { eng::Runtime::reset(); }
    void TearDown() override { eng::Runtime::reset(); }
    /// Largest forward/back swing of the left leg over two seconds, degrees.
    static float swing(PlayerFigure* f) {
        float most = 0;
        for (int i = 0; i < 120; ++i) {
            eng::Runtime::get().step(1.0 / 60.0);
            float x = f->leftLeg->transform().localEulerAngles().x;
            // Angles above 180 are backward swings: 350 becomes -10 and counts as 10 degrees,
            // where unwrapped it would swamp the maximum.
            if (x > 180) x -= 360;
            most = std::max(most, std::fabs(x));
        }
        return most;
    }
};

TEST_F(PlayerFigureTest, LimbsSwingWiderAsTheSpeedRises) {
    auto* holder = eng::GameObject::create("Player");
    PlayerFigure* f = PlayerFigure::Build(holder);
    ASSERT_EQ(holder->transform().getChild(0)->gameObject(), f->gameObject())
        << "the model is the first child";
    EXPECT_GT(f->gameObject()->getComponentsInChildren<eng::MeshRenderer>().size(), 15u);
    f->animator->setBool("Grounded", true);

    f->animator->setFloat("Speed", 0);
    EXPECT_LT(swing(f), 1.0f) << "standing still";
    f->animator->setFloat("Speed", 1.0f); // walking
    f->animator->setFloat("MotionSpeed", 0.5f);
    const float walk = swing(f);
    f->animator->setFloat("Speed", 2.75f); // running
    f->animator->setFloat("MotionSpeed", 1.4f);
    const float run = swing(f);
    EXPECT_GT(walk, 15.0f);
    EXPECT_GT(run, walk + 5.0f);
    EXPECT_GT(PlayerFigure::StrideFrequency(2.75f), PlayerFigure::StrideFrequency(1.0f));

    // The neck anchor does not bob with the stride (the camera hangs on it).
    const glm::vec3 neck = f->neck->transform().position();
    // Called only to advance another two seconds of running; the returned angle is not needed.
    swing(f);
    EXPECT_EQ(f->neck->transform().position(), neck);
}

} // namespace
