/*
 * Feeds RecordRepair::Repair records with impossible numbers and checks what is left. Repair edits
 * the record in place: a market offer with a negative number is dropped, while a car in the
 * inventory or on exposure is kept with that number raised to zero. It returns a text naming the
 * lists it touched, empty when it changed nothing.
 */
#include "game/core/RecordRepair.h"

#include <gtest/gtest.h>

namespace {

CarGeneratedItem Car(int km, int price, int chance, int interest = 25) {
    return CarGeneratedItem(1, km, price, chance, interest, CarColor{});
}

} // namespace

TEST(RecordRepair, ImpossibleOffersGoAndOwnedCarsStayWorthNothingNegative) {
    GameData d;
    d.newCarsInShop = {Car(0, 9000, 40), Car(0, -1, 40), Car(10, 8000, 50)};
    d.usedCarsInShop = {Car(-3, 500, 20), Car(100, 500, -1)};
    d.carsInInventory = {Car(5, -9000, 30), Car(5, 9000, 30, -400), Car(1, 2, 3)};
    d.carsOnExposure = {Car(-1, 100, 10)};
    const std::string report = RecordRepair::Repair(d);
    EXPECT_EQ(d.newCarsInShop, (std::vector<CarGeneratedItem>{Car(0, 9000, 40), Car(10, 8000, 50)}));
    EXPECT_TRUE(d.usedCarsInShop.empty());
    EXPECT_EQ(d.carsInInventory,
              (std::vector<CarGeneratedItem>{Car(5, 0, 30), Car(5, 9000, 30, 0), Car(1, 2, 3)}));
    EXPECT_EQ(d.carsOnExposure, (std::vector<CarGeneratedItem>{Car(0, 100, 10)}));
    for (const char* list : {"newCarsInShop", "usedCarsInShop", "carsInInventory", "carsOnExposure"})
        EXPECT_NE(report.find(list), std::string::npos) << report;
}

TEST(RecordRepair, MarketsKeepTheirFirstOffersUpToWhatTheyCanShow) {
    GameData d;
    for (int i = 0; i < 20000; ++i)
        d.usedCarsInShop.push_back(Car(i, 1000, 50));
    // Exactly at the limit, so this list must come through whole; the used cars above run past it
    // and lose their tail.
    d.newCarsInShop = std::vector<CarGeneratedItem>(RecordRepair::kMarketCapacity, Car(0, 1, 1));
    RecordRepair::Repair(d);
    ASSERT_EQ(d.usedCarsInShop.size(), RecordRepair::kMarketCapacity);
    // Each car's mileage is its push index, so a last survivor at capacity minus one shows the cut
    // was made at the back.
    EXPECT_EQ(d.usedCarsInShop.back().madeKM, static_cast<int>(RecordRepair::kMarketCapacity) - 1);
    EXPECT_EQ(d.newCarsInShop.size(), RecordRepair::kMarketCapacity);

    GameData sane;
    sane.carsInInventory = {Car(0, 0, 0, 0)}; // zero is a value, not damage
    GameData copy = sane;
    EXPECT_EQ(RecordRepair::Repair(copy), "");
    EXPECT_EQ(copy, sane);
}
