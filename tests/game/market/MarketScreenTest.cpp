/*
 * Drives the market page of the computer screen the way a player would, and checks rows, exposer
 * stands, messages and the record together. A test puts offers in the record, calls Open to play
 * the opening animation that draws them, then presses a row with Choose and follows the
 * confirmation panel. Rows are counted from 1, while offers, stands and pictures are counted from
 * 0, so row 2 belongs to offer 1. The wallet starts at 20000 and the exposers at level 1, and the
 * amounts in the tests are chosen around those two values.
 */
#include "tests/game/ui/ComputerFixture.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/online/InternetHandler.h"

namespace {

// Brings the 8-bit colours configured on the screen into the float vector that texts and images
// report, so the two can be compared directly.
glm::vec4 Vec(eng::Color32 c) {
    const eng::Color f = eng::toColor(c);
    return {f.r, f.g, f.b, f.a};
}

class MarketScreen : public ComputerTest {
  protected:
    eng::ui::Text* RowText(int i, const char* path) {
        return ui->ShopRow(i)->transform().find(path)->gameObject()->getComponent<eng::ui::Text>();
    }
    bool Locked(int i) { return ui->ShopRow(i)->transform().find("Lock")->gameObject()->activeSelf(); }
    // Invokes the click handler of the row's picture directly, so no pointer position or layout is
    // involved.
    void Choose(int i) {
        ui->ShopRow(i)
            ->transform()
            .find("Picture")
            ->gameObject()
            ->getComponent<eng::ui::Button>()
            ->onClick.invoke();
    }
    // The offers must already be in the record, since opening the page draws what is there. The
    // wait beforehand lets the computer settle, and the frames afterwards let the sound of the tab
    // end, so that a later EffectPlaying answers for the test's own click.
    void Open() {
        seconds(1.1);
        ui->StartAnimation("shopIN");
        frames(70); // let the tab click fade
    }
};

} // namespace

TEST_F(MarketScreen, ShorterListReusesRowsAndFreesTheExtraStands) {
    data().usedCarsInShop = {Offer(1, 1000, 5000), Offer(1, 2000, 5100), Offer(2, 3000, 9000),
                             Offer(2, 4000, 9100), Offer(1, 5000, 5200)};
    Open();
    ASSERT_EQ(ui->ShopRowCount(), 5);
    // The row objects are remembered by address, because the second list has to reuse them and not
    // build new ones.
    std::vector<eng::GameObject*> rows;
    for (int i = 1; i <= 3; ++i)
        rows.push_back(ui->ShopRow(i));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(stands->exposersTransform[static_cast<size_t>(i)]->activeSelf());

    data().usedCarsInShop = {Offer(2, 7000, 9500), Offer(1, 8000, 5300), Offer(1, 9000, 5400)};
    shop->ShowShop(ShopHandler::ShopType::Used);
    EXPECT_EQ(ui->ShopRowCount(), 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(ui->ShopRow(i), rows[static_cast<size_t>(i - 1)]) << "row " << i << " is refilled in place";
    // Offer takes model, kilometres and price, so 9500 and 7000 must come out with a dot between
    // the thousands.
    EXPECT_EQ(RowText(1, "Picture/Price")->text(), "9.500$");
    EXPECT_EQ(RowText(1, "Info/KM")->text(), "7.000 KM");
    EXPECT_EQ(RowText(1, "Info/Year")->text(), "Modello2 (2011)"); // the model's name, then its year
    // Stands 3 and 4 belonged to the fourth and fifth offers and must go dark with them, while
    // stand 2 still carries the third.
    EXPECT_FALSE(stands->exposersTransform[3]->activeSelf());
    EXPECT_FALSE(stands->exposersTransform[4]->activeSelf());
    EXPECT_TRUE(stands->exposersTransform[2]->activeSelf());
    // Row k shows stand k's live picture and the stand carries that offer.
    EXPECT_EQ(
        ui->ShopRow(2)->transform().find("Picture")->gameObject()->getComponent<eng::ui::RawImage>()->texture,
        pictures[1].get());
    EXPECT_EQ(stands->exposersHandlers[1]->GetCarOnExposure(), data().usedCarsInShop[1]);
    // Another frame shows that no work left over from the redraw changes the count.
    frames(1);
    EXPECT_EQ(ui->ShopRowCount(), 3);
}

TEST_F(MarketScreen, LockedButAffordableOfferGivesTheLevelMessageWithoutAClick) {
    data().usedCarsInShop = {Offer(3, 1000, 12000)}; // model 3 needs level 2
    Open();
    // Guards the check after the click: a sound still playing from the opening would make that one
    // meaningless.
    ASSERT_FALSE(EffectPlaying());
    EXPECT_TRUE(Locked(1));
    // The price colour depends on money alone: 12000 is within the wallet, so it shows as
    // affordable although the row is locked.
    EXPECT_EQ(RowText(1, "Picture/Price")->color(), Vec(ui->enoughtMoneyToBuyColor));
    Choose(1);
    EXPECT_EQ(LaptopMessage(), "Il livello del tuo espositore e' troppo basso, potenzialo!");
    EXPECT_FALSE(EffectPlaying());
    EXPECT_FALSE(ui->shopConfirmPanel->activeSelf());
}

TEST_F(MarketScreen, UnaffordableOfferClicksThenRefuses) {
    data().usedCarsInShop = {Offer(2, 1000, 25000)};
    Open();
    EXPECT_FALSE(Locked(1));
    EXPECT_EQ(RowText(1, "Picture/Price")->color(), Vec(ui->notEnoughtMoneyToBuyColor));
    Choose(1);
    EXPECT_TRUE(EffectPlaying());
    EXPECT_EQ(LaptopMessage(), "Non possiedi abbastanza soldi!");
    EXPECT_FALSE(ui->shopConfirmPanel->activeSelf());

    // Earning the difference recolours the row in place, without a redraw.
    eng::GameObject* row = ui->ShopRow(1);
    // Brings the wallet to exactly 25000, the price of the offer: having just enough counts as
    // affordable.
    CurrencyHandler::SINGLETON->AddMoneys(5000);
    EXPECT_EQ(ui->ShopRow(1), row);
    EXPECT_EQ(RowText(1, "Picture/Price")->color(), Vec(ui->enoughtMoneyToBuyColor));
}

TEST_F(MarketScreen, ConfirmationPanelShowsTheChanceAtTheMarkUp) {
    data().usedCarsInShop = {Offer(1, 500, 4000), Offer(2, 1234, 9000, 71)};
    Open();
    Choose(2);
    ASSERT_TRUE(ui->shopConfirmPanel->activeSelf());
    // The mark-up of 25 takes a quarter off the chance of 71 per cent, so the slider shows the
    // chance at the price the car would be resold for, not the stored figure.
    EXPECT_FLOAT_EQ(ui->shopPercentageSlider->value(), 0.71f - 0.71f * 0.25f); // 0.5325
    EXPECT_NEAR(ui->shopPercentageSlider->value(), 0.5325f, 1e-6f);
    // The panel writes kilometres without a thousands separator, unlike the row for the same
    // offer.
    EXPECT_EQ(ui->shopKM_percorsiText->text(), "1234 km");
    EXPECT_EQ(RowText(2, "Info/KM")->text(), "1.234 KM");
    EXPECT_EQ(ui->shopCostText->text(), "9.000$");
    EXPECT_EQ(ui->shopYearText->text(), "2011");
    EXPECT_EQ(ui->shopShownCarImage->texture, pictures[1].get());
    // The gradient is sampled at the slider's final value, so the bar's colour has to be set after
    // the mark-up is taken off.
    const eng::Color c = ui->sliderColorGradient.evaluate(ui->shopPercentageSlider->value());
    auto* fill = ui->shopPercentageSlider->fillRect->gameObject()->getComponent<eng::ui::Image>();
    EXPECT_EQ(fill->color(), glm::vec4(c.r, c.g, c.b, c.a));

    ui->shopRejectButton->onClick.invoke();
    EXPECT_FALSE(ui->shopConfirmPanel->activeSelf());
    EXPECT_EQ(data().moneyInWallet, 20000);
}

TEST_F(MarketScreen, ConfirmedPurchasePaysMovesTheCarAndSaves) {
    data().usedCarsInShop = {Offer(2, 1000, 9000), Offer(1, 2000, 5000), Offer(1, 3000, 5100),
                             Offer(2, 4000, 9100)};
    // A copy, because the purchase removes the offer from the list and a reference would then name
    // the next one.
    const CarGeneratedItem bought = data().usedCarsInShop[0];
    Open();
    Choose(1);
    ASSERT_TRUE(ui->shopConfirmPanel->activeSelf());
    const int before = market->saves;
    ui->shopConfirmButton->onClick.invoke();
    EXPECT_FALSE(ui->shopConfirmPanel->activeSelf());
    // 20000 less the price of 9000.
    EXPECT_EQ(data().moneyInWallet, 11000);
    ASSERT_EQ(data().carsInInventory.size(), 1u);
    EXPECT_EQ(data().carsInInventory[0], bought); // mark-up 25, colour and kilometres kept
    EXPECT_EQ(market->saves, before + 1);
    ASSERT_EQ(data().usedCarsInShop.size(), 3u);
    EXPECT_EQ(ui->ShopRowCount(), 3);
    EXPECT_EQ(RowText(1, "Info/KM")->text(), "2.000 KM"); // moved up one row
    // Three offers are left, so the fourth stand no longer has a car to show.
    EXPECT_FALSE(stands->exposersTransform[3]->activeSelf());
    EXPECT_EQ(ui->bankBalanceText->text(), "11.000$");
}

// A trial must leave everything as it was, and each refusal must name its reason and
// change nothing even when executed; wallet 20,000 and the exposers at level 1.
TEST_F(MarketScreen, BuyingAnOfferIsACommandThatCanBeTriedFirst) {
    struct Case {
        const char* name;
        ShopHandler::ShopType page;
        std::int32_t index;
        CommandError error;
        std::int64_t cost;
    } cases[] = {
        {"affordable new offer", ShopHandler::ShopType::New, 1, CommandError::None, 15000},
        {"model above the exposers", ShopHandler::ShopType::New, 0, CommandError::LevelTooLow, 0},
        {"dearer than the wallet", ShopHandler::ShopType::Used, 0, CommandError::NotEnoughMoney, 0},
        {"position past the list", ShopHandler::ShopType::Used, 1, CommandError::NotFound, 0},
        {"negative position", ShopHandler::ShopType::New, -1, CommandError::NotFound, 0},
    };
    // Each round rebuilds the wallet, the inventory and both lists, since the successful case
    // changes them. The locked model costs 12000, less than the wallet, so its refusal can only
    // come from the level.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data().moneyInWallet = 20000;
        data().carsInInventory.clear();
        data().newCarsInShop = {Offer(3, 0, 12000), Offer(2, 0, 15000)};
        data().usedCarsInShop = {Offer(1, 4000, 25000)};
        const GameData before = data();
        int redraws = 0;
        // Counts requests to redraw. The handler captures a local of this round by reference, so
        // it has to be removed before the round ends, including the rounds that leave through
        // continue.
        ShopHandler::OnMarketChanged.add(this, 7, [&](MarketEvent e) { redraws += e == MarketEvent::Shown; });

        const CommandResult tried = shop->BuyOffer(c.page, c.index, CommandMode::Try);
        EXPECT_EQ(tried.error, c.error);
        EXPECT_EQ(tried.cost, c.cost);
        EXPECT_TRUE(data() == before) << "a trial changes nothing";
        EXPECT_EQ(redraws, 0);

        const int savesBefore = market->saves;
        // Executing must report the same error and cost as the trial did, so a caller can rely on
        // the trial to predict the outcome.
        const CommandResult done = shop->BuyOffer(c.page, c.index, CommandMode::Execute);
        ShopHandler::OnMarketChanged.remove(this, 7);
        EXPECT_EQ(done.error, c.error);
        EXPECT_EQ(done.cost, c.cost);
        if (!done) {
            EXPECT_TRUE(data() == before) << "a refusal changes nothing";
            EXPECT_EQ(market->saves, savesBefore);
            // A position outside the list has no text for the player, whereas the level and money
            // refusals carry one.
            EXPECT_EQ(c.error == CommandError::NotFound, done.message.empty());
            continue;
        }
        EXPECT_EQ(data().moneyInWallet, 5000);
        ASSERT_EQ(data().carsInInventory.size(), 1u);
        EXPECT_EQ(data().carsInInventory[0], before.newCarsInShop[1]);
        EXPECT_EQ(data().newCarsInShop.size(), 1u);
        EXPECT_EQ(market->saves, savesBefore + 1);
        EXPECT_EQ(redraws, 1) << "the screen is told once to draw the market again";
    }
}

TEST_F(MarketScreen, TabsSwitchMarketsAndColours) {
    data().usedCarsInShop = {Offer(1, 1000, 5000)};
    data().newCarsInShop = {Offer(2, 0, 15000), Offer(1, 0, 8000)};
    Open();
    EXPECT_EQ(ui->usedShopBtnImage->color(), Vec(ui->selectedShopBTNcolor));
    // The tabs pass a number instead of the enum; 2 selects the new market.
    shop->ShowShop_UsedIsOne_NewIsTwo(2);
    EXPECT_EQ(shop->currentPage, ShopHandler::ShopType::New);
    EXPECT_EQ(ui->ShopRowCount(), 2);
    EXPECT_EQ(ui->newShopBtnImage->color(), Vec(ui->selectedShopBTNcolor));
    EXPECT_EQ(ui->usedShopBtnImage->color(), Vec(ui->normalShopBTNcolor));
    // Switching tabs returns the list to its top, so a scroll position from the other market is
    // not carried over.
    EXPECT_FLOAT_EQ(ui->shopScrollPanelContent->getComponent<eng::ui::RectTransform>()->anchoredPosition().y,
                    ShopHandler::kListTop);
    // Leaving the page has to switch off the stands as well, since they are scene objects apart
    // from the panel.
    ui->StartAnimation("shopOUT");
    for (auto& s : stands->exposersTransform)
        EXPECT_FALSE(s->activeSelf());
}

TEST_F(MarketScreen, RefreshClosesTheConfirmationAndRedrawsTheOpenMarket) {
    data().usedCarsInShop = {Offer(1, 1000, 5000), Offer(1, 2000, 5000)};
    Open();
    Choose(1);
    ASSERT_TRUE(ui->shopConfirmPanel->activeSelf());
    // The refresh replaces both lists, so a confirmation left open would refer to an offer that is
    // gone.
    shop->RefreshShop(true);
    EXPECT_FALSE(ui->shopConfirmPanel->activeSelf());
    // Compared with the list itself because the number of offers is decided by the refresh.
    EXPECT_EQ(ui->ShopRowCount(), static_cast<int>(data().usedCarsInShop.size()));
}

// The clock's countdown reaches the market screen's own text, not only a test's hook.
TEST_F(MarketScreen, RefreshCountdownShowsOnTheScreen) {
    auto* net = eng::GameObject::create("Net")->addComponent<InternetHandler>();
    frames(1);
    shop->shopRefreshTimeInMinutes = 30;
    // Sets 10:00 as the last refresh. With an interval of 30 minutes and the clock at 10:10, 20
    // minutes remain, written as 0:20:0 without padding zeros.
    net->Inizialize({2024, 3, 1, 10, 0, 0});
    net->networkTime = {2024, 3, 1, 10, 10, 0};
    shop->CheckIfIsNeededToRefreshShop();
    EXPECT_EQ(ui->shopRefreshInfoText->text(), "Il mercato si aggiornera' in 0:20:0");
}
