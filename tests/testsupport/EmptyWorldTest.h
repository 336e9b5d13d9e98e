#pragma once
// A test that starts from an empty runtime and default physics settings and leaves
// them so for the next one, stepped in whole fixed steps. Header only: the engine's
// own tests use it without the game.
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Runtime.h"

#include <gtest/gtest.h>

namespace testsupport {

class EmptyWorldTest : public ::testing::Test {
  protected:
    void SetUp() override { Empty(); }
    void TearDown() override { Empty(); }
    /// Advances whole fixed steps (0.02 s each).
    static void steps(int n) {
        for (int i = 0; i < n; ++i)
            eng::Runtime::get().step(0.02);
    }

  private:
    static void Empty() {
        eng::Runtime::reset();
        eng::PhysicsWorld::get().resetSettings();
    }
};

} // namespace testsupport
