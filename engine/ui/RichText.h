#pragma once
// Parses rich text: <color=#RRGGBB>, <color=#RRGGBBAA>, <color=name>, <size=N>,
// <size=N%>, <b>, <i>, <sprite=N> and their closing tags, nested. A tag that is
// unknown, malformed or closes nothing open is kept as literal text.
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace eng::ui {

struct RichChar {
    char32_t codepoint = 0; ///< 0 for a sprite
    glm::vec4 color{1.0f};
    float size = 14.0f; ///< pixel size
    bool bold = false;
    bool italic = false;
    int sprite = -1; ///< index into the text's SpriteAsset, or -1
};

class RichText {
  public:
    struct Style {
        glm::vec4 color{1.0f};
        float size = 14.0f;
        bool bold = false;
    };
    /// Appends the characters of `text` to `out` (cleared first). With
    /// `richText` off every character is literal.
    static void parse(std::string_view text, const Style& base, bool richText, std::vector<RichChar>& out);
    /// Decodes UTF-8; invalid bytes become U+FFFD.
    static std::u32string decodeUtf8(std::string_view s);
    /// Parses "#RRGGBB", "#RRGGBBAA" or a colour name; false when it is neither.
    static bool parseColor(std::string_view s, glm::vec4& out);
};

} // namespace eng::ui
