// One fixed step of the game scene: the whole town with its colliders, its 20 AI
// traffic cars and the player's car driven along the main street.
#include "engine/math/Rotation.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/content/TownLayout.h"
#include "game/core/Catalogue.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/driving/DrivableCar.h"
#include "game/driving/VehicleControl.h"

#include "tests/testsupport/HeadlessGame.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

struct Driven {
    eng::Ref<VehicleControl> car;
    float phase;
};

void BM_GameSceneFixedStep(benchmark::State& state) {
    eng::setLogLevel(eng::LogLevel::Warning);
    const testsupport::HeadlessGame game(testsupport::TempFolder("bench-scene"));
    GameConfig().Set("traffic.cars", "20");
    DataHandler::data = std::make_unique<GameData>();
    eng::SceneManager::loadScene(2);
    eng::Runtime::get().step(0.02);

    // The player's car in the north-bound lane of the main street; the traffic drives itself.
    const auto catalogue = LoadPersonalCarCatalogue(eng::Paths::dataPath() / "personal_cars.json");
    std::vector<Driven> cars;
    auto* go = eng::instantiate(DrivableCarPrefab(catalogue.value.front()),
                                {TownLayout::kLaneOffset, 0.3f, -60}, eng::math::quatFromEuler({0, 0, 0}));
    cars.push_back({go->getComponent<VehicleControl>(), 0.0f});
    eng::Runtime::get().run(50, 0.02); // settle on the ground
    for (auto& d : cars)
        if (d.car) d.car->EnterInCar();
    float t = 0;
    for (auto _ : state) {
        t += 0.02f;
        for (auto& d : cars)
            if (d.car) {
                d.car->SetAccelleration(0.25f);
                d.car->SetSteer(0.3f * std::sin(t + d.phase));
            }
        eng::Runtime::get().step(0.02); // exactly one fixed step a frame
    }
    float speed = 0;
    for (auto& d : cars)
        if (d.car) speed += d.car->speed_KM_H / 20.0f;
    state.counters["player km/h"] = speed;
}
BENCHMARK(BM_GameSceneFixedStep)->Unit(benchmark::kMicrosecond)->Iterations(500); // 10 s of driving

} // namespace

BENCHMARK_MAIN();
