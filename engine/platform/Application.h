#pragma once
// The desktop frame loop on SDL2: window, GL context, events to eng::Input, and
// Runtime::step per frame. Headless mode opens nothing and steps 1/60 s frames.
#include "engine/render/gl/GlRenderer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct ApplicationOptions {
    bool headless = false;
    /// Quit once this many seconds have been played (paused ones too); < 0 runs until the window closes.
    double seconds = -1;
    /// Write the last frame here as PNG, then quit (needs a window; not headless).
    std::string screenshotPath;
    int width = 1280;
    int height = 720;
    std::string title = "Autosalone";
    /// The window's icon, RGBA rows from the top; none when empty.
    int iconWidth = 0;
    int iconHeight = 0;
    std::vector<std::uint8_t> iconRgba;
    /// When > 0, logs the mean frame time and the share spent presenting over each span of
    /// this many seconds (steady-state figures, without the loading frames).
    double frameReportSeconds = 0;
    /// Threads that compile the first frames' shaders ahead of them, where that pays
    /// (software GL with its shader cache); 0 turns it off.
    int shaderWarmupThreads = 3;
    /// Whether the renderer shows each frame from inside the next (software GL only): 1 yes,
    /// 0 no, -1 where there are cores enough (on a few the main thread, drawing the next
    /// frame meanwhile, takes time from the raster threads).
    int holdFrames = -1;
};

class Gamepads;

class Application {
  public:
    explicit Application(ApplicationOptions options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    /// Opens the window and the renderer (nothing when headless). False, with one
    /// line on stderr, when there is no display.
    bool init();
    /// Runs frames until quit; returns the process exit code.
    int run();

    /// Asks the running loop to stop after the current frame.
    static void quit();
    /// Switches between a window and the whole screen (F11, Alt+Enter).
    void toggleFullscreen();

    /// Mean wall time of a frame over the run, in milliseconds (after run()).
    double averageFrameMs() const { return frames_ ? totalSeconds_ * 1000.0 / double(frames_) : 0.0; }
    long long frames() const { return frames_; }

  private:
    struct Window;
    void pumpEvents();
    /// Hidden windows with a GL context each for the renderer's shader warm-up (none where
    /// it would not pay).
    GlRenderer::WarmupContexts startShaderWarmup();
    ApplicationOptions options_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<Gamepads> gamepads_;
    long long frames_ = 0;
    double totalSeconds_ = 0;
};

/// Opens a web address in the user's browser (xdg-open, started without a shell).
/// Only http, https and mailto addresses are opened. False when it cannot start.
bool openUrl(const std::string& url);

} // namespace eng
