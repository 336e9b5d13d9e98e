#include "engine/ui/Font.h"

#include "engine/scene/Log.h"

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <array>
#include <fstream>
#include <memory>
#include <utility>

namespace eng::ui {
namespace {

// Both faces at both sizes fill about 2048x1000 with their padding; 2.2 MB of coverage in all.
constexpr int kAtlasW = 2048, kAtlasH = 1088;
constexpr int kWhiteRows = 4; // bottom rows kept free for the white block
// Texels between glyphs: each quad's margin on both sides, so neither a quad nor the first
// mip levels, which text seen from afar reads, reach into a neighbour.
constexpr int kPadding = 2 * Font::kGlyphMargin;
constexpr const char* kPaths[2] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
// Beyond Latin-1: the euro, dashes, quotes, bullet and ellipsis.
constexpr std::array<int, 12> kExtra = {0x20AC, 0x2013, 0x2014, 0x2018, 0x2019, 0x201A,
                                        0x201C, 0x201D, 0x201E, 0x2022, 0x2026, 0xFFFD};

// Read at its exact size: the faces stay in memory for kerning, and a vector grown
// byte by byte would keep up to twice that.
std::vector<unsigned char> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    if (size <= 0) return {};
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return {};
    return bytes;
}

} // namespace

struct FontAtlasBuilder {
    Font faces[2];
    // Glyphs are white with coverage in alpha, so one byte a pixel says it all.
    std::shared_ptr<Texture> texture;

    FontAtlasBuilder() {
        for (int f = 0; f < 2; ++f)
            load(f);
        // Once the GPU holds the atlas its coverage (2.2 MB) is freed, and packed again
        // only if read (an eviction, a test): packing gives the same bytes every time.
        auto first = std::make_shared<std::vector<uint8_t>>(drawAtlas(true));
        texture = Texture::deferred(
            kAtlasW, kAtlasH,
            [this, first] { return first->empty() ? drawAtlas(false) : std::exchange(*first, {}); }, true,
            TextureFormat::Alpha8);
        // Without mip levels a thin stroke minified on a board in the town ("-", the dot of
        // an "i") falls between the screen's samples and vanishes.
        texture->mipmaps = true;
    }

    // `record` fills the glyph tables; a redraw only needs the pixels.
    std::vector<uint8_t> drawAtlas(bool record) {
        std::vector<uint8_t> alpha(static_cast<size_t>(kAtlasW) * kAtlasH, 0);
        stbtt_pack_context pc;
        // Pack into the upper rows only; the last rows hold the white block.
        if (!stbtt_PackBegin(&pc, alpha.data(), kAtlasW, kAtlasH - kWhiteRows, kAtlasW, kPadding, nullptr)) {
            logError("Font: cannot start the glyph atlas");
        } else {
            // Both base sets first: they must fit even if the large ones do not.
            for (int f = 0; f < 2; ++f)
                pack(pc, f, Font::kBaseSize, record ? &faces[f].glyphs_ : nullptr);
            for (int f = 0; f < 2; ++f)
                pack(pc, f, Font::kLargeSize, record ? &faces[f].largeGlyphs_ : nullptr);
            stbtt_PackEnd(&pc);
        }
        for (int y = kAtlasH - kWhiteRows; y < kAtlasH; ++y)
            for (int x = 0; x < kWhiteRows; ++x)
                alpha[static_cast<size_t>(y) * kAtlasW + static_cast<size_t>(x)] = 255;
        return alpha;
    }

    void load(int f) {
        Font& font = faces[f];
        font.ttf_ = readFile(kPaths[f]);
        font.info_.resize(sizeof(stbtt_fontinfo));
        auto* info = reinterpret_cast<stbtt_fontinfo*>(font.info_.data());
        if (font.ttf_.empty() ||
            !stbtt_InitFont(info, font.ttf_.data(), stbtt_GetFontOffsetForIndex(font.ttf_.data(), 0))) {
            logError("Font: cannot read ", kPaths[f], "; text will not be drawn");
            font.ttf_.clear();
            return;
        }
        font.scale_ = stbtt_ScaleForPixelHeight(info, Font::kBaseSize);
        int asc, desc, gap;
        stbtt_GetFontVMetrics(info, &asc, &desc, &gap);
        font.ascent_ = static_cast<float>(asc) * font.scale_;
        font.descent_ = static_cast<float>(desc) * font.scale_;
        font.lineGap_ = static_cast<float>(gap) * font.scale_;
    }

    void pack(stbtt_pack_context& pc, int f, float size, std::unordered_map<char32_t, Glyph>* out) {
        const Font& font = faces[f];
        if (font.ttf_.empty()) return;
        std::vector<int> cps;
        for (int c = 32; c < 127; ++c)
            cps.push_back(c);
        for (int c = 160; c < 256; ++c)
            cps.push_back(c);
        cps.insert(cps.end(), kExtra.begin(), kExtra.end());
        std::vector<stbtt_packedchar> packed(cps.size());
        stbtt_pack_range range{};
        range.font_size = size;
        range.array_of_unicode_codepoints = cps.data();
        range.num_chars = static_cast<int>(cps.size());
        range.chardata_for_range = packed.data();
        if (!stbtt_PackFontRanges(&pc, font.ttf_.data(), 0, &range, 1))
            logWarning("Font: some glyphs of ", kPaths[f], " at ", size, " px did not fit the atlas");
        if (!out) return;
        const float k = Font::kBaseSize / size; // metrics are kept at the base size
        for (size_t i = 0; i < cps.size(); ++i) {
            const stbtt_packedchar& p = packed[i];
            if (p.x1 == 0 && p.y1 == 0 && p.xadvance == 0) continue; // not packed
            Glyph g;
            g.advance = p.xadvance * k;
            const float m = Font::kGlyphMargin;
            g.q0 = glm::vec2{p.xoff - m, -p.yoff2 - m} * k;
            g.q1 = glm::vec2{p.xoff2 + m, -p.yoff + m} * k;
            g.uv0 = {(p.x0 - m) / kAtlasW, (p.y1 + m) / kAtlasH};
            g.uv1 = {(p.x1 + m) / kAtlasW, (p.y0 - m) / kAtlasH};
            (*out)[static_cast<char32_t>(cps[i])] = g;
        }
    }
};

namespace {
FontAtlasBuilder& atlas() {
    static std::unique_ptr<FontAtlasBuilder> a = std::make_unique<FontAtlasBuilder>();
    return *a;
}
} // namespace

const Font& Font::get(Style style) {
    return atlas().faces[style == Style::Bold ? 1 : 0];
}
const Texture* Font::atlasTexture() {
    return atlas().texture.get();
}
glm::vec2 Font::whiteUv() {
    return {(kWhiteRows * 0.5f) / kAtlasW, (kAtlasH - kWhiteRows * 0.5f) / kAtlasH};
}

const Glyph* Font::glyph(char32_t cp) const {
    auto it = glyphs_.find(cp);
    return it == glyphs_.end() ? nullptr : &it->second;
}

const Glyph* Font::glyph(char32_t cp, float pixelSize) const {
    if (pixelSize > kLargeFrom)
        if (auto it = largeGlyphs_.find(cp); it != largeGlyphs_.end()) return &it->second;
    return glyph(cp);
}

float Font::kerning(char32_t a, char32_t b) const {
    if (ttf_.empty()) return 0;
    const unsigned long long key = (static_cast<unsigned long long>(a) << 32) | b;
    if (auto it = kernCache_.find(key); it != kernCache_.end()) return it->second;
    auto* info = reinterpret_cast<const stbtt_fontinfo*>(info_.data());
    const float k =
        static_cast<float>(stbtt_GetCodepointKernAdvance(info, static_cast<int>(a), static_cast<int>(b))) *
        scale_;
    kernCache_[key] = k;
    return k;
}

} // namespace eng::ui
