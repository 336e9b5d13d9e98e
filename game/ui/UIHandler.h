#pragma once
// The in-game computer: a world-space canvas on the dealership's laptop that
// is on only while the player stands at the laptop and looks at it. It opens
// and closes the screens (market, bank, inventory, settings, reward wheel),
// runs the bank's rolling statistics, keeps the desktop background and owns
// the widgets of the market screen. FormatNumberWithDotsEveryTousand is the
// one money format of the game.
//
// Index
//   SINGLETON, scene references            set by the scene builder
//   StartAnimation, DisableAllPanels       screens
//   UpdateState                            "in use" check, once a second
//   bank                                   balance, total value, rolling statistic
//   market widgets                         rows, tabs, confirmation panel
//   background, settings setters, helpers
//   services, accounts, screens            what the computer reaches outside itself
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Prefab.h"
#include "engine/ui/Sprite.h"
#include "game/core/CarGeneratedItem.h"
#include "game/market/ShopHandler.h"

namespace eng {
class GameObject;
class MeshRenderer;
class Texture;
class Transform;
} // namespace eng
namespace eng::ui {
class Button;
class Canvas;
class Dropdown;
class Image;
class RawImage;
class RectTransform;
class Slider;
class Text;
class Toggle;
} // namespace eng::ui
class MessageHandler;
enum class InventoryEvent;
class InternetHandler;

/// Where the player stands and looks, for the computer's "in use" check.
class PlayerView {
  public:
    virtual ~PlayerView() = default;
    /// Fills position and forward (forward may be zero: then only the distance
    /// counts) and returns true; false with no player.
    virtual bool PlayerPose(glm::vec3& position, glm::vec3& forward) const = 0;
};
/// The player character's position, looking along the main camera (the game's own).
std::shared_ptr<const PlayerView> ScenePlayerView();

/// What the bank adds up about the dealership in use.
class DealershipAccounts {
  public:
    virtual ~DealershipAccounts() = default;
    virtual std::int32_t InventoryValue() const = 0;      ///< purchase prices of the inventory
    virtual std::int32_t CarsOnExposureValue() const = 0; ///< purchase prices of the cars on the stands
    virtual std::int32_t ExposersValue() const = 0;       ///< what the stands' levels cost
    virtual std::int32_t DealershipValue() const = 0;     ///< the building
    /// Money, every inventory car, the cars on display, the stands and the building.
    virtual std::int32_t TotalValue() const = 0;
};
/// The record's lists alone: no stands, no building; the total is the market's worth.
std::shared_ptr<const DealershipAccounts> RecordAccounts();

/// The dealership's screens that the computer opens but does not own.
class ComputerScreens {
  public:
    virtual ~ComputerScreens() = default;
    virtual void OpenInventory() = 0;       ///< its first page, refreshed
    virtual void DeployInventoryItem() = 0; ///< the inventory's confirm button
    virtual void ShowRewardWheel(bool on) = 0;
    virtual bool RewardWheelShown() const = 0;
};
/// Opens nothing; the wheel is never shown.
std::shared_ptr<ComputerScreens> NoComputerScreens();

/// What the computer needs from the platform.
class ComputerServices {
  public:
    virtual ~ComputerServices() = default;
    virtual bool InternetReachable() = 0;
    /// Asks for a background picture, which comes back through ChangePCBackground; false
    /// when nothing can answer (the default background stays then).
    virtual bool RequestPicture(const std::string& path, bool savePath) = 0;
    virtual std::int32_t RandomInt(std::int32_t a, std::int32_t b) = 0; ///< in [a, b)
};
/// The network component (InternetHandler) and the engine's random source.
std::shared_ptr<ComputerServices> GameComputerServices();
/// Offline, asks for no picture, every draw its lower bound.
std::shared_ptr<ComputerServices> NullComputerServices();

class UIHandler : public eng::Component {
  public:
    struct BankStat {
        std::string title;
        std::string value;
    };

    static eng::Ref<UIHandler> SINGLETON;

    eng::Ref<eng::ui::Canvas> CanvasRenderer;
    eng::Ref<eng::MeshRenderer> LaptopRenderer;

    // Market screen.
    eng::Ref<eng::GameObject> shopPanel;
    eng::Ref<eng::ui::Image> newShopBtnImage, usedShopBtnImage;
    /// Hidden first child of the list content; rows are copies made by shopItemPrefab.
    eng::Ref<eng::GameObject> shopItemTemplate;
    eng::Prefab shopItemPrefab;
    eng::Ref<eng::GameObject> shopScrollPanelContent;
    eng::Ref<eng::ui::Text> shopRefreshInfoText;
    eng::Color32 normalShopBTNcolor{200, 205, 214, 255}, selectedShopBTNcolor{250, 158, 26, 255};
    /// Element i is the live picture of market stand i (owned here, filmed by the stand's camera).
    std::vector<std::shared_ptr<eng::Texture>> rendererTextures;
    eng::Color32 enoughtMoneyToBuyColor{60, 190, 90, 255}, notEnoughtMoneyToBuyColor{232, 72, 68, 255};
    eng::Ref<eng::GameObject> shopConfirmPanel;
    eng::Ref<eng::ui::Button> shopConfirmButton, shopRejectButton;
    eng::Ref<eng::ui::Slider> shopPercentageSlider;
    eng::Ref<eng::ui::RawImage> shopShownCarImage;
    eng::Ref<eng::ui::Text> shopCostText, shopYearText, shopKM_percorsiText;
    eng::Gradient sliderColorGradient;

    // Bank screen.
    eng::Ref<eng::GameObject> bankPanel;
    eng::Ref<eng::ui::Text> bankBalanceText, dealershipValueText, changingTitleText, changingValueText;
    float rollingBankStatisticsSpeed = 5.0f;
    std::vector<BankStat> rollingBankStatistics;
    float rollingBankStatisticStartTime = 0;
    std::int32_t currentBankStats = 0;

    // Inventory screen: the entries are children of inventoryPanelContent (child 0 the
    // inactive template, entry k + 1 the car at page position k), made by inventoryItemPrefab.
    eng::Ref<eng::GameObject> inventoryPanel, inventoryItemTemplate, inventoryConfirmPanel;
    eng::Ref<eng::ui::Button> inventoryConfirmButton, inventoryRejectButton;
    eng::Ref<eng::GameObject> inventoryPanelContent;
    eng::Prefab inventoryItemPrefab;
    eng::Ref<eng::ui::Button> nextPageInventoryButton, previousPageInventoryButton;
    eng::Ref<eng::ui::Button> inventoryIncreaseButton, inventoryDecreaseButton;
    eng::Ref<eng::ui::RawImage> inventoryShownCarImage;
    eng::Ref<eng::ui::Slider> inventoryPercentageSlider;
    eng::Ref<eng::ui::Text> inventoryCostText, inventoryInterestText, inventoryPageText;

    // Settings screen.
    eng::Ref<eng::GameObject> settingsPanel;
    eng::Ref<eng::ui::Image> gameplayPanelBtnImage, graphicsPanelImage;
    eng::Color32 normalSettingsBTNcolor{200, 205, 214, 255}, selectedSettingsBTNcolor{250, 158, 26, 255};
    eng::Ref<eng::ui::Toggle> reflectionsToggle, postProcessingToggle, anisotropicFilteringToggle;
    eng::Ref<eng::ui::Slider> musicVolumeSlider, visualSensibilitySlider, rendererScaleSlider;
    eng::Ref<eng::ui::Image> rendererScaleFill, rendererScaleHandle;
    eng::Ref<eng::ui::Dropdown> qualityDropdown;
    // Beyond the record's widgets: the effects volume, the scene details and the scale in words.
    eng::Ref<eng::ui::Slider> effectsVolumeSlider;
    eng::Ref<eng::ui::Dropdown> detailsDropdown;
    eng::Ref<eng::ui::Text> rendererScaleText;

    // Reward wheel button.
    eng::Ref<eng::GameObject> specialDropButton;
    bool enableSpecialDropButton = false;
    std::int32_t specialDropPanelChanceOfExit = 60;

    eng::Ref<MessageHandler> laptopMessageHandler;
    eng::Ref<eng::ui::Text> subtitlesText;
    eng::Ref<eng::ui::Image> pcBackgroudImage, pcBackgroudImagePreview;
    std::optional<eng::ui::Sprite> defaultBackgroundSprite;

    /// Horizontal distance under which the player is at the computer.
    static constexpr float kUseDistance = 2.5f;

    void awake() override;
    void start() override;
    void onDestroy() override;

    // --- screens ---
    /// A screen button: "shopIN", "bankOUT", "special"... (prefix names the screen, "IN" opens).
    void StartAnimation(const std::string& anim);
    void DisableAllPanels();
    /// Once a second: turns the computer on while in use, off (closing everything) when left.
    void UpdateState();
    /// Whether the player is within kUseDistance (ground plane) and the laptop is seen,
    /// and has not just stepped away from it with LeaveComputer.
    bool IsInUse() const;
    /// Closes every screen and switches the computer off until the player has walked or
    /// looked away from it once (Esc on the desktop).
    void LeaveComputer();

    // --- bank ---
    void UpdateDealershipValueText();
    void UpdateBankBalanceText();
    void UpdateBankStatTexts();
    void UpdateRollingBankTime();
    void HandleBankUILogics();

    // --- market widgets ---
    /// Fills row i (1-based child of the list content) from the offer, making it if missing.
    void SetupCarItemOnShop(const CarGeneratedItem& item, int i, bool addLockImage);
    /// Only row i's lock image and price colour.
    void SetupCarItemOnShop(std::int32_t itemPrice, int i, bool addLockImage);
    /// Destroys every child of the list content at position maxIndex or later.
    void DeleteUselessShopItems(int maxIndex);
    void HighLightUsedShopBtnImage();
    void HighLightNewShopBtnImage();
    void SetupShopConfirmPanel(const CarGeneratedItem& item);
    void CloseShopConfirmPanel();
    void CloseShopConfirmPanelAndPlayMouseClick();
    /// Draws what the market says changed (rows, tabs, prices, confirmation).
    void OnMarketChanged(MarketEvent change);
    /// Rows now in the list (children after the template).
    int ShopRowCount() const;
    /// Row i's object (1-based), or nullptr.
    eng::GameObject* ShopRow(int i) const;

    // --- inventory widgets (the inventory's state is InventoryHandler's) ---
    /// Entry i (1-based page position): the live picture of market stand i - 1, the lock
    /// mark when `addLockImage`, a tap starting the placing of that car.
    void SetupCarItemOnInventory(int i, bool addLockImage);
    /// Destroys every child of the list content at position maxIndex or later.
    void DeleteUselessInventoryItems(int maxIndex);
    /// The mark-up panel: sale chance on the slider, mark-up, selling price, the car's picture.
    void SetupInventoryConfirmPanel(const CarGeneratedItem& item);
    void CloseInventoryConfirmPanel();
    void CloseInventoryConfirmPanelAndPlayMouseClick();
    /// Entries now in the inventory list (children after the template).
    int InventoryRowCount() const;

    // --- background ---
    void OpenFileBrowser();
    /// A picture arrived (or failed: no texture, errorMessage says why).
    void ChangePCBackground(std::shared_ptr<eng::Texture> texture, const std::string& errorMessage);
    void ChangePCBackground(const eng::ui::Sprite& sprite);

    // --- settings widgets ---
    void MatchUISettingsToDataValues();
    void UpdateRendererScaleSliderColor();
    void HighLightGameplayPanelBtnImage();
    void HighLightGraphicsPanelBtnImage();
    void DisableSpecialDropPanelBTN();

    // --- helpers ---
    static void SetTextOfTransform(eng::Transform& transform, const std::string& text);
    static void SetImageTransparencyToZero(eng::Transform& imageTransform);
    /// 1234567 -> "1.234.567"; a leading "-" is never followed by a dot.
    static std::string FormatNumberWithDotsEveryTousand(std::int32_t number);

    /// Where the player is; tests hand in their own.
    std::shared_ptr<const PlayerView> playerView = ScenePlayerView();

    std::shared_ptr<ComputerServices> services = GameComputerServices();
    /// Handed in by the scene builder from the building the computer stands in.
    std::shared_ptr<const DealershipAccounts> accounts;
    std::shared_ptr<ComputerScreens> screens;
    /// The handed-in service, or the null one when there is none (logged once per computer).
    ComputerServices& Services() const;
    const DealershipAccounts& Accounts() const;
    ComputerScreens& Screens() const;

  private:
    void OnInventoryChanged(InventoryEvent what);
    void WireInventoryControls();
    /// Asks the services for a background picture.
    void RequestTexture(const std::string& path, bool savePath);
    eng::Ref<InternetHandler> textureSource; ///< whose OnTextureGot this screen listens to
    bool LaptopSeen() const;
    bool PlayerAtComputer() const;
    mutable bool leftByPlayer_ = false; // cleared by IsInUse once the player is no longer at it
    bool InternetReachable() const;
    mutable bool missingWarned_[3] = {false, false, false}; // services, accounts, screens
    void SetPanel(eng::GameObject* panel, bool on);
};
