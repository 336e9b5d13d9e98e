// Pictures drawn when first shown (nothing is drawn before the pixels are read, the drawing
// runs once, a wrong size shows blank, a released one is drawn again) and coverage pictures.
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

TEST(Texture, DeferredPictureIsDrawnOnceWhenFirstRead) {
    int draws = 0;
    auto t = eng::Texture::deferred(2, 1, [&draws] {
        ++draws;
        return std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8};
    });
    EXPECT_EQ(t->width(), 2);
    EXPECT_EQ(t->height(), 1);
    EXPECT_EQ(draws, 0) << "the size alone must not draw";
    const eng::Texture& shown = *t;
    EXPECT_EQ(shown.pixels(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(shown.pixels().size(), 8u);
    EXPECT_EQ(draws, 1);
}

TEST(Texture, DeferredPictureEditsAndWrongSizes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> drawn;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"edited after drawing", {9, 9, 9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 1, 2, 3, 255}},
        {"too few bytes", {9, 9, 9}, {0, 0, 0, 0, 1, 2, 3, 255}},
        {"nothing drawn", {}, {0, 0, 0, 0, 1, 2, 3, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = eng::Texture::deferred(2, 1, [&c] { return c.drawn; });
        t->setPixel(1, 0, 1, 2, 3); // draws first, then edits
        EXPECT_EQ(t->pixels(), c.expected);
    }
    // Resized before it was ever shown: the drawing is dropped with the old size.
    bool drawn = false;
    auto t = eng::Texture::deferred(2, 1, [&drawn] {
        drawn = true;
        return std::vector<uint8_t>(8, 7);
    });
    t->resize(1, 1);
    EXPECT_EQ(t->pixels(), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_FALSE(drawn);
}

TEST(Texture, CoveragePictureKeepsOneBytePerPixel) {
    eng::Texture t(3, 2, eng::TextureFormat::Alpha8);
    EXPECT_EQ(t.bytesPerPixel(), 1);
    EXPECT_EQ(t.pixels().size(), 6u);
    t.setPixel(2, 1, 10, 20, 30, 200); // only the alpha is kept
    t.setPixel(3, 0, 1, 1, 1, 1);      // outside: ignored
    EXPECT_EQ(t.pixels(), (std::vector<uint8_t>{0, 0, 0, 0, 0, 200}));
    t.resize(2, 2);
    EXPECT_EQ(t.format(), eng::TextureFormat::Alpha8);
    EXPECT_EQ(t.pixels().size(), 4u);
}

// A backend's copy lets a redrawable picture give its pixels back; they are drawn again
// when read, but never dropped once they may have been edited or cannot be redrawn.
TEST(Texture, ReleasedPixelsAreDrawnAgainButEditsAreKept) {
    int draws = 0;
    auto draw = [&draws] {
        ++draws;
        return std::vector<uint8_t>{1, 2, 3, 4};
    };
    auto t = eng::Texture::deferred(1, 1, draw, true);
    const eng::Texture& shown = *t;
    t->releasePixels(); // nothing drawn yet: nothing to give back
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(shown.pixels(), (std::vector<uint8_t>{1, 2, 3, 4}));
    shown.releasePixels();
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(shown.pixels(), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(draws, 2);

    t->setPixel(0, 0, 9, 9, 9, 9);
    t->releasePixels();
    EXPECT_EQ(shown.pixels(), (std::vector<uint8_t>{9, 9, 9, 9}));
    auto written = eng::Texture::deferred(1, 1, draw, true);
    written->pixels()[0] = 7;
    written->releasePixels();
    EXPECT_EQ(written->pixels()[0], 7);
    auto once = eng::Texture::deferred(1, 1, draw);
    (void)static_cast<const eng::Texture&>(*once).pixels();
    once->releasePixels();
    EXPECT_EQ(static_cast<const eng::Texture&>(*once).pixels(), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(draws, 4) << "only the redrawable picture was drawn twice";
}
