#pragma once
// One concrete car (a market offer, an inventory car or an exposed car) as a
// value record. The market component refers to it as ShopHandler::CarGeneratedItem.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// Body colour, four 8-bit channels. Default is opaque white.
struct CarColor {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;

    bool operator==(const CarColor&) const = default;
};

struct CarGeneratedItem {
    std::int32_t carTypeIndex = 0;  ///< the model's CarScripObj::carIndex, not a position
    std::int32_t madeKM = 0;        ///< kilometres driven; 0 for a new car
    std::int32_t price = 0;         ///< dollars paid on the market
    std::int32_t boughtChance = 0;  ///< base chance in percent that a customer buys it
    std::int32_t priceInterest = 0; ///< mark-up in percent over price
    CarColor carColor;

    CarGeneratedItem() = default;
    CarGeneratedItem(std::int32_t carTypeIndex, std::int32_t madeKM, std::int32_t price,
                     std::int32_t boughtChance, std::int32_t priceInterest, CarColor carColor);

    /// Equal when all six fields, all four colour channels included, are equal.
    bool operator==(const CarGeneratedItem&) const = default;

    /// The cloud-save text: carTypeIndex,madeKM,price,boughtChance,priceInterest,r,g,b
    /// (alpha is not written).
    std::string GetAllResources() const;
    /// Reads the text GetAllResources writes: exactly eight comma-separated
    /// decimal integers, the first five within 32 bits, the colour channels 0..255;
    /// alpha becomes 255. Blanks, signs other than a leading '-', empty fields
    /// or any other text give nullopt.
    static std::optional<CarGeneratedItem> FromResources(std::string_view text);
};
