#pragma once
// A real (software) GL 3.3 context on SDL's offscreen driver with the GL renderer
// installed on a fresh runtime, for tests that draw and read pixels back. Header
// only: the engine's own tests use it without the game.
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/scene/Runtime.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace testsupport {

class OffscreenGl {
  public:
    OffscreenGl() = default;
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;
    ~OffscreenGl() { close(); }

    /// False, with `why`, when this machine has no offscreen GL (the caller skips).
    /// `warmupWorkers` hidden windows with contexts of their own go to the renderer's
    /// shader warm-up.
    bool open(int width, int height, std::string& why, int warmupWorkers = 0) {
#if defined(__SANITIZE_ADDRESS__)
        // Mesa's software driver keeps allocations it never frees; what is allocated
        // while the context lives is left out of the leak report.
        __lsan_disable();
#endif
        opened_ = true;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            why = std::string("no SDL video: ") + SDL_GetError();
            return false;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window_ = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window_) context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            why = std::string("no GL context: ") + SDL_GetError();
            return false;
        }
        SDL_GL_MakeCurrent(window_, context_);
        eng::Runtime::reset();
        eng::RenderSystem::install();
        eng::RenderSettings::reset();
        eng::RenderQuality::reset();
        eng::Screen::set(width, height, 96);
        eng::GlRenderer::WarmupContexts warmup;
        for (int i = 0; i < warmupWorkers; ++i) {
            Helper h{SDL_CreateWindow("helper", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN), nullptr};
            if (h.window) h.context = SDL_GL_CreateContext(h.window);
            helpers_.push_back(h);
            if (!h.context) {
                why = std::string("no second GL context: ") + SDL_GetError();
                return false;
            }
        }
        SDL_GL_MakeCurrent(window_, context_);
        if (!helpers_.empty()) {
            warmup.count = static_cast<int>(helpers_.size());
            warmup.bind = [this](int i, bool on) {
                const Helper& h = helpers_[static_cast<size_t>(i)];
                if (on) return SDL_GL_MakeCurrent(h.window, h.context) == 0;
                SDL_GL_MakeCurrent(h.window, nullptr);
                SDL_TLSCleanup(); // what SDL keeps for a thread it did not start
                return true;
            };
            warmup.release = [this] { releaseHelpers(); };
        }
        renderer_ = std::make_unique<eng::GlRenderer>(std::move(warmup));
        eng::RenderSystem::get().setBackend(renderer_.get());
        return true;
    }

    eng::GlRenderer& renderer() {
        return *renderer_;
    }

    /// Leaves the runtime and settings empty and the context gone; open() may follow.
    void close() {
        if (!opened_) return;
        opened_ = false;
        if (renderer_) {
            eng::RenderSystem::get().setBackend(nullptr);
            eng::Runtime::reset();
            renderer_.reset();
            eng::RenderQuality::reset();
            eng::RenderSettings::reset();
        }
        releaseHelpers();
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        context_ = nullptr;
        window_ = nullptr;
        SDL_Quit();
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }

  private:
    struct Helper {
        SDL_Window* window = nullptr;
        SDL_GLContext context = nullptr;
    };
    void releaseHelpers() {
        for (Helper& h : helpers_) {
            if (h.context) SDL_GL_DeleteContext(h.context);
            if (h.window) SDL_DestroyWindow(h.window);
        }
        helpers_.clear();
    }
    std::vector<Helper> helpers_;
    bool opened_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<eng::GlRenderer> renderer_;
};

} // namespace testsupport
