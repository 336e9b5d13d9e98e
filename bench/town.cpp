// Cost of making the town at scene load: the layout, the scene objects with batched meshes,
// and the navmesh bake of its walkways.
#include "engine/nav/NavMesh.h"
#include "engine/scene/Runtime.h"
#include "game/content/TownBuilder.h"
#include "tests/testsupport/ShippedTown.h"

#include <benchmark/benchmark.h>

static void TownLayoutMake(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(TownLayout::load(testsupport::ShippedTownFile()));
}
BENCHMARK(TownLayoutMake)->Unit(benchmark::kMillisecond);

static void TownBuild(benchmark::State& state) {
    // The layout is fetched ahead of the loop, so loading it is not part of the measured time.
    const TownLayout& layout = testsupport::ShippedTown();
    for (auto _ : state) {
        // Each pass begins from a reset runtime, so towns from earlier passes do not pile up; the
        // reset is inside the loop and its cost counts in the result.
        eng::Runtime::reset();
        TownScene town = TownBuilder::build(layout);
        benchmark::DoNotOptimize(town.root);
        state.counters["triangles"] = town.triangles;
        state.counters["renderers"] = town.meshRenderers;
    }
    eng::Runtime::reset();
}
BENCHMARK(TownBuild)->Unit(benchmark::kMillisecond);

static void TownNavBake(benchmark::State& state) {
    const TownLayout& layout = testsupport::ShippedTown();
    std::vector<eng::NavGeometry> geo(1);
    // The triangles are gathered once, outside the loop, which leaves the bake alone under the
    // clock.
    layout.navTriangles(geo[0].vertices, geo[0].indices);
    for (auto _ : state) {
        auto mesh = eng::NavMesh::bake(geo);
        benchmark::DoNotOptimize(mesh);
        // A null mesh is reported as 0 polygons instead of being dereferenced.
        state.counters["polygons"] = mesh ? mesh->polygonCount() : 0;
    }
}
BENCHMARK(TownNavBake)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
