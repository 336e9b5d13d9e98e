/*
 * Drives the desktop program: opens the SDL window and GL context, turns SDL events into Input
 * calls and steps the Runtime once per frame. init() has to succeed before run(), since the
 * windowed loop uses the window and renderer without checking them. Each windowed frame goes from
 * Input::beginFrame() through pumpEvents() to Runtime::step(), then to an optional screenshot and
 * the swap, and its measured length becomes the next frame's time step. Headless runs skip all of
 * that except the input reset and the step. A file-wide quit flag ties the static quit(), the
 * window's close button and the time limit to the loop.
 */
#include "engine/platform/Application.h"

#include "engine/input/Input.h"
#include "engine/platform/Gamepads.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"

#include <SDL.h>
#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace eng {
namespace {

// Cleared by init() but not by run(), so a second run() after a quit needs another init() first.
// It is file-wide because quit() is static and has no Application at hand.
bool g_quit = false;
// Frames drawn before a screenshot without --seconds: lets the first start() calls settle.
constexpr int kScreenshotFrames = 5;

// Cores this process may run on (llvmpipe starts a raster thread on each).
int UsableCores() {
#ifdef __linux__
    // The affinity mask can be smaller than the machine, for example under taskset, and only the
    // cores in it can do work for this process. If the call fails, the count below is used.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return CPU_COUNT(&set);
#endif
    // May be 0 when the count is unknown; run() then sees fewer than 8 cores and does not hold
    // frames unless told to.
    return int(std::thread::hardware_concurrency());
}

// Seconds since the process began (the kernel's start time, so loading the
// libraries counts too); since the first call where /proc is not there.
double secondsSinceProcessStart() {
    static const auto first = std::chrono::steady_clock::now();
    std::ifstream stat("/proc/self/stat");
    std::string line;
    // The kernel counts a process's start from boot with suspended time included, so the clock has
    // to be CLOCK_BOOTTIME; CLOCK_MONOTONIC would fall behind after a suspend.
    timespec now{};
    if (std::getline(stat, line) && clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
        // Field 22 is the start time in clock ticks since boot; the name in
        // field 2 may hold blanks, so count from its closing parenthesis.
        const size_t close = line.rfind(')');
        if (close != std::string::npos) {
            // Skips the parenthesis and the blank after it, so rest begins at field 3. The loop
            // then moves past 19 blanks, one for each field from 3 to 21, and pos lands on the
            // first digit of field 22.
            std::string rest = line.substr(close + 2);
            size_t pos = 0;
            for (int field = 3; field < 22 && pos != std::string::npos; ++field)
                pos = rest.find(' ', pos) + 1;
            if (pos != 0 && pos != std::string::npos) {
                const double ticks = std::strtod(rest.c_str() + pos, nullptr);
                const double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
                // With 100 ticks a second, a start at tick 5000 is 50 s after boot; if the clock
                // now reads 53.5 s, the result is 3.5 s.
                if (ticks > 0 && hz > 0)
                    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 -
                           ticks / hz;
            }
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
}

// Matches keycodes, which follow the user's keyboard layout, not physical key positions. For a key
// without an entry it returns false and leaves out unset, so the caller must check the result
// before using it.
bool mapKey(SDL_Keycode k, Key& out) {
    switch (k) {
    case SDLK_w:
        out = Key::W;
        return true;
    case SDLK_a:
        out = Key::A;
        return true;
    case SDLK_s:
        out = Key::S;
        return true;
    case SDLK_d:
        out = Key::D;
        return true;
    case SDLK_e:
        out = Key::E;
        return true;
    case SDLK_q:
        out = Key::Q;
        return true;
    case SDLK_r:
        out = Key::R;
        return true;
    case SDLK_f:
        out = Key::F;
        return true;
    case SDLK_SPACE:
        out = Key::Space;
        return true;
    case SDLK_LSHIFT:
        out = Key::LeftShift;
        return true;
    case SDLK_RSHIFT:
        out = Key::RightShift;
        return true;
    case SDLK_ESCAPE:
        out = Key::Escape;
        return true;
    // The main and keypad Enter keys share one engine key, so the game cannot tell them apart.
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        out = Key::Return;
        return true;
    case SDLK_TAB:
        out = Key::Tab;
        return true;
    case SDLK_BACKSPACE:
        out = Key::Backspace;
        return true;
    case SDLK_UP:
        out = Key::Up;
        return true;
    case SDLK_DOWN:
        out = Key::Down;
        return true;
    case SDLK_LEFT:
        out = Key::Left;
        return true;
    case SDLK_RIGHT:
        out = Key::Right;
        return true;
    case SDLK_1:
        out = Key::Num1;
        return true;
    case SDLK_2:
        out = Key::Num2;
        return true;
    case SDLK_3:
        out = Key::Num3;
        return true;
    case SDLK_F1:
        out = Key::F1;
        return true;
    case SDLK_F12:
        out = Key::F12;
        return true;
    case SDLK_PAGEUP:
        out = Key::PageUp;
        return true;
    case SDLK_PAGEDOWN:
        out = Key::PageDown;
        return true;
    default:
        return false;
    }
}

} // namespace

// Owns the SDL window, its context and the warm-up helpers. Its destructor also shuts SDL down, so
// one is created only after SDL_Init has succeeded, and whatever uses GL or SDL has to be gone
// before it.
struct Application::Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    glm::vec2 pointScale{1.0f}; // window points to drawable pixels

    // Called after anything that may change the size: at start, on resize events and after a
    // full-screen switch. Mouse positions depend on the scale stored here, so the two must stay in
    // step.
    void updateScreen() {
        int w = 0, h = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(window, &w, &h);
        SDL_GL_GetDrawableSize(window, &pw, &ph);
        // The last usable size and scale stay in force until the window is back.
        if (pw <= 0 || ph <= 0) return; // minimised
        // On a high-density display a window 1280 points wide may have 2560 pixels, which gives a
        // scale of 2.
        pointScale = {w > 0 ? float(pw) / float(w) : 1.0f, h > 0 ? float(ph) / float(h) : 1.0f};
        float ddpi = 0;
        const int display = SDL_GetWindowDisplayIndex(window);
        // Some displays report no density; 96 then stands in, and at a point scale of 2 the screen
        // is set to 192.
        if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0 || ddpi <= 0)
            ddpi = 96.0f;
        Screen::set(pw, ph, ddpi * pointScale.x);
    }
    // SDL reports points from the top-left; the engine wants pixels from the bottom-left.
    glm::vec2 toPixels(float x, float y) const {
        // With a height of 1440 pixels and a scale of 2, a point 100 below the top becomes 1440 -
        // 200 = 1240 pixels above the bottom.
        return {x * pointScale.x, float(Screen::height()) - y * pointScale.y};
    }

    // Hidden windows of the same format, each with a context of its own, for the shader warm-up.
    struct Helper {
        SDL_Window* window = nullptr;
        SDL_GLContext context = nullptr;
    };
    // The warm-up callbacks refer to entries by index, so the list must not change between handing
    // them out and releasing them.
    std::vector<Helper> helpers;

    // Runs from the renderer's release callback and again from the destructor; the cleared list
    // makes the second call do nothing. A context already deleted by its warm-up thread is null
    // here and is skipped.
    void releaseHelpers() {
        for (Helper& h : helpers) {
            if (h.context) SDL_GL_DeleteContext(h.context);
            if (h.window) SDL_DestroyWindow(h.window);
        }
        helpers.clear();
    }

    // Contexts go before the windows they were made for, and SDL_Quit comes last because the calls
    // above it still need the video subsystem.
    ~Window() {
        releaseHelpers();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

Application::Application(ApplicationOptions options) : options_(std::move(options)) {}

Application::~Application() {
    gamepads_.reset(); // before SDL_Quit
    // The RenderSystem holds a plain pointer to the renderer, so it is detached before the
    // renderer is destroyed.
    RenderSystem::get().setBackend(nullptr);
    renderer_.reset(); // needs the context still alive
    window_.reset();
}

// Only sets the flag. A call made during a step therefore lets that frame finish, and the loop
// ends at its next check.
void Application::quit() {
    g_quit = true;
}

// Can return false at several stages. Before the Window object exists, failure paths clean up here
// if SDL was started; after that, its destructor frees whatever was opened and quits SDL.
bool Application::init() {
    g_quit = false;
    RenderSystem::install();
    // Headless leaves window_, renderer_ and gamepads_ null and never starts SDL, which is why
    // run() has a separate loop for it. Screen still gets a size, for code that asks for one.
    if (options_.headless) {
        Screen::set(options_.width, options_.height, 96.0f);
        return true;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "autosalone: no display available (set DISPLAY, or run with --headless): %s\n",
                     SDL_GetError());
        return false;
    }
    // With no display SDL may fall back to an invisible driver; that only makes
    // sense when asked for (SDL_VIDEODRIVER=offscreen for screenshots).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (!asked || !*asked) &&
        (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0 ||
         SDL_strcmp(driver, "evdev") == 0)) {
        std::fprintf(stderr, "autosalone: no display available (set DISPLAY, or run with --headless)\n");
        // No Window exists yet whose destructor would do this.
        SDL_Quit();
        return false;
    }
    // Real touches arrive as touch events; do not let SDL double them as mouse clicks.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    window_ = std::make_unique<Window>();
    // SDL chooses the window's pixel format when it creates the window, so these attributes must
    // be set first. The hidden helper windows made later pick up the same values.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window_->window = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       options_.width, options_.height,
                                       SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_->window) {
        std::fprintf(stderr, "autosalone: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    // Four bytes a pixel, so a 64 by 64 icon needs exactly 16384. Negative sizes count as 0, and
    // the product is taken in size_t so that large sizes do not overflow an int. On a mismatch the
    // window keeps its default icon, since SDL would otherwise read past the vector.
    const size_t iconBytes =
        size_t(std::max(options_.iconWidth, 0)) * size_t(std::max(options_.iconHeight, 0)) * 4;
    if (iconBytes > 0 && options_.iconRgba.size() == iconBytes) {
        // The surface borrows the pixels in iconRgba instead of copying them, so freeing it leaves
        // the vector untouched.
        if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
                options_.iconRgba.data(), options_.iconWidth, options_.iconHeight, 32, options_.iconWidth * 4,
                SDL_PIXELFORMAT_RGBA32)) {
            SDL_SetWindowIcon(window_->window, icon);
            SDL_FreeSurface(icon);
        }
    }
    window_->context = SDL_GL_CreateContext(window_->window);
    if (!window_->context) {
        std::fprintf(stderr, "autosalone: cannot create an OpenGL 3.3 context: %s\n", SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(window_->window, window_->context);
    // Screenshots run as fast as they can; a window waits for the display.
    const bool vsync = options_.screenshotPath.empty();
    // Tries adaptive sync first, where a late frame is shown at once instead of waiting for the
    // next refresh, then plain vsync, then none. Drivers may refuse the first two.
    if (vsync && SDL_GL_SetSwapInterval(-1) != 0 && SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
    if (!vsync) SDL_GL_SetSwapInterval(0);
    // Sets the real drawable size before the renderer is built; it can differ from the requested
    // one on high-density displays.
    window_->updateScreen();
    renderer_ = std::make_unique<GlRenderer>(startShaderWarmup());
    RenderSystem::get().setBackend(renderer_.get());
    gamepads_ = std::make_unique<Gamepads>();
    // Pads are optional: without the subsystem the pointer is dropped, pumpEvents() skips it, and
    // init() still succeeds.
    if (!gamepads_->init()) gamepads_.reset();
    return true;
}

// Must run with the main context current, and leaves it current again for the GlRenderer
// constructor. The result may be empty, which means no warm-up threads.
GlRenderer::WarmupContexts Application::startShaderWarmup() {
    Window& w = *window_;
    GlRenderer::WarmupContexts out;
    // Leaves one core for the main thread: with the default of 3, a machine with 4 cores gets 3
    // helpers and one with 2 gets 1. An unknown core count of 0 gives -1, so none.
    const int wanted = std::min(options_.shaderWarmupThreads, int(std::thread::hardware_concurrency()) - 1);
    if (wanted <= 0 || !GlRenderer::shaderWarmupHelps()) return out;
    for (int i = 0; i < wanted; ++i) {
        Window::Helper h;
        h.window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        h.context = h.window ? SDL_GL_CreateContext(h.window) : nullptr;
        // A failure is not fatal: the half-made helper is dropped and the warm-up goes on with
        // those already created.
        if (!h.context) {
            if (h.window) SDL_DestroyWindow(h.window);
            break;
        }
        w.helpers.push_back(h);
    }
    // Creating a context also makes it current on this thread, so the main one is bound again.
    // This also frees the last helper context for its worker, as a context can be current on only
    // one thread at a time.
    SDL_GL_MakeCurrent(w.window, w.context);
    out.count = int(w.helpers.size());
    // The callback keeps a reference to the heap-allocated Window, which therefore has to outlive
    // the renderer; the destructor's order ensures that. Called with on set, it reports whether
    // the context could be made current.
    out.bind = [&w](int i, bool on) {
        Window::Helper& h = w.helpers[size_t(i)];
        if (on) return SDL_GL_MakeCurrent(h.window, h.context) == 0;
        // Done: its context goes at once, while the town still loads. The driver's state was
        // allocated on this thread, in a malloc arena of its own that keeps what is freed;
        // handed back, it leaves no mark on the footprint.
        SDL_GL_MakeCurrent(h.window, nullptr);
        SDL_GL_DeleteContext(h.context);
        // Tells releaseHelpers() that only the hidden window is left to destroy.
        h.context = nullptr;
        SDL_TLSCleanup(); // SDL's record of the current context on a thread it did not start
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        return true;
    };
    // Empties the list that bind indexes into, so it may run only once no thread will call bind
    // again.
    out.release = [&w] { w.releaseHelpers(); };
    return out;
}

// Does nothing in headless mode. The current state is read from SDL's flags, not kept here, so it
// cannot drift from the window's real state. The desktop variant of full screen keeps the
// display's own resolution.
void Application::toggleFullscreen() {
    if (!window_ || !window_->window) return;
    const bool full = (SDL_GetWindowFlags(window_->window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (SDL_SetWindowFullscreen(window_->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        logWarning("autosalone: cannot switch to ", full ? "a window" : "full screen", ": ", SDL_GetError());
    // Takes the new size at once, without waiting for the resize event to be polled.
    window_->updateScreen();
}

// Empties the SDL queue into Input, after Input::beginFrame() and before the step that reads it.
// Needs a window, so the headless loop does not call it.
void Application::pumpEvents() {
    Window& w = *window_;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (gamepads_) gamepads_->handleEvent(e);
        switch (e.type) {
        case SDL_QUIT:
            // The rest of the queue is still handled; run() checks the flag as soon as this method
            // returns.
            g_quit = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            // One resize by the user can send both events; updating twice gives the same result.
            case SDL_WINDOWEVENT_RESIZED:
                w.updateScreen();
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                Runtime::get().applicationFocus(true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                // Keys released while another window has the focus send no event here, so whatever
                // is held now would otherwise stay held.
                Input::reset();
                Runtime::get().applicationFocus(false);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                Runtime::get().applicationPause(true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                Runtime::get().applicationPause(false);
                break;
            default:
                break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keycode sym = e.key.keysym.sym;
            const bool altEnter =
                (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT);
            if (sym == SDLK_F11 || altEnter) {
                // Acts on the first press only; key repeat would flip the mode back and forth
                // while the key is held.
                if (e.type == SDL_KEYDOWN && !e.key.repeat) toggleFullscreen();
                break; // the window's, not the game's
            }
            Key k;
            // Repeats are dropped, so a held key gives one keyDown and one keyUp however long it
            // is held.
            if (e.key.repeat || !mapKey(e.key.keysym.sym, k)) break;
            if (e.type == SDL_KEYDOWN)
                Input::keyDown(k);
            else
                Input::keyUp(k);
            break;
        }
        case SDL_TEXTINPUT:
            // Typed text comes separately from key presses, because layouts, dead keys and input
            // methods may turn several presses into one character.
            Input::text(e.text.text);
            break;
        case SDL_MOUSEMOTION: {
            // Skips mouse events that SDL makes up from touches; those fingers already arrive as
            // touch events below.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            const glm::vec2 p = w.toPixels(float(e.motion.x), float(e.motion.y));
            Input::mouseMove(p);
            // The left button doubles as finger 0, so code that reads only touches also works with
            // a mouse. Moves count as a drag only while it is held.
            if (e.motion.state & SDL_BUTTON_LMASK) Input::touchMove(0, p);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const glm::vec2 p = w.toPixels(float(e.button.x), float(e.button.y));
            // The position is updated first, so the button change is seen at the place where it
            // happened.
            Input::mouseMove(p);
            // Side buttons give -1 and are ignored.
            const int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                               : e.button.button == SDL_BUTTON_RIGHT  ? 1
                               : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                      : -1;
            if (button >= 0) Input::mouseButton(button, down);
            if (button == 0) {
                if (down)
                    Input::touchDown(0, p);
                else
                    Input::touchUp(0, p);
            }
            break;
        }
        case SDL_MOUSEWHEEL:
            Input::scroll(float(e.wheel.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // Finger 0 belongs to the mouse.
            const int id = int(e.tfinger.fingerId) + 1;
            // SDL gives finger positions as fractions of the window from the top-left, so they
            // need no point scale. On a screen 1080 pixels high, a y of 0.25 becomes 0.75 * 1080 =
            // 810 from the bottom.
            const glm::vec2 p(e.tfinger.x * float(Screen::width()),
                              (1.0f - e.tfinger.y) * float(Screen::height()));
            if (e.type == SDL_FINGERDOWN)
                Input::touchDown(id, p);
            else if (e.type == SDL_FINGERUP)
                Input::touchUp(id, p);
            else
                Input::touchMove(id, p);
            break;
        }
        default:
            break;
        }
    }
    // Read after the queue is empty, so a pad added in this batch already counts and a removed one
    // no longer does.
    if (gamepads_) gamepads_->update();
}

int Application::run() {
    using Clock = std::chrono::steady_clock;
    Runtime& rt = Runtime::get();
    const bool limited = options_.seconds >= 0;
    frames_ = 0;
    totalSeconds_ = 0;

    if (options_.headless) {
        // Runs without waiting for real time. The 1e-9 of slack absorbs rounding: if sixty steps
        // of 1/60 s add up to a hair under 1, a limit of one second still ends there and not a
        // step later. totalSeconds_ stays 0, so averageFrameMs() is 0 after a headless run.
        while (!g_quit && !rt.quitRequested() && (!limited || rt.realTime() < options_.seconds - 1e-9)) {
            Input::beginFrame();
            rt.step(1.0 / 60.0);
            ++frames_;
        }
        rt.applicationQuit();
        return 0;
    }

    auto last = Clock::now();
    // No frame has been measured yet, so the first step assumes 60 frames a second.
    double dt = 1.0 / 60.0;
    int exitCode = 0;
    int lastDrawnScene = -1;
    auto spanStart = last;
    long long spanFrames = 0;
    double spanPresent = 0;
    int firstShown = -1; // a scene whose first frame waits for its swap
    std::string firstShownName;
    // Shows the frame and adds the time this blocks, vsync wait included, to the presenting share.
    // It runs either from the loop below or from inside the renderer during the next frame, so it
    // relies only on state kept outside the loop body.
    const auto swap = [&] {
        const auto start = Clock::now();
        SDL_GL_SwapWindow(window_->window);
        spanPresent += std::chrono::duration<double>(Clock::now() - start).count();
        if (firstShown >= 0) {
            // How long a start takes to show each scene (the start-up benchmark reads this).
            logInfo("scene ", firstShown, " (", firstShownName, ") first frame at ",
                    secondsSinceProcessStart(), " s");
            firstShown = -1;
        }
    };
    // Where the renderer holds each frame until the next one, it swaps itself.
    const bool held = (options_.holdFrames > 0 || (options_.holdFrames < 0 && UsableCores() >= 8)) &&
                      renderer_->holdFrames(swap);
    while (!g_quit && !rt.quitRequested()) {
        const auto frameStart = Clock::now();
        Input::beginFrame();
        pumpEvents();
        if (g_quit) break;
        // Scene loads finish at the end of a step, so the scene drawn is the one active before it.
        const Scene& drawn = SceneManager::activeScene();
        const int drawnIndex = drawn.buildIndex();
        // Copied, because the step may replace the active scene and leave the reference above
        // dangling.
        const std::string drawnName = drawn.name();
        rt.step(dt);
        ++frames_;
        const bool timeUp = limited && rt.realTime() >= options_.seconds - 1e-9;
        // With a time limit the shot is the last frame; without one it is the fifth. It comes
        // before the swap, after which GL leaves the back buffer undefined. A failed save makes
        // the exit code 1.
        if (!options_.screenshotPath.empty() && (limited ? timeUp : frames_ >= kScreenshotFrames)) {
            exitCode = renderer_->saveScreenshot(options_.screenshotPath) ? 0 : 1;
            g_quit = true;
        }
        if (timeUp) g_quit = true;
        // Noted after the step on purpose: when frames are held, the previous frame's swap happens
        // inside that step and must not be logged as this scene's first.
        if (drawnIndex != lastDrawnScene) {
            firstShown = drawnIndex;
            firstShownName = drawnName;
            lastDrawnScene = drawnIndex;
        }
        if (!held) swap();
        const auto now = Clock::now();
        totalSeconds_ += std::chrono::duration<double>(now - frameStart).count();
        // Measured from the end of one frame to the end of the next, so the wait in swap() counts
        // and the game keeps pace with the wall clock.
        dt = std::chrono::duration<double>(now - last).count();
        last = now;
        if (options_.frameReportSeconds > 0) {
            ++spanFrames;
            const double span = std::chrono::duration<double>(now - spanStart).count();
            // For example, 300 frames in a span of 5 s are logged as about 16.7 ms a frame, or 60
            // fps. All three span values restart together so that the averages share the same
            // frames.
            if (span >= options_.frameReportSeconds) {
                const double ms = span * 1000.0 / double(spanFrames);
                logInfo("autosalone: ", ms, " ms a frame (", 1000.0 / ms, " fps) over the last ", span,
                        " s, presenting ", spanPresent * 1000.0 / double(spanFrames), " ms of it");
                spanStart = now;
                spanFrames = 0;
                spanPresent = 0;
            }
        }
    }
    // The swap callback captures local variables of this method by reference, so the renderer has
    // to let go of it before they disappear.
    renderer_->holdFrames(nullptr);
    // The window's close button, the game's own quit and the end of --seconds all leave here.
    rt.applicationQuit();
    logInfo("autosalone: ", frames_, " frames, ", averageFrameMs(), " ms a frame on average");
    return exitCode;
}

} // namespace eng
