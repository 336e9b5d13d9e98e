#pragma once
// Puts the 3D scene's offscreen picture on the screen: scaled up to the window,
// and with the effects on, tone-mapped, with a light bloom (computed at a
// quarter of the scene's size, so its cost stays small) and a vignette.
#include "engine/render/gl/RenderTarget.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace eng::gl {

struct WarmDraw;

/// Counts of lit texels (one byte a texel, not zero where lit) up to each corner of a
/// w x h mask, so whether a rectangle holds any costs four lookups.
class LitArea {
  public:
    void build(const std::vector<std::uint8_t>& lit, int w, int h);
    /// Any lit texel in the inclusive rectangle (clamped to the mask).
    bool any(int x0, int y0, int x1, int y1) const;
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    std::vector<int> sum_;
    int width_ = 0, height_ = 0;
};

/// Marks each `tile` x `tile` square of a `width` x `height` screen (rows from the bottom)
/// whose bilinear fetches from the bloom may meet a texel within `reach` texels of a lit one.
void BloomTiles(const LitArea& lit, int width, int height, int tile, int reach,
                std::vector<std::uint8_t>& out);

/// Whether GL draws on the CPU (llvmpipe, softpipe, swrast).
bool SoftwareRaster();

class PostProcess {
  public:
    explicit PostProcess(bool es);
    ~PostProcess();
    PostProcess(const PostProcess&) = delete;
    PostProcess& operator=(const PostProcess&) = delete;

    /// Draws `scene` over the whole bound default framebuffer of `width` x `height`.
    /// `beforeScreen` runs before anything is drawn there, once what was submitted before
    /// has been waited for where the pass waits anyway.
    void present(const RenderTarget& scene, int width, int height, bool effects,
                 const std::function<void()>& beforeScreen = {});

    /// The draws `present` makes with the effects on for a scene target of this size (see
    /// ShaderWarmup).
    std::vector<WarmDraw> warmDraws(int sceneWidth, int sceneHeight, bool hdr) const;

    /// Size of the bloom chain's targets (0x0 before the effects first ran).
    glm::ivec2 bloomSize() const { return {bloomA_.width(), bloomA_.height()}; }

    float bloomThreshold = 1.0f; ///< linear luminance above which light blooms
    float bloomStrength = 0.6f;
    float vignette = 0.22f; ///< darkening at the corners, 0..1
    /// Composite tile by tile, the bloom's program only where the bloom is not zero (on by
    /// default in software GL; plain targets only).
    bool tiledComposite = false;

  private:
    void drawTiles(int bw, int bh, int width, int height, float strength, float vig, float aspect);
    void blurTiles(const RenderTarget& from, const RenderTarget& to, glm::vec2 step, glm::ivec2 reach);
    bool es_ = false, hdrBuilt_ = false;
    GLuint bright_ = 0, blur_ = 0, composite_ = 0, vao_ = 0;
    GLuint brightHdr_ = 0, compositeHdr_ = 0; // for float targets, built when first needed
    GLuint tileBloom_ = 0, tilePlain_ = 0, tileBlur_ = 0, tileVao_ = 0, tileVbo_ = 0;
    RenderTarget bloomA_, bloomB_;
    std::vector<std::uint8_t> bloomPixels_, tiles_;
    std::vector<std::uint8_t> lit_; // texels the bright pass lit
    LitArea litArea_;
    std::array<std::vector<float>, 2> tileCorners_; // with bloom, without
};

} // namespace eng::gl
