#pragma once
// DejaVu Sans (regular and bold) baked once into one glyph atlas texture with
// stb_truetype at a base pixel size; text of other sizes scales the quads.
// Covers Latin-1 plus the punctuation Italian text uses (€ … ‘ ’ “ ” – — •).
#include "engine/render/Texture.h"

#include <glm/glm.hpp>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng::ui {

struct Glyph {
    float advance = 0;       ///< at the base size, pixels
    glm::vec2 q0{0}, q1{0};  ///< quad corners from the pen on the baseline, y up (bottom-left, top-right)
    glm::vec2 uv0{0}, uv1{0}; ///< uv of the bottom-left and top-right corners
};

class Font {
public:
    enum class Style { Regular, Bold };
    static constexpr float kBaseSize = 48.0f;

    /// The shared faces; loaded on first use. A missing font file logs an error
    /// once and leaves a face with no glyphs (text draws nothing).
    static const Font& get(Style style);
    static const Texture* atlasTexture();
    /// uv of an opaque white texel in the atlas, for untextured quads.
    static glm::vec2 whiteUv();

    /// nullptr when the face has no glyph for `codepoint`.
    const Glyph* glyph(char32_t codepoint) const;
    /// Kerning between two code points at the base size (usually negative).
    float kerning(char32_t a, char32_t b) const;
    float ascent() const { return ascent_; }   ///< at the base size
    float descent() const { return descent_; } ///< negative, at the base size
    float lineGap() const { return lineGap_; }
    bool loaded() const { return !glyphs_.empty(); }

private:
    friend struct FontAtlasBuilder;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::vector<unsigned char> ttf_;
    std::vector<unsigned char> info_; // stbtt_fontinfo, kept opaque here
    float scale_ = 0, ascent_ = 38, descent_ = -10, lineGap_ = 0;
    mutable std::unordered_map<unsigned long long, float> kernCache_;
};

} // namespace eng::ui
