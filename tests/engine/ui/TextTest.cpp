/*
 * Checks text from markup to draw data: tags and UTF-8 are parsed into styled characters, fonts
 * supply glyphs from a shared atlas, Text lays the characters out as quads, and the canvas turns
 * those into vertices and draw commands. The parser and font tests need no scene, while the layout
 * and drawing tests use the canvas fixture. Text settings are changed between reads, and the next
 * quads, lineCount or build call must already reflect them. Filled images are checked through the
 * same canvas batch.
 */
#include "Fixture.h"

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <algorithm>

using namespace eng::ui;
using eng::OverlayBatch;
using eng::Texture;

namespace {
// Puts the quads back into a string, with '#' for a sprite, so one comparison covers both order
// and kind. Spaces make no quad and so do not appear.
std::u32string shown(const std::vector<TextQuad>& q) {
    std::u32string s;
    for (auto& g : q)
        s.push_back(g.sprite >= 0 ? U'#' : g.codepoint);
    return s;
}
} // namespace

TEST(RichTextTest, NestedTagsColourSizeAndBoldRuns) {
    std::vector<RichChar> out;
    RichText::parse(
        "a<color=#FF0000>b<size=50%><b>c</b>d</size></color><color=#00FF0080>e</color><color=blue>f</color>",
        {glm::vec4(1), 20.0f, false}, true, out);
    // Tags leave no characters behind, so indices 0 to 5 are the letters a to f. The count is
    // asserted because the lines below index into the list.
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0].color, glm::vec4(1));
    EXPECT_EQ(out[1].color, glm::vec4(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(out[2].size, 10.0f);
    EXPECT_TRUE(out[2].bold);
    // Closing the bold tag ends only the bold: "d" is still red, and "e" is back at size 20 once
    // the size tag has closed.
    EXPECT_FALSE(out[3].bold);
    EXPECT_EQ(out[3].color, glm::vec4(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(out[4].size, 20.0f);
    EXPECT_NEAR(out[4].color.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(out[5].color, glm::vec4(0, 0, 1, 1));
}

TEST(RichTextTest, UnknownMalformedAndUnmatchedTagsStayText) {
    // Each breaks a different rule: unknown name, bad colour length or name, a close without an
    // open, a value that is no number, a missing bracket, and a value on a tag that takes none.
    const char* cases[] = {
        "<foo>", "<color=#12345>", "<color=notacolour>", "</b>", "<size=abc>", "<sprite=x>", "<b", "a<b=1>"};
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        std::vector<RichChar> out;
        RichText::parse(c, {}, true, out);
        std::u32string s;
        for (auto& ch : out)
            s.push_back(ch.codepoint);
        // The characters must match the decoded input exactly, so a refused tag loses nothing, not
        // even its brackets.
        EXPECT_EQ(s, RichText::decodeUtf8(c));
    }
    std::vector<RichChar> out;
    RichText::parse("<b>x</b>", {}, false, out);
    EXPECT_EQ(out.size(), 8u); // rich text off: all literal
}

TEST(RichTextTest, Utf8DecodingRejectsBrokenBytes) {
    EXPECT_EQ(RichText::decodeUtf8("è€"), U"è€");
    // A lead byte cut off by the end of the string gives one replacement character. In the
    // overlong and surrogate cases below, each byte gives its own. The input field, by contrast,
    // drops broken bytes altogether.
    EXPECT_EQ(RichText::decodeUtf8("a\xC3"), U"a\uFFFD");
    EXPECT_EQ(RichText::decodeUtf8("\xC0\xAF"), U"\uFFFD\uFFFD");           // overlong '/'
    EXPECT_EQ(RichText::decodeUtf8("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD"); // surrogate
}

TEST(FontTest, ItalianLettersAndPunctuationHaveGlyphs) {
    for (auto style : {Font::Style::Regular, Font::Style::Bold}) {
        const Font& f = Font::get(style);
        ASSERT_TRUE(f.loaded());
        for (char32_t c : std::u32string(U"àèéìòùÀÈÉÌÒÙ€…‘’“”Aa")) {
            const Glyph* g = f.glyph(c);
            ASSERT_NE(g, nullptr) << static_cast<unsigned>(c);
            EXPECT_GT(g->advance, 0.0f);
            // A quad with no height would mean a glyph that has an advance but nothing to draw.
            EXPECT_GT(g->q1.y, g->q0.y);
        }
    }
    const Texture* atlas = Font::atlasTexture();
    const glm::vec2 w = Font::whiteUv();
    // Texture coordinates times the atlas size, cut to whole numbers, give the texel that holds
    // the white point.
    const int x = static_cast<int>(w.x * static_cast<float>(atlas->width())),
              y = static_cast<int>(w.y * static_cast<float>(atlas->height()));
    // The atlas is white with coverage: its white texel is fully covered.
    ASSERT_EQ(atlas->format(), eng::TextureFormat::Alpha8);
    // One byte per texel, stored row by row, so the index is y times the width plus x.
    EXPECT_EQ(atlas->pixels()[static_cast<size_t>(y) * static_cast<size_t>(atlas->width()) +
                              static_cast<size_t>(x)],
              255);
    // The renderer frees the coverage after its upload; read again, it is packed anew, exactly.
    const std::vector<uint8_t> drawn = atlas->pixels();
    // The comparison works because the pixels were copied out before this release.
    atlas->releasePixels();
    EXPECT_EQ(atlas->pixels(), drawn);
}

TEST_F(UiTest, SizeTagHalvesGlyphsAndSpriteTagMakesAQuadWithTheSpriteUv) {
    auto* go = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {600, 100})->gameObject();
    auto* t = go->addComponent<Text>();
    auto sheet = std::make_shared<SpriteAsset>();
    sheet->texture = std::make_shared<eng::Texture>(64, 32);
    // Two 32x32 sprites side by side; index 1 is the right half, so its u runs from 32 / 64 = 0.5
    // to 1.
    sheet->rects = {{0, 0, 32, 32}, {32, 0, 32, 32}};
    t->spriteAsset = sheet;
    t->fontSize = 40;
    t->setText("H<size=50%>H</size><sprite=1><unknown>");
    const auto& q = t->quads();
    // The unknown tag stays as nine literal glyphs, which makes twelve quads in all.
    ASSERT_EQ(shown(q), U"HH#<unknown>");
    EXPECT_NEAR(q[1].rect.height(), q[0].rect.height() * 0.5f, 0.5f);
    // Same baseline: each quad reaches its margin, scaled with its size, below the ink.
    const float margin40 = Font::kGlyphMargin * 40 / Font::kBaseSize;
    // The margin is part of the glyph and shrinks with it. Adding each glyph's own margin to its
    // lower edge gives the bottom of the ink, which must match for both sizes.
    EXPECT_NEAR(q[1].rect.min.y + margin40 * 0.5f, q[0].rect.min.y + margin40, 1e-3f);
    EXPECT_EQ(q[2].sprite, 1);
    EXPECT_EQ(q[2].uv, glm::vec4(0.5f, 1.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(q[2].rect.height(), 40.0f);
    EXPECT_GT(q[2].rect.min.x, q[1].rect.max.x - 1.0f);

    // Draw data: atlas glyphs, then the sprite sheet, then atlas again (order kept).
    const OverlayBatch& b = canvas->build();
    // Commands split wherever the texture changes. The glyphs after the sprite cannot join the
    // first command, though they share its atlas, without changing the drawing order.
    ASSERT_EQ(b.commands.size(), 3u);
    EXPECT_EQ(b.commands[0].texture, Font::atlasTexture());
    EXPECT_EQ(b.commands[1].texture, sheet->texture.get());
    EXPECT_EQ(b.commands[1].indexCount, 6u);
    EXPECT_EQ(b.indices.size(), q.size() * 6);
    // Counter-clockwise with y up.
    const auto& v = b.vertices;
    for (size_t i = 0; i < b.indices.size(); i += 3) {
        const glm::vec2 a = v[b.indices[i]].pos, c1 = v[b.indices[i + 1]].pos, c2 = v[b.indices[i + 2]].pos;
        // A positive cross product of two edges means that the triangle turns counter-clockwise.
        EXPECT_GT((c1 - a).x * (c2 - a).y - (c1 - a).y * (c2 - a).x, 0.0f);
    }
}

// Text drawn big on screen (font size times the canvas scale) samples glyphs
// baked at least that big, give or take 25%, so titles stay sharp; small text
// keeps the base glyphs, and the layout never depends on which set is drawn.
TEST_F(UiTest, GlyphsDrawnLargeOnScreenSampleEnoughTexels) {
    struct Case {
        int fontSize;
        float canvasScale;
    } cases[] = {{24, 1.0f}, {34, 1.0f}, {48, 1.25f}, {116, 0.667f}, {80, 1.0f}, {80, 1.5f}, {120, 1.0f}};
    auto* go = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {900, 300})->gameObject();
    auto* t = go->addComponent<Text>();
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    t->fontStyle = Font::Style::Bold;
    t->setText("Ag");
    const float atlasH = static_cast<float>(Font::atlasTexture()->height());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fontSize << " px at scale " << c.canvasScale);
        t->fontSize = c.fontSize;
        // The previous case left its own scale behind, so the reference layout needs it put back
        // to 1.
        canvas->scaleFactor = 1.0f;
        canvas->build();
        // Held by value, so that the second build cannot change the layout it is compared with.
        const std::vector<TextQuad> atScale1 = t->quads();
        canvas->scaleFactor = c.canvasScale;
        const OverlayBatch& b = canvas->build();
        const float screenSize = static_cast<float>(c.fontSize) * c.canvasScale;
        ASSERT_EQ(b.vertices.size(), 8u);
        for (size_t quad = 0; quad < 2; ++quad) {
            float yMin = 1e9f, yMax = -1e9f, vMin = 1e9f, vMax = -1e9f;
            // Each quad owns four vertices in a row, in the order of the glyphs: 0 to 3 for "A"
            // and 4 to 7 for "g".
            for (size_t i = quad * 4; i < quad * 4 + 4; ++i) {
                yMin = std::min(yMin, b.vertices[i].pos.y), yMax = std::max(yMax, b.vertices[i].pos.y);
                vMin = std::min(vMin, b.vertices[i].uv.y), vMax = std::max(vMax, b.vertices[i].uv.y);
            }
            // The span in v times the atlas height is the number of atlas rows the quad samples. A
            // quad 100 pixels high has to cover about 80 or more.
            const float texels = (vMax - vMin) * atlasH, pixels = yMax - yMin;
            EXPECT_GE(texels, pixels / 1.25f - 0.01f);
            // Never more than about twice the texels needed either: no blurry minification.
            if (screenSize > Font::kLargeFrom) {
                EXPECT_LE(texels, pixels * Font::kLargeSize / Font::kLargeFrom + 2.0f);
            }
        }
        const std::vector<TextQuad>& q = t->quads();
        ASSERT_EQ(q.size(), atScale1.size());
        for (size_t i = 0; i < q.size(); ++i) {
            // The two glyph sets may round their edges differently, so positions may differ by one
            // base texel scaled to this font size.
            const float tol = static_cast<float>(c.fontSize) / Font::kBaseSize + 0.01f; // one base texel
            EXPECT_NEAR(q[i].rect.min.x, atScale1[i].rect.min.x, tol);
            EXPECT_NEAR(q[i].rect.max.y, atScale1[i].rect.max.y, tol);
        }
    }
}

TEST_F(UiTest, WrappingBreaksAtSpacesAndAlignmentMovesLines) {
    auto* go = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 200})->gameObject();
    auto* t = go->addComponent<Text>();
    t->fontSize = 20;
    t->setText("uno due tre");
    // A third of the unwrapped width, spaces included. The measure holds although the box is only
    // 10 wide at this point.
    const float oneWord = t->preferredWidth() / 3.0f;
    // 2.2 thirds hold two words but not three, whatever the font's exact widths.
    go->getComponent<RectTransform>()->setSizeDelta({oneWord * 2.2f, 200});
    ASSERT_EQ(t->lineCount(), 2); // "uno due" / "tre"
    const auto& q = t->quads();
    ASSERT_EQ(shown(q), U"unoduetre");
    // Spaces have no quads, so 5 is the last letter of "due" and 6 the first of "tre".
    EXPECT_EQ(q[5].line, 0);
    EXPECT_EQ(q[6].line, 1);
    // With y up, the second line lies below the first.
    EXPECT_LT(q[6].rect.max.y, q[0].rect.min.y);
    EXPECT_NEAR(q[6].rect.min.x, q[0].rect.min.x, 2.0f);

    t->alignment = TextAnchor::LowerRight;
    const auto& r = t->quads();
    // The last line's right edge meets the box's right edge, and its bottom comes close to y = 0.
    EXPECT_NEAR(r.back().rect.max.x, oneWord * 2.2f, 3.0f);
    EXPECT_LT(r.back().rect.min.y, 10.0f);

    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    EXPECT_EQ(t->lineCount(), 1);
    t->setText("a\nb\nc");
    // A height of 30 holds one line at size 20 but not two, so "b" and "c" are left out until
    // vertical overflow is allowed.
    go->getComponent<RectTransform>()->setSizeDelta({200, 30});
    EXPECT_EQ(t->quads().size(), 1u); // truncated to the line that fits
    t->verticalOverflow = VerticalWrapMode::Overflow;
    EXPECT_EQ(t->quads().size(), 3u);
}

TEST_F(UiTest, FilledImageCoversItsShareOfTheRect) {
    auto* go = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 20})->gameObject();
    auto* img = go->addComponent<Image>();
    img->type = Image::Type::Filled;
    img->fillAmount = 0.25f;
    const OverlayBatch& b = canvas->build();
    ASSERT_EQ(b.vertices.size(), 4u);
    float maxX = 0;
    for (auto& v : b.vertices)
        maxX = std::max(maxX, v.pos.x);
    // A quarter of the 200 wide rect, filled from the left.
    EXPECT_FLOAT_EQ(maxX, 50.0f);
    img->fillMethod = Image::FillMethod::Radial360;
    img->fillAmount = 0.5f;
    canvas->build();
    // The batch is read through the reference from the first build, because build refills the same
    // object. Half a turn takes 16 triangles.
    EXPECT_EQ(b.indices.size(), 16u * 3u);
}
