/*
 * Checks colours as floats and as bytes, the conversions and blends between them, and gradients.
 * Floats become bytes by clamping, scaling by 255 and rounding halves to even, while blending two
 * byte colours cuts the fraction off. Gradients keep colour keys and alpha keys in separate lists,
 * evaluate each at the same t and join the results.
 */
#include "engine/math/Color.h"

#include <gtest/gtest.h>

using eng::Color;
using eng::Color32;
using eng::Gradient;

TEST(Color, FloatToByteRoundsHalvesToEven) {
    struct Case {
        float in;
        std::uint8_t out;
    } cases[] = {
        {0.5f, 128}, // 127.5 -> 128 (even)
        {0.0f, 0},
        {1.0f, 255},
        {-0.3f, 0},         // clamped
        {1.7f, 255},        // clamped
        {2.5f / 255.0f, 2}, // 2.5 -> 2 (even)
        {3.5f / 255.0f, 4}, // 3.5 -> 4
        {100.4f / 255.0f, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(eng::toColor32(Color{c.in, 0, 0, 1}).r, c.out);
    }
    // Alpha 0 leaves the other channels alone: 0.2 × 255 = 51, whatever the alpha.
    EXPECT_EQ(eng::toColor32(Color{0.2f, 0.4f, 0.6f, 0.0f}), (Color32{51, 102, 153, 0}));
}

TEST(Color, ByteRoundTripIsExact) {
    for (int v = 0; v <= 255; ++v) {
        const auto b = static_cast<std::uint8_t>(v);
        // Green and alpha differ from red over most of the range, so mixing them up would show.
        const Color32 c{b, static_cast<std::uint8_t>(255 - v), b, static_cast<std::uint8_t>(v / 2)};
        ASSERT_EQ(eng::toColor32(eng::toColor(c)), c) << v;
    }
    EXPECT_FLOAT_EQ(eng::toColor(Color32{51, 0, 0, 255}).r, 0.2f);
}

TEST(Color, EqualityComparesAllChannelsIncludingAlpha) {
    EXPECT_EQ((Color32{1, 2, 3, 4}), (Color32{1, 2, 3, 4}));
    EXPECT_NE((Color32{1, 2, 3, 4}), (Color32{1, 2, 3, 5}));
    EXPECT_NE(Color::black, Color::clear);
    // Computed channels can be off by a rounding error, which == would not forgive.
    EXPECT_TRUE(eng::approximately(Color{0.1f + 0.2f, 0, 0, 1}, Color{0.3f, 0, 0, 1}));
}

TEST(Color, LerpAndArithmetic) {
    const Color mid = eng::lerp(Color::black, Color::white, 0.25f);
    EXPECT_FLOAT_EQ(mid.r, 0.25f);
    EXPECT_FLOAT_EQ(mid.a, 1.0f);
    // lerp limits t to 1, so 4 gives the end colour; lerpUnclamped below goes on past it, to 0.5 ×
    // 2 = 1.
    EXPECT_EQ(eng::lerp(Color::red, Color::blue, 4.0f), Color::blue);
    EXPECT_FLOAT_EQ(eng::lerpUnclamped(Color::black, Color::grey, 2.0f).g, 1.0f);
    // Fractions are dropped here: 127.5 gives 127, where toColor32 would give 128.
    EXPECT_EQ(eng::lerp(Color32{0, 0, 0, 0}, Color32{255, 10, 3, 255}, 0.5f), (Color32{127, 5, 1, 127}));
    // Dimming every channel, alpha included.
    const Color dim = Color{0.6f, 1.2f, 0, 0.9f} / 1.2f;
    // The 1.2 was not clamped before the division, or this would come out as 0.83.
    EXPECT_FLOAT_EQ(dim.g, 1.0f);
    EXPECT_FLOAT_EQ(dim.a, 0.75f);
    EXPECT_FLOAT_EQ((Color::white * 0.5f).b, 0.5f);
}

TEST(Gradient, EvaluateBlendsLinearlyAndClamps) {
    const Gradient g({{Color::red, 0.0f}, {Color::green, 0.5f}, {Color::blue, 1.0f}},
                     {{1.0f, 0.0f}, {0.0f, 1.0f}});
    // At t = 0.25 the colour is halfway from red to green, while alpha, with keys only at 0 and 1,
    // has gone a quarter of the way to 0.75.
    struct Case {
        float t;
        Color out;
    } cases[] = {
        {0.0f, {1, 0, 0, 1}},    {0.25f, {0.5f, 0.5f, 0, 0.75f}},
        {0.5f, {0, 1, 0, 0.5f}}, {0.75f, {0, 0.5f, 0.5f, 0.25f}},
        {1.0f, {0, 0, 1, 0}},    {-3.0f, {1, 0, 0, 1}},
        {7.0f, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const Color got = g.evaluate(c.t);
        EXPECT_TRUE(eng::approximately(got, c.out)) << got.r << " " << got.g << " " << got.b << " " << got.a;
    }
}

TEST(Gradient, KeysInsideTheRangeHoldAtTheEnds) {
    // Keys out of order are sorted; before the first key and after the last the colour holds.
    const Gradient g({{Color::white, 0.8f}, {Color::black, 0.2f}}, {{0.5f, 0.5f}});
    EXPECT_EQ(g.evaluate(0.0f), (Color{0, 0, 0, 0.5f}));
    EXPECT_EQ(g.evaluate(1.0f), (Color{1, 1, 1, 0.5f}));
    // 0.5 lies midway between the keys at 0.2 and 0.8. The single alpha key holds for every t.
    EXPECT_TRUE(eng::approximately(g.evaluate(0.5f), Color{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(Gradient().evaluate(0.3f), Color::white);
    // NaN compares false with everything, so it needs a defined result: the colour at the start.
    EXPECT_EQ(g.evaluate(std::numeric_limits<float>::quiet_NaN()), (Color{0, 0, 0, 0.5f}));
}
