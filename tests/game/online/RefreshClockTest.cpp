/*
 * Tests the clock behind the market's refresh: reading date headers, counting down, and choosing
 * between network time and the device's clock. Some tests set networkTime and call the methods
 * directly; others arm the clock with Inizialize and run frames, where the repeating check comes
 * about once per 60 frames and adds one text to `shown`. FakeTimeServer supplies the replies
 * through the fake network's `answer` hook, and saves() tells how often the record was written. No
 * real time passes in any of this, so dates and texts can be compared exactly.
 */
#include "tests/game/market/MarketFixture.h"

#include "game/core/DataHandler.h"

namespace {
const std::string kDue = "Il mercato si e' appena aggiornato!";
const std::string kWaiting = "Sto prendendo l'ora...";
const std::string kOffline = "Connettiti ad internet per aggiornare il mercato";

/// A time server behind the fake network: each request answers after
/// `delayFrames` polls with `header` (nullopt: fails).
struct FakeTimeServer {
    std::optional<std::string> header;
    int delayFrames = 0;
    int requests = 0;

    std::shared_ptr<FakeReply> Start(const std::string&) {
        // Counted when the request starts, so one that never gets an answer is counted too.
        ++requests;
        if (!header) {
            // The reply keeps ok at false, so it still takes its polls before it is done and then
            // reports failure.
            auto failed = std::make_shared<FakeReply>();
            failed->delayPolls = delayFrames;
            return failed;
        }
        return FakeNetwork::Date(*header, delayFrames);
    }
};
} // namespace

class ClockTest : public MarketTest {
  protected:
    ZoneGuard zone{"UTC0"};
    FakeTimeServer server;

    void SetUp() override {
        MarketTest::SetUp();
        // A refresh needs cars to offer; with these two the tests can tell a refreshed market from
        // an untouched one.
        catalogue = {Car(1, 4900, 1, true), Car(2, 6200)};
        data.moneyInWallet = 100000;
        // Addresses other than the time server's, such as the version page, get nullptr, which the
        // fake network turns into a reply that fails at once. The hook reads the `server` member
        // at each call, so a test may replace that member at any point.
        network->answer = [this](const std::string& url) {
            return url == "http://time.test/" ? server.Start(url) : nullptr;
        };
    }
};

TEST_F(ClockTest, MonthNames) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"JAN", 1}, {"FEB", 2}, {"MAY", 5}, {"SEP", 9}, {"DEC", 12}, {"jan", -1}, {"JANUARY", -1}, {"", -1}};
    // The match is exact, three capital letters; lower case, a full month name and an empty text
    // all give -1.
    for (auto [month, number] : cases)
        EXPECT_EQ(InternetHandler::FromMonthToNumber(month), number) << month;
}

TEST_F(ClockTest, DateHeaderInZoneOneHourEast) {
    ZoneGuard east("UTC-1"); // POSIX signs are inverted: one hour east of Greenwich
    EXPECT_EQ(InternetHandler::ParseDateHeader("Wed, 06 Nov 2024 08:49:37 GMT"),
              (LocalDateTime{2024, 11, 6, 9, 49, 37}));
    // One hour more turns 23:30 on 31 December 2022 into 00:30 on 1 January 2023, so the shift has
    // to carry through day, month and year.
    EXPECT_EQ(InternetHandler::ParseDateHeader("Sat, 31 Dec 2022 23:30:00 GMT"),
              (LocalDateTime{2023, 1, 1, 0, 30, 0}));
    EXPECT_EQ(InternetHandler::ParseDateHeader("Mon, 02 jan 2023 10:00:00 GMT"),
              (LocalDateTime{2023, 1, 2, 11, 0, 0}))
        << "the month is upper-cased first";
    // Years the network cannot mean are no date: before 2001, after 2200.
    EXPECT_EQ(InternetHandler::ParseDateHeader("Mon, 01 Jan 2001 00:00:00 GMT"),
              (LocalDateTime{2001, 1, 1, 1, 0, 0}));
    // Noon keeps the date in 2200 both in GMT and one hour east, so the result does not hang on
    // which of the two years is tested. The refused 22:00 on 31 December 2000 is 23:00 here and
    // likewise stays in 2000.
    EXPECT_EQ(InternetHandler::ParseDateHeader("Wed, 31 Dec 2200 12:00:00 GMT"),
              (LocalDateTime{2200, 12, 31, 13, 0, 0}));
    for (const char* bad :
         {"Sun, 06 Nov 1994 08:49:37 GMT", "Sun, 31 Dec 2000 22:00:00 GMT", "Thu, 01 Jan 2201 00:00:00 GMT",
          "Fri, 31 Dec 9999 23:59:59 GMT", "Mon, 02 JANUARY 2023 10:00:00 GMT", "", "Sun,",
          "Sun, 06 Nov 1994", "garbage text here !", "Sun, 31 Nov 1994 08:49:37 GMT",
          "Sun, 06 Nov 1994 25:49:37 GMT", "Sun,  06 Nov 1994 08:49:37 GMT"})
        EXPECT_EQ(InternetHandler::ParseDateHeader(bad), std::nullopt) << '"' << bad << '"';
}

TEST_F(ClockTest, CountdownTexts) {
    // `after` is the network time once the text has been read: asking for the countdown also moves
    // the clock on by one second, except when the refresh is due, when it stands still.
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
    // Worked cases: 23:50 plus 30 minutes is 00:20, so at 00:05 the text says 0:15:0, without
    // leading zeros. A period of 1500 minutes is 25 hours; one second into it 24:59:59 remain, and
    // with the whole day dropped the text says 0:59:59.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new shop and clock, so the one second added by the case before does not
        // leak in.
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
        // The refresh is dated one second before now, here 23:59:59 on the day before. With 60
        // minutes the next falls at 00:59:59, which leaves 0:59:59; with 1500 it falls a day
        // later, and the dropped day gives the same text.
        shop->RefreshShop(false);
        EXPECT_EQ(data.lastShopRefreshDate, "2024-05-31 23:59:59");
        EXPECT_EQ(net->GetRemainingTimeForShopRefresh(), "Il mercato si aggiornera' in 0:59:59");
    }
}

TEST_F(ClockTest, CheckRefreshesWhenDueAndCountsOn) {
    ShopHandler* shop = MakeShop([](ShopHandler& s) { s.shopRefreshTimeInMinutes = 60; });
    net->Inizialize({2024, 3, 1, 10, 0, 0});
    net->networkTime = {2024, 3, 1, 10, 59, 59};

    // This check uses up the last second and leaves the clock at 11:00:00, which makes the next
    // one due.
    shop->CheckIfIsNeededToRefreshShop();
    EXPECT_EQ(shown.back(), "Il mercato si aggiornera' in 0:0:1");
    EXPECT_EQ(saves(), 0);

    shop->CheckIfIsNeededToRefreshShop();
    EXPECT_EQ(shown.back(), kDue);
    EXPECT_EQ(saves(), 1);
    EXPECT_FALSE(data.newCarsInShop.empty());
    EXPECT_EQ(data.lastShopRefreshDate, "2024-03-01 10:59:59");

    // The clock stood still at 11:00:00 during the refresh, and the record says 10:59:59, so 59
    // minutes and 59 seconds remain. A countdown alone writes no save.
    shop->CheckIfIsNeededToRefreshShop();
    EXPECT_EQ(shown.back(), "Il mercato si aggiornera' in 0:59:59");
    EXPECT_EQ(saves(), 1);
}

TEST_F(ClockTest, IdleUntilInitialised) {
    // Inizialize is deliberately not called here, so the check has nothing to count from: no text,
    // no request, no save.
    ShopHandler* shop = MakeShop();
    frames(200); // the repeating check runs, but the clock has no last refresh yet
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(server.requests, 0);
    EXPECT_EQ(saves(), 0);
    (void)shop;
}

TEST_F(ClockTest, UnknownTimeNeverCountsDownNorRefreshes) {
    MakeShop();
    net->clockMode = InternetHandler::ClockMode::Network; // the device clock never stands in
    net->Inizialize(kNullDateTime);
    server.header = std::nullopt; // every request fails
    // Five game seconds and a margin of ten frames, so the fifth check falls inside the run and
    // the sixth does not.
    frames(60 * 5 + 10);
    ASSERT_EQ(shown.size(), 5u);
    for (const std::string& t : shown)
        EXPECT_EQ(t, kWaiting);
    EXPECT_EQ(server.requests, 5) << "a new request every check";
    EXPECT_EQ(saves(), 0);
    EXPECT_TRUE(data.newCarsInShop.empty());

    network->reachable = false;
    shown.clear();
    frames(60 * 2);
    EXPECT_EQ(shown, (std::vector<std::string>{kOffline, kOffline}));
    // Still five: while offline the checks show their text without sending a request.
    EXPECT_EQ(server.requests, 5);

    // A reply without a readable date leaves the time unknown too.
    network->reachable = true;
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
    // Three polls put the answer between the first check and the second, so the first has to wait
    // and the second finds the time known.
    server.delayFrames = 3;
    frames(60 * 3 + 5);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], kWaiting);
    EXPECT_EQ(shown[1], kDue);
    EXPECT_EQ(shown[2], "Il mercato si aggiornera' in 0:29:59");
    EXPECT_EQ(data.lastShopRefreshDate, "2024-11-06 08:49:36");
    EXPECT_EQ(saves(), 1);
    EXPECT_FALSE(data.newCarsInShop.empty());
    EXPECT_EQ(data.usedCarsInShop.size(), data.newCarsInShop.size());

    // Pausing forgets the time; the last refresh is kept.
    net->networkTime = net->nullDateTime;
    // With the time gone the next check says it is waiting and has to ask again, although the
    // server still answers.
    frames(60);
    EXPECT_EQ(shown.back(), kWaiting);
    EXPECT_EQ(net->lastDateShopRefreshed, (LocalDateTime{2024, 11, 6, 8, 49, 36}));
}

TEST_F(ClockTest, SecondNetworkComponentRemovesItself) {
    MakeShop();
    eng::GameObject* second = eng::GameObject::create("Second");
    second->addComponent<InternetHandler>();
    // The surplus component takes its whole object with it, and the frame is needed before the
    // object can no longer be found.
    frames(1);
    EXPECT_EQ(InternetHandler::SINGLETON.get(), net);
    EXPECT_EQ(eng::GameObject::find("Second"), nullptr);
}

TEST_F(ClockTest, SaveStoreArmsAndResetsTheClock) {
    MakeShop();
    // The clock hooks itself to these static events when it is made; raising them here plays the
    // part of the save store.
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

TEST_F(ClockTest, AutoClockTable) {
    // Period 30 minutes throughout. The device's clock is far from the
    // network's where it must not matter, so a wrong source shows in the dates.
    const LocalDateTime kFarFuture{9999, 12, 31, 23, 59, 59};
    const std::string kCountdownFull = "Il mercato si aggiornera' in 0:30:0";
    // An empty `lastRefresh` means that no refresh and no save may happen; an empty `screen` skips
    // the check of the screen text.
    struct Case {
        const char* name;
        InternetHandler::ClockMode mode;
        bool reachable;
        std::optional<std::string> header;
        LocalDateTime last;
        LocalDateTime device;
        int checks;
        std::vector<std::string> texts; // the first `checks` texts shown
        std::string lastRefresh;        // in the record afterwards
        std::string screen;             // what the market screen says after the last check
    };
    // In Auto mode with a reachable network but no answer, the clock waits through fifteen checks;
    // at the sixteenth the device's clock stands in and the refresh is due.
    std::vector<std::string> fifteenWaits(15, kWaiting);
    std::vector<std::string> waitsThenDue = fifteenWaits;
    waitsThenDue.push_back(kDue);
    // A device clock ten minutes behind the last refresh would leave 40 minutes of a 30 minute
    // period, so the countdown is held at the full 0:30:0 and runs on from there. A last refresh
    // in the year 9999 is instead due at once, and is replaced by a date from the current clock.
    const Case cases[] = {
        {"server answers",
         InternetHandler::ClockMode::Auto,
         true,
         "Wed, 06 Nov 2024 08:49:37 GMT",
         kNullDateTime,
         {2030, 1, 1, 0, 0, 0},
         3,
         {kWaiting, kDue, "Il mercato si aggiornera' in 0:29:59"},
         "2024-11-06 08:49:36",
         "Il mercato si aggiornera' in 0:29:59 (ora di internet)"},
        {"offline from the start",
         InternetHandler::ClockMode::Auto,
         false,
         "Wed, 06 Nov 2024 08:49:37 GMT",
         kNullDateTime,
         {2024, 3, 1, 12, 0, 0},
         2,
         {kDue, "Il mercato si aggiornera' in 0:29:59"},
         "2024-03-01 11:59:59",
         "Il mercato si aggiornera' in 0:29:59 (ora del dispositivo)"},
        {"no server answers for 15 s",
         InternetHandler::ClockMode::Auto,
         true,
         std::nullopt,
         kNullDateTime,
         {2024, 3, 1, 12, 0, 0},
         16,
         waitsThenDue,
         "2024-03-01 11:59:59",
         kDue + " (ora del dispositivo)"},
        {"device clock set back before the last refresh",
         InternetHandler::ClockMode::Auto,
         false,
         std::nullopt,
         {2024, 3, 1, 12, 0, 0},
         {2024, 3, 1, 11, 50, 0},
         2,
         {kCountdownFull, "Il mercato si aggiornera' in 0:29:59"},
         "",
         ""},
        {"a far-future last refresh heals at the next good date",
         InternetHandler::ClockMode::Auto,
         true,
         "Wed, 06 Nov 2024 08:49:37 GMT",
         kFarFuture,
         {2030, 1, 1, 0, 0, 0},
         2,
         {kWaiting, kDue},
         "2024-11-06 08:49:36",
         ""},
        {"a far-future last refresh heals offline too",
         InternetHandler::ClockMode::Auto,
         false,
         std::nullopt,
         kFarFuture,
         {2024, 3, 1, 12, 0, 0},
         1,
         {kDue},
         "2024-03-01 11:59:59",
         ""},
        {"network clock offline waits for ever",
         InternetHandler::ClockMode::Network,
         false,
         std::nullopt,
         kNullDateTime,
         {2024, 3, 1, 12, 0, 0},
         20,
         std::vector<std::string>(20, kOffline),
         "",
         kOffline},
        {"network clock without a server waits for ever",
         InternetHandler::ClockMode::Network,
         true,
         std::nullopt,
         kNullDateTime,
         {2024, 3, 1, 12, 0, 0},
         20,
         std::vector<std::string>(20, kWaiting),
         "",
         kWaiting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Runtime::reset();
        shown.clear();
        // saves() returns a reference to the counter, so it can be set back to zero for each case.
        saves() = 0;
        data = GameData{};
        data.hasToTutorial = false;
        data.moneyInWallet = 100000;
        network->reachable = c.reachable;
        network->clock = c.device;
        // Replacing the whole server also puts its request counter back to zero, which the offline
        // cases rely on.
        server = FakeTimeServer{c.header};
        MakeShop([](ShopHandler& s) { s.shopRefreshTimeInMinutes = 30; });
        net->clockMode = c.mode;
        net->Inizialize(c.last);
        frames(60 * c.checks + 5);
        ASSERT_GE(shown.size(), static_cast<size_t>(c.checks));
        // Just the first `checks` texts are compared, so a further check inside the five spare
        // frames would do no harm.
        EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + c.checks), c.texts);
        EXPECT_EQ(saves(), c.lastRefresh.empty() ? 0 : 1);
        if (!c.lastRefresh.empty()) {
            EXPECT_EQ(data.lastShopRefreshDate, c.lastRefresh);
            EXPECT_FALSE(data.newCarsInShop.empty());
        }
        if (!c.screen.empty()) {
            // The screen text is the plain text of the last listed check with the source of the
            // time added, internet or device. While the time is unknown nothing is added.
            EXPECT_EQ(net->RefreshInfoForScreen(shown[static_cast<size_t>(c.checks - 1)]), c.screen);
        }
        if (!c.reachable) {
            EXPECT_EQ(server.requests, 0) << "offline: no request";
        }
    }
}

TEST_F(ClockTest, ServerLostAfterARefreshTheDeviceClockTakesOver) {
    MakeShop([](ShopHandler& s) { s.shopRefreshTimeInMinutes = 30; });
    net->Inizialize(kNullDateTime);
    server.header = "Wed, 06 Nov 2024 08:49:37 GMT";
    frames(60 * 2 + 5);
    ASSERT_EQ(shown, (std::vector<std::string>{kWaiting, kDue}));

    // The server goes away; a pause forgets the time. Ten minutes later by the device's clock:
    server.header = std::nullopt;
    network->clock = {2024, 11, 6, 8, 59, 37};
    net->networkTime = net->nullDateTime;
    shown.clear();
    // As with a server that never answered, fifteen checks wait and the sixteenth uses the
    // device's clock.
    frames(60 * 16 + 5);
    ASSERT_EQ(shown.size(), 16u);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), kWaiting), 15);
    // The last refresh was recorded at 08:49:36, so the next is due at 09:19:36. The device says
    // 08:59:37, which leaves 0:19:59.
    EXPECT_EQ(shown.back(), "Il mercato si aggiornera' in 0:19:59") << "counts on from the last refresh";
    EXPECT_EQ(net->CurrentClockSource(), InternetHandler::ClockSource::Device);
    EXPECT_EQ(saves(), 1);

    // Once a server answers again, its time replaces the device's.
    server.header = "Wed, 06 Nov 2024 09:00:37 GMT";
    // The clock keeps asking while it runs on device time, and these 31 game seconds are long
    // enough for such a retry to come round.
    frames(60 * 31);
    EXPECT_EQ(net->CurrentClockSource(), InternetHandler::ClockSource::Network);
}

TEST_F(ClockTest, AHangingServerGetsOneRequestAtATime) {
    MakeShop();
    net->clockMode = InternetHandler::ClockMode::Network;
    net->Inizialize(kNullDateTime);
    server.header = "Wed, 06 Nov 2024 08:49:37 GMT";
    // The reply would need over a billion polls, far more than the 2400 frames run here can make.
    server.delayFrames = 1 << 30; // never answers, nor does the version page
    network->answer = [this](const std::string& url) {
        return url == net->versionPage ? FakeNetwork::Page("", 1 << 30) : server.Start(url);
    };
    frames(60 * 40);
    EXPECT_EQ(shown.size(), 40u);
    // Forty checks went by and one request was made: while it is in flight, later checks show the
    // waiting text and start no other.
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(std::count(network->requests.begin(), network->requests.end(), net->versionPage), 1);
    EXPECT_TRUE(net->TimeRequestInFlight());

    // With several servers, one that fails hands over to the next in the same task.
    eng::Runtime::reset();
    // The request log belongs to the fake network and not to the runtime, so the reset above does
    // not empty it.
    network->requests.clear();
    network->answer = [this](const std::string& url) {
        return url == "http://time.test/" ? server.Start(url) : nullptr;
    };
    MakeShop();
    net->clockMode = InternetHandler::ClockMode::Network;
    // The first address gets nullptr from the hook and so fails at once; the second one has the
    // time.
    net->timeServers = {"http://down.test/", "http://time.test/"};
    net->Inizialize(kNullDateTime);
    // Brings back a server without delay before the first frame runs, so the endless reply from
    // the first half is gone.
    server = FakeTimeServer{"Wed, 06 Nov 2024 08:49:37 GMT"};
    frames(60 + 5);
    EXPECT_EQ(shown.back(), kWaiting);
    // The second check is due already, so the time must have come from the second server after the
    // first check. Had the failure been left for a later check to follow up, this one would still
    // be waiting.
    frames(60);
    EXPECT_EQ(shown.back(), kDue);
    EXPECT_EQ(std::count(network->requests.begin(), network->requests.end(), "http://down.test/"), 1);
}
