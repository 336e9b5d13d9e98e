#pragma once
// DejaVu Sans (regular and bold) baked once into one glyph atlas texture with
// stb_truetype, twice: at a base pixel size and at a large one, so titles drawn
// big on screen scale down sharp glyphs instead of blowing up small ones.
// Covers Latin-1 plus the punctuation Italian text uses (€ … ‘ ’ “ ” – — •).
#include "engine/render/Texture.h"

#include <glm/glm.hpp>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng::ui {

struct Glyph {
    float advance = 0;        ///< at the base size, pixels
    glm::vec2 q0{0}, q1{0};   ///< quad corners from the pen on the baseline, y up (bottom-left, top-right)
    glm::vec2 uv0{0}, uv1{0}; ///< uv of the bottom-left and top-right corners
};

class Font {
  public:
    enum class Style { Regular, Bold };
    static constexpr float kBaseSize = 48.0f;
    /// The second set of glyphs, picked for text above kLargeFrom screen pixels.
    static constexpr float kLargeSize = 112.0f;
    static constexpr float kLargeFrom = kBaseSize * 1.25f;
    /// Atlas texels of clear border each glyph quad takes in around its ink, so a thin
    /// stroke seen from afar still covers a pixel centre.
    static constexpr int kGlyphMargin = 2;

    /// The shared faces; loaded on first use. A missing font file logs an error
    /// once and leaves a face with no glyphs (text draws nothing).
    static const Font& get(Style style);
    static const Texture* atlasTexture();
    /// uv of an opaque white texel in the atlas, for untextured quads.
    static glm::vec2 whiteUv();

    /// nullptr when the face has no glyph for `codepoint`.
    const Glyph* glyph(char32_t codepoint) const;
    /// The glyph to draw at `pixelSize` screen pixels: from the large set above
    /// kLargeFrom. Its metrics are still given at the base size, so only the
    /// uv and a sub-pixel of the quad differ from glyph(codepoint).
    const Glyph* glyph(char32_t codepoint, float pixelSize) const;
    /// Kerning between two code points at the base size (usually negative).
    float kerning(char32_t a, char32_t b) const;
    float ascent() const { return ascent_; }   ///< at the base size
    float descent() const { return descent_; } ///< negative, at the base size
    float lineGap() const { return lineGap_; }
    bool loaded() const { return !glyphs_.empty(); }

  private:
    friend struct FontAtlasBuilder;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::unordered_map<char32_t, Glyph> largeGlyphs_;
    std::vector<unsigned char> ttf_;
    std::vector<unsigned char> info_; // stbtt_fontinfo, kept opaque here
    float scale_ = 0, ascent_ = 38, descent_ = -10, lineGap_ = 0;
    mutable std::unordered_map<unsigned long long, float> kernCache_;
};

} // namespace eng::ui
