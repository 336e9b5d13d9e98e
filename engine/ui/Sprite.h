#pragma once
// A picture cut from a texture: a pixel rect (origin at the texture's top-left,
// as the pixels are stored) and an optional 9-slice border.
#include "engine/render/Texture.h"

#include <glm/glm.hpp>
#include <memory>

namespace eng::ui {

struct Sprite {
    std::shared_ptr<const Texture> texture;
    glm::vec4 rect{0.0f};   ///< x, y, width, height in texture pixels (y down from the top)
    glm::vec4 border{0.0f}; ///< left, bottom, right, top in pixels, for sliced drawing

    /// A sprite covering the whole texture.
    static Sprite whole(std::shared_ptr<const Texture> tex) {
        Sprite s;
        s.rect = tex ? glm::vec4(0, 0, tex->width(), tex->height()) : glm::vec4(0);
        s.texture = std::move(tex);
        return s;
    }
    /// uv of the bottom-left (xy) and top-right (zw) corners.
    glm::vec4 uv() const {
        if (!texture || texture->width() <= 0 || texture->height() <= 0) return {0, 1, 1, 0};
        const float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
        return {rect.x / w, (rect.y + rect.w) / h, (rect.x + rect.z) / w, rect.y / h};
    }
};

} // namespace eng::ui
