#pragma once
// The one process-wide random generator. Unseeded (from std::random_device) until seed() is
// called; after seed(s) the sequence of draws is the same on every platform and compiler.
// Draws take a lock, so any thread may use it, but only a single thread keeps a seeded
// sequence repeatable.
#include <cstdint>
#include <glm/glm.hpp>

namespace eng {

class Random {
  public:
    static void seed(std::uint64_t s);
    /// Integer in [min, max); min when min == max; in (max, min] when min > max.
    static int range(int min, int max);
    /// Float in [min, max], both ends reachable (either order of the bounds).
    static float range(float min, float max);
    /// Float in [0, 1], both ends included.
    static float value();
    /// Uniform point in the disc of radius 1.
    static glm::vec2 insideUnitCircle();
    /// Uniform point in the ball of radius 1.
    static glm::vec3 insideUnitSphere();
    /// Uniform direction of length 1.
    static glm::vec3 onUnitSphere();
    /// The next 64 raw bits.
    static std::uint64_t bits();
};

} // namespace eng
