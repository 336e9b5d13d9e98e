// The bloom blurred and composited tile by tile (only where the bright pass lit something,
// widened by the blur's reach) must show the same picture as full-screen passes. A real (software) GL
// context on SDL's offscreen driver.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/render/gl/PostProcess.h"
#include "engine/render/gl/RenderTarget.h"
#include "tests/testsupport/OffscreenGl.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

TEST(BloomTiles, MarksTheTilesWhoseFetchesReachALitTexel) {
    // An 8x8 bloom over a 128x128 screen of 16-pixel tiles: a texel is 16 pixels, and a
    // bilinear fetch reaches it from half a texel beyond its neighbours' centres; `reach`
    // widens that by the blur's texels.
    struct Case {
        int x, y, reach;
        std::set<int> cols, rows;
    };
    const Case cases[] = {
        {3, 3, 0, {2, 3, 4}, {2, 3, 4}}, // inside: its own tile and one either side
        {0, 0, 0, {0, 1}, {0, 1}},       // the corner, where fetches clamp to the edge
        {7, 2, 0, {6, 7}, {1, 2, 3}},    // the right edge
        {3, 3, 1, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> lit(8 * 8, 0), tiles;
        lit[size_t(c.y * 8 + c.x)] = 1;
        eng::gl::LitArea area;
        area.build(lit, 8, 8);
        eng::gl::BloomTiles(area, 128, 128, 16, c.reach, tiles);
        ASSERT_EQ(tiles.size(), 64u);
        for (int ty = 0; ty < 8; ++ty)
            for (int tx = 0; tx < 8; ++tx)
                EXPECT_EQ(tiles[size_t(ty * 8 + tx)], c.cols.count(tx) && c.rows.count(ty) ? 1 : 0)
                    << "texel " << c.x << "," << c.y << " reach " << c.reach << " tile " << tx << "," << ty;
    }
    eng::gl::LitArea dark;
    dark.build(std::vector<std::uint8_t>(8 * 8, 0), 8, 8);
    std::vector<std::uint8_t> tiles;
    eng::gl::BloomTiles(dark, 100, 70, 16, 4, tiles);
    ASSERT_EQ(tiles.size(), 7u * 5u); // partial tiles at the right and top
    EXPECT_TRUE(std::all_of(tiles.begin(), tiles.end(), [](std::uint8_t t) { return t == 0; }));
}

TEST(PostProcessGl, TiledCompositeShowsTheSamePictureAsOneFullScreenPass) {
    constexpr int kW = 320, kH = 200;
    testsupport::OffscreenGl gl;
    std::string why;
    if (!gl.open(kW, kH, why)) GTEST_SKIP() << why;
    {
        // A dark scene at 85 % with two small white patches: one whose halo crosses tile
        // borders, one in a corner; the rest has no bloom.
        const int sw = kW * 85 / 100, sh = kH * 85 / 100;
        eng::gl::RenderTarget scene;
        ASSERT_TRUE(scene.ensure(sw, sh, false, true));
        std::vector<std::uint8_t> px(size_t(sw) * size_t(sh) * 4);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
                const bool lit = (x >= 50 && x < 56 && y >= 46 && y < 52) || (x >= sw - 4 && y >= sh - 4);
                std::uint8_t* p = &px[(size_t(y) * size_t(sw) + size_t(x)) * 4];
                p[0] = std::uint8_t(lit ? 255 : 30 + x / 8);
                p[1] = std::uint8_t(lit ? 255 : 40 + y / 8);
                p[2] = std::uint8_t(lit ? 255 : 50);
                p[3] = 255;
            }
        glBindTexture(GL_TEXTURE_2D, scene.texture());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, sw, sh, GL_RGBA, GL_UNSIGNED_BYTE, px.data());

        eng::gl::PostProcess post(false);
        const auto shot = [&](bool tiled) {
            post.tiledComposite = tiled;
            post.present(scene, kW, kH, true);
            std::vector<std::uint8_t> out(size_t(kW) * size_t(kH) * 4);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
            return out;
        };
        const std::vector<std::uint8_t> whole = shot(false), tiled = shot(true);
        int worst = 0;
        for (size_t i = 0; i < whole.size(); i += 4)
            for (size_t k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(int(whole[i + k]) - int(tiled[i + k])));
        // The cheaper curve is within half a level of the exact one: rounding may differ by one.
        EXPECT_LE(worst, 1);
        // The halo is there, past the patch (which ends at x = 65 on screen) and a tile border.
        post.bloomStrength = 0;
        const std::vector<std::uint8_t> unlit = shot(true);
        const auto at = [&](const std::vector<std::uint8_t>& img, int x, int y) {
            return int(img[(size_t(y) * size_t(kW) + size_t(x)) * 4 + 2]);
        };
        EXPECT_GT(at(tiled, 70, 57), at(unlit, 70, 57) + 3);
    }
    gl.close();
}

} // namespace
