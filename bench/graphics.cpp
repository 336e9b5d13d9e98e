// Drawing one frame of the game scene at each quality level, with and without
// post-processing, at the default render scale: a software GL context on SDL's offscreen driver at 1280x720,
// the player at the town's spawn. The time is the renderer's frame up to
// glFinish; the game's own step runs outside the timing.
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/core/GameConfig.h"
#include "game/core/GameData.h"
#include "game/scenes/GameScenes.h"
#include "tests/testsupport/HeadlessGame.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <memory>

namespace {

void BM_GameSceneFrameGl(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const bool post = state.range(1) != 0;
    const float scale = static_cast<float>(state.range(2)) / 100.0f;
    eng::setLogLevel(eng::LogLevel::Warning);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no SDL video");
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 1280, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        state.SkipWithError("no GL context");
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return;
    }
    SDL_GL_MakeCurrent(window, context);
    // Entered as a start enters it: the loading screen reads the save and makes the game
    // manager, which hands the market its catalogue.
    auto game = std::make_unique<testsupport::HeadlessGame>(testsupport::TempFolder("bench-gl"));
    eng::RenderSystem::install();
    eng::Screen::set(1280, 720, 96);
    GameConfig().Set("startup.window", "no");
    GameData record;
    record.hasNeverSeenAnimation = false;
    record.hasToTutorial = false;
    game->writeSave(record);
    eng::SceneManager::loadScene(0);
    for (int i = 0; i < 600 && eng::SceneManager::activeScene().buildIndex() != 2; ++i)
        eng::Runtime::get().step(1.0 / 60.0);
    if (eng::SceneManager::activeScene().buildIndex() != 2) {
        state.SkipWithError("the loading screen never entered the game");
        game.reset();
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        SDL_Quit();
        return;
    }
    auto renderer = std::make_unique<eng::GlRenderer>();
    for (int i = 0; i < 30; ++i)
        eng::Runtime::get().step(1.0 / 60.0); // the dealership fills, the probe renders
    eng::RenderQuality& q = eng::RenderQuality::get();
    q.setLevel(level);
    q.postProcessing = q.hdr = post;
    q.setRenderScale(scale);
    eng::RenderSystem::get().setBackend(renderer.get());
    for (int i = 0; i < 5; ++i) {
        eng::Runtime::get().step(1.0 / 60.0);
        glFinish();
    }
    eng::RenderSystem::get().setBackend(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        eng::Runtime::get().step(1.0 / 60.0);
        state.ResumeTiming();
        renderer->renderFrame();
        glFinish();
    }
    const eng::GlRenderer::QualityState& s = renderer->qualityState();
    state.counters["shadow"] = s.shadowMapSize;
    state.counters["sceneW"] = s.sceneWidth;
    state.counters["draws"] = renderer->stats().drawCalls;
    state.counters["tris"] = static_cast<double>(renderer->stats().triangles);
    game.reset();
    renderer.reset();
    eng::RenderQuality::reset();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
// The default is level 1 at 85% with post-processing; 100% without it is the plain path.
// The machine is shared, so each case runs three times and the median counts.
BENCHMARK(BM_GameSceneFrameGl)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}, {85}})
    ->Args({1, 0, 100})
    ->ArgNames({"level", "post", "scale"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
