#pragma once
// The emoticons a text's <sprite=N> tags pick from: one texture and N sub-rects.
#include "engine/render/Texture.h"

#include <glm/glm.hpp>
#include <memory>
#include <vector>

namespace eng::ui {

struct SpriteAsset {
    std::shared_ptr<const Texture> texture;
    /// x, y, width, height in texture pixels, origin at the top-left.
    std::vector<glm::vec4> rects;

    /// uv of the bottom-left (xy) and top-right (zw) corners of sprite `i`.
    glm::vec4 uv(size_t i) const {
        const glm::vec4 r = rects.at(i);
        const float w = texture ? static_cast<float>(texture->width()) : 1.0f;
        const float h = texture ? static_cast<float>(texture->height()) : 1.0f;
        return {r.x / w, (r.y + r.w) / h, (r.x + r.z) / w, r.y / h};
    }
};

} // namespace eng::ui
