#pragma once
// An axis-aligned rectangle in canvas pixels (y up).
#include <algorithm>
#include <glm/glm.hpp>

namespace eng::ui {

struct Rect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};

    glm::vec2 size() const { return max - min; }
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    bool contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    Rect intersect(const Rect& o) const {
        Rect r{glm::max(min, o.min), glm::min(max, o.max)};
        r.max = glm::max(r.max, r.min);
        return r;
    }
    glm::vec4 asVec4() const { return {min.x, min.y, max.x, max.y}; }
    bool operator==(const Rect&) const = default;
};

/// A clip rectangle that lets everything through.
inline Rect unboundedRect() {
    return {glm::vec2(-1e9f), glm::vec2(1e9f)};
}

} // namespace eng::ui
