#pragma once
// Puts the 3D scene's offscreen picture on the screen: scaled up to the window,
// and with the effects on, tone-mapped, with a light bloom (computed at a
// quarter of the scene's size, so its cost stays small) and a vignette.
#include "engine/render/gl/RenderTarget.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace eng::gl {

class PostProcess {
  public:
    explicit PostProcess(bool es);
    ~PostProcess();
    PostProcess(const PostProcess&) = delete;
    PostProcess& operator=(const PostProcess&) = delete;

    /// Draws `scene` over the whole bound default framebuffer of `width` x `height`.
    void present(const RenderTarget& scene, int width, int height, bool effects);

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
    bool es_ = false, hdrBuilt_ = false;
    GLuint bright_ = 0, blur_ = 0, composite_ = 0, vao_ = 0;
    GLuint brightHdr_ = 0, compositeHdr_ = 0; // for float targets, built when first needed
    GLuint tileBloom_ = 0, tilePlain_ = 0, tileVao_ = 0, tileVbo_ = 0;
    RenderTarget bloomA_, bloomB_;
    std::vector<std::uint8_t> bloomPixels_, tiles_;
    std::array<std::vector<float>, 2> tileCorners_; // with bloom, without
};

/// Marks each `tile` x `tile` square of a `width` x `height` screen (rows from the bottom)
/// whose bilinear fetches from the `bw` x `bh` RGBA bloom may meet a texel that is not black.
void BloomTiles(const std::vector<std::uint8_t>& bloom, int bw, int bh, int width, int height, int tile,
                std::vector<std::uint8_t>& out);

} // namespace eng::gl
