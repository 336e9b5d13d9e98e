#include "tests/game/market/MarketFixture.h"

#include "game/core/DataHandler.h"

namespace {
const std::string kDue = "Il mercato si e' appena aggiornato!";
const std::string kWaiting = "Sto prendendo l'ora...";
const std::string kOffline = "Connettiti ad internet per aggiornare il mercato";

/// A time server reached through the clock's link: each request answers
/// after `delayFrames` checks of done() with `header` (nullopt: fails).
struct FakeTimeServer {
    std::optional<std::string> header;
    int delayFrames = 0;
    int requests = 0;

    InternetHandler::TimeRequest Start(const std::string&) {
        ++requests;
        auto polls = std::make_shared<int>(0);
        return {[this, polls] { return ++*polls > delayFrames; }, [this] { return header; }};
    }
};
} // namespace

class ClockTest : public MarketTest {
  protected:
    ZoneGuard zone{"UTC0"};
    FakeTimeServer server;

    void SetUp() override {
        MarketTest::SetUp();
        catalogue = {Car(1, 4900, 1, true), Car(2, 6200)};
        data.moneyInWallet = 100000;
        InternetHandler::links.startTimeRequest = [this](const std::string& url) {
            return server.Start(url);
        };
    }
};

TEST_F(ClockTest, MonthNames) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"JAN", 1}, {"FEB", 2}, {"MAY", 5}, {"SEP", 9}, {"DEC", 12}, {"jan", -1}, {"JANUARY", -1}, {"", -1}};
    for (auto [month, number] : cases)
        EXPECT_EQ(InternetHandler::FromMonthToNumber(month), number) << month;
}

TEST_F(ClockTest, DateHeaderInZoneOneHourEast) {
    ZoneGuard east("UTC-1"); // POSIX signs are inverted: one hour east of Greenwich
    EXPECT_EQ(InternetHandler::ParseDateHeader("Sun, 06 Nov 1994 08:49:37 GMT"),
              (LocalDateTime{1994, 11, 6, 9, 49, 37}));
    EXPECT_EQ(InternetHandler::ParseDateHeader("Sat, 31 Dec 2022 23:30:00 GMT"),
              (LocalDateTime{2023, 1, 1, 0, 30, 0}));
    EXPECT_EQ(InternetHandler::ParseDateHeader("Mon, 02 jan 2023 10:00:00 GMT"),
              (LocalDateTime{2023, 1, 2, 11, 0, 0}))
        << "the month is upper-cased first";
    for (const char* bad :
         {"Mon, 02 JANUARY 2023 10:00:00 GMT", "", "Sun,", "Sun, 06 Nov 1994", "garbage text here !",
          "Sun, 31 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 25:49:37 GMT", "Sun,  06 Nov 1994 08:49:37 GMT"})
        EXPECT_EQ(InternetHandler::ParseDateHeader(bad), std::nullopt) << '"' << bad << '"';
}

TEST_F(ClockTest, CountdownTexts) {
    struct Case {
        const char* name;
        LocalDateTime last;
        std::int32_t minutes;
        LocalDateTime now;
        std::string text;
        LocalDateTime after;
    } cases[] = {
        {"one second left",
         {2024, 3, 1, 10, 0, 0},
         60,
         {2024, 3, 1, 10, 59, 59},
         "Il mercato si aggiornera' in 0:0:1",
         {2024, 3, 1, 11, 0, 0}},
        {"due, the clock stands",
         {2024, 3, 1, 10, 0, 0},
         60,
         {2024, 3, 1, 11, 0, 0},
         kDue,
         {2024, 3, 1, 11, 0, 0}},
        {"long past due", {2001, 1, 1, 1, 11, 11}, 60, {2024, 3, 1, 9, 0, 0}, kDue, {2024, 3, 1, 9, 0, 0}},
        {"across midnight",
         {2024, 3, 1, 23, 50, 0},
         30,
         {2024, 3, 2, 0, 5, 0},
         "Il mercato si aggiornera' in 0:15:0",
         {2024, 3, 2, 0, 5, 1}},
        {"whole days dropped",
         {2024, 3, 1, 9, 59, 59},
         1500,
         {2024, 3, 1, 10, 0, 0},
         "Il mercato si aggiornera' in 0:59:59",
         {2024, 3, 1, 10, 0, 1}},
        {"end of February in a leap year",
         {2024, 2, 29, 23, 0, 0},
         120,
         {2024, 3, 1, 0, 0, 0},
         "Il mercato si aggiornera' in 1:0:0",
         {2024, 3, 1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Runtime::reset();
        ShopHandler* shop = MakeShop([&](ShopHandler& s) { s.shopRefreshTimeInMinutes = c.minutes; });
        net->Inizialize(c.last);
        net->networkTime = c.now;
        EXPECT_EQ(net->GetRemainingTimeForShopRefresh(), c.text);
        EXPECT_EQ(net->networkTime, c.after);
        (void)shop;
    }
}

TEST_F(ClockTest, FirstCountdownAfterARefresh) {
    for (std::int32_t minutes : {60, 1500}) {
        SCOPED_TRACE(minutes);
        eng::Runtime::reset();
        ShopHandler* shop = MakeShop([&](ShopHandler& s) { s.shopRefreshTimeInMinutes = minutes; });
        net->networkTime = {2024, 6, 1, 0, 0, 0};
        shop->RefreshShop(false);
        EXPECT_EQ(data.lastShopRefreshDate, "2024-05-31 23:59:59");
        EXPECT_EQ(net->GetRemainingTimeForShopRefresh(), "Il mercato si aggiornera' in 0:59:59");
    }
}

TEST_F(ClockTest, CheckRefreshesWhenDueAndCountsOn) {
    ShopHandler* shop = MakeShop([](ShopHandler& s) { s.shopRefreshTimeInMinutes = 60; });
    net->Inizialize({2024, 3, 1, 10, 0, 0});
    net->networkTime = {2024, 3, 1, 10, 59, 59};

    shop->CheckIfIsNeededToRefreshShop();
    EXPECT_EQ(shown.back(), "Il mercato si aggiornera' in 0:0:1");
    EXPECT_EQ(saves, 0);

    shop->CheckIfIsNeededToRefreshShop();
    EXPECT_EQ(shown.back(), kDue);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(data.newCarsInShop.empty());
    EXPECT_EQ(data.lastShopRefreshDate, "2024-03-01 10:59:59");

    shop->CheckIfIsNeededToRefreshShop();
    EXPECT_EQ(shown.back(), "Il mercato si aggiornera' in 0:59:59");
    EXPECT_EQ(saves, 1);
}

TEST_F(ClockTest, IdleUntilInitialised) {
    ShopHandler* shop = MakeShop();
    frames(200); // the repeating check runs, but the clock has no last refresh yet
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(server.requests, 0);
    EXPECT_EQ(saves, 0);
    (void)shop;
}

TEST_F(ClockTest, UnknownTimeNeverCountsDownNorRefreshes) {
    MakeShop();
    net->Inizialize(kNullDateTime);
    server.header = std::nullopt; // every request fails
    frames(60 * 5 + 10);
    ASSERT_EQ(shown.size(), 5u);
    for (const std::string& t : shown)
        EXPECT_EQ(t, kWaiting);
    EXPECT_EQ(server.requests, 5) << "a new request every check";
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(data.newCarsInShop.empty());

    InternetHandler::links.internetReachable = [] { return false; };
    shown.clear();
    frames(60 * 2);
    EXPECT_EQ(shown, (std::vector<std::string>{kOffline, kOffline}));
    EXPECT_EQ(server.requests, 5);

    // A reply without a readable date leaves the time unknown too.
    InternetHandler::links.internetReachable = nullptr;
    server.header = "Sun, 06 JANUARY 1994 08:49:37 GMT";
    shown.clear();
    frames(60 * 2);
    EXPECT_EQ(shown, (std::vector<std::string>{kWaiting, kWaiting}));
    EXPECT_EQ(net->networkTime, net->nullDateTime);
}

TEST_F(ClockTest, TimeFromServerRefreshesANewRecord) {
    MakeShop([](ShopHandler& s) { s.shopRefreshTimeInMinutes = 30; });
    net->Inizialize(kNullDateTime); // a new record has never refreshed
    server.header = "Wed, 06 Nov 2024 08:49:37 GMT";
    server.delayFrames = 3;
    frames(60 * 3 + 5);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], kWaiting);
    EXPECT_EQ(shown[1], kDue);
    EXPECT_EQ(shown[2], "Il mercato si aggiornera' in 0:29:59");
    EXPECT_EQ(data.lastShopRefreshDate, "2024-11-06 08:49:36");
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(data.newCarsInShop.empty());
    EXPECT_EQ(data.usedCarsInShop.size(), data.newCarsInShop.size());

    // Pausing forgets the time; the last refresh is kept.
    net->networkTime = net->nullDateTime;
    frames(60);
    EXPECT_EQ(shown.back(), kWaiting);
    EXPECT_EQ(net->lastDateShopRefreshed, (LocalDateTime{2024, 11, 6, 8, 49, 36}));
}

TEST_F(ClockTest, SecondNetworkComponentRemovesItself) {
    MakeShop();
    eng::GameObject* second = eng::GameObject::create("Second");
    second->addComponent<InternetHandler>();
    frames(1);
    EXPECT_EQ(InternetHandler::SINGLETON.get(), net);
    EXPECT_EQ(eng::GameObject::find("Second"), nullptr);
}

TEST_F(ClockTest, SaveStoreArmsAndResetsTheClock) {
    MakeShop();
    ASSERT_TRUE(DataHandler::OnInizialize.hasHandlers());
    DataHandler::OnInizialize.raise({2024, 3, 1, 10, 0, 0});
    EXPECT_TRUE(net->IsInizialised());
    EXPECT_EQ(net->lastDateShopRefreshed, (LocalDateTime{2024, 3, 1, 10, 0, 0}));
    DataHandler::OnResetRefreshTime.raise();
    EXPECT_EQ(net->lastDateShopRefreshed, net->nullDateTime);
    eng::destroy(net->gameObject());
    frames(1);
    EXPECT_FALSE(DataHandler::OnInizialize.hasHandlers()) << "a destroyed clock must not be called";
}
