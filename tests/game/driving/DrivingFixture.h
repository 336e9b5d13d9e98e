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
#include "tests/testsupport/TestCars.h"

#include <gtest/gtest.h>

using testsupport::TestHatchback;

// Empty runtime and default physics for every test; frames of one fixed step each.
class DrivingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Runtime::reset();
        eng::PhysicsWorld::get().resetSettings();
    }
    void TearDown() override {
        eng::Runtime::reset();
        eng::PhysicsWorld::get().resetSettings();
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            eng::Runtime::get().step(0.02);
    }
    eng::GameObject* box(glm::vec3 pos, glm::vec3 size, glm::quat rot = glm::quat(1, 0, 0, 0)) {
        auto* go = eng::GameObject::create("box");
        go->transform().setPositionAndRotation(pos, rot);
        go->addComponent<eng::BoxCollider>()->setSize(size);
        return go;
    }
    /// A flat road grid, 2 km square in 50 m tiles. Triangles, not one box: rays and
    /// contacts against very large shapes lose precision.
    eng::GameObject* ground() {
        constexpr int N = 40;
        constexpr float tile = 50, half = N * tile / 2;
        std::vector<glm::vec3> pos;
        std::vector<std::uint32_t> idx;
        for (int z = 0; z <= N; ++z)
            for (int x = 0; x <= N; ++x)
                pos.push_back({x * tile - half, 0, z * tile - half});
        for (int z = 0; z < N; ++z)
            for (int x = 0; x < N; ++x) {
                const std::uint32_t a = z * (N + 1) + x, b = a + N + 1;
                idx.insert(idx.end(), {a, b, b + 1, a, b + 1, a + 1});
            }
        auto* go = eng::GameObject::create("ground");
        go->setLayer(kGroundLayer);
        go->addComponent<eng::MeshCollider>()->setMesh(std::move(pos), std::move(idx));
        return go;
    }

    static PersCarScripObj hatch() { return TestHatchback(); }
    VehicleControl* spawn(const PersCarScripObj& e, glm::vec3 pos, glm::quat rot = glm::quat(1, 0, 0, 0)) {
        eng::GameObject* car = eng::instantiate(DrivableCarPrefab(e), pos, rot);
        return car->getComponent<VehicleControl>();
    }
};
