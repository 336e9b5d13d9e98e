/*
 * Checks when a picture's centre, inside its borders, can be replaced by a colour that changes
 * linearly from row to row, and that the returned ramp gives back the picture's colours. Pictures
 * are built texel by texel from a colour function, and the same function then supplies the
 * expected values.
 */
#include "engine/ui/Sprite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

using eng::ui::FindCentreRamp;

namespace {

constexpr int kSize = 32;
constexpr float kBorder = 8; // each side

// A 32x32 picture whose texel (x, y from the top) is `colour(x, y)`.
std::vector<std::uint8_t> Picture(const std::function<glm::ivec4(int, int)>& colour) {
    std::vector<std::uint8_t> px(size_t(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const glm::ivec4 c = colour(x, y);
            for (int i = 0; i < 4; ++i)
                px[(size_t(y) * kSize + size_t(x)) * 4 + size_t(i)] = std::uint8_t(c[i]);
        }
    return px;
}

// Rows 0..31 from 40 to 195 (rounded), alpha 224: a panel's vertical shade.
glm::ivec4 Shade(int, int y) {
    // Red climbs by exactly 5 a row, but blue by 2.3 cut to whole levels: 10, 12, 15. The finder
    // has to accept such uneven steps as linear.
    return {40 + (y * 5), 60, int(10.0f + float(y) * 2.3f + 0.5f), 224};
}

// Borders of 8 leave texels 8 to 23 as the centre; the ring is the one texel around it, 7 to 24,
// which bilinear sampling at the centre's edge blends in.
bool InCentreOrRing(int x, int y) {
    return x >= 7 && x <= 24 && y >= 7 && y <= 24;
}

} // namespace

TEST(FindCentreRamp, TakesOnlyCentresThatChangeLinearlyFromRowToRow) {
    struct Case {
        const char* name;
        std::function<glm::ivec4(int, int)> colour;
        bool ramp;
    };
    const Case cases[] = {
        {"one colour", [](int, int) { return glm::ivec4(20, 30, 40, 200); }, true},
        {"a vertical shade, rounded to levels", Shade, true},
        {"borders of another colour",
         [](int x, int y) { return InCentreOrRing(x, y) ? Shade(x, y) : glm::ivec4(255); }, true},
        {"a shade bent in the middle",
         [](int x, int y) { return Shade(x, y) + glm::ivec4(y >= 16 ? 3 : 0, 0, 0, 0); }, false},
        {"a column of another colour",
         [](int x, int y) { return x == 12 ? Shade(x, y) + glm::ivec4(0, 9, 0, 0) : Shade(x, y); }, false},
        {"a texel of the ring that differs",
         [](int x, int y) { return x == 7 && y == 15 ? glm::ivec4(0, 0, 0, 255) : Shade(x, y); }, false},
        {"a horizontal shade", [](int x, int) { return glm::ivec4(x * 4, 0, 0, 255); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ramp = FindCentreRamp(Picture(c.colour), kSize, kSize, glm::vec4(kBorder));
        // A mismatch ends the whole test here, before the ramp could be read while empty.
        ASSERT_EQ(ramp.has_value(), c.ramp);
        if (!ramp) continue;
        // The colour between two texel rows is what a bilinear fetch there gives.
        for (float row : {7.0f, 11.5f, 24.0f}) {
            // At row 11.5 this averages rows 11 and 12; at a whole row both terms are the same
            // texel.
            const glm::vec4 want =
                (glm::vec4(c.colour(16, int(row))) + glm::vec4(c.colour(16, int(row + 0.5f)))) * 0.5f /
                255.0f;
            const glm::vec4 got = ramp->at(row);
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(got[i] * 255.0f, want[i] * 255.0f, 1.0f) << "row " << row << " channel " << i;
        }
    }
}

TEST(FindCentreRamp, RefusesBordersThatLeaveNoCentreAndShortPictures) {
    const auto px = Picture(Shade);
    // Two opposite borders of 20 would need 40 of the 32 texels.
    EXPECT_FALSE(FindCentreRamp(px, kSize, kSize, glm::vec4(20, 8, 20, 8)));
    // 16 bytes, where a 32x32 picture needs 4096.
    EXPECT_FALSE(FindCentreRamp(std::vector<std::uint8_t>(16), kSize, kSize, glm::vec4(kBorder)));
}
