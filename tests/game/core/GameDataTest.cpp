/*
 * Exercises the player's saved record: its starting values, the four car lists, the wallet and the
 * debug summary. Tests fill a record through its own add and remove methods, then compare whole
 * lists, so both the content and the order of what remains are checked. Removal from the exposure
 * list also fires a static notification shared by all records, which the tests count through a
 * hook. Since that notification and the log sink outlive a single test, whatever is installed has
 * to be taken out again.
 */
#include <gtest/gtest.h>

#include "engine/scene/Log.h"
#include "game/core/DateText.h"
#include "game/core/GameData.h"

namespace {

const CarColor kWhite{};

// Installs a counting hook for the exposure-removal notification and removes it after.
struct ExposureHook {
    int calls = 0;
    ExposureHook() {
        GameData::OnExposureRemoved.add(this, 0, [this] { ++calls; });
    }
    ~ExposureHook() { GameData::OnExposureRemoved.remove(this, 0); }
};

} // namespace

TEST(GameData, NewRecordHasStartingValues) {
    const GameData d;
    EXPECT_EQ(d.moneyInWallet, 6000);
    EXPECT_TRUE(d.newCarsInShop.empty() && d.usedCarsInShop.empty() && d.carsInInventory.empty() &&
                d.carsOnExposure.empty());
    EXPECT_TRUE(d.personalCars.empty());
    EXPECT_EQ(d.dealershipExposersLevels, std::vector<std::int32_t>{1});
    EXPECT_EQ(d.currentDealership, 1);
    EXPECT_FALSE(d.savePCbackgroundPath.has_value());
    EXPECT_FLOAT_EQ(d.gameVolume, 1.0f);
    EXPECT_FLOAT_EQ(d.musicVolume, 0.25f);
    EXPECT_FLOAT_EQ(d.sensibility, 0.2f);
    EXPECT_FLOAT_EQ(d.rendererScale, 0.85f);
    EXPECT_TRUE(d.hasToTutorial && d.hasNeverSeenAnimation && d.canRecoverGame && d.anisotropicFiltering &&
                d.realtimeReflections && d.postProcessing);
    EXPECT_FALSE(d.watchedVideo);
    EXPECT_EQ(d.dealershipValueRecordSent, 0);
    // The stored date is text, so it is parsed first; the ASSERT stops the test before an empty
    // optional is dereferenced.
    const auto date = ParseDateTime(d.lastShopRefreshDate);
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(*date, kNullDateTime);
    EXPECT_EQ(d.Debug(), "6000;0;0;0;0;" + NullDateText());
}

// The lists get 1, 2, 3 and 4 cars, so two counts printed in the wrong order would change the
// text. The negative wallet shows that the sign is printed too.
TEST(GameData, DebugCountsEachListInOrder) {
    GameData d;
    d.moneyInWallet = -15;
    const CarGeneratedItem car(1, 0, 100, 50, 25, kWhite);
    d.AddCarFromNewCarsInShopAt(car);
    for (int i = 0; i < 2; ++i)
        d.AddCarFromUsedCarsInShopAt(car);
    for (int i = 0; i < 3; ++i)
        d.AddCarFromCarsInInventoryAt(car);
    for (int i = 0; i < 4; ++i)
        d.AddCarFromCarsOnExposureAt(car);
    d.UpdateLastShopRefreshDate("2024-03-05 10:00:00");
    EXPECT_EQ(d.Debug(), "-15;1;2;3;4;2024-03-05 10:00:00");
}

TEST(GameData, OwnsPersonalCar) {
    GameData d;
    EXPECT_FALSE(d.OwnsPersonalCar(0));
    // The same car is added twice to show that a duplicate entry does not disturb the lookup.
    d.AddPersonalCar(PersonalCar(3));
    d.AddPersonalCar(PersonalCar(3));
    EXPECT_TRUE(d.OwnsPersonalCar(3));
    EXPECT_FALSE(d.OwnsPersonalCar(4));
}

TEST(GameData, ResetAllShopListsKeepsOwnedCars) {
    GameData d;
    // The two cars differ, so a reset that mixed up the inventory and exposure lists would be
    // noticed.
    const CarGeneratedItem a(1, 0, 100, 50, 25, kWhite), b(2, 10, 200, 40, 30, CarColor{1, 2, 3, 255});
    d.AddCarFromNewCarsInShopAt(a);
    d.AddCarFromUsedCarsInShopAt(b);
    d.AddCarFromCarsInInventoryAt(a);
    d.AddCarFromCarsOnExposureAt(b);
    d.ResetAllShopLists();
    EXPECT_TRUE(d.newCarsInShop.empty());
    EXPECT_TRUE(d.usedCarsInShop.empty());
    EXPECT_EQ(d.carsInInventory, std::vector<CarGeneratedItem>{a});
    EXPECT_EQ(d.carsOnExposure, std::vector<CarGeneratedItem>{b});
}

TEST(GameData, RemovalByPositionTakesThatElement) {
    GameData d;
    const CarGeneratedItem a(1, 0, 100, 50, 25, kWhite), b(2, 0, 200, 50, 25, kWhite),
        c(3, 0, 300, 50, 25, kWhite);
    for (const auto& car : {a, b, c})
        d.AddCarFromCarsInInventoryAt(car);
    // The three removals take the middle, first and last positions of a three-car list, one
    // position for each list.
    d.RemoveCarFromCarsInInventoryAt(1);
    EXPECT_EQ(d.carsInInventory, (std::vector<CarGeneratedItem>{a, c}));
    for (const auto& car : {a, b, c})
        d.AddCarFromUsedCarsInShopAt(car);
    d.RemoveCarFromUsedCarsInShopAt(0);
    EXPECT_EQ(d.usedCarsInShop, (std::vector<CarGeneratedItem>{b, c}));
    for (const auto& car : {a, b, c})
        d.AddCarFromNewCarsInShopAt(car);
    d.RemoveCarFromNewCarsInShopAt(2);
    EXPECT_EQ(d.newCarsInShop, (std::vector<CarGeneratedItem>{a, b}));
}

TEST(GameData, RemovalPastTheEndIsLoggedAndChangesNothing) {
    int errors = 0;
    // The sink adds one for an error and zero for other levels. It captures a local by reference,
    // so it is taken out below before that local goes out of scope.
    eng::setLogSink([&](eng::LogLevel level, std::string_view) { errors += level == eng::LogLevel::Error; });
    GameData d;
    d.carsInInventory = {CarGeneratedItem(1, 0, 1, 1, 1, kWhite)};
    const GameData before = d;
    // Position 1 in a list of one car is the first invalid index, and position 0 is already
    // invalid in an empty list. Each attempt logs one error, giving the two expected below.
    d.RemoveCarFromCarsInInventoryAt(1);
    d.RemoveCarFromUsedCarsInShopAt(0);
    eng::setLogSink(nullptr);
    EXPECT_TRUE(d == before);
    EXPECT_EQ(errors, 2);
}

TEST(GameData, ExposureRemovalByValueTakesOnlyTheEarlierEqualCar) {
    ExposureHook hook;
    GameData d;
    const CarGeneratedItem same(4, 1000, 5000, 60, 25, CarColor{10, 20, 30, 255});
    CarGeneratedItem otherAlpha = same;
    // Only the alpha differs, by one, so this car is passed over only if equality compares alpha
    // too.
    otherAlpha.carColor.a = 254;
    const CarGeneratedItem marker(9, 0, 1, 1, 1, kWhite);
    d.AddCarFromCarsOnExposureAt(otherAlpha);
    d.AddCarFromCarsOnExposureAt(same);
    d.AddCarFromCarsOnExposureAt(marker);
    d.AddCarFromCarsOnExposureAt(same);

    // The list is otherAlpha, same, marker, same. The search skips the first, removes the car at
    // position 1 and stops, so the equal car after the marker stays.
    d.RemoveCarFromCarsOnExposureAt(same);
    EXPECT_EQ(d.carsOnExposure, (std::vector<CarGeneratedItem>{otherAlpha, marker, same}));
    EXPECT_EQ(hook.calls, 1);

    // Not in the list: nothing removed, the sale notification is still scheduled.
    d.RemoveCarFromCarsOnExposureAt(CarGeneratedItem(77, 0, 0, 0, 0, kWhite));
    EXPECT_EQ(d.carsOnExposure.size(), 3u);
    EXPECT_EQ(hook.calls, 2);

    // The explicit std::size_t selects removal by position instead of by value, and it notifies
    // the hook as well.
    d.RemoveCarFromCarsOnExposureAt(std::size_t{0});
    EXPECT_EQ(d.carsOnExposure, (std::vector<CarGeneratedItem>{marker, same}));
    EXPECT_EQ(hook.calls, 3);
}

TEST(GameData, ExposureRemovalWithoutHookIsSafe) {
    // The notification list is static, so it is emptied first to make sure that no callback is
    // registered when the removal fires it.
    GameData::OnExposureRemoved.clear();
    GameData d;
    d.AddCarFromCarsOnExposureAt(CarGeneratedItem(1, 0, 1, 1, 1, kWhite));
    d.RemoveCarFromCarsOnExposureAt(std::size_t{0});
    EXPECT_TRUE(d.carsOnExposure.empty());
}

TEST(GameData, WalletArithmeticStopsAtThe32BitLimits) {
    struct Case {
        std::int32_t start, add, remove, expect;
    };
    // Each row adds first and removes second, and each step is held within the 32-bit range
    // separately. In the first row 6000 + 500 - 7000 gives -500. In the fifth, 0 minus INT32_MIN
    // would be 2147483648, one more than the maximum, so the result stops at INT32_MAX. Negating
    // the amount in 32 bits before adding would overflow there.
    const Case cases[] = {
        {6000, 500, 7000, -500},             // below zero is allowed; the broke check repairs it
        {INT32_MAX - 10, 100, 0, INT32_MAX}, // a sale past the limit keeps the fortune
        {INT32_MAX, INT32_MAX, 0, INT32_MAX},
        {INT32_MIN + 5, 0, 100, INT32_MIN}, // and a debt past it does not turn into one
        {0, 0, INT32_MIN, INT32_MAX},       // removing the most negative amount
        {INT32_MIN, INT32_MAX, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.add << " - " << c.remove);
        GameData d;
        d.moneyInWallet = c.start;
        d.AddMoneyInWallet(c.add);
        d.RemoveMoneyInWallet(c.remove);
        EXPECT_EQ(d.GetMoneyInWallet(), c.expect);
    }
}
