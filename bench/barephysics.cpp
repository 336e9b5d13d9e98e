// The physics of the game scene's step with nothing of the game around it: the town's
// colliders in a bare Bullet world, 21 car bodies (20 in traffic and the player's) on
// four spring rays each, stepped once. The yardstick for gamescene.cpp.
#include "BareTown.h"

#include <benchmark/benchmark.h>

namespace {

void BM_BareBulletStep(benchmark::State& state) {
    bench::BareTown town(21);
    for (int i = 0; i < 25; ++i)
        town.step(0.02f); // settle on the springs
    for (auto _ : state)
        town.step(0.02f);
    state.counters["objects"] = town.objectCount();
}
BENCHMARK(BM_BareBulletStep)->Unit(benchmark::kMicrosecond)->Iterations(500);

} // namespace

BENCHMARK_MAIN();
