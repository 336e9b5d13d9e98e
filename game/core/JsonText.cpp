/*
 * Refuses text whose brackets nest too deep with a linear scan, and only then hands it to the
 * recursive parser. Either kind of failure comes back the same way: a discarded value and a
 * one-line reason in the caller's string.
 */
#include "game/core/JsonText.h"

#include <algorithm>

namespace JsonText {

bool NestingWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the character after a backslash, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > maxDepth) return false;
        } else if (c == '}' || c == ']') {
            // Stray closers can take this below zero; the parser then stops at the first unmatched
            // one.
            --depth;
        }
    }
    return true;
}

nlohmann::ordered_json Parse(std::string_view text, std::string& error, int maxDepth) {
    using Json = nlohmann::ordered_json;
    error.clear();
    if (!NestingWithin(text, maxDepth)) {
        error = "nested deeper than " + std::to_string(maxDepth) + " levels";
        return Json(Json::value_t::discarded);
    }
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        // Only the place: the parser's own message quotes the text it read, and
        // that may be a secret (the pass phrase of the settings).
        const std::size_t at = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
        std::size_t line = 1;
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < at; ++i)
            if (text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        const std::size_t column = at - lineStart + 1;
        error = "syntax error at line " + std::to_string(line) + ", column " + std::to_string(column);
    } catch (const std::exception&) {
        error = "cannot be parsed";
    }
    return Json(Json::value_t::discarded);
}

} // namespace JsonText
