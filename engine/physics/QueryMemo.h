#pragma once
// One query's last question and where it looked (internal to engine/physics). A query
// asked again, bit for bit, over objects that have not changed has the same answer, so
// the caller may keep it instead of asking Bullet: a character standing still or a
// camera resting behind it asks the same every frame.
#include <array>
#include <bit>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

class btCollisionObject;

namespace eng::detail {

class QueryMemo {
  public:
    using Key = std::array<std::uint32_t, 16>;
    static std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

    /// True when the last answer holds for `key`: it was asked before as well, and every
    /// object whose bounds meet the last query's bounds is as it was then. `self` (the
    /// asking object, moved by the caller) is left out. Call before every query.
    bool holds(const Key& key, const btCollisionObject* self);
    /// After working out an answer for `key` with queries within lo..hi. A question seen
    /// only once is not worth the look around that would let it be kept.
    void remember(const Key& key, glm::vec3 lo, glm::vec3 hi, const btCollisionObject* self);
    void forget() { valid_ = false; }

    struct Seen {
        const btCollisionObject* object;
        std::uint32_t id;
        std::array<float, 12> pose;
        int group, mask, layer;
        bool ignored; // a trigger, or a collider being destroyed
        bool operator==(const Seen&) const = default;
    };

  private:
    Key key_{};
    std::uint64_t generation_ = 0;
    bool valid_ = false;
    bool askedAgain_ = false;
    bool haveSeen_ = false;
    glm::vec3 lo_{0.0f}, hi_{0.0f};
    std::vector<Seen> seen_, now_;
};

} // namespace eng::detail
