#include "engine/math/Random.h"

#include <algorithm>
#include <mutex>
#include <random>

namespace eng {
namespace {

// std::mt19937_64 is fully specified by the standard, unlike the std distributions, so every
// draw below is derived from its raw bits by hand.
struct Generator {
    std::mutex mutex;
    std::mt19937_64 engine;
    bool seeded = false;

    std::uint64_t next() {
        std::lock_guard lock(mutex);
        if (!seeded) {
            std::random_device rd;
            engine.seed((std::uint64_t(rd()) << 32) ^ rd());
            seeded = true;
        }
        return engine();
    }
};

Generator& generator() {
    static Generator g;
    return g;
}

// Uniform in [0, bound) without modulo bias: reject the top slice that does not divide evenly.
std::uint64_t below(std::uint64_t bound) {
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    std::uint64_t x;
    do {
        x = generator().next();
    } while (x >= limit);
    return x % bound;
}

// 24 random bits over 2^24 - 1 hit both 0 and 1 exactly, and every step is exact in float.
float unit() {
    return static_cast<float>(generator().next() >> 40) / 16777215.0f;
}

float signedUnit() {
    return unit() * 2.0f - 1.0f;
}

} // namespace

void Random::seed(std::uint64_t s) {
    Generator& g = generator();
    std::lock_guard lock(g.mutex);
    g.engine.seed(s);
    g.seeded = true;
}

std::uint64_t Random::bits() {
    return generator().next();
}

int Random::range(int min, int max) {
    if (min == max) return min;
    if (min < max) {
        const auto span = static_cast<std::uint64_t>(std::int64_t(max) - min);
        return static_cast<int>(std::int64_t(min) + std::int64_t(below(span)));
    }
    const auto span = static_cast<std::uint64_t>(std::int64_t(min) - max);
    return static_cast<int>(std::int64_t(min) - std::int64_t(below(span)));
}

float Random::range(float min, float max) {
    const float t = unit();
    if (t == 1.0f) return max;
    const float v = min + (max - min) * t;
    return std::clamp(v, std::min(min, max), std::max(min, max));
}

float Random::value() {
    return unit();
}

glm::vec2 Random::insideUnitCircle() {
    for (;;) {
        const glm::vec2 p(signedUnit(), signedUnit());
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

glm::vec3 Random::insideUnitSphere() {
    for (;;) {
        const glm::vec3 p(signedUnit(), signedUnit(), signedUnit());
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

glm::vec3 Random::onUnitSphere() {
    for (;;) {
        const glm::vec3 p(signedUnit(), signedUnit(), signedUnit());
        const float sq = glm::dot(p, p);
        // Too close to the centre the direction is mostly rounding noise.
        if (sq <= 1.0f && sq > 1e-4f) return p / std::sqrt(sq);
    }
}

} // namespace eng
