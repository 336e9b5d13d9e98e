/*
 * Turns UTF-8 markup into a flat list of characters that each carry their own colour, size, bold
 * and italic. The text is decoded to code points first; then one pass from left to right either
 * consumes a recognised tag, which changes the running style or adds a sprite, or emits the
 * character as it stands. Colours and sizes are stacks with the base style at the bottom, while
 * bold and italic are depth counters, so nested tags restore what was there before. Tags left open
 * at the end need no closing.
 */
#include "engine/ui/RichText.h"

#include <charconv>
#include <cmath>

namespace eng::ui {
namespace {

struct NamedColor {
    const char* name;
    glm::vec4 c;
};
constexpr NamedColor kNames[] = {
    {"black", {0, 0, 0, 1}},         {"white", {1, 1, 1, 1}},
    {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},
    {"lime", {0, 1, 0, 1}},          {"blue", {0, 0, 1, 1}},
    {"yellow", {1, 1, 0, 1}},        {"cyan", {0, 1, 1, 1}},
    {"aqua", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}},
    {"fuchsia", {1, 0, 1, 1}},       {"grey", {0.5f, 0.5f, 0.5f, 1}},
    {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"orange", {1, 0.647f, 0, 1}},
    {"purple", {0.5f, 0, 0.5f, 1}},  {"brown", {0.647f, 0.165f, 0.165f, 1}},
    {"navy", {0, 0, 0.5f, 1}},       {"olive", {0.5f, 0.5f, 0, 1}},
    {"teal", {0, 0.5f, 0.5f, 1}},    {"silver", {0.75f, 0.75f, 0.75f, 1}},
    {"maroon", {0.5f, 0, 0, 1}},
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The whole string must be a number, so "12px" fails, though `out` may have been written by then.
// from_chars also accepts "inf" and "nan", which the isfinite test turns away.
bool parseNumber(std::string_view s, float& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

std::string_view unquote(std::string_view v) {
    // The length test stops a lone quote mark from counting as both the opening and the closing
    // one.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

} // namespace

bool RichText::parseColor(std::string_view s, glm::vec4& out) {
    s = unquote(s);
    if (!s.empty() && s[0] == '#') {
        if (s.size() != 7 && s.size() != 9) return false;
        // Alpha starts at 1 and stays there for the six-digit form.
        glm::vec4 c{1.0f};
        // Each step reads the two digits after index i, so "#FF8000" takes i = 0, 2, 4 for red,
        // green and blue; its green is 0x80, 128 / 255, about 0.5.
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            const int hi = hexDigit(s[i + 1]), lo = i + 2 < s.size() ? hexDigit(s[i + 2]) : -1;
            if (hi < 0 || lo < 0) return false;
            c[static_cast<int>(i / 2)] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = c;
        return true;
    }
    // Names match in exact lower case: "Red" is not found, and `out` is then left untouched.
    for (const auto& n : kNames)
        if (s == n.name) {
            out = n.c;
            return true;
        }
    return false;
}

std::u32string RichText::decodeUtf8(std::string_view s) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is enough room.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or
        // an impossible lead.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        // A sequence cut off by the end of the string fails here, before its missing bytes are
        // read.
        bool ok = len > 0 && i + static_cast<size_t>(len) <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((c >> 6) != 2) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Reject overlong forms, surrogates and values past U+10FFFF.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        // The bytes C0 AF decode to 0x2F, below the two-byte minimum of 0x80, so they are refused.
        if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            // Only one byte is skipped, so a good character after a broken sequence survives: E2
            // 82 followed by 'A' gives two marks and then 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

void RichText::parse(std::string_view text, const Style& base, bool richText, std::vector<RichChar>& out) {
    out.clear();
    const std::u32string s = decodeUtf8(text);
    // The base entry is never popped, since closing tags need more than one entry, so back() is
    // valid throughout.
    std::vector<glm::vec4> colors{base.color};
    std::vector<float> sizes{base.size};
    int bold = 0, italic = 0;
    auto emit = [&](char32_t cp, int sprite) {
        RichChar c;
        c.codepoint = cp;
        c.color = colors.back();
        c.size = sizes.back();
        // A bold base style stays bold: closing tags lower only the count of opened ones.
        c.bold = base.bold || bold > 0;
        c.italic = italic > 0;
        c.sprite = sprite;
        out.push_back(c);
    };
    size_t i = 0;
    while (i < s.size()) {
        if (richText && s[i] == U'<') {
            const size_t close = s.find(U'>', i + 1);
            if (close != std::u32string::npos) {
                // Tags are ASCII; anything else makes it literal text.
                std::string tag;
                bool ascii = true;
                for (size_t k = i + 1; k < close; ++k) {
                    // A second '<' means the first was plain text. In "a < b <b>c" the first '<'
                    // is emitted alone and the scan goes on, so the real tag is still found.
                    if (s[k] >= 0x80 || s[k] == U'<') ascii = false;
                    tag.push_back(static_cast<char>(s[k]));
                }
                bool known = false;
                if (ascii) {
                    const std::string_view t = tag;
                    const size_t eq = t.find('=');
                    // Without '=' eq is npos, and the name is the whole tag.
                    const std::string_view name = t.substr(0, eq);
                    const std::string_view value =
                        eq == std::string_view::npos ? std::string_view{} : t.substr(eq + 1);
                    glm::vec4 c;
                    float n;
                    // The npos test leaves "<b=1>" as literal text.
                    if (name == "b" && eq == std::string_view::npos) {
                        ++bold;
                        known = true;
                    } else if (name == "/b" && bold > 0) {
                        --bold;
                        known = true;
                    } else if (name == "i" && eq == std::string_view::npos) {
                        ++italic;
                        known = true;
                    } else if (name == "/i" && italic > 0) {
                        --italic;
                        known = true;
                    } else if (name == "color" && parseColor(value, c)) {
                        colors.push_back(c);
                        known = true;
                    } else if (name == "/color" && colors.size() > 1) {
                        colors.pop_back();
                        known = true;
                    } else if (name == "size" && !value.empty()) {
                        const std::string_view v = unquote(value);
                        const bool pct = !v.empty() && v.back() == '%';
                        if (parseNumber(pct ? v.substr(0, v.size() - 1) : v, n) && n >= 0) {
                            // A percentage applies to the size now in force, not the base: from
                            // 20, two nested 50% tags give 10 and then 5.
                            sizes.push_back(pct ? sizes.back() * n / 100.0f : n);
                            known = true;
                        }
                    } else if (name == "/size" && sizes.size() > 1) {
                        sizes.pop_back();
                        known = true;
                    } else if (name == "sprite" && !value.empty()) {
                        const std::string_view v = unquote(value);
                        int idx = -1;
                        auto r = std::from_chars(v.data(), v.data() + v.size(), idx);
                        if (r.ec == std::errc() && r.ptr == v.data() + v.size() && idx >= 0) {
                            // The sprite takes the current colour and size. It opens nothing, so
                            // "</sprite>" stays literal.
                            emit(0, idx);
                            known = true;
                        }
                    }
                }
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // For a rejected tag this emits just the '<'; the rest follows as ordinary characters on
        // later turns.
        emit(s[i], -1);
        ++i;
    }
}

} // namespace eng::ui
