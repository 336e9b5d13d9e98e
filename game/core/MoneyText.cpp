/*
 * Groups the digits in threes from the right, with the sign written beforehand.
 */
#include "game/core/MoneyText.h"

std::string FormatNumberWithDotsEveryTousand(std::int32_t number) {
    // Through 64 bits so the smallest value's magnitude is representable.
    const std::int64_t n = number;
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (n < 0) out.push_back('-');
    for (size_t i = 0; i < digits.size(); ++i) {
        // "1234567" gets dots before indexes 1 and 4, where 6 and 3 digits remain.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back('.');
        out.push_back(digits[i]);
    }
    return out;
}
