#pragma once
// What a car on a stand sells for and how likely a customer takes it, in the
// single-precision arithmetic the stands, the tablet and the inventory all share.
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/core/CarGeneratedItem.h"

namespace salerule {

/// Float to int toward zero, saturating instead of overflowing.
inline std::int32_t Trunc(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483520.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

/// Percent: 100 without mark-up, else boughtChance less the mark-up's share of it.
inline std::int32_t SaleChance(const CarGeneratedItem& car) {
    if (car.priceInterest == 0) return 100;
    return car.boughtChance -
           Trunc(static_cast<float>(car.priceInterest) / 100.0f * static_cast<float>(car.boughtChance));
}

/// Price plus the mark-up: what a sale pays.
inline std::int32_t SalePrice(const CarGeneratedItem& car) {
    const float price = static_cast<float>(car.price);
    return Trunc(static_cast<float>(car.priceInterest) / 100.0f * price + price);
}

} // namespace salerule
