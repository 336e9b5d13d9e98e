#pragma once
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Runtime.h"
#include "game/core/Layers.h"
#include "game/core/PersCarScripObj.h"
#include "game/driving/DrivableCar.h"
#include "game/driving/VehicleControl.h"
#include "tests/testsupport/EmptyWorldTest.h"
#include "tests/testsupport/TestCars.h"
#include "tests/testsupport/TestGround.h"

#include <gtest/gtest.h>

using testsupport::TestHatchback;

// Empty runtime and default physics for every test; frames of one fixed step each.
class DrivingTest : public testsupport::EmptyWorldTest {
  protected:
    eng::GameObject* box(glm::vec3 pos, glm::vec3 size, glm::quat rot = glm::quat(1, 0, 0, 0)) {
        auto* go = eng::GameObject::create("box");
        go->transform().setPositionAndRotation(pos, rot);
        go->addComponent<eng::BoxCollider>()->setSize(size);
        return go;
    }
    /// A flat road grid, 2 km square in 50 m tiles. Triangles, not one box: rays and
    /// contacts against very large shapes lose precision.
    eng::GameObject* ground() { return testsupport::FlatTiledGround(40, kGroundLayer); }

    static PersCarScripObj hatch() { return TestHatchback(); }
    VehicleControl* spawn(const PersCarScripObj& e, glm::vec3 pos, glm::quat rot = glm::quat(1, 0, 0, 0)) {
        eng::GameObject* car = eng::instantiate(DrivableCarPrefab(e), pos, rot);
        return car->getComponent<VehicleControl>();
    }
};
