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

#include "tests/testsupport/TestGround.h"

using namespace eng;

static void BM_DrivingStep20Cars(benchmark::State& state) {
    Runtime::reset();
    PhysicsWorld::get().resetSettings();
    constexpr float half = 40 * 50.0f / 2; // the ground below: 40 tiles of 50 m
    testsupport::FlatTiledGround(40);

    const Prefab prefab = DrivableCarPrefab(testsupport::TestHatchback());
    std::vector<VehicleControl*> cars;
    std::vector<glm::vec3> starts;
    for (int c = 0; c < 20; ++c) {
        starts.push_back(
            {static_cast<float>(c % 5) * 12.0f - 24, 0.3f, static_cast<float>(c / 5) * 15.0f - 30});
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
        const float s = std::sin(static_cast<float>(frame++) * 0.05f);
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
