// The full-screen pass on its own: a scene picture at the default render scale (85 % of
// 1280x720) put on the screen with the effects (bright pass, two blurs, composite), and
// the plain scaled copy beside it, in software GL on SDL's offscreen driver, glFinish
// after each. The picture is made up: soft gradients with a few bright patches, or none
// (`bright`); AUTOSALONE_BENCH_PICTURE=FILE.png uses that picture instead (a shot of
// bench_render, say), scaled to the scene's size. Counters: pass_ms and pass_cpu_ms (CPU of all the process's
// threads; with LP_NUM_THREADS=0 the work itself, steady enough for A/B comparisons).
#include "engine/render/gl/PostProcess.h"
#include "engine/render/gl/RenderTarget.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720;

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<std::uint8_t> MakePicture(int w, int h, bool bright) {
    std::vector<std::uint8_t> px(size_t(w) * size_t(h) * 4);
    if (const char* file = std::getenv("AUTOSALONE_BENCH_PICTURE"); file && *file) {
        int fw = 0, fh = 0, n = 0;
        if (stbi_uc* img = stbi_load(file, &fw, &fh, &n, 4)) {
            // Rows from the top in the file, from the bottom in GL.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int sx = x * fw / w, sy = (h - 1 - y) * fh / h;
                    std::copy_n(&img[(size_t(sy) * size_t(fw) + size_t(sx)) * 4], 4,
                                &px[(size_t(y) * size_t(w) + size_t(x)) * 4]);
                }
            stbi_image_free(img);
            return px;
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = float(x) / float(w), v = float(y) / float(h);
            float r = 0.25f + 0.35f * u, g = 0.3f + 0.3f * v,
                  b = 0.45f + 0.2f * std::sin(6.0f * u + 3.0f * v);
            // Windows and sky glare: the parts that bloom.
            if (bright && (std::fmod(u * 7.0f, 1.0f) < 0.12f || v > 0.85f)) r = g = b = 0.97f;
            std::uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = std::uint8_t(r * 255.0f);
            p[1] = std::uint8_t(g * 255.0f);
            p[2] = std::uint8_t(b * 255.0f);
            p[3] = 255;
        }
    return px;
}

// Its own function, so `valgrind --tool=callgrind --toggle-collect=*TimedPresent*` counts
// the pass's instructions alone (with LP_NUM_THREADS=0 the drawing happens in glFinish).
[[gnu::noinline]] void TimedPresent(eng::gl::PostProcess& post, const eng::gl::RenderTarget& scene,
                                    bool effects) {
    post.present(scene, kWidth, kHeight, effects);
    glFinish();
}

void BM_PostProcess(benchmark::State& state) {
    const bool effects = state.range(0) != 0, bright = state.range(1) != 0;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no SDL video");
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_Window* window =
        SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        state.SkipWithError("no GL context");
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return;
    }
    SDL_GL_MakeCurrent(window, context);
    {
        eng::gl::RenderTarget scene;
        const int w = kWidth * 85 / 100, h = kHeight * 85 / 100;
        scene.ensure(w, h, false, true);
        const std::vector<std::uint8_t> px = MakePicture(w, h, bright);
        glBindTexture(GL_TEXTURE_2D, scene.texture());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        eng::gl::PostProcess post(false);
        for (int i = 0; i < 3; ++i)
            post.present(scene, kWidth, kHeight, effects);
        glFinish();
        double wall = 0, cpu = 0;
        for (auto _ : state) {
            const double c0 = processCpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            TimedPresent(post, scene, effects);
            const double f = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            wall += f;
            cpu += processCpuSeconds() - c0;
            state.SetIterationTime(f);
        }
        const double n = double(state.iterations());
        state.counters["pass_ms"] = wall / n * 1e3;
        state.counters["pass_cpu_ms"] = cpu / n * 1e3;
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
// AUTOSALONE_BENCH_ITERATIONS=N runs fewer (under callgrind).
int Iterations() {
    const char* n = std::getenv("AUTOSALONE_BENCH_ITERATIONS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 200;
}

BENCHMARK(BM_PostProcess)
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->ArgNames({"effects", "bright"})
    ->Iterations(Iterations())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
