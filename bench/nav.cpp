// Navigation mesh of a town-sized test layout: a 200 m ground, 7 x 7 city blocks of
// 22 m with 0.15 m sidewalks around 18 m buildings, 6 m streets between them.
#include "engine/nav/NavMesh.h"
#include "tests/testsupport/NavGeometry.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using testsupport::NavBox;

std::vector<eng::NavGeometry> town() {
    std::vector<eng::NavGeometry> geo;
    geo.push_back(NavBox({-100, -0.5f, -100}, {100, 0, 100}));
    const float block = 22, street = 6;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) {
            // Blocks repeat every 28 m from -98, so i = 6 starts at 70 and ends at 92. That leaves
            // open ground 2 m wide at the low edges and 8 m wide at the high ones.
            const float x = -98 + static_cast<float>(i) * (block + street),
                        z = -98 + static_cast<float>(j) * (block + street);
            geo.push_back(NavBox({x, 0, z}, {x + block, 0.15f, z + block}));                  // sidewalk
            // Inset by 2 m on each side (22 - 4 = 18) and standing on the sidewalk's top at 0.15,
            // so a 2 m walkable ring stays around each building.
            geo.push_back(NavBox({x + 2, 0.15f, z + 2}, {x + block - 2, 12, z + block - 2})); // building
        }
    return geo;
}

void BM_BakeTown(benchmark::State& state) {
    const auto geo = town();
    int polys = 0;
    for (auto _ : state) {
        // The mesh dies at the end of each pass, so freeing it is timed along with the bake.
        auto mesh = eng::NavMesh::bake(geo);
        if (!mesh)
            state.SkipWithError("bake failed");
        else
            polys = mesh->polygonCount();
    }
    state.counters["polygons"] = polys;
}
BENCHMARK(BM_BakeTown)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadTownFromCache(benchmark::State& state) {
    const auto geo = town();
    const auto dir = std::filesystem::temp_directory_path() / "autosalone-bench-navcache";
    // Files left by an earlier run would otherwise serve the filling bake below.
    std::filesystem::remove_all(dir);
    eng::NavMesh::bake(geo, {}, dir); // fills the cache
    for (auto _ : state) {
        auto mesh = eng::NavMesh::bake(geo, {}, dir);
        // Without this check a silent rebake would be timed as a cache load.
        if (!mesh || !mesh->loadedFromCache()) state.SkipWithError("cache not used");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadTownFromCache)->Unit(benchmark::kMillisecond);

void BM_PathAcrossTown(benchmark::State& state) {
    auto mesh = eng::NavMesh::bake(town());
    if (!mesh) {
        state.SkipWithError("bake failed");
        return;
    }
    eng::NavMeshPath path;
    for (auto _ : state) {
        // Both ends lie on the open strips outside the blocks, at opposite corners, so the path
        // has to cross the whole grid. The path object is reused, and the counters after the loop
        // describe the last query.
        mesh->calculatePath({-99, 0, -99}, {99, 0, 99}, path);
        benchmark::DoNotOptimize(path.corners.data());
    }
    state.counters["complete"] = path.status == eng::NavMeshPathStatus::Complete ? 1 : 0;
    state.counters["corners"] = static_cast<double>(path.corners.size());
}
BENCHMARK(BM_PathAcrossTown)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
