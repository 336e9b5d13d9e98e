/*
 * Runs the window of start-up pages. targetPanels holds the pages in order, currentPanelIndex the
 * one on show and pagesNumberImage the images of the number buttons, so they have to change
 * together. Pages pushed from outside go through HandlerNewPanel, which opens a closed window with
 * SetupPanels and appends to an open one with AddPanels. Arrows and number buttons both lead to
 * ChangeActivePanel. ClosePanel empties the window and starts the game, and GameManager's
 * startupWindowOpen follows the opening and closing.
 */
#include "game/startup/GameStartupManager.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/MoneyText.h"
#include "game/core/SoundHandler.h"
#include "game/online/GooglePlayManager.h"

#include <algorithm>
#include <cctype>
#include <climits>

eng::Ref<GameStartupManager> GameStartupManager::SINGLETON;

namespace {
glm::vec4 ToVec(const eng::Color& c) {
    return {c.r, c.g, c.b, c.a};
}

// Letters, digits and - _ . ~ pass through; other bytes become % and two hex digits, high half
// first. A space, 0x20, becomes %20. A UTF-8 character of two bytes becomes two escapes.
std::string PercentEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char ch : s) {
        // std::isalnum is undefined for negative values other than EOF, and a plain char can be
        // negative for accented text.
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
} // namespace

// Subscribes before start, so pages can arrive early. The events are static and outlive this
// window, so onDestroy has to take the handlers off again.
void GameStartupManager::awake() {
    SINGLETON = this;
    GooglePlayManager::OnPlayerBanned.add(this, &GameStartupManager::OpenNewGooglePlayBannedPanel);
    GooglePlayManager::OnRecoveryOffered.add(this, &GameStartupManager::OpenNewGooglePlayRecoveryPanel);
}

void GameStartupManager::onDestroy() {
    GooglePlayManager::OnPlayerBanned.removeAll(this);
    GooglePlayManager::OnRecoveryOffered.removeAll(this);
    // If a newer window has already taken over SINGLETON, destroying the old one leaves the
    // reference and the open flag alone.
    if (SINGLETON == this) {
        SINGLETON.reset();
        if (GameManager::SINGLETON) GameManager::SINGLETON->startupWindowOpen = false;
    }
}

void GameStartupManager::start() {
    if (googlePlayRecoveryPanel.panel) googlePlayRecoveryPanel.panel->setActive(false);
    if (googlePlayBannedPanel.panel) googlePlayBannedPanel.panel->setActive(false);
    // Pages pushed before the window started (a quick sign-in) stay in it.
    const std::vector<eng::Ref<eng::GameObject>> pushed = targetPanels;
    std::vector<eng::Ref<eng::GameObject>> pages;
    if (showAtStart) pages = defaultPanels;
    for (const auto& p : defaultPanels)
        if (p) p->setActive(false);
    // Pushed pages follow the defaults without repeats: defaults A, B and pushed B, C give A, B,
    // C. With showAtStart false, only the pushed pages are shown.
    for (const auto& p : pushed)
        if (std::find(pages.begin(), pages.end(), p) == pages.end()) pages.push_back(p);
    // With nothing to show the window is shut here directly, without ClosePanel and its StartGame
    // call.
    if (pages.empty()) {
        targetPanels.clear();
        if (startupPanel) startupPanel->setActive(false);
        if (GameManager::SINGLETON) GameManager::SINGLETON->startupWindowOpen = false;
        return;
    }
    SetupPanels(pages);
}

std::string GameStartupManager::RecoveryText(const std::string& cloudText) {
    // Read with the cloud save's own parser; only texts that parse are ever offered.
    const auto game = GooglePlayManager::ParseSaveString(cloudText, GameData{}, INT32_MAX);
    // A text that does not parse is shown as it stands.
    if (!game) return cloudText;
    return "Soldi: " + FormatNumberWithDotsEveryTousand(game->moneyInWallet) +
           "$\nAuto in magazzino: " + std::to_string(game->carsInInventory.size()) +
           "\nAuto esposte: " + std::to_string(game->carsOnExposure.size()) +
           "\nConcessionaria: " + std::to_string(game->currentDealership) +
           "\nAuto personali: " + std::to_string(game->personalCars.size());
}

void GameStartupManager::ColorButton(std::size_t index, const eng::Color& c) {
    if (index < pagesNumberImage.size() && pagesNumberImage[index])
        pagesNumberImage[index]->setColor(ToVec(c));
}

void GameStartupManager::AddPageButton(std::size_t index) {
    if (!pageNumberTemplate || !pagesNumberGrid) return;
    eng::GameObject* copy = eng::instantiate(pageNumberPrefab, &pagesNumberGrid->transform());
    if (!copy) return;
    pagesNumberImage.push_back(eng::Ref<eng::ui::Image>(copy->getComponent<eng::ui::Image>()));
    if (auto* label = copy->getComponentInChildren<eng::ui::Text>())
        label->setText(std::to_string(index + 1));
    if (auto* b = copy->getComponent<eng::ui::Button>()) {
        const auto i = static_cast<std::int32_t>(index);
        // The index is captured by value and stays fixed, so removing pages needs the buttons
        // rebuilt, as RemovePanels does through SetupPanels. The label shows index + 1, so page 0
        // reads "1".
        b->onClick.addListener([this, i] { ChangeActivePanel(i); });
    }
    copy->setActive(true);
}

void GameStartupManager::SetupPanels(const std::vector<eng::Ref<eng::GameObject>>& newPanels) {
    // RemovePanels passes targetPanels itself, and assigning a vector to itself changes nothing.
    targetPanels = newPanels;
    pagesNumberImage.clear();
    if (GameManager::SINGLETON) GameManager::SINGLETON->startupWindowOpen = true;
    if (exitBTN) exitBTN->setActive(false);
    if (startupPanel) startupPanel->setActive(true);
    if (pageNumberTemplate) pageNumberTemplate->setActive(false);
    if (pagesNumberGrid) {
        eng::Transform& grid = pagesNumberGrid->transform();
        // Runs backwards because taking out a child shifts the ones after it, and stops at 1 to
        // keep the template at child 0.
        for (int i = grid.childCount() - 1; i >= 1; --i) {
            eng::GameObject* child = grid.getChild(i)->gameObject();
            child->setActive(false); // gone from the picture now, destroyed at the end of the frame
            // Detached now, so that old buttons waiting for destruction do not share the grid with
            // the new ones.
            child->transform().setParent(nullptr);
            eng::destroy(child);
        }
    }
    for (std::size_t i = 0; i < targetPanels.size(); ++i) {
        AddPageButton(i);
        if (targetPanels[i]) targetPanels[i]->setActive(false);
    }
    currentPanelIndex = 0;
    if (!targetPanels.empty() && targetPanels[0]) targetPanels[0]->setActive(true);
    ColorButton(0, selectedBTNColor);
    // A single page is already the last, so the exit is offered at once.
    if (targetPanels.size() <= 1 && exitBTN) exitBTN->setActive(true);
}

// Appends pages without leaving the one on show. The exit is hidden again because the last page is
// now further on.
void GameStartupManager::AddPanels(const std::vector<eng::Ref<eng::GameObject>>& newPanels) {
    if (exitBTN) exitBTN->setActive(false);
    for (const auto& p : newPanels) {
        targetPanels.push_back(p);
        AddPageButton(targetPanels.size() - 1);
        if (p) p->setActive(false);
    }
}

// Wraps at both ends: with 3 pages, 3 leads to 0 and -1 leads to 2. The exit button appears when
// the last page is asked for by its own index; wrapping back from the first page leaves the button
// as it was. Once shown, it stays while the player pages back.
void GameStartupManager::ChangeActivePanel(std::int32_t target) {
    if (target == currentPanelIndex || targetPanels.empty()) return;
    const auto count = static_cast<std::int32_t>(targetPanels.size());
    if (target < 0) {
        target = count - 1;
    } else if (target >= count) {
        target = 0;
    } else if (target == count - 1 && exitBTN) {
        exitBTN->setActive(true);
    }
    if (currentPanelIndex >= 0 && currentPanelIndex < count) {
        if (auto& cur = targetPanels[static_cast<std::size_t>(currentPanelIndex)]) cur->setActive(false);
        ColorButton(static_cast<std::size_t>(currentPanelIndex), normalBTNColor);
    }
    currentPanelIndex = target;
    if (auto& next = targetPanels[static_cast<std::size_t>(target)]) next->setActive(true);
    ColorButton(static_cast<std::size_t>(target), selectedBTNColor);
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayScrollClip();
}

void GameStartupManager::NextPanel() {
    ChangeActivePanel(currentPanelIndex + 1);
}
void GameStartupManager::PreviousPanel() {
    ChangeActivePanel(currentPanelIndex - 1);
}
void GameStartupManager::SelectPanelAtIndex(std::int32_t index) {
    ChangeActivePanel(index);
}

void GameStartupManager::ClosePanel() {
    // Closing with the recovery page still in the window declines the offer for this run.
    if (PanelAlreadyExists(googlePlayRecoveryPanel.panel) && GooglePlayManager::SINGLETON)
        GooglePlayManager::SINGLETON->RecoveryDeclined();
    for (const auto& p : targetPanels)
        if (p) p->setActive(false);
    // Emptied only after the recovery check above, which looks for its page in this list.
    targetPanels.clear();
    if (startupPanel) startupPanel->setActive(false);
    if (GameManager::SINGLETON) {
        // Lowered before StartGame, so the game starts with the window already marked as closed.
        GameManager::SINGLETON->startupWindowOpen = false;
        GameManager::SINGLETON->StartGame();
    }
}

// A missing startup panel counts as closed.
bool GameStartupManager::IsClosed() const {
    return !startupPanel || !startupPanel->activeSelf();
}

void GameStartupManager::RemovePanels(const std::vector<eng::Ref<eng::GameObject>>& newPanels) {
    // A copy: the caller may hand in targetPanels itself, which shrinks below.
    const std::vector<eng::Ref<eng::GameObject>> gone = newPanels;
    for (const auto& p : gone) {
        if (p) p->setActive(false);
        std::erase(targetPanels, p);
    }
    if (targetPanels.empty()) {
        // The removed pages have already left the list, so ClosePanel does not take a removed
        // recovery page for a declined offer.
        ClosePanel();
        return;
    }
    // Kept because SetupPanels goes back to page 0. It is a position, not a page: with A, B, C and
    // B on show, removing A leaves position 1, which is now C. With C on show, removing C falls
    // back to position 1, B.
    const std::int32_t remembered = currentPanelIndex;
    SetupPanels(targetPanels);
    const auto count = static_cast<std::int32_t>(targetPanels.size());
    ChangeActivePanel(remembered < count ? remembered : count - 1);
}

bool GameStartupManager::PanelAlreadyExists(const eng::Ref<eng::GameObject>& panel) const {
    return std::find(targetPanels.begin(), targetPanels.end(), panel) != targetPanels.end();
}

void GameStartupManager::HandlerNewPanel(const eng::Ref<eng::GameObject>& panel) {
    // A page already in the window is not added twice when its event repeats.
    if (!panel || PanelAlreadyExists(panel)) return;
    if (IsClosed())
        SetupPanels({panel});
    else
        AddPanels({panel});
}

void GameStartupManager::OpenNewGooglePlayBannedPanel() {
    HandlerNewPanel(googlePlayBannedPanel.panel);
}

void GameStartupManager::OpenNewGooglePlayRecoveryPanel(const std::string& dealershipValue) {
    if (auto& b = googlePlayRecoveryPanel.recoverValueButton) {
        // The earlier listener holds an older cloud text; left in place, one press would ask for
        // two recoveries. A repeated offer therefore renews the button and text even when the page
        // is already in the window.
        b->onClick.removeAllListeners();
        b->onClick.addListener([dealershipValue] {
            if (GooglePlayManager::SINGLETON) GooglePlayManager::SINGLETON->RecoverGame(dealershipValue);
        });
    }
    if (auto& t = googlePlayRecoveryPanel.dealershipValueText) t->setText(RecoveryText(dealershipValue));
    HandlerNewPanel(googlePlayRecoveryPanel.panel);
}

void GameStartupManager::GotoCreatorTikTok() {
    if (links && !socialPageUrl.empty()) links->open(socialPageUrl);
}

void GameStartupManager::EmailToCreator() {
    if (!links || contactMail.empty()) return;
    // Subject and body are encoded because spaces and line breaks cannot stand raw in a mailto
    // address; the line break here becomes %0A.
    links->open("mailto:" + contactMail + "?subject=" + PercentEncode("Oggetto") +
                "&body=" + PercentEncode("Salve,\nvolevo scriverle riguardo "));
}
