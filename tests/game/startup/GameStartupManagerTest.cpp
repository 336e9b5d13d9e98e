/*
 * Exercises the paged start-up window through its public methods, its buttons and the static
 * events that push extra pages into it. The fixture builds the window by hand from bare objects,
 * gives it three pages and runs one frame, so that a test begins with the window open on the first
 * page. Tests then page, push, remove or close, and read back the active flags, the grid labels
 * and a count of game starts. Runtime, saved record and events are shared between tests, so the
 * fixture resets them or detaches from them.
 */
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

// Image and Button sit on the root, where the tests fetch the Button directly, while the Text sits
// on a child, so numbers() has to search the children for it.
eng::GameObject* PageButton() {
    auto* go = eng::GameObject::create("Pagina");
    go->addComponent<eng::ui::RectTransform>();
    go->addComponent<eng::ui::Image>();
    go->addComponent<eng::ui::Button>();
    Node("Label", go)->addComponent<eng::ui::Text>();
    return go;
}

// The two component pointers belong to the scene of the current test: SetUp fills them after its
// reset, and they must not be used once TearDown has reset the runtime.
class Startup : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Runtime::reset();
        DataHandler::ForgetRecord();
        DataHandler::data = std::make_unique<GameData>();
        // Set before any frame runs, so the components already find the tutorial flag off when
        // they start.
        DataHandler::data->hasToTutorial = false;
        manager = Node("Manager")->addComponent<GameManager>();
        // Registered under this as owner, the key by which TearDown finds the listener again.
        GameManager::OnGameStarted.add(this, 1, [this] { ++starts; });
        window = Node("Finestra")->addComponent<GameStartupManager>();
        window->startupPanel = Node("Pannello");
        auto* grid = Node("Griglia", window->startupPanel.get());
        window->pagesNumberGrid = grid;
        // The template is the grid's first child, so the page buttons begin at child 1 and a
        // button's child index equals its label.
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
        // Runs only after all the fields above are set, because the window fills targetPanels and
        // its page buttons from them as it starts.
        step();
    }
    void TearDown() override {
        // The event is static and the lambda writes to this fixture, which gtest destroys after
        // the test; a listener left behind would count into freed memory.
        GameManager::OnGameStarted.removeAll(this);
        eng::Runtime::reset();
        DataHandler::ForgetRecord();
    }
    void step() { eng::Runtime::get().run(1, 1.0 / 60.0); }
    // Indexes the current targetPanels, not defaultPanels: once a closed window reopens with one
    // pushed page, shown(0) means that page. The index is not checked, so tests assert the size
    // first.
    bool shown(int page) const { return window->targetPanels[static_cast<std::size_t>(page)]->activeSelf(); }
    bool exitShown() const { return window->exitBTN->activeSelf(); }
    /// The labels of the page buttons now in the grid, in order.
    std::vector<std::string> numbers() const {
        std::vector<std::string> out;
        eng::Transform& grid = window->pagesNumberGrid->transform();
        // Starts at 1 to skip the template. Replaced buttons can remain children until the frame
        // ends, so those pending destruction are left out; otherwise old labels would mix with the
        // new ones.
        for (int i = 1; i < grid.childCount(); ++i)
            if (!grid.getChild(i)->gameObject()->isDestroyPending())
                out.push_back(
                    grid.getChild(i)->gameObject()->getComponentInChildren<eng::ui::Text>()->text());
        return out;
    }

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
    // Steps back to page 1 first, since NextPanel from page 2 would wrap to 0 instead of arriving
    // at the last page.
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
    // No frame runs before the count is read, so the start has to happen inside this call. Exactly
    // 1 also shows that the earlier, held-back StartGame adds no second start.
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
    // The fields are separated by "|"; the first, 6000, is expected in the panel's text with a dot
    // between the thousands, as 6.000$.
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

TEST_F(Startup, PageButtonsAreNumberedInOrderAndSelectTheirPage) {
    EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "2", "3"}));
    GooglePlayManager::OnPlayerBanned.raise();
    EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "2", "3", "4"}));

    eng::Transform& grid = window->pagesNumberGrid->transform();
    // Invokes the click event itself, so the test covers the listener wired to the button and not
    // just SelectPanelAtIndex.
    grid.getChild(3)->gameObject()->getComponent<eng::ui::Button>()->onClick.invoke(); // page 3
    EXPECT_TRUE(shown(2));
    EXPECT_FALSE(shown(0));
    EXPECT_FALSE(exitShown()) << "a pushed page came after it";
    // pagesNumberImage has no entry for the template, so button 3 is index 2 here but child 3 in
    // the grid.
    EXPECT_EQ(window->pagesNumberImage[2]->color(),
              glm::vec4(window->selectedBTNColor.r, window->selectedBTNColor.g, window->selectedBTNColor.b,
                        window->selectedBTNColor.a));
    EXPECT_EQ(window->pagesNumberImage[0]->color(),
              glm::vec4(window->normalBTNColor.r, window->normalBTNColor.g, window->normalBTNColor.b,
                        window->normalBTNColor.a));
}

TEST_F(Startup, RemovingTheLastPageShownShowsTheNewLastAndRemovingAllClosesTheWindow) {
    window->SelectPanelAtIndex(2);
    // Copied out beforehand, because the entry leaves targetPanels while the test still has to
    // check that the removed page was hidden.
    const auto last = window->targetPanels[2];
    window->RemovePanels({last});
    step(); // the old page buttons go at the end of the frame
    ASSERT_EQ(window->targetPanels.size(), 2u);
    EXPECT_TRUE(shown(1));
    EXPECT_FALSE(last->activeSelf());
    EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "2"}));
    window->RemovePanels(window->targetPanels);
    EXPECT_TRUE(window->IsClosed());
    // This test never calls StartGame, so emptying the window must lead to the start by itself,
    // just as ClosePanel does.
    EXPECT_EQ(starts, 1);
}

TEST_F(Startup, ContactButtonsOpenTheConfiguredAddresses) {
    auto links = std::make_shared<eng::NullLinkOpener>();
    // The opener records addresses in opened instead of launching anything; sharing ownership lets
    // the test read them after the window has used it.
    window->links = links;
    window->socialPageUrl = "https://example.com/autosalone";
    window->contactMail = "autore@example.com";
    window->GotoCreatorTikTok();
    window->EmailToCreator();
    ASSERT_EQ(links->opened.size(), 2u);
    EXPECT_EQ(links->opened[0], "https://example.com/autosalone");
    // The subject and body are percent-encoded: %2C is the comma, %0A the line feed and %20 a
    // space, including the one that ends the text.
    EXPECT_EQ(links->opened[1],
              "mailto:autore@example.com?subject=Oggetto&body=Salve%2C%0Avolevo%20scriverle%20riguardo%20");
}
