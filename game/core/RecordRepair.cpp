/*
 * Repairs a loaded record in place and collects a report of the changes. Market lists lose their
 * impossible offers and are then cut to capacity, while lists of owned cars keep every entry and
 * only have negative values raised to 0. The helpers append to one report string, adding "; " only
 * when it already holds a clause.
 */
#include "game/core/RecordRepair.h"

#include <algorithm>

namespace RecordRepair {
namespace {

bool HasNegative(const CarGeneratedItem& c) {
    return c.price < 0 || c.madeKM < 0 || c.boughtChance < 0;
}

void RepairMarket(std::vector<CarGeneratedItem>& list, const char* name, std::size_t capacity,
                  std::string& report) {
    // The kept offers stay in order at the front; the distance from here to the end is the number
    // dropped.
    const auto bad = std::remove_if(list.begin(), list.end(), HasNegative);
    if (bad != list.end()) {
        report += std::string(report.empty() ? "" : "; ") + name + ": " + std::to_string(list.end() - bad) +
                  " impossible offers dropped";
        list.erase(bad, list.end());
    }
    // Trimming comes after dropping, so bad offers use up no places: 10 offers with 3 bad leave 7,
    // and none is trimmed at capacity 8.
    if (list.size() > capacity) {
        report += std::string(report.empty() ? "" : "; ") + name + ": trimmed from " +
                  std::to_string(list.size()) + " to " + std::to_string(capacity) + " offers";
        list.resize(capacity);
        list.shrink_to_fit();
    }
}

void RepairOwned(std::vector<CarGeneratedItem>& list, const char* name, std::string& report) {
    std::size_t fixed = 0;
    for (CarGeneratedItem& c : list) {
        if (!HasNegative(c) && c.priceInterest >= 0) continue;
        c.price = std::max(c.price, 0);
        c.madeKM = std::max(c.madeKM, 0);
        c.boughtChance = std::max(c.boughtChance, 0);
        c.priceInterest = std::max(c.priceInterest, 0);
        // Counts cars, not fields: one car with two negative values adds 1.
        ++fixed;
    }
    if (fixed)
        report += std::string(report.empty() ? "" : "; ") + name + ": " + std::to_string(fixed) +
                  " cars with negative values set to 0";
}

} // namespace

std::string Repair(GameData& data, std::size_t marketCapacity) {
    std::string report;
    RepairMarket(data.newCarsInShop, "newCarsInShop", marketCapacity, report);
    RepairMarket(data.usedCarsInShop, "usedCarsInShop", marketCapacity, report);
    RepairOwned(data.carsInInventory, "carsInInventory", report);
    RepairOwned(data.carsOnExposure, "carsOnExposure", report);
    return report;
}

} // namespace RecordRepair
