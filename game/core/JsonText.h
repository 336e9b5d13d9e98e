#pragma once
// Reading JSON that comes from outside the program (saves, settings,
// catalogues). The parser and the code that walks its result both recurse per
// level, so a text nested a hundred thousand deep would overflow the stack:
// every such text goes through here, which refuses it before parsing.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace JsonText {

/// Deepest nesting of objects and arrays any of the game's files needs, with room to spare.
constexpr int kMaxDepth = 32;

/// True when no object or array in `text` opens deeper than `maxDepth` levels.
/// Brackets inside strings do not count. Linear, no allocation.
bool NestingWithin(std::string_view text, int maxDepth = kMaxDepth);

/// Parses `text`; on failure `error` says why in one line (with the byte
/// offset when the parser gives one) and the result is discarded. Never throws.
nlohmann::ordered_json Parse(std::string_view text, std::string& error, int maxDepth = kMaxDepth);

} // namespace JsonText
