/*
 * Checks the ranges, repeatability and unit shapes of the static Random generator. Its state is
 * shared by all callers, so each test seeds it first and doesn't depend on draws made by earlier
 * tests. The range tests draw often enough that a value missing by chance is practically ruled
 * out.
 */
#include "engine/math/Random.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

using eng::Random;

TEST(Random, IntRangeExcludesMaxAndCoversTheRest) {
    Random::seed(1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = Random::range(3, 8);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 8);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6, 7}));
    // An empty range returns its lower bound instead of failing.
    EXPECT_EQ(Random::range(4, 4), 4);
    EXPECT_EQ(Random::range(4, 5), 4);
}

TEST(Random, IntRangeWithReversedBoundsIsMaxExclusiveMinInclusive) {
    Random::seed(2);
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i)
        seen.insert(Random::range(5, 2));
    // The first argument stays included and the second excluded even when reversed, so 5 appears
    // and 2 doesn't.
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5}));
}

TEST(Random, IntRangeAtTheLimitsOfInt) {
    Random::seed(3);
    for (int i = 0; i < 1000; ++i) {
        // The span is 2^32 - 1, too wide for int, so computing it in int would overflow.
        const int v = Random::range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        ASSERT_LT(v, std::numeric_limits<int>::max());
    }
}

TEST(Random, FloatRangeIncludesBothEnds) {
    Random::seed(4);
    EXPECT_FLOAT_EQ(Random::range(2.5f, 2.5f), 2.5f);
    // Starting at the wrong ends lets the first draws set both values.
    float lo = 1, hi = 0;
    for (int i = 0; i < 100000; ++i) {
        const float v = Random::range(1.05f, 1.15f);
        ASSERT_GE(v, 1.05f);
        ASSERT_LE(v, 1.15f);
        const float u = Random::value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
        lo = std::min(lo, u);
        hi = std::max(hi, u);
    }
    // For uniform draws, the chance that 100000 of them all miss the lowest thousandth is about
    // e^-100.
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
    for (int i = 0; i < 1000; ++i) {
        const float v = Random::range(5.0f, -5.0f); // reversed bounds stay within them
        ASSERT_GE(v, -5.0f);
        ASSERT_LE(v, 5.0f);
    }
}

TEST(Random, SameSeedSameSequence) {
    // Mixes int, float and sphere draws, so the amount of generator output each kind consumes must
    // repeat as well.
    auto draw = [] {
        std::vector<float> out;
        for (int i = 0; i < 50; ++i) {
            out.push_back(static_cast<float>(Random::range(0, 1000)));
            out.push_back(Random::range(-1.0f, 1.0f));
            out.push_back(Random::insideUnitSphere().x);
        }
        return out;
    };
    Random::seed(42);
    const auto a = draw();
    Random::seed(42);
    const auto b = draw();
    Random::seed(43);
    const auto c = draw();
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(Random, SeededSequenceIsPinned) {
    // mt19937_64 is fully specified: its 10000th output for the default seed is fixed by the
    // standard, so raw bits and everything derived from them match on every platform.
    Random::seed(5489u);
    std::uint64_t x = 0;
    for (int i = 0; i < 10000; ++i)
        x = Random::bits();
    // This holds only if the seed reaches the engine unchanged and each bits() call takes exactly
    // one output.
    EXPECT_EQ(x, 9981545732273789042ull);
}

TEST(Random, UnitShapes) {
    Random::seed(6);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_LE(glm::length(Random::insideUnitCircle()), 1.0f + 1e-6f);
        ASSERT_LE(glm::length(Random::insideUnitSphere()), 1.0f + 1e-6f);
        ASSERT_NEAR(glm::length(Random::onUnitSphere()), 1.0f, 1e-5f);
    }
    // Points spread over every octant, not bunched on one side.
    std::set<int> octants;
    for (int i = 0; i < 200; ++i) {
        const glm::vec3 p = Random::onUnitSphere();
        // Packs the three signs into a number from 0 to 7: positive x and z with negative y give 1
        // | 4 = 5.
        octants.insert((p.x > 0) | (p.y > 0) << 1 | (p.z > 0) << 2);
    }
    EXPECT_EQ(octants.size(), 8u);
}
