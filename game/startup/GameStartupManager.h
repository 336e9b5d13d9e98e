#pragma once
// The start-up window over the game scene: a carousel of pages paged with arrows or
// numbered buttons, closed with an exit button once the last page was reached. Other
// components push pages into it at any time (the cloud-recovery offer, the banned
// notice); closing it lets the game start.
#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Prefab.h"
#include "engine/services/LinkOpener.h"

#include <memory>
#include <string>
#include <vector>

namespace eng::ui {
class Button;
class Image;
class Text;
} // namespace eng::ui

class GameStartupManager : public eng::Component {
  public:
    struct GooglePlayRecoveryPanel {
        eng::Ref<eng::GameObject> panel;
        eng::Ref<eng::ui::Text> dealershipValueText;
        eng::Ref<eng::ui::Button> recoverValueButton;
    };
    struct GooglePlayBannedPanel {
        eng::Ref<eng::GameObject> panel;
    };

    static eng::Ref<GameStartupManager> SINGLETON;

    std::vector<eng::Ref<eng::GameObject>> defaultPanels;
    std::vector<eng::Ref<eng::ui::Image>> pagesNumberImage;
    std::vector<eng::Ref<eng::GameObject>> targetPanels;
    GooglePlayRecoveryPanel googlePlayRecoveryPanel;
    GooglePlayBannedPanel googlePlayBannedPanel;
    eng::Ref<eng::GameObject> pagesNumberGrid; ///< child 0 is pageNumberTemplate
    eng::Ref<eng::GameObject> pageNumberTemplate;
    /// Builds a page button like pageNumberTemplate (an image with a button and a label).
    eng::Prefab pageNumberPrefab;
    eng::Color normalBTNColor{0.55f, 0.58f, 0.64f, 1.0f};
    eng::Color selectedBTNColor{0.98f, 0.62f, 0.10f, 1.0f};
    eng::Ref<eng::GameObject> exitBTN;
    std::int32_t currentPanelIndex = 0;
    eng::Ref<eng::GameObject> startupPanel;

    /// Scene values: where the contact buttons lead; `links` may be none.
    std::string socialPageUrl;
    std::string contactMail;
    std::shared_ptr<eng::LinkOpener> links;
    /// False closes the window at start (automated runs).
    bool showAtStart = true;

    void awake() override;
    void start() override;
    void onDestroy() override;

    void NextPanel();
    void PreviousPanel();
    void SelectPanelAtIndex(std::int32_t index);
    void ClosePanel();
    bool IsClosed() const;
    void RemovePanels(const std::vector<eng::Ref<eng::GameObject>>& newPanels);
    /// Pushes the recovery page; its button recovers from `dealershipValue`, the cloud text.
    void OpenNewGooglePlayRecoveryPanel(const std::string& dealershipValue);
    void OpenNewGooglePlayBannedPanel();
    void GotoCreatorTikTok();
    /// What the recovery page says of a cloud text: money, cars and building.
    static std::string RecoveryText(const std::string& cloudText);
    void EmailToCreator();

  private:
    void SetupPanels(const std::vector<eng::Ref<eng::GameObject>>& newPanels);
    void AddPanels(const std::vector<eng::Ref<eng::GameObject>>& newPanels);
    void AddPageButton(std::size_t index);
    void ChangeActivePanel(std::int32_t target);
    void HandlerNewPanel(const eng::Ref<eng::GameObject>& panel);
    bool PanelAlreadyExists(const eng::Ref<eng::GameObject>& panel) const;
    void ColorButton(std::size_t index, const eng::Color& c);
};
