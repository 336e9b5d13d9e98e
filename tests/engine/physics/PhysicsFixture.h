#pragma once
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"

#include <gtest/gtest.h>

// Each test starts from an empty runtime and default physics settings.
class PhysicsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Runtime::reset();
        eng::PhysicsWorld::get().resetSettings();
    }
    void TearDown() override {
        eng::Runtime::reset();
        eng::PhysicsWorld::get().resetSettings();
    }
    /// Advances whole fixed steps (0.02 s each).
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            eng::Runtime::get().step(0.02);
    }
    eng::GameObject* box(glm::vec3 pos, glm::vec3 size, int layer = 0, const char* name = "box") {
        auto* go = eng::GameObject::create(name);
        go->setLayer(layer);
        go->transform().setPosition(pos);
        go->addComponent<eng::BoxCollider>()->setSize(size);
        return go;
    }
    eng::GameObject* ground(float halfSize = 100) {
        return box({0, -0.5f, 0}, {halfSize * 2, 1, halfSize * 2}, 0, "ground");
    }
};
