/*
 * Pins down how a generated car is compared and turned into text and back, and how a personal
 * car's figures are prepared. GetAllResources writes eight comma-separated whole numbers, the five
 * car values and then red, green and blue; FromResources refuses the looser shapes listed here.
 * Alpha is left out of the text, so a round trip is not an exact copy.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/core/CarGeneratedItem.h"
#include "game/core/PersCarScripObj.h"
#include "game/core/PersonalCar.h"

TEST(CarGeneratedItem, EqualityCoversEveryFieldAndChannel) {
    const CarGeneratedItem base(3, 12000, 8400, 61, 25, CarColor{1, 2, 3, 4});
    EXPECT_EQ(base, CarGeneratedItem(3, 12000, 8400, 61, 25, CarColor{1, 2, 3, 4}));
    // Nine copies, one for each of the five numbers and four colour channels. Each gets a single
    // change, so an operator== that skips a field fails at that index.
    std::vector<CarGeneratedItem> variants(9, base);
    variants[0].carTypeIndex++;
    variants[1].madeKM++;
    variants[2].price++;
    variants[3].boughtChance++;
    variants[4].priceInterest++;
    variants[5].carColor.r++;
    variants[6].carColor.g++;
    variants[7].carColor.b++;
    variants[8].carColor.a++;
    for (std::size_t i = 0; i < variants.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(variants[i], base);
    }
}

TEST(CarGeneratedItem, ResourcesText) {
    EXPECT_EQ(CarGeneratedItem(3, 12000, 8400, 61, 25, CarColor{}).GetAllResources(),
              "3,12000,8400,61,25,255,255,255");
    const std::string text =
        CarGeneratedItem(-2, 0, 2147483647, 0, -5, CarColor{12, 0, 255, 7}).GetAllResources();
    EXPECT_EQ(text, "-2,0,2147483647,0,-5,12,0,255");
    EXPECT_TRUE(text.ends_with(",12,0,255"));
    // Seven commas mean eight fields: the alpha of 7 leaves no trace in the text.
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 7);
}

TEST(CarGeneratedItem, ResourcesRoundTripSetsAlphaOpaque) {
    const CarGeneratedItem car(17, 99999, 123456, 4, 80, CarColor{0, 128, 254, 3});
    const auto back = CarGeneratedItem::FromResources(car.GetAllResources());
    ASSERT_TRUE(back.has_value());
    CarGeneratedItem expected = car;
    expected.carColor.a = 255;
    EXPECT_EQ(*back, expected);
}

TEST(CarGeneratedItem, FromResourcesRejectsHostileText) {
    const char* cases[] = {
        "",
        ",,,,,,,",
        "1,2,3,4,5,6,7",     // seven fields
        "1,2,3,4,5,6,7,8,9", // nine
        "1,2,3,4,5,6,7,8,",  // trailing comma
        ",1,2,3,4,5,6,7",    // empty first field
        "1,2,3,4,5,6,7,256", // channel too big
        "1,2,3,4,5,-1,7,8",  // negative channel
        "1,2,3,4,5,6,7,8 ",  // blank
        " 1,2,3,4,5,6,7,8",
        "1,+2,3,4,5,6,7,8",         // plus sign
        "1,2,3.5,4,5,6,7,8",        // fraction
        "1,2,2147483648,4,5,6,7,8", // beyond 32 bits
        "1,2,3,4,5,6,7,0x8",
        "a,b,c,d,e,f,g,h",
        "1;2;3;4;5;6;7;8",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(CarGeneratedItem::FromResources(text).has_value());
    }
    // The lowest 32-bit value is still accepted, the counterpart of 2147483648 above, which is one
    // past the highest.
    EXPECT_TRUE(CarGeneratedItem::FromResources("-2147483648,0,0,0,0,0,0,0").has_value());
}

TEST(PersonalCar, ResourcesIsTheId) {
    EXPECT_EQ(PersonalCar(42).GetAllResources(), "42");
    EXPECT_EQ(PersonalCar(-1).GetAllResources(), "-1");
}

TEST(PersCarScripObj, SetupTruncatesTowardZero) {
    PersCarScripObj car;
    car.power = 149.99f;
    car.capacity = 5;
    car.mass = 1299.7f;
    car.Setup();
    // The fraction is cut, not rounded: 149.99 gives 149 where rounding would give 150.
    EXPECT_EQ(car.carPower, 149);
    EXPECT_EQ(car.carCapacity, 5);
    EXPECT_EQ(car.carWeight, 1299);
}
