/*
 * Checks the drawn icons, emoticons, skin pieces and car thumbnails by reading their pixels, and
 * can write them all to disk for a person to look at. The helpers at the top turn raw bytes into
 * things a test can judge: alpha at a point, difference between pictures, luminance, hue and a
 * reduced view. Most tests sample points where a picture must be solid or empty and compare
 * pictures pairwise so that no two look alike. The dump test runs only when an environment
 * variable names a folder, and the last test covers how the PNG writer fails.
 */
#include "game/content/IconArt.h"
#include "game/content/PngWrite.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

// Rows are stored one after another with four bytes per pixel, alpha last. Coordinates aren't
// checked, so they must lie inside the picture.
uint8_t alphaAt(const Image2D& img, int x, int y) {
    return img.rgba[(size_t(y) * size_t(img.width) + size_t(x)) * 4 + 3];
}

// Mean absolute difference over all channels, 0..255.
double meanDifference(const Image2D& a, const Image2D& b) {
    double sum = 0.0;
    // Walks both arrays by the length of the first, so the pictures must have the same size and
    // must not be empty.
    for (size_t i = 0; i < a.rgba.size(); ++i)
        sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return sum / double(a.rgba.size());
}

// Relative luminance and hue of an 8-bit colour.
double luminance(eng::Color32 c) {
    // The weights add up to 1, so the result stays on the 0 to 255 scale and white gives 255.
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}
double hue(eng::Color32 c) {
    double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    // Greys have no hue; returning here also avoids dividing by zero.
    if (d <= 0.0) return 0.0;
    // The largest channel picks the sixth of the circle to count from. For (255, 128, 0) red leads
    // and (g - b) / d is about 0.5, which gives 30 degrees. With more blue than green the result
    // is negative, and the last line turns it by 360.
    double h = mx == r ? std::fmod((g - b) / d, 6.0) : mx == g ? (b - r) / d + 2.0 : (r - g) / d + 4.0;
    h *= 60.0;
    return h < 0.0 ? h + 360.0 : h;
}

// Area-averaged shrink (premultiplied), to look at pictures at the size the player sees them.
Image2D shrink(const Image2D& src, int w, int h) {
    Image2D out{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double acc[4] = {0, 0, 0, 0};
            // The block of source pixels behind one output pixel. From 128 to 48, pixel 0 takes
            // columns 0 and 1, and pixel 1 takes 2 to 4, so the blocks meet without gap or
            // overlap. The target must not be larger than the source, or some blocks would be
            // empty.
            int x0 = x * src.width / w, x1 = (x + 1) * src.width / w, y0 = y * src.height / h,
                y1 = (y + 1) * src.height / h;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const uint8_t* p = &src.rgba[(size_t(sy) * size_t(src.width) + size_t(sx)) * 4];
                    // Colour is weighted by alpha so that see-through pixels don't tint the
                    // result. One opaque pixel of value 200 beside an empty one gives colour 200
                    // at alpha 128, not a darkened 100.
                    double a = p[3] / 255.0;
                    for (int k = 0; k < 3; ++k)
                        acc[k] += p[k] * a;
                    acc[3] += a;
                }
            double n = double((x1 - x0) * (y1 - y0));
            uint8_t* o = &out.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            for (int k = 0; k < 3; ++k)
                o[k] = uint8_t(acc[3] > 0 ? std::lround(acc[k] / acc[3]) : 0);
            o[3] = uint8_t(std::lround(acc[3] / n * 255.0));
        }
    return out;
}

} // namespace

TEST(IconArt, SenderIconsAreRoundOpaqueBadges) {
    auto icons = SenderIcons();
    ASSERT_EQ(icons.size(), size_t(kSenderIconCount));
    for (size_t i = 0; i < icons.size(); ++i) {
        SCOPED_TRACE(i);
        const Image2D& img = icons[i];
        ASSERT_EQ(img.width, kSenderIconSize);
        ASSERT_EQ(img.height, kSenderIconSize);
        ASSERT_EQ(img.rgba.size(), size_t(128 * 128 * 4));
        for (auto [x, y] : {std::pair{0, 0}, {127, 0}, {0, 127}, {127, 127}, {6, 6}, {121, 6}})
            EXPECT_EQ(alphaAt(img, x, y), 0) << x << "," << y;
        for (auto [x, y] : {std::pair{64, 61}, {20, 61}, {108, 61}, {64, 12}, {64, 110}})
            EXPECT_EQ(alphaAt(img, x, y), 255) << x << "," << y;
        // The glyph is white: a good share of the badge must be near white.
        int white = 0;
        // Only fully opaque pixels count, so the soft rim can't help. 900 is about 5 % of the
        // 16384 pixels.
        for (size_t p = 0; p < img.rgba.size(); p += 4)
            white +=
                img.rgba[p] > 240 && img.rgba[p + 1] > 240 && img.rgba[p + 2] > 240 && img.rgba[p + 3] == 255;
        EXPECT_GT(white, 900);
    }
    for (size_t i = 0; i < icons.size(); ++i)
        for (size_t j = i + 1; j < icons.size(); ++j)
            EXPECT_GT(meanDifference(icons[i], icons[j]), 12.0) << i << " vs " << j;
    // An unknown sender still gives a usable blank badge.
    Image2D unknown = SenderIcon(42);
    EXPECT_EQ(alphaAt(unknown, 64, 61), 255);
}

TEST(IconArt, MessageTypeColoursAreDistinctAndReadableOnDarkPanels) {
    auto colours = MessageTypeColors();
    for (size_t i = 0; i < colours.size(); ++i) {
        EXPECT_EQ(colours[i].a, 255);
        // The panel is near black; text under ~90 luminance would be hard to read on it.
        EXPECT_GT(luminance(colours[i]), 90.0) << i;
        for (size_t j = i + 1; j < colours.size(); ++j) {
            double dh = std::fabs(hue(colours[i]) - hue(colours[j]));
            // Hue is a circle: 350 and 10 degrees differ by 340 one way but only 20 the other.
            dh = std::min(dh, 360.0 - dh);
            double dl = std::fabs(luminance(colours[i]) - luminance(colours[j]));
            // Either difference is enough, so two colours of similar hue pass if one is clearly
            // brighter.
            EXPECT_TRUE(dh > 30.0 || dl > 60.0) << i << " vs " << j << " hue " << dh << " lum " << dl;
        }
    }
}

TEST(IconArt, EmoticonRectsTileTheSheetWithoutOverlap) {
    SpriteSheet sheet = EmoticonSheet();
    ASSERT_GE(sheet.rects.size(), 12u);
    EXPECT_EQ(sheet.names.size(), sheet.rects.size());
    const Image2D& img = sheet.image;
    ASSERT_EQ(img.rgba.size(), size_t(img.width) * size_t(img.height) * 4);
    for (size_t i = 0; i < sheet.rects.size(); ++i) {
        SCOPED_TRACE(i);
        const SpriteRect& r = sheet.rects[i];
        EXPECT_GT(r.w, 0);
        EXPECT_GT(r.h, 0);
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.w, img.width);
        EXPECT_LE(r.y + r.h, img.height);
        // Texture coordinates run along the exact pixel edges of the cell, with no half-pixel
        // inset, which is why the empty border checked below matters.
        EXPECT_FLOAT_EQ(r.u0, float(r.x) / float(img.width));
        EXPECT_FLOAT_EQ(r.v1, float(r.y + r.h) / float(img.height));
        for (size_t j = i + 1; j < sheet.rects.size(); ++j) {
            const SpriteRect& o = sheet.rects[j];
            // Rectangles that merely share an edge count as apart, so cells may sit directly side
            // by side.
            bool apart = r.x + r.w <= o.x || o.x + o.w <= r.x || r.y + r.h <= o.y || o.y + o.h <= r.y;
            EXPECT_TRUE(apart) << i << " overlaps " << j;
        }
        // Each emoticon has something in it and keeps clear of its cell's border so samples never bleed.
        int solid = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) {
                solid += alphaAt(img, x, y) > 128;
                // True for the outermost ring of pixels in the cell; faint smoothing is allowed
                // there, solid drawing isn't.
                if (x == r.x || y == r.y || x == r.x + r.w - 1 || y == r.y + r.h - 1) {
                    EXPECT_LT(alphaAt(img, x, y), 64) << x << "," << y;
                }
            }
        EXPECT_GT(solid, r.w * r.h / 8);
    }
}

TEST(IconArt, SkinPiecesHaveUsableBorders) {
    for (const NineSlice& s : {PanelSkin(), ButtonSkin(), SliderTrack(), SliderFill()}) {
        ASSERT_GT(s.image.width, 0);
        EXPECT_LE(s.left + s.right, s.image.width);
        EXPECT_LE(s.top + s.bottom, s.image.height);
        // The stretched middle must be uniform across a row, or stretching would smear it.
        int y = s.top + (s.image.height - s.top - s.bottom) / 2;
        // When the borders use up the whole height there is no middle band, so the row halfway
        // down is taken.
        if (s.top + s.bottom >= s.image.height) y = s.image.height / 2;
        const uint8_t* row = &s.image.rgba[size_t(y) * size_t(s.image.width) * 4];
        // Compares alpha only, each pixel against the first one right of the left border.
        for (int x = s.left; x < s.image.width - s.right; ++x)
            EXPECT_EQ(row[x * 4 + 3], row[s.left * 4 + 3]);
        EXPECT_GT(row[s.left * 4 + 3], 100);
    }
    // The spinner is an open ring: opaque at its head (top), empty at its centre and in the gap behind.
    Image2D spin = LoadingSpinner(128);
    // This point and the one in the gap both lie about 48 pixels from the centre: one just left of
    // the top, the other about 30 degrees clockwise from it.
    EXPECT_GT(alphaAt(spin, 64 - 3, 64 - 48), 200);
    EXPECT_EQ(alphaAt(spin, 64, 64), 0);
    EXPECT_LT(alphaAt(spin, 88, 22), 30);
    for (const Image2D& img : {JoystickBase(), JoystickKnob(), CarEmblem(), SliderHandle()}) {
        EXPECT_EQ(alphaAt(img, 0, 0), 0);
        EXPECT_GT(alphaAt(img, img.width / 2, img.height / 2), 60);
    }
}

TEST(IconArt, CarThumbnailsFollowStyleAndColour) {
    const eng::Color red{0.85f, 0.1f, 0.1f, 1.0f};
    std::vector<Image2D> cars;
    for (const std::string& style : CarThumbnailStyles()) {
        SCOPED_TRACE(style);
        Image2D img = CarThumbnail(style, red);
        ASSERT_EQ(img.width, 256);
        ASSERT_EQ(img.height, 128);
        EXPECT_EQ(alphaAt(img, 0, 0), 0);
        EXPECT_EQ(alphaAt(img, 255, 0), 0);
        // The body at the door is the body colour.
        const uint8_t* p = &img.rgba[(size_t(80) * 256 + 128) * 4];
        // Wide limits leave room for shading: the paint's red is about 217 and its green about 26.
        EXPECT_GT(p[0], 120);
        EXPECT_LT(p[1], 80);
        cars.push_back(std::move(img));
    }
    ASSERT_EQ(cars.size(), 10u);
    // The limit is far lower than for the sender icons, because cars of one colour on an empty
    // background differ mainly along their outlines.
    for (size_t i = 0; i < cars.size(); ++i)
        for (size_t j = i + 1; j < cars.size(); ++j)
            EXPECT_GT(meanDifference(cars[i], cars[j]), 1.0) << i << " vs " << j;
    Image2D blue = CarThumbnail("sedan", {0.1f, 0.3f, 0.9f, 1.0f});
    EXPECT_GT(blue.rgba[(size_t(80) * 256 + 128) * 4 + 2], 150);
    // An unknown style falls back to the sedan.
    EXPECT_EQ(CarThumbnail("hovercraft", red).rgba, CarThumbnail("sedan", red).rgba);
}

// Writes every picture as PNG into $AUTOSALONE_DUMP_ART for looking at; skipped otherwise.
TEST(IconArt, DumpPictures) {
    const char* dir = std::getenv("AUTOSALONE_DUMP_ART");
    // An empty value counts as not set.
    if (!dir || !*dir) GTEST_SKIP() << "set AUTOSALONE_DUMP_ART to a folder to write the pictures";
    std::filesystem::create_directories(dir);
    std::string d = std::string(dir) + "/";
    // The time covers drawing only; writing the files comes after t1.
    auto t0 = std::chrono::steady_clock::now();
    auto icons = SenderIcons();
    SpriteSheet sheet = EmoticonSheet();
    auto t1 = std::chrono::steady_clock::now();
    std::printf("sender icons + emoticon sheet: %.1f ms\n",
                std::chrono::duration<double, std::milli>(t1 - t0).count());
    // Used by icon index for the file names, so there must be at least as many entries as icons
    // and in the same order.
    const char* names[] = {"banca",         "mercato",      "inventario", "pubblicita",
                           "aggiornamento", "impostazioni", "bug"};
    for (size_t i = 0; i < icons.size(); ++i)
        EXPECT_TRUE(WritePng(icons[i], d + "icon_" + std::to_string(i) + "_" + names[i] + ".png"));
    EXPECT_TRUE(WritePng(sheet.image, d + "emoticons.png"));
    // One overview picture on a grey backdrop: icons at full size and at 48 px, emoticons at 24 px.
    art::Canvas2D contact(7 * 136 + 8, 136 + 56 + 40 + 8);
    contact.clear(art::hex(0x3A4150));
    for (size_t i = 0; i < icons.size(); ++i) {
        contact.drawImage(icons[i], 8 + int(i) * 136, 8);
        // The extra 40 centres a 48 pixel copy under its 128 pixel icon: (128 - 48) / 2.
        contact.drawImage(shrink(icons[i], 48, 48), 8 + int(i) * 136 + 40, 144);
    }
    for (size_t i = 0; i < sheet.rects.size(); ++i) {
        const SpriteRect& r = sheet.rects[i];
        // Cuts the cell out of the sheet row by row, because shrink works on whole pictures.
        Image2D cell{r.w, r.h, std::vector<uint8_t>(size_t(r.w) * size_t(r.h) * 4)};
        for (int y = 0; y < r.h; ++y)
            std::copy_n(&sheet.image.rgba[(size_t(r.y + y) * size_t(sheet.image.width) + size_t(r.x)) * 4],
                        size_t(r.w) * 4, &cell.rgba[size_t(y) * size_t(r.w) * 4]);
        contact.drawImage(shrink(cell, 32, 32), 8 + int(i) * 40, 200);
    }
    EXPECT_TRUE(WritePng(contact.toImage(), d + "contact.png"));
    EXPECT_TRUE(WritePng(PanelSkin().image, d + "panel.png"));
    EXPECT_TRUE(WritePng(ButtonSkin().image, d + "button.png"));
    EXPECT_TRUE(WritePng(SliderTrack().image, d + "slider_track.png"));
    EXPECT_TRUE(WritePng(SliderFill().image, d + "slider_fill.png"));
    EXPECT_TRUE(WritePng(SliderHandle(), d + "slider_handle.png"));
    EXPECT_TRUE(WritePng(LoadingSpinner(), d + "spinner.png"));
    EXPECT_TRUE(WritePng(JoystickBase(), d + "joystick_base.png"));
    EXPECT_TRUE(WritePng(JoystickKnob(), d + "joystick_knob.png"));
    EXPECT_TRUE(WritePng(CarEmblem(), d + "car_emblem.png"));
    const eng::Color colours[] = {{0.85f, 0.12f, 0.12f, 1},
                                  {0.12f, 0.35f, 0.85f, 1},
                                  {0.95f, 0.95f, 0.95f, 1},
                                  {0.15f, 0.15f, 0.17f, 1},
                                  {0.95f, 0.75f, 0.1f, 1}};
    int k = 0;
    art::Canvas2D cars(2 * 264 + 8, 5 * 136 + 8), skin(4 * 264 + 8, 264 + 8);
    cars.clear(art::hex(0xE9ECEF));
    for (const std::string& style : CarThumbnailStyles()) {
        Image2D car = CarThumbnail(style, colours[k % 5]);
        EXPECT_TRUE(WritePng(car, d + "car_" + style + ".png"));
        // Two columns, filled row by row: k = 3 lands at x = 272, y = 144.
        cars.drawImage(car, 8 + (k % 2) * 264, 8 + (k / 2) * 136);
        ++k;
    }
    EXPECT_TRUE(WritePng(cars.toImage(), d + "cars.png"));
    skin.clear(art::hex(0x56627A));
    skin.drawImage(CarEmblem(), 8, 8);
    skin.drawImage(JoystickBase(), 272, 8);
    skin.drawImage(JoystickKnob(), 272 + 64, 8 + 64);
    skin.drawImage(LoadingSpinner(), 536, 8);
    skin.drawImage(PanelSkin().image, 536, 150);
    skin.drawImage(ButtonSkin().image, 610, 150);
    skin.drawImage(SliderTrack().image, 680, 150);
    skin.drawImage(SliderFill().image, 680, 175);
    skin.drawImage(SliderHandle(), 750, 150);
    EXPECT_TRUE(WritePng(skin.toImage(), d + "skin.png"));
}

TEST(PngWrite, RejectsMalformedPicturesAndBadPaths) {
    // Four by four pixels need 64 bytes, not 3. The next case has a valid picture, so there only
    // the path can be the reason.
    EXPECT_FALSE(WritePng(Image2D{4, 4, std::vector<uint8_t>(3)}, "/tmp/never.png"));
    EXPECT_FALSE(WritePng(SenderIcon(0), "/nonexistent-folder/x/icon.png"));
}
