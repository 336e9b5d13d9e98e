#pragma once
// The tablet beside a dealership stand. Near the player it comes on and shows either
// the car on the stand (its live picture, selling price and sale chance, with a button
// to withdraw it to the inventory) or, while the stand is empty, the stand's level with
// a button to upgrade it. The level (1..number of levels) decides which cars the stand
// takes; it is stored in GameData.dealershipExposersLevels[index].
//
// The tablet's screen object sits three levels below its stand: the stand's
// ExposerHandler is on the great-grandparent of this component's object, and the
// stand's model (whose material shows the level) is that object's child 0.
//
// Index
//   ExposerLevels, scene widgets      set by the scene builder
//   Activate / DeActivate             called by the building
//   Withdraw, Upgrade                 the tablet's actions as commands
//   values                            level and what it cost
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Prefab.h"
#include "game/core/CommandResult.h"

namespace eng {
class GameObject;
class Material;
class MeshRenderer;
class Texture;
class Transform;
} // namespace eng
namespace eng::ui {
class Button;
class Canvas;
class RawImage;
class Text;
} // namespace eng::ui
class ExposerHandler;
class MessageHandler;

class IpadHandler : public eng::Component {
  public:
    struct ExposerLevels {
        /// Price of reaching this level from the one below; element 0 is what a level-1 stand is worth.
        std::int32_t levelCost = 0;
        std::shared_ptr<eng::Material> levelMaterial;
        /// Pictures of the catalogue cars of this level; child 0 is an inactive cell template.
        eng::Ref<eng::GameObject> gridLayoutLevel;
    };

    /// Horizontal distance under which the screen comes on.
    static constexpr float kWakeDistance = 2.5f;

    // Scene widgets (any may be missing: the logic runs without them).
    eng::Ref<eng::ui::Button> ritiraInInventarioBTN;
    eng::Ref<eng::ui::RawImage> carImage;
    eng::Ref<eng::GameObject> exposerCarPanel, exposerInfoPanel;
    eng::Ref<eng::ui::Text> carCostText, chanceCarBoughtText, dealershipExposerLevelText;
    eng::Ref<eng::ui::Button> dealershipExposerLevelUpgraderBTN;
    eng::Ref<eng::ui::Text> dealershipExposerLevelUpgraderText;
    eng::Ref<eng::GameObject> dealershipExposerLevelUpgraderCostPanel;
    eng::Ref<eng::ui::Text> dealershipExposerLevelUpgraderCostText;
    eng::Ref<eng::GameObject> upgradeConfirmPanel;
    eng::Ref<eng::ui::Text> upgradeLevelText, upgradeCostText;
    eng::Ref<eng::GameObject> targetCarsToUnlockGrid;
    /// Makes one car cell of a grid (an Image); the grids' child 0 stays as the inactive template.
    eng::Prefab gridCellPrefab;
    eng::Ref<eng::ui::Button> confirmUpgradeBTN, rejectUpgradeBTN;
    /// Element k describes level k + 1; the number of elements is the highest level.
    std::vector<ExposerLevels> exposerLevels;
    eng::Ref<MessageHandler> messageHandler;
    /// The live pictures of the market's stands (the computer's rendererTextures).
    std::vector<std::shared_ptr<eng::Texture>> rendererTextures;
    /// Price colours (the computer's enoughtMoneyToBuyColor and notEnoughtMoneyToBuyColor).
    eng::Color32 enoughtMoneyToBuyColor{60, 190, 90, 255}, notEnoughtMoneyToBuyColor{232, 72, 68, 255};

    void onDestroy() override;

    /// Wakes the tablet as tablet `exposerIndex` of the active building: reads the stand's
    /// level from the record, wires the buttons and starts the once-a-second check.
    void Activate(std::int32_t exposerIndex);
    /// Ends the checks and stops following the wallet.
    void DeActivate();

    /// Moves the stand's car back to the inventory (mark-up kept) and saves. NotFound when
    /// the stand is empty. Nothing is paid and no sale is announced.
    CommandResult Withdraw(CommandMode mode);
    /// Raises the stand one level for its cost (less an incentive) and saves. AlreadyDone at
    /// the top level, NotEnoughMoney when the wallet holds less than the cost.
    CommandResult Upgrade(CommandMode mode);
    /// The withdraw button.
    void RitiraInInventario();
    /// The confirm button of the upgrade panel: Upgrade, or the refusal on the message panel.
    void UpgradeDealershipExposer();

    /// Sum of the level costs of the levels reached (0 for a level of 0 or less).
    std::int32_t GetDealershipExposerValue() const;
    std::int32_t GetDealershipExposerLevel() const { return dealershipExposerLevel; }
    std::int32_t GetDealershipExposerIndex() const { return dealershipExposerIndex; }
    std::int32_t MaxLevel() const { return static_cast<std::int32_t>(exposerLevels.size()); }
    bool IsScreenOn() const;
    ExposerHandler* Exposer() const { return dealershipExposerHandler.get(); }

    /// Once a second: on when seen and near the player, else off.
    void UpdateState();
    void SetupUpgradeConfirmPanel();
    void CloseUpgradeConfirmPanel();
    void RefreshExposerLevelDisplayGUI();
    void UpdateExposerCostColors();

  private:
    void EnableIpadScreen();
    void DisableIpadScreen();
    void EnableNotExposedCarPanel(bool enabled);
    void SetupCarImagesOnGrids();
    void RefreshCarLevelsColors();
    void RequestExposerCostColors();
    void FillCarGrid(eng::Transform& grid, std::int32_t level, bool keepCells);

    eng::Ref<eng::MeshRenderer> IpadRenderer;
    eng::Ref<eng::ui::Canvas> CanvasRenderer;
    std::int32_t dealershipExposerIndex = -1;
    std::int32_t usingShopExposerIndex = -1;
    eng::Ref<ExposerHandler> dealershipExposerHandler;
    eng::Ref<eng::MeshRenderer> exposerMesh;
    std::int32_t dealershipExposerLevel = 1;
    bool active = false;
};
