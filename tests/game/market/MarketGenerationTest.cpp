/*
 * Checks how ShopHandler turns the catalogue and the player's record into market offers: which
 * models qualify, which random draws are made, and what mileage and price come out. A test usually
 * fills the catalogue, builds the shop with MakeShop, whose single frame runs the start that sorts
 * the models, then edits the record and calls the shop directly. With the scripted generator, the
 * recorded calls show both the bounds and the order of the draws; the last two tests use the
 * engine's generator instead. Scene values such as the mileage range belong in the setup callback,
 * so that they are in place when the start runs.
 */
#include "tests/game/market/MarketFixture.h"

#include <algorithm>

#include "engine/math/Random.h"
#include "game/core/Catalogue.h"

using ShopType = ShopHandler::ShopType;

TEST_F(MarketTest, WorkedExampleUsedOffer) {
    // The catalogue's dearest model at 600 $, a worth of 300: the least
    // mileage is 900 / (300 * 4.5 / 600) + 100 = 500.
    catalogue = {Car(7, 600)};
    ShopHandler* shop = MakeShop([](ShopHandler& s) {
        s.minKilometerUsage = 100;
        s.maxKilometerUsage = 900;
    });
    // GenerateCarItem takes the worth from dealershipIncome, which a refresh normally computes
    // from the record. Setting it by hand isolates the formula from the wallet and the inventory.
    shop->dealershipIncome = 300;
    random.answers = {700};
    const CarGeneratedItem item = shop->GenerateCarItem(ShopType::Used, catalogue[0]);
    EXPECT_EQ(random.calls, (std::vector<std::string>{"float 500 900"}));
    // At 700 of 900 km the share left is 1 - 700 / 900, about 0.22, which would give a price of
    // 133. The floor of a quarter of the list price, 600 / 4, lifts it to 150. The arguments are
    // model, kilometres, price, chance, mark-up and colour; the colour stays at its default
    // because this model cannot be recoloured.
    EXPECT_EQ(item, CarGeneratedItem(7, 700, 150, 71, 25, CarColor{}));
}

TEST_F(MarketTest, OfferPricesAtTheMileageBounds) {
    catalogue = {Car(1, 1001), Car(2, 2000, 1, true)};
    ShopHandler* shop = MakeShop([](ShopHandler& s) {
        s.minKilometerUsage = 0;
        s.maxKilometerUsage = 1000;
    });
    // A huge worth pushes the least mileage almost to zero: 1000 / (1000000 * 4.5 / 1001) is about
    // 0.22.
    shop->dealershipIncome = 1'000'000;

    random.answers = {1000};
    EXPECT_EQ(shop->GenerateCarItem(ShopType::Used, catalogue[0]).price, 250)
        << "a quarter of 1001, truncated";
    // The script hands back its answer without checking it against the requested bounds, so
    // exactly 0 km can be tested although the lower bound is slightly above it.
    random.answers = {0};
    const CarGeneratedItem fresh = shop->GenerateCarItem(ShopType::Used, catalogue[0]);
    EXPECT_EQ(fresh.price, 1001);
    EXPECT_EQ(fresh.madeKM, 0);

    // New: no kilometre draw, list price, the top model's chance is 4.
    random.calls.clear();
    random.answers = {10, 20, 30};
    const CarGeneratedItem top = shop->GenerateCarItem(ShopType::New, catalogue[1]);
    EXPECT_EQ(random.calls, (std::vector<std::string>{"int 0 255", "int 0 255", "int 0 255"}));
    // The three draws fill red, green and blue in that order, while alpha is a fixed 255. A new
    // car has 0 km, so no mileage reduces its price.
    EXPECT_EQ(top, CarGeneratedItem(2, 0, 2000, 4, 25, CarColor{10, 20, 30, 255}));

    // A worth of 0 makes the least mileage infinite, clamped to the greatest.
    shop->dealershipIncome = 0;
    // The three colour answers are used up by now, so the float draw falls back to its upper
    // bound. What matters here is the recorded call, whose two bounds have met at 1000.
    random.calls.clear();
    shop->GenerateCarItem(ShopType::Used, catalogue[0]);
    EXPECT_EQ(random.calls, (std::vector<std::string>{"float 1000 1000"}));
}

TEST_F(MarketTest, CatalogueSortedCheapestFirstKeepingTies) {
    // Two prices appear twice and model number 5 appears twice, so both the stable sort and the
    // first-match lookup are put to the test.
    catalogue = {Car(1, 500), Car(2, 300), Car(3, 500), Car(4, 100), Car(5, 300), Car(5, 900)};
    ShopHandler* shop = MakeShop();
    std::vector<std::int32_t> order;
    for (const CarScripObj* c : shop->GetAllTheCars())
        order.push_back(c->carIndex);
    EXPECT_EQ(order, (std::vector<std::int32_t>{4, 2, 5, 1, 3, 5}));
    EXPECT_EQ(shop->highestCarCost, 900);
    EXPECT_EQ(shop->currentPage, ShopType::Used);
    EXPECT_EQ(shop->middleKilometerUsage, (shop->minKilometerUsage + shop->maxKilometerUsage) / 2);

    // Lookups go by carIndex, first match in price order; positions by identity.
    EXPECT_EQ(shop->GetCarWhichIndexIs(5), &catalogue[4]);
    EXPECT_EQ(shop->GetCarWhichIndexIs(99), nullptr);
    // The answer is the position in price order, as text. This entry, at 900, is the dearest of
    // six and so sits at position 5, which here happens to equal its carIndex.
    EXPECT_EQ(shop->IndexOfCarType(&catalogue[5]), "5");
    // Equal to a catalogue entry in number and price, but a separate object: membership compares
    // addresses. The shop holds pointers into the catalogue vector, so resizing that vector after
    // the start would leave them dangling.
    const CarScripObj stranger = Car(4, 100);
    EXPECT_EQ(shop->IndexOfCarType(&stranger), "-1");
    EXPECT_FALSE(shop->IsExistingCarInCarsFromCheapest(&stranger));
    EXPECT_TRUE(shop->IsExistingCarInCarsFromCheapest(&catalogue[0]));
}

// The limit is the highest position in price order whose model costs less than the worth and needs
// no more than the best exposer's level. It is 0 both when nothing qualifies and when just the
// cheapest model does, so a result of 0 does not tell the two apart.
TEST_F(MarketTest, ModelLimitFollowsWorthAndExposerLevel) {
    // Price order: 0:1000 L1, 1:2000 L3, 2:4000 L2, 3:8000 L1
    catalogue = {Car(1, 1000, 1), Car(2, 2000, 3), Car(3, 4000, 2), Car(4, 8000, 1)};
    ShopHandler* shop = MakeShop();
    struct Case {
        std::int32_t wallet;
        std::vector<std::int32_t> levels;
        bool used;
        std::int32_t expected;
    } cases[] = {
        {500, {1}, false, 0},  // nothing qualifies
        {1000, {1}, false, 0}, // equal to the worth is not below it
        {1001, {1}, false, 0},
        {100000, {1}, false, 3}, // the dear level-1 model sets the limit over the level-3 one
        {100000, {2}, false, 3},
        {5000, {2}, false, 2},
        {5000, {1}, false, 0}, // level-3 and level-2 models do not qualify
        {1001, {1}, true, 0},  // used: a quarter of the price
        {2001, {1}, true, 3},  // 8000 / 4 = 2000 < 2001
        {2000, {1}, true, 0},
        {100000, {}, false, 0}, // no exposer at all: level -1
        {100000, {3, 1}, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("wallet " + std::to_string(c.wallet) + (c.used ? " used" : " new"));
        // With no cars owned, the worth is simply the wallet.
        data.moneyInWallet = c.wallet;
        data.dealershipExposersLevels = c.levels;
        EXPECT_EQ(shop->MaxIndexCarThatPlayerCanGet(c.used), c.expected);
    }
}

TEST_F(MarketTest, WorthCountsUsableInventoryAndExposedCars) {
    catalogue = {Car(1, 1000, 1), Car(2, 5000, 3)};
    ShopHandler* shop = MakeShop();
    data.moneyInWallet = 100;
    data.dealershipExposersLevels = {1, 2};
    data.carsInInventory = {CarGeneratedItem(1, 0, 900, 50, 25, {}), CarGeneratedItem(2, 0, 4000, 50, 25, {}),
                            CarGeneratedItem(42, 0, 7, 50, 25, {})};
    data.carsOnExposure = {CarGeneratedItem(2, 0, 30, 50, 25, {})};
    // The inventory counts at each item's own price, 900 rather than the list price of 1000, and
    // only for known models within the best exposer's level. The car on exposure adds its 30 even
    // though its model needs level 3.
    EXPECT_EQ(shop->GetDealershipIncome(), 100 + 900 + 30) << "level-3 and unknown models are not usable";
    data.dealershipExposersLevels = {3};
    // Raising the exposer to level 3 brings in the 4000 of model 2. Model 42 is not in the
    // catalogue, so its 7 stays out at this level too.
    EXPECT_EQ(shop->GetDealershipIncome(), 100 + 900 + 4000 + 30);
    data.moneyInWallet = INT32_MAX;
    EXPECT_EQ(shop->GetDealershipIncome(), INT32_MAX) << "saturates instead of overflowing";
}

TEST_F(MarketTest, RefreshDrawsInOrder) {
    // Models in price order: 0 plain, 1 recolourable. Worth 10000 lets the new
    // market reach position 0 only and the used one both positions.
    catalogue = {Car(2, 20000, 1, true), Car(1, 5000)};
    ShopHandler* shop = MakeShop([](ShopHandler& s) {
        s.minCarsThatShow = 1;
        s.maxCarsThatShow = 2;
        s.minKilometerUsage = 0;
        s.maxKilometerUsage = 10000;
    });
    data.moneyInWallet = 10000;
    random.answers = {2,                   // two offers a market
                      0, 0,                // new: position 0 twice (plain model, no colour)
                      1, 6000, 10, 20, 30, // used: the recolourable model
                      0, 4000};            // used: the plain model
    // The number of offers is drawn once and shared by both markets, then the new market is filled
    // completely before the used one. Each used offer draws its position, then its mileage, then
    // its colour if the model allows one.
    shop->RefreshShop(true);
    // Integer draws exclude their upper bound, so 1 to 2 offers is asked for as 1 3. The least
    // mileages come from the formula: 10000 / (10000 * 4.5 / 20000) is 4444 and 10000 / (10000 *
    // 4.5 / 5000) is 1111.
    EXPECT_EQ(random.calls, (std::vector<std::string>{"int 1 3", "int 0 1", "int 0 1", "int 0 2",
                                                      "float 4444 10000", "int 0 255", "int 0 255",
                                                      "int 0 255", "int 0 2", "float 1111 10000"}));
    EXPECT_EQ(shop->carThatWillNowShow, 2);
    EXPECT_EQ(shop->dealershipIncome, 10000);
    ASSERT_EQ(data.newCarsInShop.size(), 2u);
    EXPECT_EQ(data.newCarsInShop[0], CarGeneratedItem(1, 0, 5000, 76, 25, {}));
    ASSERT_EQ(data.usedCarsInShop.size(), 2u);
    EXPECT_EQ(data.usedCarsInShop[0].carTypeIndex, 2);
    EXPECT_EQ(data.usedCarsInShop[0].madeKM, 6000);
    EXPECT_EQ(data.usedCarsInShop[0].price, 7999) << "1 - 0.6f is 0.39999998 in 32-bit floats";
    EXPECT_EQ(data.usedCarsInShop[0].carColor, (CarColor{10, 20, 30, 255}));
    EXPECT_EQ(data.usedCarsInShop[1], CarGeneratedItem(1, 4000, 3000, 83, 25, {}));
}

TEST_F(MarketTest, TutorialAndOfflineRefresh) {
    catalogue = {Car(1, 5000), Car(2, 900000, 5)};
    ShopHandler* shop = MakeShop([](ShopHandler& s) {
        s.minCarsThatShow = 1;
        s.maxCarsThatShow = 5;
    });
    data.hasToTutorial = true;
    data.moneyInWallet = 0; // nothing qualifies: every offer is the cheapest model
    data.lastShopRefreshDate = "2020-05-05 10:00:00";
    data.carsInInventory = {CarGeneratedItem(1, 0, 1, 1, 25, {})};
    data.newCarsInShop = {CarGeneratedItem(9, 0, 1, 1, 25, {})};
    net->networkTime = {2024, 1, 1, 12, 0, 0};

    shop->RefreshShop(true);
    // The tutorial takes the greatest number of offers, here 5, in both markets.
    EXPECT_EQ(data.newCarsInShop.size(), 5u);
    EXPECT_EQ(data.usedCarsInShop.size(), 5u);
    for (const auto* list : {&data.newCarsInShop, &data.usedCarsInShop})
        for (const CarGeneratedItem& item : *list)
            EXPECT_EQ(item.carTypeIndex, 1);
    EXPECT_EQ(random.calls.front(), "int 0 1") << "no draw for the number of offers in the tutorial";
    EXPECT_EQ(data.carsInInventory.size(), 1u);
    // Passing true leaves the refresh date and the clock alone, yet the new offers are still
    // saved.
    EXPECT_EQ(data.lastShopRefreshDate, "2020-05-05 10:00:00");
    EXPECT_FALSE(net->IsInizialised());
    EXPECT_EQ(saves(), 1);

    shop->RefreshShop(false);
    // Passing false stamps the refresh one second before the network time and hands the same
    // moment to the clock, so the record and InternetHandler agree on when the market last
    // changed.
    EXPECT_EQ(data.lastShopRefreshDate, "2024-01-01 11:59:59");
    EXPECT_TRUE(net->IsInizialised());
    EXPECT_EQ(net->lastDateShopRefreshed, (LocalDateTime{2024, 1, 1, 11, 59, 59}));
    EXPECT_EQ(saves(), 2);
}

TEST_F(MarketTest, EmptyCatalogueMakesNoOffers) {
    ShopHandler* shop = MakeShop();
    EXPECT_EQ(shop->highestCarCost, 0);
    // A leftover offer shows that the refresh clears the old list even when it has nothing to put
    // in its place.
    data.newCarsInShop = {CarGeneratedItem(9, 0, 1, 1, 25, {})};
    shop->RefreshShop(true);
    EXPECT_TRUE(data.newCarsInShop.empty());
    EXPECT_TRUE(data.usedCarsInShop.empty());
}

TEST_F(MarketTest, ShippedCatalogueStartingPlayer) {
    // A fresh record on the shipped catalogue with the scene's defaults.
    const auto loaded = LoadCarCatalogue(std::string(AUTOSALONE_SOURCE_DIR) + "/data/cars.json");
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    catalogue = loaded.value;
    market->randomInt = nullptr; // the real generator
    market->randomFloat = nullptr;
    GameData fresh;
    fresh.hasToTutorial = false;
    // Assigning into the existing object matters: the market services return the address of this
    // member.
    data = fresh;
    ShopHandler* shop = MakeShop();
    // The generator is not seeded here, so the rounds check ranges that must hold for whatever is
    // drawn instead of exact offers.
    for (int round = 0; round < 50; ++round) {
        shop->RefreshShop(true);
        ASSERT_GE(data.newCarsInShop.size(), static_cast<size_t>(shop->minCarsThatShow));
        ASSERT_LE(data.newCarsInShop.size(), static_cast<size_t>(shop->maxCarsThatShow));
        ASSERT_EQ(data.usedCarsInShop.size(), data.newCarsInShop.size());
        for (const CarGeneratedItem& item : data.usedCarsInShop) {
            const CarScripObj* car = shop->GetCarWhichIndexIs(item.carTypeIndex);
            ASSERT_NE(car, nullptr);
            EXPECT_LE(car->carLevel, 1);
            EXPECT_GE(item.madeKM, shop->minKilometerUsage);
            EXPECT_LE(item.madeKM, shop->maxKilometerUsage);
            EXPECT_GE(item.price, car->carPrice / 4);
            EXPECT_LE(item.price, car->carPrice);
            EXPECT_GT(item.boughtChance, 0);
            EXPECT_LE(item.boughtChance, 100);
            if (car->canChangeColor)
                EXPECT_LT(item.carColor.r, 255) << "a drawn channel never reaches 255";
            else
                EXPECT_EQ(item.carColor, CarColor{});
        }
        // For this starting player, 4900 is the only price the new market can offer.
        for (const CarGeneratedItem& item : data.newCarsInShop)
            EXPECT_EQ(item.price, 4900);
    }
}

TEST_F(MarketTest, SeededGeneratorReplaysTheDrawOrder) {
    // With the engine's generator seeded, replaying the draws by hand in the
    // order position, kilometres, red, green, blue must give the same offers.
    market->randomInt = nullptr;
    market->randomFloat = nullptr;
    catalogue = {Car(1, 1000, 1, true), Car(2, 3000), Car(3, 6000, 1, true)};
    ShopHandler* shop = MakeShop([](ShopHandler& s) {
        s.minCarsThatShow = 2;
        s.maxCarsThatShow = 4;
        s.minKilometerUsage = 1000;
        s.maxKilometerUsage = 90000;
    });
    data.moneyInWallet = 4000; // new market: positions 0..1, used market: all three
    // Seeding comes after MakeShop, so that nothing drawn during the start can shift the sequence.
    eng::Random::seed(1234);
    shop->RefreshShop(true);

    eng::Random::seed(1234);
    // The upper bound is excluded, so this gives 2 to 4 offers.
    const int n = eng::Random::range(2, 5);
    ASSERT_EQ(data.newCarsInShop.size(), static_cast<size_t>(n));
    ASSERT_EQ(data.usedCarsInShop.size(), static_cast<size_t>(n));
    auto replay = [&](const CarGeneratedItem& offer, int limit, bool used) {
        const CarScripObj& car = *shop->GetAllTheCars()[static_cast<size_t>(eng::Random::range(0, limit))];
        EXPECT_EQ(offer.carTypeIndex, car.carIndex);
        if (used) {
            // Repeats the shop's formula in 32-bit floats, because a different rounding could
            // change the drawn kilometre. For the model at 1000 the bound is 90000 / 18 + 1000 =
            // 6000, for the one at 6000 it is 90000 / 3 + 1000 = 31000.
            const float lower = std::clamp(
                90000.0f / (4000.0f * 4.5f / static_cast<float>(car.carPrice)) + 1000.0f, 1000.0f, 90000.0f);
            EXPECT_EQ(offer.madeKM, static_cast<std::int32_t>(eng::Random::range(lower, 90000.0f)));
        }
        CarColor colour;
        if (car.canChangeColor) {
            // Each channel has its own statement to fix the order of the draws. A model without
            // recolouring must draw nothing here, or every later offer would be out of step.
            colour.r = static_cast<std::uint8_t>(eng::Random::range(0, 255));
            colour.g = static_cast<std::uint8_t>(eng::Random::range(0, 255));
            colour.b = static_cast<std::uint8_t>(eng::Random::range(0, 255));
        }
        EXPECT_EQ(offer.carColor, colour);
    };
    // The whole new market is replayed before the used one, as the refresh fills them. The limits
    // 2 and 3 are one past the last position each market can reach.
    for (const CarGeneratedItem& offer : data.newCarsInShop)
        replay(offer, 2, false);
    for (const CarGeneratedItem& offer : data.usedCarsInShop)
        replay(offer, 3, true);
}
