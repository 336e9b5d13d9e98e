// One headless frame of the game scene while six customers walk to the stands of the
// third dealership and the bus drives off, next to the same frame with the bus never
// started (no customers).
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/customers/BusHandler.h"
#include "game/customers/NpcHandler.h"

#include "tests/testsupport/HeadlessGame.h"

#include <benchmark/benchmark.h>

namespace {

void Frame() {
    eng::Runtime::get().step(1.0 / 60.0);
}

int WalkingCustomers() {
    int n = 0;
    if (BusHandler* bus = BusHandler::SINGLETON.get())
        for (auto& c : bus->spawnedNpcs)
            if (c && c->getComponent<NpcHandler>()->IsWalking()) ++n;
    return n;
}

void GameSceneFrame(benchmark::State& state, bool customers) {
    eng::setLogLevel(eng::LogLevel::Warning);
    const testsupport::HeadlessGame game(testsupport::TempFolder("bench-customers"));
    // The start-up window holds the customers back until the player closes it.
    GameConfig().Set("startup.window", "no");
    GameData record;
    record.hasNeverSeenAnimation = false;
    record.hasToTutorial = !customers; // a pending tutorial keeps the bus away
    record.currentDealership = 3;
    record.dealershipExposersLevels.assign(6, 1);
    // Loaded from disk as at a start, so the game's saves have a file to go to.
    game.writeSave(record);
    eng::SceneManager::loadScene(0); // the loading screen makes the game manager, then enters the game

    // Until the bus has let six customers off and is on its way again.
    for (int i = 0; i < 120 * 60; ++i) {
        Frame();
        BusHandler* bus = BusHandler::SINGLETON.get();
        if (!customers && i > 40 * 60) break;
        if (customers && bus && WalkingCustomers() == 6 && bus->Velocity() > 1) break;
    }
    if (customers && WalkingCustomers() != 6) state.SkipWithError("six customers never walked");
    for (auto _ : state)
        Frame();
    state.counters["walking"] = WalkingCustomers();
    state.counters["bus km/h"] =
        BusHandler::SINGLETON ? static_cast<double>(BusHandler::SINGLETON->Velocity()) * 3.6 : 0;
}

void BM_GameSceneFrameWithCustomers(benchmark::State& state) {
    GameSceneFrame(state, true);
}
void BM_GameSceneFrameWithoutCustomers(benchmark::State& state) {
    GameSceneFrame(state, false);
}
// 3 s of play: the bus is still driving away and the customers still walking in.
BENCHMARK(BM_GameSceneFrameWithCustomers)->Unit(benchmark::kMicrosecond)->Iterations(180);
BENCHMARK(BM_GameSceneFrameWithoutCustomers)->Unit(benchmark::kMicrosecond)->Iterations(180);

} // namespace

BENCHMARK_MAIN();
