#pragma once
// An offscreen colour target with an optional depth buffer, drawn into and then
// sampled: the scaled 3D scene and the bloom chain use it.
#include <epoxy/gl.h>

namespace eng::gl {

class RenderTarget {
  public:
    RenderTarget() = default;
    ~RenderTarget() { release(); }
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    /// (Re)creates the target when its size or format differ. `hdr` asks for a float
    /// colour buffer without alpha (values above 1 survive); false when the context cannot render to one.
    bool ensure(int width, int height, bool hdr, bool depth);
    void release();
    bool valid() const { return fbo_ != 0; }

    GLuint framebuffer() const { return fbo_; }
    GLuint texture() const { return color_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool hdr() const { return hdr_; }

  private:
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
    bool hdr_ = false, hasDepth_ = false;
    bool floatRefused_ = false; // asked once; not again every frame
};

} // namespace eng::gl
