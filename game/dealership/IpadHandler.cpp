/*
 * Runs a stand's tablet: it wakes the screen near the player, shows the car or the upgrade offer,
 * and carries out withdrawals and upgrades. Activate must come first, since it finds the stand
 * through the parent objects, reads its level, wires the buttons and starts the repeating
 * UpdateState. While a car is shown, the tablet borrows an empty market stand for the live
 * picture, and usingShopExposerIndex remembers which one until the screen goes off. The level is
 * held here and copied to the record by Upgrade. Withdraw and Upgrade do their checks before the
 * Try exit, and changes to the game follow after it.
 */
#include "game/dealership/IpadHandler.h"

#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "game/content/GameArt.h"
#include "game/content/IconArt.h"
#include "game/core/DataHandler.h"
#include "game/core/GameData.h"
#include "game/core/MessageHandler.h"
#include "game/core/MoneyText.h"
#include "game/core/SoundHandler.h"
#include "game/dealership/ExposerHandler.h"
#include "game/dealership/SaleRule.h"
#include "game/dealership/ShopExposersHandler.h"
#include "game/driving/PlayerController.h"
#include "game/market/CurrencyHandler.h"
#include "game/market/ShopHandler.h"

#include <algorithm>
#include <map>
#include <optional>

namespace {

// One white side view per body style, shared by every grid cell: the cells tint it. Drawn when
// the tablet first shows it, and not kept beside the renderer's copy.
std::optional<eng::ui::Sprite> StylePicture(const std::string& style) {
    // Static, so tablets share one sprite per style and the entries last as long as the program.
    static std::map<std::string, eng::ui::Sprite> cache;
    auto it = cache.find(style);
    if (it == cache.end()) {
        auto texture = GameArt::ToTextureWhenShown(
            kCarThumbnailWidth, kCarThumbnailHeight,
            [style] {
                // The style is captured by value because the drawing can happen after the caller's
                // string is gone.
                return CarThumbnail(style, {1, 1, 1, 1});
            },
            true);
        it = cache.emplace(style, eng::ui::Sprite::whole(texture)).first;
    }
    return it->second;
}

void SetActive(const eng::Ref<eng::GameObject>& go, bool on) {
    if (go && go->activeSelf() != on) go->setActive(on);
}

void SetText(const eng::Ref<eng::ui::Text>& t, const std::string& text) {
    if (t) t->setText(text);
}

glm::vec4 ToVec(eng::Color32 c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

void Save() {
    if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
}

// Returns the catalogue's own pointers, not copies, in catalogue order. Without a shop the list is
// empty, and the grids then get no cells.
std::vector<const CarScripObj*> GetCarsOfLevel(std::int32_t level) {
    std::vector<const CarScripObj*> out;
    if (!ShopHandler::SINGLETON) return out;
    for (const CarScripObj* car : ShopHandler::SINGLETON->GetAllTheCars())
        if (car->carLevel == level) out.push_back(car);
    return out;
}

} // namespace

void IpadHandler::onDestroy() {
    // The event is static and can outlive this tablet, so the registration must not stay behind.
    CurrencyHandler::OnMoneyChanged.remove(this, &IpadHandler::RequestExposerCostColors);
}

void IpadHandler::Activate(std::int32_t exposerIndex) {
    usingShopExposerIndex = -1;
    CanvasRenderer = getComponent<eng::ui::Canvas>();
    active = true;
    // The first check has no delay and the others follow a second apart, so the screen can react
    // up to about a second after the player moves.
    invokeRepeating("UpdateState", 0, 1, [this] { UpdateState(); });
    eng::Transform* parent = transform().parent();
    // The renderer sits on the parent object and serves only to tell whether the tablet is in
    // view.
    IpadRenderer = parent ? parent->gameObject()->getComponent<eng::MeshRenderer>() : nullptr;
    if (ritiraInInventarioBTN) {
        // Activate can run more than once. Clearing first keeps one press from withdrawing, and
        // further down from upgrading, several times.
        ritiraInInventarioBTN->onClick.removeAllListeners();
        ritiraInInventarioBTN->onClick.addListener([this] { RitiraInInventario(); });
    }
    dealershipExposerIndex = exposerIndex;
    // Each step up is checked; if a parent is missing, the stand's handler and mesh stay null and
    // the tablet behaves as if the stand were empty.
    eng::Transform* stand = parent && parent->parent() ? parent->parent()->parent() : nullptr;
    dealershipExposerHandler = stand ? stand->gameObject()->getComponent<ExposerHandler>() : nullptr;
    const GameData* data = DataHandler::data.get();
    // An index outside the record keeps the level the tablet already has, which is 1 at first.
    if (data && exposerIndex >= 0 &&
        exposerIndex < static_cast<std::int32_t>(data->dealershipExposersLevels.size()))
        dealershipExposerLevel = data->dealershipExposersLevels[static_cast<size_t>(exposerIndex)];
    if (dealershipExposerLevelUpgraderBTN) {
        dealershipExposerLevelUpgraderBTN->onClick.removeAllListeners();
        dealershipExposerLevelUpgraderBTN->onClick.addListener([this] { SetupUpgradeConfirmPanel(); });
    }
    if (confirmUpgradeBTN) {
        confirmUpgradeBTN->onClick.removeAllListeners();
        // The panel closes after a refused upgrade as well; the refusal itself goes to the message
        // panel.
        confirmUpgradeBTN->onClick.addListener([this] {
            UpgradeDealershipExposer();
            CloseUpgradeConfirmPanel();
        });
    }
    if (rejectUpgradeBTN) {
        rejectUpgradeBTN->onClick.removeAllListeners();
        rejectUpgradeBTN->onClick.addListener([this] { CloseUpgradeConfirmPanel(); });
    }
    exposerMesh = stand && stand->childCount() > 0
                      ? stand->getChild(0)->gameObject()->getComponent<eng::MeshRenderer>()
                      : nullptr;
    // The level text, material and button state are also set through this delayed call, because
    // SetupCarImagesOnGrids ends with RefreshExposerLevelDisplayGUI.
    invoke("SetupCarImagesOnGrids", eng::Time::deltaTime(), [this] { SetupCarImagesOnGrids(); });
    // Removed before it is added, so a second Activate does not leave two registrations. At the
    // top level there is no next price to colour, so none is added.
    CurrencyHandler::OnMoneyChanged.remove(this, &IpadHandler::RequestExposerCostColors);
    if (dealershipExposerLevel < MaxLevel()) {
        invoke("UpdateExposerCostColors", eng::Time::deltaTime(), [this] { UpdateExposerCostColors(); });
        CurrencyHandler::OnMoneyChanged.add(this, &IpadHandler::RequestExposerCostColors);
    }
}

void IpadHandler::DeActivate() {
    active = false;
    // Ends the repeating check and also the delayed grid and colour calls that have not run yet.
    cancelInvoke();
    stopAllCoroutines();
    CurrencyHandler::OnMoneyChanged.remove(this, &IpadHandler::RequestExposerCostColors);
}

bool IpadHandler::IsScreenOn() const {
    return CanvasRenderer && CanvasRenderer->enabled();
}

void IpadHandler::UpdateState() {
    bool near = false;
    if (PlayerController* player = PlayerController::SINGLETON.get()) {
        const glm::vec3 d = player->transform().position() - transform().position();
        // Height is left out. A player 1.5 away in x and 2 in z is at exactly 2.5, which is not
        // below kWakeDistance, so the screen stays off.
        near = glm::length(glm::vec2(d.x, d.z)) < kWakeDistance;
    }
    // Without a renderer the tablet counts as seen, and distance alone decides.
    const bool seen = !IpadRenderer || IpadRenderer->isVisible();
    if (seen && near)
        EnableIpadScreen();
    else
        DisableIpadScreen();
}

// Runs again on every check while the player stays near, so it borrows a stand and fills the texts
// only when none is held yet.
void IpadHandler::EnableIpadScreen() {
    ExposerHandler* exposer = dealershipExposerHandler.get();
    const bool hasCar = exposer && exposer->HasCarOnExposure();
    if (usingShopExposerIndex < 0 && hasCar) {
        usingShopExposerIndex = ShopExposersHandler::FindFirstEmptyExposer();
        // With no market stand free the canvas and panels stay as they are, and the next check
        // tries again.
        if (usingShopExposerIndex < 0) return;
        const CarGeneratedItem car = exposer->GetCarOnExposure();
        if (ShopExposersHandler* shop = ShopExposersHandler::SINGLETON.get()) {
            const size_t i = static_cast<size_t>(usingShopExposerIndex);
            if (i < shop->exposersTransform.size() && shop->exposersTransform[i])
                shop->exposersTransform[i]->setActive(true);
            if (i < shop->exposersHandlers.size() && shop->exposersHandlers[i])
                shop->exposersHandlers[i]->ChangeCarOnExposure(car);
        }
        // The texture list runs parallel to the market stands, so the same index picks the picture
        // of the borrowed stand.
        if (carImage && static_cast<size_t>(usingShopExposerIndex) < rendererTextures.size())
            carImage->texture = rendererTextures[static_cast<size_t>(usingShopExposerIndex)].get();
        SetText(chanceCarBoughtText, "Comperata al " + std::to_string(salerule::SaleChance(car)) + "%");
        SetText(carCostText, FormatNumberWithDotsEveryTousand(salerule::SalePrice(car)) + "$");
    }
    if (CanvasRenderer && !CanvasRenderer->enabled()) CanvasRenderer->setEnabled(true);
    // Repeated on each check, so the panels follow a car that arrives or leaves while the screen
    // is on.
    EnableNotExposedCarPanel(!hasCar);
}

// Gives back the market stand before turning off the canvas. The index returns to -1 so that the
// next wake borrows afresh and rereads the car's price and chance.
void IpadHandler::DisableIpadScreen() {
    if (usingShopExposerIndex >= 0) {
        if (ShopExposersHandler* shop = ShopExposersHandler::SINGLETON.get()) {
            const size_t i = static_cast<size_t>(usingShopExposerIndex);
            if (i < shop->exposersTransform.size() && shop->exposersTransform[i])
                shop->exposersTransform[i]->setActive(false);
        }
        usingShopExposerIndex = -1;
    }
    if (CanvasRenderer && CanvasRenderer->enabled()) {
        CanvasRenderer->setEnabled(false);
        // Closed with the screen, so the tablet does not wake later with an old upgrade question
        // open.
        CloseUpgradeConfirmPanel();
    }
    // The upgrade hint below is meant for empty stands, so a stand with a car ends here.
    if (dealershipExposerHandler && dealershipExposerHandler->HasCarOnExposure()) return;
    if (dealershipExposerLevel < MaxLevel() && CurrencyHandler::SINGLETON &&
        CurrencyHandler::SINGLETON->HasEnoughtMoneysToReach(
            exposerLevels[static_cast<size_t>(dealershipExposerLevel)].levelCost) &&
        messageHandler)
        messageHandler->SendMessageToUser(MittenteMessaggio::Banca, TipiDiMessaggio::Info,
                                          "Puoi potenziare l'espositore, cosa aspetti?", 1);
}

void IpadHandler::EnableNotExposedCarPanel(bool enabled) {
    SetActive(exposerInfoPanel, enabled);
    SetActive(exposerCarPanel, !enabled);
}

void IpadHandler::SetupUpgradeConfirmPanel() {
    // Element L of exposerLevels holds the price of level L + 1: at level 2, element 2 is the cost
    // of level 3. At the top level that element does not exist, hence the upper bound.
    if (dealershipExposerLevel < 1 || dealershipExposerLevel >= MaxLevel()) return;
    SetActive(upgradeConfirmPanel, true);
    SetText(upgradeLevelText, "Espositore Lv. " + std::to_string(dealershipExposerLevel) +
                                  " > <color=\"green\">LV. " + std::to_string(dealershipExposerLevel + 1));
    SetText(upgradeCostText, FormatNumberWithDotsEveryTousand(
                                 exposerLevels[static_cast<size_t>(dealershipExposerLevel)].levelCost) +
                                 "$");
    if (targetCarsToUnlockGrid)
        FillCarGrid(targetCarsToUnlockGrid->transform(), dealershipExposerLevel + 1, true);
}

void IpadHandler::CloseUpgradeConfirmPanel() {
    SetActive(upgradeConfirmPanel, false);
}

// Cells are made by the template's prefab (child 0 of the grid stays inactive as the
// template). `keepCells` reuses cells left from an earlier fill and drops the surplus.
void IpadHandler::FillCarGrid(eng::Transform& grid, std::int32_t level, bool keepCells) {
    if (grid.childCount() == 0) return;
    eng::GameObject* templ = grid.getChild(0)->gameObject();
    templ->setActive(false);
    const std::vector<const CarScripObj*> cars = GetCarsOfLevel(level);
    // Runs from the last child down, so removals do not shift the ones still to visit, and stops
    // at 1 to spare the template.
    if (!keepCells)
        for (int c = grid.childCount() - 1; c >= 1; --c) {
            eng::GameObject* old = grid.getChild(c)->gameObject();
            old->setActive(false);
            // Detaching takes the cell out of childCount at once, whenever the destruction takes
            // effect. The reuse test below would otherwise count dying cells.
            old->transform().setParent(nullptr);
            eng::destroy(old);
        }
    // Car k belongs in child k + 1, because child 0 is the template.
    for (size_t k = 0; k < cars.size(); ++k) {
        eng::GameObject* cell = nullptr;
        if (static_cast<int>(k) + 1 < grid.childCount()) {
            cell = grid.getChild(static_cast<int>(k) + 1)->gameObject();
        } else {
            cell = gridCellPrefab ? eng::instantiate(gridCellPrefab, &grid) : nullptr;
            // A new cell is needed only once the existing ones have run out, so leaving here skips
            // no surplus.
            if (!cell) return;
        }
        if (auto* image = cell->getComponent<eng::ui::Image>())
            image->setSprite(StylePicture(cars[k]->style));
        cell->setActive(true);
    }
    // Drops what a longer earlier fill left: with 3 cars and 6 children, children 5 and 4 go,
    // leaving the template and three cells.
    for (int c = grid.childCount() - 1; c >= static_cast<int>(cars.size()) + 1; --c) {
        eng::GameObject* old = grid.getChild(c)->gameObject();
        old->setActive(false);
        old->transform().setParent(nullptr);
        eng::destroy(old);
    }
}

void IpadHandler::SetupCarImagesOnGrids() {
    for (size_t k = 0; k < exposerLevels.size(); ++k)
        if (exposerLevels[k].gridLayoutLevel)
            FillCarGrid(exposerLevels[k].gridLayoutLevel->transform(), static_cast<std::int32_t>(k) + 1,
                        false);
    // Comes after the fill because the new cells still need their colours.
    RefreshExposerLevelDisplayGUI();
}

void IpadHandler::RefreshCarLevelsColors() {
    for (size_t k = 0; k < exposerLevels.size(); ++k) {
        if (!exposerLevels[k].gridLayoutLevel) continue;
        eng::Transform& grid = exposerLevels[k].gridLayoutLevel->transform();
        // White shows the picture as drawn and black turns it into a silhouette. At level 2 the
        // grids of levels 1 and 2 are white and that of level 3 is black.
        const glm::vec4 colour = static_cast<std::int32_t>(k) < dealershipExposerLevel
                                     ? glm::vec4(1, 1, 1, 1)
                                     : glm::vec4(0, 0, 0, 1);
        for (int c = 1; c < grid.childCount(); ++c)
            if (auto* image = grid.getChild(c)->gameObject()->getComponent<eng::ui::Image>())
                image->setColor(colour);
    }
}

void IpadHandler::RefreshExposerLevelDisplayGUI() {
    RefreshCarLevelsColors();
    // Level 1 uses element 0, so the bounds keep level - 1 inside the list. A level without a
    // material leaves the mesh unchanged.
    if (exposerMesh && dealershipExposerLevel >= 1 && dealershipExposerLevel <= MaxLevel()) {
        if (auto& m = exposerLevels[static_cast<size_t>(dealershipExposerLevel - 1)].levelMaterial)
            exposerMesh->setMaterial(m);
    }
    SetText(dealershipExposerLevelText, "Espositore Lv. " + std::to_string(dealershipExposerLevel));
    if (dealershipExposerLevel < MaxLevel()) {
        if (dealershipExposerLevel >= 0)
            SetText(dealershipExposerLevelUpgraderCostText,
                    FormatNumberWithDotsEveryTousand(
                        exposerLevels[static_cast<size_t>(dealershipExposerLevel)].levelCost) +
                        "$");
    } else {
        // At the top there is no next price, so the button is disabled, its label reads MAX and
        // the price panel is hidden.
        if (dealershipExposerLevelUpgraderBTN) dealershipExposerLevelUpgraderBTN->setInteractable(false);
        SetText(dealershipExposerLevelUpgraderText, "MAX");
        SetActive(dealershipExposerLevelUpgraderCostPanel, false);
    }
}

// Puts the recolouring off by a frame time instead of doing it inside the money event.
void IpadHandler::RequestExposerCostColors() {
    invoke("UpdateExposerCostColors", eng::Time::deltaTime(), [this] { UpdateExposerCostColors(); });
}

void IpadHandler::UpdateExposerCostColors() {
    // Once the top level is reached, the next run ends the tablet's interest in the wallet.
    if (dealershipExposerLevel >= MaxLevel()) {
        CurrencyHandler::OnMoneyChanged.remove(this, &IpadHandler::RequestExposerCostColors);
        return;
    }
    if (dealershipExposerLevel < 0) return;
    const std::int32_t cost = exposerLevels[static_cast<size_t>(dealershipExposerLevel)].levelCost;
    const bool enough =
        CurrencyHandler::SINGLETON && CurrencyHandler::SINGLETON->HasEnoughtMoneysToReach(cost);
    // Without a CurrencyHandler the price takes the colour for too little money. The same colour
    // goes to the price on the button and in the confirm panel.
    const glm::vec4 colour = ToVec(enough ? enoughtMoneyToBuyColor : notEnoughtMoneyToBuyColor);
    if (dealershipExposerLevelUpgraderCostText) dealershipExposerLevelUpgraderCostText->setColor(colour);
    if (upgradeCostText) upgradeCostText->setColor(colour);
}

CommandResult IpadHandler::Upgrade(CommandMode mode) {
    if (dealershipExposerLevel < 0 || dealershipExposerLevel >= MaxLevel())
        return CommandResult::Fail(CommandError::AlreadyDone);
    const std::int32_t cost = exposerLevels[static_cast<size_t>(dealershipExposerLevel)].levelCost;
    GameData* data = DataHandler::data.get();
    if (!data || !CurrencyHandler::SINGLETON) return CommandResult::Fail(CommandError::Unavailable);
    if (!CurrencyHandler::SINGLETON->HasEnoughtMoneysToReach(cost))
        return CommandResult::Fail(CommandError::NotEnoughMoney, "Non possiedi abbastanza soldi!");
    // Try reports the full price, while Execute reports what actually left the wallet.
    if (mode == CommandMode::Try) return CommandResult::Ok(cost);
    const std::int32_t before = data->moneyInWallet;
    // Payment comes before the level changes, so a failed payment leaves the stand as it was. The
    // text names the level being bought, one above the current one.
    if (!CurrencyHandler::SINGLETON->RemoveMoneys(cost, 0.5f,
                                                  "per aver potenziato un espositore al livello " +
                                                      std::to_string(dealershipExposerLevel + 1)))
        return CommandResult::Fail(CommandError::NotEnoughMoney, "Non possiedi abbastanza soldi!");
    dealershipExposerLevel += 1;
    RefreshExposerLevelDisplayGUI();
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayOggettoComperatoClip();
    // A record shorter than the building (an edited save) grows to reach this stand.
    if (dealershipExposerIndex >= 0) {
        auto& levels = data->dealershipExposersLevels;
        // New entries start at level 1: with index 3 and a list of 2, the list grows to 4, element
        // 2 becomes 1 and element 3 takes the new level.
        if (levels.size() <= static_cast<size_t>(dealershipExposerIndex))
            levels.resize(static_cast<size_t>(dealershipExposerIndex) + 1, 1);
        levels[static_cast<size_t>(dealershipExposerIndex)] = dealershipExposerLevel;
    }
    Save();
    // Measured from the wallet, so an incentive is included: a fall from 10,000 to 9,200 returns
    // 800 whatever the listed cost.
    return CommandResult::Ok(static_cast<std::int64_t>(before) - data->moneyInWallet);
}

void IpadHandler::UpgradeDealershipExposer() {
    const CommandResult r = Upgrade(CommandMode::Execute);
    // AlreadyDone and Unavailable carry no text and pass in silence.
    if (r.error == CommandError::NotEnoughMoney && messageHandler)
        messageHandler->SendMessageToUser(MittenteMessaggio::Banca, TipiDiMessaggio::Errore, r.message, 4);
}

CommandResult IpadHandler::Withdraw(CommandMode mode) {
    ExposerHandler* exposer = dealershipExposerHandler.get();
    GameData* data = DataHandler::data.get();
    if (!exposer || !exposer->HasCarOnExposure()) return CommandResult::Fail(CommandError::NotFound);
    if (!data) return CommandResult::Fail(CommandError::Unavailable);
    if (mode == CommandMode::Try) return CommandResult::Ok();
    // Copied before the stand is emptied, since the record is still needed for both lists.
    const CarGeneratedItem car = exposer->GetCarOnExposure();
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayMettiInMagazzinoClip();
    exposer->RemoveCarOnExposure();
    auto& shown = data->carsOnExposure;
    // Erases the first equal record only, so an identical second car stays on show. If no record
    // matches, the car still goes to the inventory.
    if (auto it = std::find(shown.begin(), shown.end(), car); it != shown.end()) shown.erase(it);
    data->carsInInventory.push_back(car);
    Save();
    // Switches to the level panel at once, without waiting for the next check.
    EnableNotExposedCarPanel(true);
    return CommandResult::Ok();
}

void IpadHandler::RitiraInInventario() {
    Withdraw(CommandMode::Execute);
}

std::int32_t IpadHandler::GetDealershipExposerValue() const {
    if (dealershipExposerLevel <= 0) return 0;
    std::int64_t sum = 0;
    // Level 2 adds elements 0 and 1. The second bound stops the sum at the last known level if the
    // record holds a higher one.
    for (std::int32_t k = 0; k < dealershipExposerLevel && k < MaxLevel(); ++k)
        sum += exposerLevels[static_cast<size_t>(k)].levelCost;
    // Added in 64 bits and cut at the 32-bit maximum, so a large total cannot wrap to a negative
    // value.
    return static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
}
