// Cost of the component runtime's frame: many components with an update, and
// creating plus destroying objects (destroys are deferred to the frame's end).
#include "engine/scene/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"

#include <benchmark/benchmark.h>

namespace {

struct Ticker : eng::Component {
    int ticks = 0;
    void update() override { ++ticks; }
};

// Setup stays outside the timed loop, so only whole frames over n live components are measured.
void BM_FrameWithUpdatingComponents(benchmark::State& state) {
    eng::Runtime::reset();
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i)
        eng::GameObject::create("ticker")->addComponent<Ticker>();
    eng::Runtime::get().step(1.0 / 60.0); // start() calls out of the way
    for (auto _ : state)
        eng::Runtime::get().step(1.0 / 60.0);
    // The rate flag gives n times iterations over elapsed time, and kInvert flips it to time per
    // component: a 500 µs frame over 10000 components reads as 50 ns.
    state.counters["per_component"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    eng::Runtime::reset();
}
BENCHMARK(BM_FrameWithUpdatingComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_CreateAndDestroyObjects(benchmark::State& state) {
    eng::Runtime::reset();
    const int n = int(state.range(0));
    std::vector<eng::GameObject*> made;
    // Reserved before timing, so push_back never reallocates inside the measured loop.
    made.reserve(size_t(n));
    for (auto _ : state) {
        // These pointers went stale when the previous iteration's step carried out the destroys;
        // clear drops them but keeps the capacity.
        made.clear();
        for (int i = 0; i < n; ++i) {
            eng::GameObject* go = eng::GameObject::create("temp");
            go->addComponent<Ticker>();
            made.push_back(go);
        }
        // A second loop, so all n objects are alive together before the first is destroyed.
        for (eng::GameObject* go : made)
            eng::destroy(go);
        // Must stay inside the timed loop: it performs the deferred destroys, without which
        // objects would pile up from one iteration to the next.
        eng::Runtime::get().step(1.0 / 60.0);
    }
    state.counters["per_object"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    eng::Runtime::reset();
}
BENCHMARK(BM_CreateAndDestroyObjects)->Arg(1000)->Unit(benchmark::kMicrosecond);

struct NoDraw : eng::RenderBackend {
    void renderFrame() override {}
};

// The visibility pass: with a backend every renderer against every enabled camera;
// headless (arg 0) only the renderers asked about, here none.
void BM_VisibilityPass(benchmark::State& state) {
    eng::Runtime::reset();
    eng::RenderSystem::install();
    NoDraw backend;
    if (state.range(1)) eng::RenderSystem::get().setBackend(&backend);
    eng::GameObject::create("camera")->addComponent<eng::Camera>();
    auto mesh = eng::Mesh::box();
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) {
        eng::GameObject* go = eng::GameObject::create("box");
        // A grid 100 wide with unit spacing: i = 1234 lands at x = 34 - 50 = -16, z = 12 - 20 =
        // -8.
        go->transform().setPosition({float(i % 100) - 50.0f, 0.0f, float(i / 100) - 20.0f});
        go->addComponent<eng::MeshRenderer>()->mesh = mesh;
    }
    eng::Runtime::get().step(1.0 / 60.0);
    for (auto _ : state)
        eng::RenderSystem::get().visibility();
    state.counters["per_renderer"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The backend is a local, so it is detached before it goes out of scope.
    eng::RenderSystem::get().setBackend(nullptr);
    eng::Runtime::reset();
}
// Each pair is the renderer count, then 1 for a backend or 0 for headless.
BENCHMARK(BM_VisibilityPass)->Args({10000, 1})->Args({10000, 0})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
