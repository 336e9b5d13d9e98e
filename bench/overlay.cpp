// The screen's UI alone, as an open dialog draws it: a screen-wide shade, the panel, its
// text and buttons, at 1280x720 in software GL (SDL's offscreen driver), glFinish after
// each frame. No camera draws, so the frame is the overlay pass (and the black clear under
// it). `dialog:0` is only the joystick, as on foot. Counters: ui_ms and ui_cpu_ms (CPU of
// all the process's threads; with LP_NUM_THREADS=0 the work itself, steady enough for A/B).
// AUTOSALONE_BENCH_SHOTS=DIR writes the last frame to DIR/ui_dialog<0|1>.png.
// For an exact count: `LP_NUM_THREADS=0 AUTOSALONE_BENCH_ITERATIONS=4 valgrind
// --tool=callgrind --toggle-collect='*TimedUiFrame*' build/bench/bench_overlay`.
#include "engine/render/RenderSystem.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/content/GameArt.h"
#include "tests/testsupport/OffscreenGl.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

constexpr int kWidth = 1280, kHeight = 720;

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

eng::GameObject* Element(eng::GameObject* parent, glm::vec2 at, glm::vec2 size) {
    auto* go = eng::GameObject::create("e", &parent->transform());
    auto* r = eng::ui::rectOf(go);
    r->setAnchors({0, 0}, {0, 0});
    r->setPivot({0, 0});
    r->setAnchoredPosition(at);
    r->setSizeDelta(size);
    return go;
}

eng::ui::Image* Picture(eng::GameObject* parent, glm::vec2 at, glm::vec2 size, const eng::ui::Sprite& s,
                        glm::vec4 colour = glm::vec4(1)) {
    auto* img = Element(parent, at, size)->addComponent<eng::ui::Image>();
    img->setSprite(s);
    img->type = s.border != glm::vec4(0) ? eng::ui::Image::Type::Sliced : eng::ui::Image::Type::Simple;
    img->setColor(colour);
    return img;
}

void Label(eng::GameObject* parent, glm::vec2 at, glm::vec2 size, const char* text, int fontSize,
           glm::vec4 colour = {0.92f, 0.93f, 0.95f, 1}) {
    auto* t = Element(parent, at, size)->addComponent<eng::ui::Text>();
    t->fontSize = fontSize;
    t->setColor(colour);
    t->setText(text);
}

// Laid out as the welcome dialog is, in screen pixels.
void BuildUi(bool dialog) {
    auto* canvasGo = eng::GameObject::create("Canvas");
    canvasGo->addComponent<eng::ui::Canvas>();
    Picture(canvasGo, {70, 60}, {200, 200}, GameArt::JoystickBase(), {1, 1, 1, 0.85f});
    Picture(canvasGo, {120, 110}, {100, 100}, GameArt::JoystickKnob());
    if (!dialog) return;
    auto* shade = Element(canvasGo, {0, 0}, {kWidth, kHeight})->addComponent<eng::ui::Image>();
    shade->setColor({0, 0, 0, 0.7f});
    auto* panel = Picture(canvasGo, {174, 88}, {932, 572}, GameArt::Panel());
    auto* p = panel->gameObject();
    Label(p, {230, 420}, {480, 60}, "Benvenuto in Autosalone!", 34);
    Label(p, {64, 300}, {820, 100},
          "Sei il nuovo titolare di una piccola concessionaria. Compra auto nuove e usate sul mercato, "
          "mettile in esposizione e vendile ai clienti che arrivano con l'autobus.",
          20);
    const float buttons[][2] = {{666, 510}, {797, 510}, {27, 22}, {834, 22}};
    for (const auto& b : buttons) {
        auto* button = Picture(p, {b[0], b[1]}, {118, 36}, GameArt::Button());
        Label(button->gameObject(), {20, 4}, {80, 28}, "Avanti", 16, {0.15f, 0.17f, 0.2f, 1});
    }
}

// Its own function, so callgrind can count exactly the frame (see the top).
[[gnu::noinline]] void TimedUiFrame(eng::GlRenderer& renderer) {
    renderer.renderFrame();
    glFinish();
}

void BM_ScreenUi(benchmark::State& state) {
    testsupport::OffscreenGl gl;
    std::string why;
    if (!gl.open(kWidth, kHeight, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    eng::RenderSystem::get().setOverlaySource(eng::ui::Canvas::collectBatches);
    eng::ui::Canvas::setScreenSizeSource(nullptr);
    eng::ui::Canvas::setScreenSize({kWidth, kHeight});
    BuildUi(state.range(0) != 0);
    for (int i = 0; i < 3; ++i)
        TimedUiFrame(gl.renderer());
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        const double c0 = processCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        TimedUiFrame(gl.renderer());
        const double f = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        wall += f;
        cpu += processCpuSeconds() - c0;
        state.SetIterationTime(f);
    }
    if (const char* dir = std::getenv("AUTOSALONE_BENCH_SHOTS"); dir && *dir)
        gl.renderer().saveScreenshot(
            (std::filesystem::path(dir) / ("ui_dialog" + std::to_string(state.range(0)) + ".png")).string());
    const double n = double(state.iterations());
    state.counters["ui_ms"] = wall / n * 1e3;
    state.counters["ui_cpu_ms"] = cpu / n * 1e3;
    eng::RenderSystem::get().setOverlaySource(nullptr);
}

// AUTOSALONE_BENCH_ITERATIONS=N runs fewer (under callgrind).
int Iterations() {
    const char* n = std::getenv("AUTOSALONE_BENCH_ITERATIONS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 200;
}

BENCHMARK(BM_ScreenUi)
    ->ArgName("dialog")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(Iterations())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
