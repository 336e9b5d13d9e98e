/*
 * Turns a car record into one line of text and reads it back. Writer and reader share one fixed
 * order of eight numbers, so a change on one side needs the same change on the other. Alpha is
 * left out of the text, so a car that is not opaque does not compare equal after a round trip.
 */
#include "game/core/CarGeneratedItem.h"

#include <charconv>

CarGeneratedItem::CarGeneratedItem(std::int32_t typeIndex, std::int32_t km, std::int32_t cost,
                                   std::int32_t chance, std::int32_t interest, CarColor color)
    : carTypeIndex(typeIndex), madeKM(km), price(cost), boughtChance(chance), priceInterest(interest),
      carColor(color) {}

std::string CarGeneratedItem::GetAllResources() const {
    std::string out;
    for (const std::int32_t v :
         {carTypeIndex, madeKM, price, boughtChance, priceInterest, std::int32_t{carColor.r},
          std::int32_t{carColor.g}, std::int32_t{carColor.b}}) {
        if (!out.empty()) out += ',';
        out += std::to_string(v);
    }
    return out;
}

std::optional<CarGeneratedItem> CarGeneratedItem::FromResources(std::string_view text) {
    std::int32_t values[8];
    std::size_t pos = 0;
    for (int i = 0; i < 8; ++i) {
        const std::size_t end = text.find(',', pos);
        const bool last = i == 7;
        // With seven fields find gives npos at i = 6, with nine it still finds a comma at i = 7;
        // both are refused.
        if (last != (end == std::string_view::npos)) return std::nullopt; // too few or too many fields
        const std::string_view field = text.substr(pos, last ? std::string_view::npos : end - pos);
        if (field.empty() || field.size() > 12) return std::nullopt;
        const char* first = field.data();
        const char* stop = field.data() + field.size();
        const auto [ptr, ec] = std::from_chars(first, stop, values[i]);
        // from_chars stops at the first character it cannot use: "12x" gives 12 without an error,
        // and the test of ptr refuses it.
        if (ec != std::errc{} || ptr != stop) return std::nullopt;
        if (i >= 5 && (values[i] < 0 || values[i] > 255)) return std::nullopt;
        pos = end + 1;
    }
    return CarGeneratedItem(values[0], values[1], values[2], values[3], values[4],
                            CarColor{static_cast<std::uint8_t>(values[5]),
                                     static_cast<std::uint8_t>(values[6]),
                                     static_cast<std::uint8_t>(values[7]), 255});
}
