// Time to draw the procedural 2D art the game makes at start-up.
#include "game/content/IconArt.h"

#include <benchmark/benchmark.h>

static void SenderIconsAndEmoticons(benchmark::State& state) {
    for (auto _ : state) {
        auto icons = SenderIcons();
        auto sheet = EmoticonSheet();
        // Passing each pointer to DoNotOptimize makes it count as used, so the compiler cannot
        // drop the drawing as work whose result nobody reads.
        benchmark::DoNotOptimize(icons.data());
        benchmark::DoNotOptimize(sheet.image.rgba.data());
    }
}
BENCHMARK(SenderIconsAndEmoticons)->Unit(benchmark::kMillisecond);

// One iteration draws all nine pieces, so the reported time is their sum and a slowdown in one
// shows only as a share of it.
static void UiSkin(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(PanelSkin().image.rgba.data());
        benchmark::DoNotOptimize(ButtonSkin().image.rgba.data());
        benchmark::DoNotOptimize(SliderTrack().image.rgba.data());
        benchmark::DoNotOptimize(SliderFill().image.rgba.data());
        benchmark::DoNotOptimize(SliderHandle().rgba.data());
        benchmark::DoNotOptimize(LoadingSpinner().rgba.data());
        benchmark::DoNotOptimize(JoystickBase().rgba.data());
        benchmark::DoNotOptimize(JoystickKnob().rgba.data());
        benchmark::DoNotOptimize(CarEmblem().rgba.data());
    }
}
BENCHMARK(UiSkin)->Unit(benchmark::kMillisecond);

static void CarThumbnails(benchmark::State& state) {
    // The style list is fetched once per iteration inside the timed loop; the time covers one red
    // thumbnail per style, so it grows as styles are added.
    for (auto _ : state)
        for (const auto& style : CarThumbnailStyles())
            benchmark::DoNotOptimize(CarThumbnail(style, {0.8f, 0.1f, 0.1f, 1.0f}).rgba.data());
}
BENCHMARK(CarThumbnails)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
