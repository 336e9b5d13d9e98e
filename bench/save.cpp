// The cost of saving the game: the whole record (50 cars in each of the four
// lists) to compact JSON, encrypted, and written through the temporary file.
#include "engine/scene/GameObject.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Runtime.h"
#include "game/core/DataHandler.h"
#include "game/core/SaveCodec.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace {

GameData bigRecord() {
    GameData d;
    for (int i = 0; i < 50; ++i) {
        // Both varying channels stay within a byte for i up to 49: i * 5 peaks at 245 and 255 - i
        // bottoms out at 206.
        const CarColor c{static_cast<uint8_t>(i * 5), 120, static_cast<uint8_t>(255 - i), 255};
        d.newCarsInShop.emplace_back(i % 26, 0, 9000 + i * 100, 60, 25, c);
        d.usedCarsInShop.emplace_back(i % 26, 40000 + i * 1000, 5000 + i * 50, 70, 25, c);
        d.carsInInventory.emplace_back(i % 26, 12000, 8400, 61, 30, c);
        d.carsOnExposure.emplace_back(i % 26, 500, 15000, 55, 40, c);
    }
    return d;
}

// The record is built once, before timing; DoNotOptimize keeps the otherwise unused result from
// being discarded.
void BM_EncodeSave(benchmark::State& state) {
    const GameData d = bigRecord();
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveCodec::EncodeSave(d, "una frase qualsiasi"));
}
BENCHMARK(BM_EncodeSave);

void BM_SaveGame(benchmark::State& state) {
    // The process id keeps benchmark processes running at the same time out of each other's
    // directory.
    const auto root =
        std::filesystem::temp_directory_path() / ("autosalone-bench-save-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Saves");
    eng::Paths::setPersistentDataPath(root);
    eng::Runtime::reset();
    auto* store = eng::GameObject::create("DataHandler")->addComponent<DataHandler>();
    store->hash = "una frase qualsiasi";
    store->GetUserData();
    // Frames are stepped until the record pointer is set, since the assignment below dereferences
    // it.
    while (!DataHandler::data)
        eng::Runtime::get().step(1.0 / 60.0);
    *DataHandler::data = bigRecord();
    for (auto _ : state)
        store->SaveGame();
    // Size of the file the last save left, read before the directory is removed.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(store->FilePath()));
    eng::Runtime::reset();
    // The record is a static of DataHandler, not part of the component, so it is dropped
    // separately from the runtime's reset.
    DataHandler::ForgetRecord();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_SaveGame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
