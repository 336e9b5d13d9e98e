#pragma once
// A picture cut from a texture: a pixel rect (origin at the texture's top-left,
// as the pixels are stored) and an optional 9-slice border.
#include "engine/render/Texture.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <vector>

namespace eng::ui {

struct Sprite {
    std::shared_ptr<const Texture> texture;
    glm::vec4 rect{0.0f};   ///< x, y, width, height in texture pixels (y down from the top)
    glm::vec4 border{0.0f}; ///< left, bottom, right, top in pixels, for sliced drawing

    /// A sliced centre whose texels (and the ring around them) change only from row to row,
    /// and linearly: stretched, it is a plain vertical gradient, drawn without the texture.
    struct CentreRamp {
        float row0 = 0, row1 = 0;               ///< texel rows from the top
        glm::vec4 colour0{0.0f}, colour1{0.0f}; ///< 0..1, at those rows
        /// The colour a bilinear fetch gives at `row` (texel units from the top, centres at .5 - 0.5).
        glm::vec4 at(float row) const {
            const float t = row1 > row0 ? (row - row0) / (row1 - row0) : 0.0f;
            return colour0 + (colour1 - colour0) * t;
        }
    };
    std::optional<CentreRamp> centreRamp; ///< set by whoever draws the picture (FindCentreRamp)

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

/// The ramp of a whole RGBA8 picture's (rows from the top) centre inside `border` (left,
/// bottom, right, top), if every texel there and one texel around it lies within
/// `tolerance` levels of one.
std::optional<Sprite::CentreRamp> FindCentreRamp(const std::vector<std::uint8_t>& rgba, int width, int height,
                                                 glm::vec4 border, float tolerance = 1.0f);

} // namespace eng::ui
