#include "game/market/CurrencyHandler.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "game/core/DataHandler.h"
#include "game/core/MessageHandler.h"
#include "game/online/InternetHandler.h"

#include <gtest/gtest.h>

namespace {

// A wallet on a fresh record with the screen-space panel wired as the game scene wires it.
class Wallet : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Runtime::reset();
        DataHandler::ForgetRecord();
        DataHandler::data = std::make_unique<GameData>();
        changes = 0;
        wallet = eng::GameObject::create("wallet")->addComponent<CurrencyHandler>();
        auto* net = eng::GameObject::create("net")->addComponent<InternetHandler>();
        panel = eng::GameObject::create("panel")->addComponent<MessageHandler>();
        net->screenSpaceMessageHandler = panel;
        CurrencyHandler::OnMoneyChanged.add(this, 1, [this] { ++changes; });
        eng::Runtime::get().step(1.0 / 60.0);
    }
    void TearDown() override {
        CurrencyHandler::OnMoneyChanged.removeAll(this);
        eng::Runtime::reset();
        DataHandler::ForgetRecord();
    }
    void setMoney(int m) { DataHandler::data->moneyInWallet = m; }
    int money() const { return DataHandler::data->moneyInWallet; }
    std::string shown() const { return panel->PanelText(); }

    CurrencyHandler* wallet = nullptr;
    MessageHandler* panel = nullptr;
    int changes = 0;
};

} // namespace

TEST_F(Wallet, IncentiveTable) {
    struct Case {
        int balance, amount;
        float rate;
        bool ok;
        int after, incentive;
    };
    const Case cases[] = {
        {800, 400, 0.5f, true, 500, 100},   // the worked example
        {1000, 1000, 0.5f, true, 500, 500}, // the whole balance at 0.5 returns half
        {1000, 100, 0.5f, true, 905, 5},    // a tenth returns 5% of the amount
        {900, 10, 0.1f, true, 890, 0},      // truncates to 0, message still sent
        {0, 0, 0.5f, true, 0, 0},           // 0 of 0: no division fault
        {99, 100, 0.1f, false, 99, -1},     // not enough: nothing happens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.balance << " pays " << c.amount << " at " << c.rate);
        TearDown();
        SetUp();
        setMoney(c.balance);
        EXPECT_EQ(wallet->RemoveMoneys(c.amount, c.rate, "per aver comperato una macchina personale"), c.ok);
        EXPECT_EQ(money(), c.after);
        EXPECT_EQ(changes, c.ok ? 1 : 0);
        if (c.ok)
            EXPECT_EQ(shown(), "Hai ricevuto un incentivo di " + std::to_string(c.incentive) +
                                   "$ per aver comperato una macchina personale");
        else
            EXPECT_EQ(shown(), "");
    }
}

TEST_F(Wallet, PlainWithdrawalAndDeposits) {
    setMoney(500);
    EXPECT_TRUE(wallet->RemoveMoneys(500));
    EXPECT_EQ(money(), 0);
    EXPECT_FALSE(wallet->RemoveMoneys(1));
    EXPECT_EQ(changes, 1);
    wallet->AddMoneys(-20); // a negative deposit lowers the balance and still announces it
    EXPECT_EQ(money(), -20);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(wallet->HasEnoughtMoneysToReach(0));
    EXPECT_TRUE(wallet->HasEnoughtMoneysToReach(-20));
}

TEST_F(Wallet, BrokeRepairOneFrameAfterEnteringTheGame) {
    setMoney(-1);
    wallet->CheckIfPlayerIsBrokeOnNextFrame();
    EXPECT_EQ(money(), -1);
    eng::Runtime::get().step(1.0 / 60.0);
    EXPECT_EQ(money(), 500000);
    EXPECT_EQ(shown().rfind("Mi dispiace, sei andato in banca rotta", 0), 0u);

    setMoney(0);
    wallet->CheckIfPlayerIsBroke();
    EXPECT_EQ(money(), 0);
}

TEST_F(Wallet, MoneyStopsAtThe32BitLimits) {
    // A sale that would pass the limit leaves exactly the limit, so the next
    // start's broke check does not mistake a fortune for a debt.
    setMoney(2147483647 - 1000);
    wallet->AddMoneys(5000);
    EXPECT_EQ(money(), 2147483647);
    wallet->CheckIfPlayerIsBroke();
    EXPECT_EQ(money(), 2147483647);
    // A negative amount is no purchase: it would pay the buyer.
    const int before = changes;
    EXPECT_FALSE(wallet->RemoveMoneys(-5));
    EXPECT_FALSE(wallet->RemoveMoneys(-5, 0.5f, "per niente"));
    EXPECT_EQ(money(), 2147483647);
    EXPECT_EQ(changes, before);
    setMoney(INT32_MIN + 10);
    wallet->AddMoneys(-100);
    EXPECT_EQ(money(), INT32_MIN);
}

TEST_F(Wallet, BrokeRepairHoldsForTheDeepestDebts) {
    // Below -2,146,983,647 the top-up itself does not fit in 32 bits.
    for (const int debt : {-1, -2146983647, -2146983648, INT32_MIN}) {
        SCOPED_TRACE(debt);
        setMoney(debt);
        const int before = changes;
        wallet->CheckIfPlayerIsBroke();
        EXPECT_EQ(money(), 500000);
        EXPECT_EQ(changes, before + 1);
    }
}
