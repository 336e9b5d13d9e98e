// One fixed step of 20 driven personal cars (VehicleControl with throttle and
// steering) on a ground plane.
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Runtime.h"
#include "game/driving/DrivableCar.h"
#include "game/driving/VehicleControl.h"
#include "tests/testsupport/TestCars.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

using namespace eng;

static void BM_DrivingStep20Cars(benchmark::State& state) {
    Runtime::reset();
    PhysicsWorld::get().resetSettings();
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
    GameObject::create("ground")->addComponent<MeshCollider>()->setMesh(std::move(pos), std::move(idx));

    const Prefab prefab = DrivableCarPrefab(testsupport::TestHatchback());
    std::vector<VehicleControl*> cars;
    std::vector<glm::vec3> starts;
    for (int c = 0; c < 20; ++c) {
        starts.push_back({(c % 5) * 12.0f - 24, 0.3f, (c / 5) * 15.0f - 30});
        GameObject* car = instantiate(prefab, starts.back(), glm::quat(1, 0, 0, 0));
        cars.push_back(car->getComponent<VehicleControl>());
    }
    Runtime& rt = Runtime::get();
    for (int i = 0; i < 20; ++i)
        rt.step(0.02); // start and settle
    for (VehicleControl* vc : cars)
        vc->EnterInCar();
    int frame = 0;
    for (auto _ : state) {
        if (frame % 1000 == 999) { // back to the start before anyone reaches the edge
            state.PauseTiming();
            for (size_t i = 0; i < cars.size(); ++i) {
                cars[i]->transform().setPositionAndRotation(starts[i], glm::quat(1, 0, 0, 0));
                cars[i]->body()->setVelocity({0, 0, 0});
                cars[i]->body()->setAngularVelocity({0, 0, 0});
            }
            state.ResumeTiming();
        }
        // Gentle weaving at part throttle keeps every car on the plane for the run.
        const float s = std::sin(frame++ * 0.05f);
        for (VehicleControl* vc : cars) {
            vc->SetAccelleration(0.3f);
            vc->SetSteer(s);
        }
        rt.step(0.02); // one frame of exactly one fixed step
    }
    int onPlane = 0;
    for (VehicleControl* vc : cars) {
        const glm::vec3 p = vc->transform().position();
        onPlane += std::fabs(p.x) < half && std::fabs(p.z) < half && p.y > -1;
    }
    state.counters["carsOnPlane"] = onPlane;
    Runtime::reset();
}
BENCHMARK(BM_DrivingStep20Cars)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
