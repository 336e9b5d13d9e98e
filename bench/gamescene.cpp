// One fixed step of the game scene: the whole town with its colliders, its 20 AI
// traffic cars and the player's car driven along the main street.
#include "engine/math/Random.h"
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

#include <algorithm>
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
    eng::Random::seed(20261223); // the same traffic in every run
    // Entered as a start enters it: the loading screen makes the game manager, which
    // gives the market its catalogue, and reads the record from a save.
    GameData record;
    record.hasNeverSeenAnimation = false;
    game.writeSave(record);
    eng::SceneManager::loadScene(0);
    for (int i = 0; i < 600 && eng::SceneManager::activeScene().buildIndex() != 2; ++i)
        eng::Runtime::get().step(0.02);
    if (eng::SceneManager::activeScene().buildIndex() != 2) {
        state.SkipWithError("the loading screen never entered the game");
        return;
    }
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
    const glm::vec3 from = go->transform().position();
    float t = 0;
    for (auto _ : state) {
        t += 0.02f;
        for (auto& d : cars)
            if (d.car) {
                // Weaves inside its lane: steered back towards a line that swings by a metre.
                const eng::Transform& at = d.car->transform();
                const float line = TownLayout::kLaneOffset + std::sin(t + d.phase);
                const float steer = 0.25f * (line - at.position().x) - at.forward().x;
                d.car->SetAccelleration(0.25f);
                d.car->SetSteer(std::clamp(steer, -0.3f, 0.3f));
            }
        eng::Runtime::get().step(0.02); // exactly one fixed step a frame
    }
    // A car pinned against the traffic would leave most of the step's work unmeasured.
    const float travelled = cars[0].car ? glm::distance(cars[0].car->transform().position(), from) : 0.0f;
    if (travelled < 50) state.SkipWithError("the player's car hardly moved");
    state.counters["player km/h"] = cars[0].car ? cars[0].car->speed_KM_H : 0.0f;
    state.counters["player m"] = travelled;
}
BENCHMARK(BM_GameSceneFixedStep)->Unit(benchmark::kMicrosecond)->Iterations(500); // 10 s of driving

} // namespace

BENCHMARK_MAIN();
