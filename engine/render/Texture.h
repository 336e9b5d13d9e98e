#pragma once
// A 2D picture kept in memory (RGBA8, or white with 8-bit coverage), or a render
// target a camera draws into. The backend uploads pixels when `version` changes; a
// render target has no CPU pixels.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace eng {

/// A fresh value, unique across all textures, so backend caches keyed by address
/// never mistake a new texture at a reused address for an old one.
unsigned nextTextureVersion();

enum class FilterMode { Point, Bilinear };
enum class WrapMode { Clamp, Repeat };
/// Alpha8 is white everywhere with one byte of alpha per pixel: glyph masks take a
/// quarter of the memory (here and on the GPU) and sample exactly as the RGBA form.
enum class TextureFormat { Rgba8, Alpha8 };

class Texture {
  public:
    Texture() = default;
    Texture(int width, int height, TextureFormat format = TextureFormat::Rgba8) : format_(format) {
        resize(width, height);
    }
    /// A render target of the given pixel size, for Camera::targetTexture.
    static std::shared_ptr<Texture> createRenderTarget(int width, int height);
    /// A picture drawn only when its pixels are first read (when it is first drawn),
    /// for art that may never show. `draw` returns width * height * bytesPerPixel() bytes, rows
    /// from the top; anything else leaves the picture blank. A `redrawable` one may
    /// give its pixels back once a backend holds a copy (see releasePixels).
    static std::shared_ptr<Texture> deferred(int width, int height,
                                             std::function<std::vector<uint8_t>()> draw,
                                             bool redrawable = false,
                                             TextureFormat format = TextureFormat::Rgba8);

    int width() const { return width_; }
    int height() const { return height_; }
    bool isRenderTarget() const { return renderTarget_; }
    TextureFormat format() const { return format_; }
    int bytesPerPixel() const { return format_ == TextureFormat::Alpha8 ? 1 : 4; }

    /// Rows top to bottom, bytesPerPixel() bytes per pixel. Empty for render targets.
    const std::vector<uint8_t>& pixels() const {
        if (draw_) drawNow();
        return pixels_;
    }
    std::vector<uint8_t>& pixels() {
        if (draw_) drawNow();
        redraw_ = nullptr; // may be edited: these pixels are the picture now
        return pixels_;
    }
    /// For a backend that keeps its own copy: frees the pixels of a redrawable picture
    /// that nobody could have edited since it was drawn. Reading them draws them again.
    void releasePixels() const;
    /// x from the left, y from the top row. An Alpha8 picture keeps only `a`.
    void setPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
    /// Changes the size; pixels are cleared.
    void resize(int width, int height);
    /// Call after editing pixels so the backend uploads them again.
    void apply() { version_ = nextTextureVersion(); }
    unsigned version() const { return version_; }

    FilterMode filter = FilterMode::Bilinear;
    WrapMode wrap = WrapMode::Clamp;
    bool mipmaps = false;

  private:
    void drawNow() const;
    int width_ = 0, height_ = 0;
    bool renderTarget_ = false;
    TextureFormat format_ = TextureFormat::Rgba8;
    mutable std::vector<uint8_t> pixels_;
    mutable std::function<std::vector<uint8_t>()> draw_;
    mutable std::function<std::vector<uint8_t>()> redraw_;
    unsigned version_ = nextTextureVersion();
};

} // namespace eng
