#include "game/startup/GameStartupManager.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/DataHandler.h"
#include "game/core/GameManager.h"
#include "game/online/GooglePlayManager.h"

#include <gtest/gtest.h>

namespace {

eng::GameObject* Node(const std::string& name, eng::GameObject* parent = nullptr) {
    auto* go = eng::GameObject::create(name);
    if (parent) go->transform().setParent(&parent->transform(), false);
    return go;
}

eng::GameObject* PageButton() {
    auto* go = eng::GameObject::create("Pagina");
    go->addComponent<eng::ui::RectTransform>();
    go->addComponent<eng::ui::Image>();
    go->addComponent<eng::ui::Button>();
    return go;
}

class Startup : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Runtime::reset();
        DataHandler::ForgetRecord();
        DataHandler::data = std::make_unique<GameData>();
        DataHandler::data->hasToTutorial = false;
        manager = Node("Manager")->addComponent<GameManager>();
        GameManager::OnGameStarted.add(this, 1, [this] { ++starts; });
        window = Node("Finestra")->addComponent<GameStartupManager>();
        window->startupPanel = Node("Pannello");
        auto* grid = Node("Griglia", window->startupPanel.get());
        window->pagesNumberGrid = grid;
        window->pageNumberTemplate = Node("Modello", grid);
        window->pageNumberPrefab = eng::Prefab{"Pagina", [] { return PageButton(); }};
        window->exitBTN = Node("Esci", window->startupPanel.get());
        for (int i = 0; i < 3; ++i)
            window->defaultPanels.push_back(Node("Pagina" + std::to_string(i)));
        window->googlePlayBannedPanel.panel = Node("Bandito");
        window->googlePlayRecoveryPanel.panel = Node("Recupero");
        window->googlePlayRecoveryPanel.dealershipValueText = Node("Valore")->addComponent<eng::ui::Text>();
        window->googlePlayRecoveryPanel.recoverValueButton =
            Node("Recupera")->addComponent<eng::ui::Button>();
        step();
    }
    void TearDown() override {
        GameManager::OnGameStarted.removeAll(this);
        eng::Runtime::reset();
        DataHandler::ForgetRecord();
    }
    void step() { eng::Runtime::get().run(1, 1.0 / 60.0); }
    bool shown(int page) const { return window->targetPanels[static_cast<std::size_t>(page)]->activeSelf(); }
    bool exitShown() const { return window->exitBTN->activeSelf(); }

    GameManager* manager = nullptr;
    GameStartupManager* window = nullptr;
    int starts = 0;
};

} // namespace

TEST_F(Startup, PagesWrapAndTheExitButtonComesOnlyOnReachingTheLastPage) {
    ASSERT_EQ(window->targetPanels.size(), 3u);
    EXPECT_TRUE(shown(0));
    EXPECT_FALSE(exitShown());
    EXPECT_EQ(window->pagesNumberImage.size(), 3u);
    window->PreviousPanel(); // wraps to the last page, without the exit button
    EXPECT_TRUE(shown(2));
    EXPECT_FALSE(shown(0));
    EXPECT_FALSE(exitShown());
    window->SelectPanelAtIndex(1);
    window->NextPanel(); // the last page reached by paging: now the exit shows
    EXPECT_TRUE(shown(2));
    EXPECT_TRUE(exitShown());
    window->NextPanel(); // wraps to the first; the exit stays
    EXPECT_TRUE(shown(0));
    EXPECT_TRUE(exitShown());
}

TEST_F(Startup, TheGameStartsOnlyOnceTheWindowIsClosed) {
    manager->StartGame();
    EXPECT_EQ(starts, 0) << "the window is open";
    window->ClosePanel();
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(starts, 1);
}

TEST_F(Startup, PushedPagesJoinOnceAndReopenAClosedWindowWithJustThemselves) {
    GooglePlayManager::OnPlayerBanned.raise();
    GooglePlayManager::OnPlayerBanned.raise();
    ASSERT_EQ(window->targetPanels.size(), 4u) << "the banned page is added once";
    EXPECT_FALSE(window->targetPanels[3]->activeSelf()) << "the page shown does not change";
    EXPECT_FALSE(exitShown());

    window->ClosePanel();
    GooglePlayManager::OnRecoveryOffered.raise("6000|1|1|||");
    EXPECT_FALSE(window->IsClosed());
    ASSERT_EQ(window->targetPanels.size(), 1u);
    EXPECT_TRUE(shown(0));
    EXPECT_TRUE(exitShown()) << "a single page shows the exit at once";
    EXPECT_NE(window->googlePlayRecoveryPanel.dealershipValueText->text().find("6.000$"), std::string::npos);
    EXPECT_EQ(window->googlePlayRecoveryPanel.recoverValueButton->onClick.listenerCount(), 1u);
    GooglePlayManager::OnRecoveryOffered.raise(
        "7000|1|1|||"); // same page: not added twice, listener replaced
    EXPECT_EQ(window->targetPanels.size(), 1u);
    EXPECT_EQ(window->googlePlayRecoveryPanel.recoverValueButton->onClick.listenerCount(), 1u);
}
