// Start-up cost of synthesizing every game sound.
#include "game/content/SoundBank.h"

#include <benchmark/benchmark.h>

static void BM_SoundBankSynthesis(benchmark::State& state) {
    for (auto _ : state) {
        SoundBank bank;
        benchmark::DoNotOptimize(bank.musicClip);
    }
}
BENCHMARK(BM_SoundBankSynthesis)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
