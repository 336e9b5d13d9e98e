// One frame of the dealership with every market stand in use: each stand
// turns its car and its camera culls the scene for its live picture. A backend that
// draws nothing, so this is the visibility and stand-update cost of a frame with a
// window (headless frames cull nothing); GL drawing is measured apart.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "game/core/CarScripObj.h"
#include "game/core/DataHandler.h"
#include "game/core/GameData.h"
#include "game/dealership/ShopExposersHandler.h"
#include "game/market/ShopHandler.h"
#include "tests/testsupport/MarketServicesFake.h"

namespace {
struct NoDraw : eng::RenderBackend {
    void renderFrame() override {}
};
} // namespace

static void BM_FrameWithAllShopCameras(benchmark::State& state) {
    const int standsCount = static_cast<int>(state.range(0));
    eng::Runtime::reset();
    eng::RenderSystem::install();
    NoDraw backend;
    eng::RenderSystem::get().setBackend(&backend);
    DataHandler::data = std::make_unique<GameData>();
    std::vector<CarScripObj> catalogue;
    for (int i = 0; i < 8; ++i) {
        CarScripObj c;
        c.carIndex = i + 1;
        c.carPrice = 5000 + i * 1000;
        c.length = 4.2f;
        c.width = 1.8f;
        c.height = 1.4f;
        catalogue.push_back(c);
    }
    auto* shop = eng::GameObject::create("Market")->addComponent<ShopHandler>();
    shop->services = testsupport::FakeMarket([] { return DataHandler::data.get(); }, catalogue);
    std::vector<std::shared_ptr<eng::Texture>> pictures;
    ShopExposersHandler::Build(nullptr, standsCount, pictures);

    // A town's worth of other renderers for every camera to cull: 2,000 boxes.
    auto mesh = eng::Mesh::box();
    auto mat = eng::Material::lit(glm::vec4(0.7f));
    for (int i = 0; i < 2000; ++i) {
        auto* go = eng::GameObject::create("Prop");
        go->transform().setPosition(glm::vec3(static_cast<float>(i % 50) * 6.0f - 150.0f, 0,
                                              static_cast<float>(i / 50) * 6.0f - 120.0f));
        auto* r = go->addComponent<eng::MeshRenderer>();
        r->mesh = mesh;
        r->setMaterial(mat);
    }
    eng::Runtime::get().step(1.0 / 60.0);
    for (int i = 0; i < standsCount; ++i)
        DataHandler::data->usedCarsInShop.push_back(
            CarGeneratedItem(i % 8 + 1, 1000, 5000, 60, 25, CarColor{}));
    shop->ShowShop(ShopHandler::ShopType::Used);
    eng::Runtime::get().step(1.0 / 60.0);

    for (auto _ : state) {
        eng::Runtime::get().step(1.0 / 60.0);
        benchmark::ClobberMemory();
    }
    state.counters["cameras"] = static_cast<double>(eng::RenderSystem::activeCameras().size());
    state.counters["visible"] = static_cast<double>(eng::RenderSystem::get().visibleCount());
    eng::RenderSystem::get().setBackend(nullptr);
    eng::Runtime::reset();
    DataHandler::data.reset();
}
BENCHMARK(BM_FrameWithAllShopCameras)->Arg(0)->Arg(8)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
