#pragma once
// OpenGL 3.3 core renderer (shaders kept GLES 3 compatible), loaded through libepoxy.
// Needs a current GL context for its whole life; the platform creates it first.
#include "engine/render/RenderSystem.h"

#include <memory>
#include <string>

namespace eng {

class GlRenderer : public RenderBackend {
  public:
    GlRenderer();
    ~GlRenderer() override;

    /// Draws every active camera (render textures first), then the screen overlays.
    void renderFrame() override;
    /// Writes the last drawn frame (the default framebuffer) as a PNG, top row first.
    bool saveScreenshot(const std::string& path);

    struct Stats {
        int drawCalls = 0;
        long long triangles = 0;
        int shadowCasters = 0;
    };
    const Stats& stats() const { return stats_; }
    /// Shadow map resolution (square); default 2048.
    void setShadowMapSize(int size);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Stats stats_;
};

} // namespace eng
