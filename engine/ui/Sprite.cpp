/*
 * Tests whether the stretched centre of a 9-slice picture is a plain vertical gradient. It draws a
 * straight line between the first and last rows and rejects the picture at the first texel that
 * strays from it.
 */
#include "engine/ui/Sprite.h"

#include <algorithm>
#include <cmath>

namespace eng::ui {

std::optional<Sprite::CentreRamp> FindCentreRamp(const std::vector<std::uint8_t>& rgba, int width, int height,
                                                 glm::vec4 border, float tolerance) {
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4) return std::nullopt;
    // The centre and the ring a bilinear fetch at its edge also reads.
    const int c0 = std::max(0, int(border.x) - 1), c1 = std::min(width - 1, width - int(border.z));
    // Rows count from the top, so the top border (w) sets r0. With height 32 and borders of 8, the
    // rows are 7..24.
    const int r0 = std::max(0, int(border.w) - 1), r1 = std::min(height - 1, height - int(border.y));
    if (c0 > c1 || r0 > r1) return std::nullopt;
    const auto texel = [&](int x, int y) {
        const std::uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return glm::vec4(p[0], p[1], p[2], p[3]);
    };
    const auto near = [&](glm::vec4 a, glm::vec4 b) {
        const glm::vec4 d = glm::abs(a - b);
        return std::max(std::max(d.x, d.y), std::max(d.z, d.w)) <= tolerance;
    };
    Sprite::CentreRamp ramp{float(r0), float(r1), texel(c0, r0) / 255.0f, texel(c0, r1) / 255.0f};
    for (int y = r0; y <= r1; ++y) {
        // Compared in 0..255 levels, the unit of tolerance; the ramp itself holds 0..1.
        const glm::vec4 line = ramp.at(float(y)) * 255.0f;
        for (int x = c0; x <= c1; ++x)
            if (!near(texel(x, y), line)) return std::nullopt;
    }
    return ramp;
}

} // namespace eng::ui
