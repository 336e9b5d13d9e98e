// One market refresh (both markets) on the shipped catalogue, for a player
// midway through the game (all five exposer levels, a worth that reaches the
// dear models), so the model limit walks the whole catalogue.
#include <benchmark/benchmark.h>

#include "engine/scene/Runtime.h"
#include "game/core/Catalogue.h"
#include "game/core/GameData.h"
#include "game/market/ShopHandler.h"
#include "game/online/InternetHandler.h"
#include "tests/testsupport/MarketServicesFake.h"

static void BM_MarketRefresh(benchmark::State& state) {
    eng::Runtime::reset();
    const auto loaded = LoadCarCatalogue(std::string(AUTOSALONE_SOURCE_DIR) + "/data/cars.json");
    if (!loaded.ok()) {
        state.SkipWithError(loaded.error.c_str());
        return;
    }
    std::vector<CarScripObj> catalogue = loaded.value;
    GameData data;
    data.hasToTutorial = false;
    data.moneyInWallet = 250000;
    data.dealershipExposersLevels = {1, 2, 3, 4, 5};
    data.carsInInventory.assign(10, CarGeneratedItem(12, 40000, 30000, 60, 25, {}));
    data.carsOnExposure.assign(5, CarGeneratedItem(20, 0, 139000, 30, 25, {}));

    // The fake's save only counts: the disk write is the save store's own cost.
    auto market = testsupport::FakeMarket([&data] { return &data; }, catalogue);

    eng::GameObject* go = eng::GameObject::create("Market");
    go->addComponent<InternetHandler>();
    ShopHandler* shop = go->addComponent<ShopHandler>();
    shop->services = market;
    eng::Runtime::get().run(1);

    for (auto _ : state) {
        shop->RefreshShop(true);
        benchmark::DoNotOptimize(data.usedCarsInShop.data());
    }
    state.counters["offers"] = static_cast<double>(data.newCarsInShop.size() + data.usedCarsInShop.size());
    eng::Runtime::reset();
}
BENCHMARK(BM_MarketRefresh);

BENCHMARK_MAIN();
