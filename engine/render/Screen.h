#pragma once
// Size of the drawable surface in pixels, set by the platform (headless: 1280x720 at 96 dpi).
namespace eng {

struct Screen {
    static int width();
    static int height();
    static float dpi();
    /// Called by the platform on start and on every resize.
    static void set(int width, int height, float dpi);
};

} // namespace eng
