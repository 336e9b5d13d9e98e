#pragma once
// The one money format of the game: thousands separated by dots.
#include <cstdint>
#include <string>

/// 1234567 -> "1.234.567"; a leading "-" is never followed by a dot.
std::string FormatNumberWithDotsEveryTousand(std::int32_t number);
