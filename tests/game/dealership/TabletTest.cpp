/*
 * Drives the tablet beside a dealership stand through its two jobs, upgrading the stand and
 * sending its car back to the inventory. Each action is checked in several places: the tablet's
 * texts and panels, the live game data, the saved data and the stand itself. Commands run in Try
 * mode to ask whether they would succeed, and in Execute mode to carry them out. The screen
 * depends on where the player is and looks, so the second test builds a player and a camera before
 * expecting it to light up.
 */
#include "tests/game/dealership/DealerFixture.h"

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/MessageHandler.h"
#include "game/driving/PlayerController.h"

namespace {

class Tablet : public DealerTest {
  protected:
    /// The tablet of the only stand of a building at `level`, with level costs 0, 1000, 5000.
    IpadHandler* OneStand(std::int32_t level) {
        // Replaces the saved levels with a single entry, so the building has exactly one stand to
        // upgrade.
        data().dealershipExposersLevels = {level};
        dealer = MakeBuilding(1);
        IpadHandler* tablet = dealer->carDealerHandlers[0].get();
        // The entry at index level - 1 belongs to that level, and three entries make level 3 the
        // top. Going from 2 to 3 therefore costs 5000.
        tablet->exposerLevels.resize(3);
        tablet->exposerLevels[0].levelCost = 0;
        tablet->exposerLevels[1].levelCost = 1000;
        tablet->exposerLevels[2].levelCost = 5000;
        dealer->ActivateDealership();
        frames(2);
        return tablet;
    }
    // An unset reference yields a visible marker, so the comparison fails with a readable message
    // rather than a crash.
    static std::string Text(const eng::Ref<eng::ui::Text>& t) { return t ? t->text() : "<none>"; }
    CarDealerHandler* dealer = nullptr;
};

} // namespace

TEST_F(Tablet, UpgradeIsRefusedWithoutTheMoneyAndPaidWithExactlyTheCost) {
    // One short of the price, to test the boundary from below; 5000 later tests it from above.
    data().moneyInWallet = 4999;
    IpadHandler* tablet = OneStand(2);
    EXPECT_EQ(tablet->GetDealershipExposerValue(), 1000);
    tablet->SetupUpgradeConfirmPanel();
    EXPECT_EQ(Text(tablet->upgradeLevelText), "Espositore Lv. 2 > <color=\"green\">LV. 3");
    EXPECT_EQ(Text(tablet->upgradeCostText), "5.000$");

    tablet->UpgradeDealershipExposer();
    // A refusal must leave the level, the wallet and the saved list of levels as they were.
    EXPECT_EQ(tablet->GetDealershipExposerLevel(), 2);
    EXPECT_EQ(data().moneyInWallet, 4999);
    EXPECT_EQ(data().dealershipExposersLevels, std::vector<std::int32_t>{2});
    frames(1);
    EXPECT_EQ(tablet->messageHandler->PanelText(), "Non possiedi abbastanza soldi!");

    data().moneyInWallet = 5000;
    // The result carries the net cost, the price less the incentive, so it is lower than the 5000
    // shown on the panel.
    const CommandResult paid = tablet->Upgrade(CommandMode::Execute);
    ASSERT_TRUE(paid);
    // The whole wallet spent: the incentive is half the cost.
    EXPECT_EQ(paid.cost, 5000 - CurrencyHandler::Incentive(5000, 5000, 0.5f));
    EXPECT_EQ(tablet->GetDealershipExposerLevel(), 3);
    EXPECT_EQ(Saved().dealershipExposersLevels, std::vector<std::int32_t>{3});
    EXPECT_EQ(dealer->ExposerLevel(0), 3);
    // At the top: no upgrade, no cost, "MAX"; the stand wears the last level's material.
    EXPECT_EQ(tablet->Upgrade(CommandMode::Try).error, CommandError::AlreadyDone);
    EXPECT_FALSE(tablet->dealershipExposerLevelUpgraderBTN->isInteractable());
    EXPECT_EQ(Text(tablet->dealershipExposerLevelUpgraderText), "MAX");
    EXPECT_FALSE(tablet->dealershipExposerLevelUpgraderCostPanel->activeSelf());
    auto* disc = dealer->ExposerAt(0)->exposureTransform->getComponent<eng::MeshRenderer>();
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(disc->materials[0], tablet->exposerLevels[2].levelMaterial);
}

TEST_F(Tablet, NearThePlayerItShowsTheCarAndWithdrawsItToTheInventory) {
    IpadHandler* tablet = OneStand(1);
    const CarGeneratedItem car = Car(1, 20000, 1000, 70, 30);
    // Two records but one stand: the withdrawal must remove the record equal to this car, not
    // simply the first in the list.
    data().carsOnExposure = {Car(1, 9000), car};
    ASSERT_EQ(dealer->AddCarToExposure(car), 0);
    frames(70);
    EXPECT_FALSE(tablet->IsScreenOn()); // nobody near: off

    // The player walks up, looking at the tablet.
    eng::GameObject* player = eng::GameObject::create("Player");
    player->transform().setPosition(tablet->transform().position() + glm::vec3(1, 0, 0));
    player->addComponent<PlayerController>();
    eng::GameObject* eye = eng::GameObject::create("Main Camera");
    // The camera stands half a metre beyond the player and is turned to the tablet, because being
    // near is not the whole condition set up here.
    eye->transform().setPosition(tablet->transform().position() + glm::vec3(1.5f, 0.4f, 0));
    eye->transform().lookAt(tablet->transform().position());
    eye->addComponent<eng::Camera>();
    frames(70);
    ASSERT_TRUE(tablet->IsScreenOn());
    EXPECT_TRUE(tablet->exposerCarPanel->activeSelf());
    EXPECT_FALSE(tablet->exposerInfoPanel->activeSelf());
    // The figures fit a mark-up of 30 percent: 20000 x 1.3 = 26000, and 70 x 0.7 = 49.
    EXPECT_EQ(Text(tablet->chanceCarBoughtText), "Comperata al 49%");
    EXPECT_EQ(Text(tablet->carCostText), "26.000$");
    EXPECT_EQ(ShopExposersHandler::FindFirstEmptyExposer(), 1); // one market stand films the car

    // Goes through the button's own listener, so the wiring is tested along with the withdrawal.
    tablet->ritiraInInventarioBTN->onClick.invoke();
    EXPECT_FALSE(dealer->ExposerAt(0)->HasCarOnExposure());
    ASSERT_EQ(data().carsInInventory.size(), 1u);
    EXPECT_EQ(data().carsInInventory.back(), car); // mark-up kept
    EXPECT_EQ(data().carsOnExposure, std::vector<CarGeneratedItem>{Car(1, 9000)});
    EXPECT_EQ(Saved().carsInInventory, std::vector<CarGeneratedItem>{car});
    EXPECT_TRUE(tablet->exposerInfoPanel->activeSelf());
    // The stand is empty now, so a second withdrawal finds nothing to take.
    EXPECT_EQ(tablet->Withdraw(CommandMode::Try).error, CommandError::NotFound);

    // The player walks off: the screen goes dark and the market stand is free again.
    player->transform().setPosition(tablet->transform().position() + glm::vec3(10, 0, 0));
    frames(70);
    EXPECT_FALSE(tablet->IsScreenOn());
    EXPECT_EQ(ShopExposersHandler::FindFirstEmptyExposer(), 0);
}
