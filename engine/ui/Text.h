#pragma once
// A UI text: rich-text runs laid out in the element's rect with alignment,
// wrapping, overflow, line spacing and optional best fit.
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RichText.h"
#include "engine/ui/SpriteAsset.h"

#include <memory>
#include <string>
#include <vector>

namespace eng::ui {

enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

/// One laid-out quad of a text, in canvas pixels.
struct TextQuad {
    Rect rect;
    glm::vec4 uv; ///< bottom-left (xy), top-right (zw)
    glm::vec4 color;
    char32_t codepoint; ///< 0 for a sprite
    int sprite;         ///< sprite index, or -1
    int line;
    float size; ///< pixel size the character was set at
    bool italic;
};

class Text : public Graphic {
  public:
    const std::string& text() const { return text_; }
    void setText(std::string t) {
        if (t != text_) {
            text_ = std::move(t);
            dirty_ = true;
        }
    }

    // Style; changing a field takes effect at the next layout.
    int fontSize = 14;
    Font::Style fontStyle = Font::Style::Regular;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float lineSpacing = 1.0f;
    bool richText = true;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    /// Emoticons for <sprite=N>; not owned, kept alive by the game.
    std::shared_ptr<const SpriteAsset> spriteAsset;

    /// Lays the text out in the current rect (cached while nothing changed).
    const std::vector<TextQuad>& quads();
    int lineCount();
    /// The font size used by the last layout (differs from fontSize with best fit).
    int appliedFontSize();

    /// Width of the longest line when nothing wraps.
    float preferredWidth();
    /// Height of the text wrapped at `width`.
    float preferredHeight(float width);

    void populate(UiMesh& mesh, const Rect& r, glm::vec4 tint) override;

  private:
    struct Line {
        size_t begin, end; // chars [begin, end)
        float width;
        float ascent, descent, gap; // of the largest character, pixels
    };
    struct Key {
        std::string text;
        Rect rect;
        int fontSize;
        Font::Style style;
        TextAnchor alignment;
        HorizontalWrapMode h;
        VerticalWrapMode v;
        float lineSpacing;
        bool rich, bestFit;
        int minSize, maxSize;
        const SpriteAsset* sprites;
        glm::vec4 color;
        float screenScale;
        bool operator==(const Key&) const = default;
    };
    Key currentKey();
    void relayout();
    /// Breaks chars_ (parsed at `size`) into lines; returns the total height.
    float breakLines(float size, float wrapWidth, bool wrap, std::vector<Line>& lines);
    float advanceOf(size_t i, float size) const;
    void emit(const Rect& r, float size);

    std::string text_;
    bool dirty_ = true;
    Key key_{};
    std::vector<RichChar> chars_;
    std::vector<Line> lines_;
    std::vector<TextQuad> quads_;
    int appliedSize_ = 0;
    float screenScale_ = 1.0f; // of the last mesh drawn into; picks the glyph set
};

} // namespace eng::ui
