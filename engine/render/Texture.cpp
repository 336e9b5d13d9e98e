/*
 * Backs a texture with pixels made at once, made on first read, or absent for a render target. A
 * pending draw_ means pixels_ is not filled yet: drawNow() consumes it, and releasePixels()
 * restores it from redraw_. Edits and resizes drop redraw_, since drawing again would lose them.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>

namespace eng {
namespace {
std::atomic<unsigned> g_nextVersion{1};
// Keeps bad sizes from outside (a broken picture header) from allocating gigabytes.
constexpr int kMaxSize = 16384;
} // namespace

unsigned nextTextureVersion() {
    return g_nextVersion.fetch_add(1);
}

std::shared_ptr<Texture> Texture::createRenderTarget(int width, int height) {
    auto t = std::make_shared<Texture>();
    t->renderTarget_ = true;
    t->resize(std::max(width, 1), std::max(height, 1));
    return t;
}

std::shared_ptr<Texture> Texture::deferred(int width, int height, std::function<std::vector<uint8_t>()> draw,
                                           bool redrawable, TextureFormat format) {
    auto t = std::make_shared<Texture>();
    t->format_ = format;
    t->width_ = std::clamp(width, 0, kMaxSize);
    t->height_ = std::clamp(height, 0, kMaxSize);
    if (redrawable) t->redraw_ = draw;
    t->draw_ = std::move(draw);
    return t;
}

void Texture::releasePixels() const {
    // A pending draw means no pixels are held yet; without redraw_ they could not be made again.
    if (!redraw_ || draw_ || pixels_.empty()) return;
    std::vector<uint8_t>().swap(pixels_);
    draw_ = redraw_;
}

void Texture::drawNow() const {
    // Taken first, so a draw that reads this texture cannot recurse.
    auto draw = std::move(draw_);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
    draw_ = nullptr;
    std::vector<uint8_t> px = draw ? draw() : std::vector<uint8_t>{};
    const size_t bytes = size_t(width_) * size_t(height_) * size_t(bytesPerPixel());
    if (px.size() == bytes)
        pixels_ = std::move(px);
    else
        pixels_.assign(bytes, 0);
}

void Texture::setPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (renderTarget_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // A draw left pending would later overwrite this pixel.
    if (draw_) drawNow();
    redraw_ = nullptr;
    // At width 4, pixel (1, 2) is index 9, so RGBA bytes 36 to 39.
    const size_t at = size_t(y) * size_t(width_) + size_t(x);
    if (format_ == TextureFormat::Alpha8) {
        pixels_[at] = a;
        return;
    }
    uint8_t* p = &pixels_[at * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

void Texture::resize(int width, int height) {
    // Callbacks made for the old size would return the wrong byte count.
    draw_ = nullptr;
    redraw_ = nullptr;
    width_ = std::clamp(width, 0, kMaxSize);
    height_ = std::clamp(height, 0, kMaxSize);
    if (renderTarget_)
        pixels_.clear();
    else
        pixels_.assign(size_t(width_) * size_t(height_) * size_t(bytesPerPixel()), 0);
    version_ = nextTextureVersion();
}

} // namespace eng
