#pragma once
// Appends quads and triangles to an OverlayBatch, merging consecutive draws that
// share a texture and clip rect into one command. Input positions are canvas
// pixels; `scale` maps them to the batch's space (screen pixels for overlays).
#include "engine/render/OverlayPass.h"
#include "engine/ui/Rect.h"

namespace eng::ui {

class UiMesh {
  public:
    /// Clears the batch (keeping its capacity) and starts filling it.
    void begin(OverlayBatch* batch, float scale);
    void setClip(const Rect& clipInCanvasPixels) { clip_ = clipInCanvasPixels; }
    const Rect& clip() const { return clip_; }

    /// uv.xy belongs to r.min (bottom-left), uv.zw to r.max (top-right).
    void addQuad(const Texture* tex, const Rect& r, glm::vec4 uv, glm::vec4 color);
    /// Four corners counter-clockwise from bottom-left, each with its uv.
    void addQuad(const Texture* tex, const glm::vec2 p[4], const glm::vec2 uv[4], glm::vec4 color);
    /// As above with a colour per corner, blended across the quad (gradients).
    void addQuad(const Texture* tex, const glm::vec2 p[4], const glm::vec2 uv[4], const glm::vec4 colors[4]);
    void addTriangle(const Texture* tex, const glm::vec2 p[3], const glm::vec2 uv[3], glm::vec4 color);

    OverlayBatch* batch() const { return batch_; }
    /// Batch units (screen pixels for overlays) per canvas pixel.
    float scale() const { return scale_; }

  private:
    void command(const Texture* tex, uint32_t indexCount);
    uint32_t vertex(glm::vec2 p, glm::vec2 uv, const uint8_t rgba[4]);

    OverlayBatch* batch_ = nullptr;
    float scale_ = 1.0f;
    Rect clip_ = unboundedRect();
};

/// Float colour (0..1) to bytes, rounding halves to even.
void toRgba8(glm::vec4 c, uint8_t out[4]);

} // namespace eng::ui
