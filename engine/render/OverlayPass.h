#pragma once
// Draw data for 2D overlays (UI canvases), produced by engine/ui and drawn by the backend.
// Positions are pixels with y up; screen-space batches are in screen pixels (origin
// bottom-left), world-space batches are in canvas pixels and placed by `model`.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace eng {

class Texture;

struct OverlayVertex {
    glm::vec2 pos;
    glm::vec2 uv; ///< (0,0) is the first pixel row in memory (the image's top-left)
    uint8_t rgba[4];
};

struct OverlayCommand {
    const Texture* texture;
    uint32_t firstIndex, indexCount;
    glm::vec4 clip; ///< xmin, ymin, xmax, ymax in the space of `pos`; draw only inside
};

struct OverlayBatch {
    std::vector<OverlayVertex> vertices;
    std::vector<uint32_t> indices; ///< triangles, counter-clockwise with y up
    std::vector<OverlayCommand> commands;
    bool worldSpace = false;
    glm::mat4 model{1.0f}; ///< canvas pixels to world (world space); identity otherwise
    int sortOrder = 0;     ///< screen-space batches are drawn in ascending order
};

} // namespace eng
