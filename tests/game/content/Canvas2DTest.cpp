/*
 * Draws shapes on small canvases and compares single pixels or the summed alpha with values worked
 * out by hand. Area tests rely on opaque white: each pixel's alpha is then its covered share, so
 * the sum is the shape's area in pixels. The other tests cover fill rules, blending, shadows,
 * gradients and unusable input, mostly by sampling points whose position relative to the shape is
 * known.
 */
#include "game/content/Canvas2D.h"

#include <gtest/gtest.h>

#include <cmath>

using art::Canvas2D;

namespace {

// Two fully covered pixels and one half covered give 2.5, the area in pixels.
double alphaSum(const Canvas2D& c) {
    double sum = 0.0;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            sum += static_cast<double>(c.pixel(x, y).a);
    return sum;
}

} // namespace

// Coverage must add up to the true area, whichever edge method the shape uses; off-grid centres and radii
// make sure the edge pixels are really partial.
TEST(Canvas2D, FilledShapesCoverTheirArea) {
    const double pi = 3.14159265358979;
    for (double r : {3.3, 10.0, 27.7, 55.2}) {
        SCOPED_TRACE(r);
        Canvas2D sdf(128, 128);
        sdf.fillCircle({64.3f, 63.8f}, static_cast<float>(r), eng::Color::white);
        EXPECT_NEAR(alphaSum(sdf), pi * r * r, pi * r * r * 0.01);

        Canvas2D scan(128, 128);
        art::Path p;
        p.addCircle({64.3f, 63.8f}, static_cast<float>(r));
        scan.fillPath(p, eng::Color::white);
        EXPECT_NEAR(alphaSum(scan), pi * r * r, pi * r * r * 0.01);
    }
    Canvas2D tri(64, 64);
    tri.fillPolygon({{5.2f, 5.7f}, {60.1f, 9.3f}, {20.4f, 58.9f}}, eng::Color::white);
    // Half the cross product of two edges: 0.5 * |54.9 * 53.2 - 15.2 * 3.6| = 1432.98.
    double area = 0.5 * std::fabs((60.1 - 5.2) * (58.9 - 5.7) - (20.4 - 5.2) * (9.3 - 5.7));
    EXPECT_NEAR(alphaSum(tri), area, area * 0.005);

    Canvas2D rr(64, 64);
    rr.fillRoundedRect({10.5f, 8.25f}, {40, 30}, 8.0f, eng::Color::white);
    // Each rounded corner loses a square of side 8 less a quarter circle. All four lose (4 - pi) *
    // 64, about 54.9, which leaves about 1145.1.
    double rrArea = 40.0 * 30.0 - (4.0 - pi) * 64.0;
    EXPECT_NEAR(alphaSum(rr), rrArea, rrArea * 0.01);
}

TEST(Canvas2D, EdgesAreAntiAliased) {
    Canvas2D c(64, 64);
    c.fillCircle({32.2f, 31.7f}, 20.0f, eng::Color::white);
    // The circumference is 2 * pi * 20, about 126 pixels, so the bounds of 80 and 200 leave room
    // on both sides.
    int partial = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float a = c.pixel(x, y).a;
            EXPECT_GE(a, 0.0f);
            EXPECT_LE(a, 1.0f);
            if (a > 0.02f && a < 0.98f) ++partial;
        }
    // A hard-edged circle would have no partial pixels; an anti-aliased one has about its circumference.
    EXPECT_GT(partial, 80);
    EXPECT_LT(partial, 200);
    EXPECT_FLOAT_EQ(c.pixel(32, 32).a, 1.0f);
    EXPECT_FLOAT_EQ(c.pixel(0, 0).a, 0.0f);
}

TEST(Canvas2D, FillRulesDifferOnlyInOverlaps) {
    // Two overlapping squares wound the same way: the overlap is inside for non-zero, outside for even-odd.
    art::Path p;
    p.addPolygon({{8, 8}, {40, 8}, {40, 40}, {8, 40}});
    p.addPolygon({{24, 24}, {56, 24}, {56, 56}, {24, 56}});
    Canvas2D nz(64, 64), eo(64, 64);
    nz.fillPath(p, eng::Color::white, art::FillRule::NonZero);
    eo.fillPath(p, eng::Color::white, art::FillRule::EvenOdd);
    // (32, 32) lies in both squares, while (12, 12) and (50, 50) lie in one each, so only the
    // first may differ between the rules.
    EXPECT_FLOAT_EQ(nz.pixel(32, 32).a, 1.0f);
    EXPECT_FLOAT_EQ(eo.pixel(32, 32).a, 0.0f);
    EXPECT_FLOAT_EQ(eo.pixel(12, 12).a, 1.0f);
    EXPECT_FLOAT_EQ(eo.pixel(50, 50).a, 1.0f);
}

TEST(Canvas2D, OverIsPremultipliedAndEraseCuts) {
    Canvas2D c(4, 4);
    c.fillRoundedRect({0, 0}, {4, 4}, 0.0f, eng::Color{1, 0, 0, 1});
    c.fillRoundedRect({0, 0}, {4, 4}, 0.0f, eng::Color{0, 0, 1, 0.5f});
    eng::Color p = c.pixel(1, 1);
    // Half blue over opaque red: red keeps 1 * (1 - 0.5), blue adds 1 * 0.5, and alpha is 0.5 +
    // 0.5 = 1.
    EXPECT_NEAR(p.r, 0.5f, 1e-5);
    EXPECT_NEAR(p.b, 0.5f, 1e-5);
    EXPECT_NEAR(p.a, 1.0f, 1e-5);

    // Half-transparent over empty keeps the colour when un-premultiplied for the picture.
    Canvas2D t(2, 2);
    t.fillRoundedRect({0, 0}, {2, 2}, 0.0f, eng::Color{0.2f, 0.6f, 1.0f, 0.5f});
    Image2D img = t.toImage();
    // 0.2 * 255 = 51 and alpha 127.5 rounds to 128. Had the colour stayed multiplied by alpha, red
    // would be only about 26.
    EXPECT_EQ(img.rgba[0], 51);
    EXPECT_EQ(img.rgba[1], 153);
    EXPECT_EQ(img.rgba[2], 255);
    EXPECT_EQ(img.rgba[3], 128);

    // The blend mode stays set on the canvas for later draws. The erased strip covers x from 0 to
    // 2, so pixel 3 must survive.
    c.setBlend(art::Blend::Erase);
    c.fillRoundedRect({0, 0}, {2, 4}, 0.0f, eng::Color::white);
    EXPECT_FLOAT_EQ(c.pixel(0, 1).a, 0.0f);
    EXPECT_NEAR(c.pixel(3, 1).a, 1.0f, 1e-5);
}

TEST(Canvas2D, ShadowIsBlurredAndOffset) {
    Canvas2D shape(64, 64);
    shape.fillRoundedRect({24, 24}, {16, 16}, 0.0f, eng::Color::white);
    Canvas2D c(64, 64);
    c.drawShadow(shape, {0, 6}, 3.0f, eng::Color{0, 0, 0, 1});
    // Blur spreads the alpha without changing its total, and moves it down by the offset.
    EXPECT_NEAR(alphaSum(c), 256.0, 256.0 * 0.02);
    EXPECT_GT(c.pixel(32, 44).a, 0.3f);
    EXPECT_LT(c.pixel(32, 24).a, 0.2f);
    // The offset moves the square to rows 30 to 46, so row 49 gets its alpha from the blur alone.
    float edge = c.pixel(32, 49).a;
    EXPECT_GT(edge, 0.01f);
    EXPECT_LT(edge, 0.9f);
}

TEST(Canvas2D, GradientsRunBetweenTheirEnds) {
    Canvas2D c(100, 10);
    c.fillRoundedRect({0, 0}, {100, 10}, 0.0f,
                      art::Paint::linear({0, 0}, {100, 0}, eng::Color::black, eng::Color::white));
    EXPECT_LT(c.pixel(0, 5).r, 0.02f);
    // Colour is taken at the pixel centre: 49.5 / 100 = 0.495.
    EXPECT_NEAR(c.pixel(49, 5).r, 0.495f, 0.01f);
    EXPECT_GT(c.pixel(99, 5).r, 0.98f);
    for (int x = 1; x < 100; ++x)
        EXPECT_GE(c.pixel(x, 5).r, c.pixel(x - 1, 5).r);
}

TEST(Canvas2D, BadSizesAndPicturesAreHarmless) {
    Canvas2D empty(-3, 0);
    empty.fillCircle({0, 0}, 10.0f, eng::Color::white);
    EXPECT_TRUE(empty.toImage().rgba.empty());
    Canvas2D c(8, 8);
    // A 16 by 16 picture needs 1024 bytes. With 10, drawImage must leave the canvas untouched
    // instead of reading past the end.
    Image2D broken{16, 16, std::vector<uint8_t>(10)};
    c.drawImage(broken, 0, 0);
    c.fillCircle({-100, -100}, 5.0f, eng::Color::white);
    EXPECT_FLOAT_EQ(c.pixel(0, 0).a, 0.0f);
}
