// The road from the time server to a refreshed, saved market, with the real
// network layer against a local web server.
#include "engine/net/Network.h"
#include "engine/net/WebRequestSystem.h"
#include "engine/scene/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/core/DataHandler.h"
#include "game/core/DateText.h"
#include "game/core/GameConfig.h"
#include "game/core/GameManager.h"
#include "game/core/MessageHandler.h"
#include "game/dealership/SpecialDropHandler.h"
#include "game/market/ShopHandler.h"
#include "game/online/InternetHandler.h"
#include "tests/game/market/MarketFixture.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

const std::string kWaiting = "Sto prendendo l'ora...";
const std::string kDue = "Il mercato si e' appena aggiornato!";
const std::string kVersionPage = "Autosalone \u24e59.9\u24e5Banned:qualcuno\u24e5";

/// A port on which nothing listens.
int closedPort() {
    // The address is zeroed, so binding asks for port 0 and the system picks a free one, which
    // getsockname then reads back. The socket is closed without ever listening, so a connection to
    // that port is refused at once instead of hanging.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

class MarketOverHttp : public ::testing::Test {
  protected:
    // With local time equal to GMT, the dates expected below can be read straight off the server's
    // Date header.
    ZoneGuard zone{"UTC0"};
    fs::path dir;
    std::vector<std::string> shown; // the market screen's refresh text, one per check
    // Set when the Game scene is built, so it is null before the first enterGame() and points to a
    // new panel after each later one.
    MessageHandler* panel = nullptr;
    httplib::Server server;
    std::thread serverThread;
    int requests = 0;

    void SetUp() override {
        eng::Runtime::reset();
        DataHandler::ForgetRecord();
        // The handler is registered under this fixture and 0, and TearDown has to remove it with
        // the same pair, or the static event would call into a dead fixture.
        ShopHandler::OnMarketChanged.add(this, 0, [this](MarketEvent e) {
            if (e == MarketEvent::RefreshInfo && ShopHandler::SINGLETON)
                shown.push_back(ShopHandler::SINGLETON->refreshInfoText);
        });
        // Process id and test name together give each test its own save folder, so no record is
        // carried from one to the next.
        dir = fs::temp_directory_path() / ("autosalone-http-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        eng::Paths::setPersistentDataPath(dir);
        eng::Paths::setDataPath(std::string(AUTOSALONE_SOURCE_DIR) + "/data");
        GameConfig().Set("net.reachable", "yes"); // the test machine may have no default route

        // The game scene as far as the market's road needs it.
        eng::SceneManager::registerScene(0, "Menu", [](eng::SceneBuild&) {});
        eng::SceneManager::registerScene(1, "Intro", [](eng::SceneBuild&) {});
        // The builder runs again at each load of scene 2. A changed net.reachable therefore takes
        // effect when the scene is entered anew, because the network service is made here from the
        // current setting.
        eng::SceneManager::registerScene(2, "Game", [this](eng::SceneBuild& b) {
            b.addStep([this] {
                auto* drop = eng::GameObject::create("SpecialDrop");
                drop->addComponent<SpecialDropHandler>();
                panel = drop->addComponent<MessageHandler>();
                panel->panelAnimator = drop->addComponent<eng::Animator>();
                auto* market = eng::GameObject::create("Market");
                // The real network layer, as the game's scene builder hands it in.
                market->addComponent<InternetHandler>()->UseNetwork(
                    MakeRealNetworkService(GameConfig().getString("net.reachable")));
                market->addComponent<ShopHandler>();
            });
        });
        // The run's own objects, as the menu scene makes them.
        eng::GameObject::create("GameManager")->addComponent<GameManager>();
        auto* store = eng::GameObject::create("DataHandler")->addComponent<DataHandler>();
        store->hash = "chiave del test di rete";
        // The save folder has just been emptied, so this yields a new record, one that has never
        // refreshed its market.
        store->GetUserData();
        frames(3);
    }
    void TearDown() override {
        eng::Runtime::reset();
        // A test that never called startServer() has no thread to join. Where there is one it must
        // be joined here, since destroying a joinable std::thread ends the program.
        if (serverThread.joinable()) {
            server.stop();
            serverThread.join();
        }
        DataHandler::ForgetRecord();
        ShopHandler::OnMarketChanged.remove(this, 0);
        // The configuration outlives the fixture, so each setting a test may have changed is put
        // back for the tests that follow.
        GameConfig().Set("net.reachable", "auto");
        GameConfig().Set("net.clock", "auto");
        GameConfig().Set("net.timeServer", "http://127.0.0.1:8080/");
        GameConfig().Set("net.versionPage", "http://127.0.0.1:8080/version.txt");
        eng::Network::setReachabilityOverride("auto");
        fs::remove_all(dir);
    }

    // Registers the pages, binds to a free port and then serves from a second thread. Binding
    // comes before the thread starts, so the port is known on return. The wait loop gives the
    // server about a second, 500 turns of 2 ms, to come up.
    int startServer() {
        server.Get("/", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            // A fixed date makes the refreshed record predictable, whatever day the test runs.
            res.set_header("Date", "Wed, 06 Nov 2024 08:49:37 GMT");
            res.set_content("ok", "text/plain");
        });
        server.Get("/version.txt", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kVersionPage, "text/plain; charset=utf-8");
        });
        server.set_keep_alive_max_count(1); // close after each reply, so stopping does not wait on idle links
        const int port = server.bind_to_any_port("127.0.0.1");
        serverThread = std::thread([this] { server.listen_after_bind(); });
        for (int i = 0; i < 500 && !server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return port;
    }
    void pointAt(int port) {
        const std::string base = "http://127.0.0.1:" + std::to_string(port);
        GameConfig().Set("net.timeServer", base + "/");
        GameConfig().Set("net.versionPage", base + "/version.txt");
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Game time runs faster than real time: 60 steps are one game second but may take
            // little more than 30 ms, so a reply over the socket can span many frames.
            eng::Runtime::get().step(1.0 / 60.0);
            std::this_thread::sleep_for(
                std::chrono::microseconds(500)); // the server thread answers meanwhile
        }
    }
    /// Game seconds until the market screen shows `text` (or a bound).
    void secondsUntilShown(const std::string& text, int maxSeconds) {
        // The search covers all texts so far, so one that has already been replaced still ends the
        // wait. When the bound is reached it returns without a word, and the caller has to assert.
        for (int s = 0; s < maxSeconds && std::find(shown.begin(), shown.end(), text) == shown.end(); ++s)
            frames(60);
    }
    void enterGame() {
        eng::SceneManager::loadScene(2);
        frames(1);
    }
};

} // namespace

TEST_F(MarketOverHttp, DateHeaderRefreshesAndSavesTheMarket) {
    // The addresses are set before the scene is entered, so the clock built with it starts on the
    // test's server.
    pointAt(startServer());
    ASSERT_TRUE(DataHandler::data);
    ASSERT_EQ(DataHandler::data->lastShopRefreshDate, NullDateText()) << "a new record has never refreshed";
    enterGame();
    ASSERT_TRUE(InternetHandler::SINGLETON);
    EXPECT_EQ(InternetHandler::SINGLETON->screenSpaceMessageHandler.get(), panel);

    secondsUntilShown(kDue, 20);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), kWaiting);
    ASSERT_EQ(std::count(shown.begin(), shown.end(), kDue), 1) << "no refresh came";
    frames(60);
    // The refresh is recorded one second before the network time, 08:49:36 for a header of
    // 08:49:37. With a period of 30 minutes the next one falls at 09:19:36, which leaves 0:29:59.
    EXPECT_EQ(shown.back(), "Il mercato si aggiornera' in 0:29:59");
    EXPECT_GE(requests, 1);

    // The refreshed market, as written to the save file.
    const GameData& live = *DataHandler::data;
    EXPECT_EQ(live.lastShopRefreshDate, "2024-11-06 08:49:36");
    EXPECT_FALSE(live.newCarsInShop.empty());
    EXPECT_EQ(live.usedCarsInShop.size(), live.newCarsInShop.size());
    // Read back from disk, so this proves the save took place after the new cars were put in, not
    // before.
    const std::optional<GameData> saved = DataHandler::SINGLETON->LoadGame();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->lastShopRefreshDate, live.lastShopRefreshDate);
    EXPECT_EQ(saved->newCarsInShop, live.newCarsInShop);
    EXPECT_EQ(saved->usedCarsInShop, live.usedCarsInShop);

    // The version page was read on the way and announced the newer version.
    EXPECT_TRUE(panel->PanelText() == "E' uscita una nuova versione di gioco (v9.9)" ||
                panel->MessageExists("E' uscita una nuova versione di gioco (v9.9)"))
        << panel->PanelText();
}

TEST_F(MarketOverHttp, WithoutAServerTheNetworkClockWaits) {
    // In this mode the device's clock does not stand in, so without a server the time stays
    // unknown.
    GameConfig().Set("net.clock", "network");
    pointAt(closedPort());
    enterGame();
    frames(60 * 6);
    ASSERT_EQ(shown.size(), 5u);
    for (const std::string& t : shown)
        EXPECT_EQ(t, kWaiting);
    EXPECT_EQ(DataHandler::data->lastShopRefreshDate, NullDateText());
    EXPECT_TRUE(DataHandler::data->newCarsInShop.empty());
    EXPECT_TRUE(DataHandler::data->usedCarsInShop.empty());
    // The file must still hold the never-refreshed date, so waiting has not written an invented
    // time.
    EXPECT_EQ(DataHandler::SINGLETON->LoadGame()->lastShopRefreshDate, NullDateText());
    EXPECT_EQ(panel->PanelText(), "");

    // Told there is no internet, the market asks the player to connect instead.
    GameConfig().Set("net.reachable", "no");
    // Leaving for the menu and coming back rebuilds the market with the new reachability. The
    // texts are cleared in between so that those of the first visit do not count.
    eng::SceneManager::loadScene(0);
    frames(1);
    shown.clear();
    enterGame();
    frames(60 * 3);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Connettiti ad internet per aggiornare il mercato");
}

TEST_F(MarketOverHttp, AHangingServerIsWaitedForNotPiledOn) {
    // Both the time and the version page hang; each request gives up after its timeout.
    // Static: a handler still sleeping when the test body returns must not read a dead frame.
    static std::atomic<int> hung;
    static std::atomic<bool> release;
    // Statics keep their values when the test is repeated in one process, so both are set again
    // here.
    hung = 0;
    release = false;
    // The page is added before startServer() begins to listen. Its handler sleeps for up to 3
    // seconds, 300 turns of 10 ms, or until released.
    server.Get("/hang", [](const httplib::Request&, httplib::Response& res) {
        ++hung;
        for (int i = 0; i < 300 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content("late", "text/plain");
    });
    const int port = startServer();
    GameConfig().Set("net.timeServer", "http://127.0.0.1:" + std::to_string(port) + "/hang");
    GameConfig().Set("net.versionPage", "http://127.0.0.1:" + std::to_string(port) + "/hang");
    GameConfig().Set("net.clock", "network");
    enterGame();
    ASSERT_TRUE(InternetHandler::SINGLETON);
    // The limits are members of the component, so they can be set only once the scene has made it.
    // At 0.3 seconds they are far below the handler's 3, so requests end by timeout and not by the
    // late reply.
    InternetHandler::SINGLETON->timeRequestLimits.timeoutSeconds = 0.3;
    InternetHandler::SINGLETON->pageRequestLimits.timeoutSeconds = 0.3;

    int mostInFlight = 0;
    for (int s = 0; s < 60; ++s)
        for (int f = 0; f < 60; ++f) {
            frames(1);
            // Sampled in each frame, because a short pile-up between two market checks would be
            // missed by looking once a second.
            mostInFlight = std::max(mostInFlight, eng::WebRequestSystem::get().inFlight());
        }
    // Lets sleeping handlers return early, so TearDown does not have to sit out their full 3
    // seconds.
    release = true;
    ASSERT_GE(shown.size(), 59u);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), kWaiting), static_cast<long>(shown.size()));
    EXPECT_LE(mostInFlight, 2) << "one time request and one version request at most";
    EXPECT_GE(hung.load(), 2);
    // One time request per check would come to about 60 in this span, so staying under 40 shows
    // that a pending request holds back new ones.
    EXPECT_LT(hung.load(), 40) << "not a new request every game second";
    std::printf("%d requests reached the hanging server in 60 game seconds\n", hung.load());
}
