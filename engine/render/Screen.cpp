/*
 * Keeps one process-wide surface size and dpi; set() bounds each value before storing it, so
 * readers get sizes of at least 1.
 */
#include "engine/render/Screen.h"

#include <algorithm>

namespace eng {
namespace {
int g_width = 1280, g_height = 720;
float g_dpi = 96.0f;
} // namespace

int Screen::width() {
    return g_width;
}
int Screen::height() {
    return g_height;
}
float Screen::dpi() {
    return g_dpi;
}
void Screen::set(int width, int height, float dpi) {
    g_width = std::max(1, width);
    g_height = std::max(1, height);
    g_dpi = dpi > 0 ? dpi : 96.0f;
}

} // namespace eng
