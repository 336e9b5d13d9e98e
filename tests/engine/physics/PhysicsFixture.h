/*
 * Scenery builders for the physics tests: box() makes an object with a box collider and no
 * rigidbody, and ground() uses it to lay a floor.
 */
#pragma once
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "tests/testsupport/EmptyWorldTest.h"

#include <gtest/gtest.h>

// Each test starts from an empty runtime and default physics settings.
class PhysicsTest : public testsupport::EmptyWorldTest {
  protected:
    eng::GameObject* box(glm::vec3 pos, glm::vec3 size, int layer = 0, const char* name = "box") {
        auto* go = eng::GameObject::create(name);
        go->setLayer(layer);
        go->transform().setPosition(pos);
        go->addComponent<eng::BoxCollider>()->setSize(size);
        return go;
    }
    // Centred at y = -0.5 and 1 m thick, so the top face lies at y = 0.
    eng::GameObject* ground(float halfSize = 100) {
        return box({0, -0.5f, 0}, {halfSize * 2, 1, halfSize * 2}, 0, "ground");
    }
};
