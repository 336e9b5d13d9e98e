#pragma once
// A game scene reduced to the market and the network clock, with the game
// record, the catalogue and the random generator in the test's hands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "engine/scene/Prefab.h"
#include "engine/scene/Runtime.h"
#include "game/core/CarScripObj.h"
#include "game/core/GameData.h"
#include "game/market/ShopHandler.h"
#include "game/online/InternetHandler.h"
#include "tests/game/online/FakeNetwork.h"
#include "tests/testsupport/MarketServicesFake.h"

/// Answers the market's draws from a script and writes down every draw asked
/// for, so a test can check both the arguments and the order. With the script
/// used up, integer draws give their lower bound and float draws their upper one.
struct ScriptedRandom {
    std::vector<std::string> calls;
    std::deque<double> answers;

    std::int32_t Int(std::int32_t a, std::int32_t b) {
        calls.push_back("int " + std::to_string(a) + " " + std::to_string(b));
        return answers.empty() ? a : static_cast<std::int32_t>(Take());
    }
    float Float(float a, float b) {
        calls.push_back("float " + std::to_string(static_cast<long long>(a)) + " " +
                        std::to_string(static_cast<long long>(b)));
        return answers.empty() ? b : static_cast<float>(Take());
    }
    double Take() {
        const double v = answers.front();
        answers.pop_front();
        return v;
    }
};

inline CarScripObj Car(std::int32_t index, std::int32_t price, std::int32_t level = 1,
                       bool recolour = false) {
    CarScripObj c;
    c.carIndex = index;
    c.carPrice = price;
    c.carLevel = level;
    c.canChangeColor = recolour;
    c.carName = "Car" + std::to_string(index);
    return c;
}

/// Keeps TZ as the test found it.
class ZoneGuard {
  public:
    explicit ZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard() {
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    std::string saved_;
    bool had_ = false;
};

class MarketTest : public ::testing::Test {
  protected:
    GameData data;
    std::vector<CarScripObj> catalogue;
    ScriptedRandom random;
    std::shared_ptr<testsupport::MarketServicesFake> market;
    int& saves() { return market->saves; }
    std::vector<std::string> shown; // texts the market screen was given

    void SetUp() override {
        eng::Runtime::reset();
        // No real network in these tests: always reachable, every request fails
        // unless the test answers it (the version page never loads).
        network = std::make_shared<FakeNetwork>();
        data.hasToTutorial = false;
        market = testsupport::FakeMarket([this] { return &data; }, catalogue);
        market->randomInt = [this](std::int32_t a, std::int32_t b) { return random.Int(a, b); };
        market->randomFloat = [this](float a, float b) { return random.Float(a, b); };
        ShopHandler::OnMarketChanged.add(this, 0, [this](MarketEvent e) {
            if (e == MarketEvent::RefreshInfo && ShopHandler::SINGLETON)
                shown.push_back(ShopHandler::SINGLETON->refreshInfoText);
        });
    }
    void TearDown() override {
        eng::Runtime::reset();
        ShopHandler::OnMarketChanged.remove(this, 0);
    }

    void frames(int n) { eng::Runtime::get().run(n, 1.0 / 60.0); }

    /// A market (and clock) whose start has run; `setup` sets scene values before it.
    template <class F> ShopHandler* MakeShop(F setup) {
        eng::GameObject* go = eng::GameObject::create("Market");
        net = go->addComponent<InternetHandler>();
        net->UseNetwork(network);
        net->timeServers = {"http://time.test/"};
        net->versionPage = "http://version.test/page.txt";
        ShopHandler* shop = go->addComponent<ShopHandler>();
        shop->services = market;
        setup(*shop);
        frames(1);
        return shop;
    }
    ShopHandler* MakeShop() {
        return MakeShop([](ShopHandler&) {});
    }

    InternetHandler* net = nullptr;
    std::shared_ptr<FakeNetwork> network;
};
