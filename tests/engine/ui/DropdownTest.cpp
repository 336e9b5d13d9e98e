#include "Fixture.h"

#include "engine/scene/Prefab.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

using namespace eng::ui;
using eng::Input;

// A 200x40 dropdown with its bottom-left at (100, 300); items are 40 px tall,
// so the open list's item i is centred at y = 280 - 40 i.
class DropdownTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        eng::GameObject::create("EventSystem")->addComponent<EventSystem>();
        auto* go = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {100, 300}, {200, 40}, "Dropdown")->gameObject();
        go->addComponent<Image>();
        dd = go->addComponent<Dropdown>();
        caption = element(go, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, "Label")
                      ->gameObject()
                      ->addComponent<Text>();
        caption->setRaycastTarget(false);
        dd->captionText = caption;
        dd->addOptions({"Bassa", "Media", "Alta"});
        dd->onValueChanged.addListener([this](int v) { fired.push_back(v); });
    }
    void tap(glm::vec2 p) {
        Input::beginFrame();
        Input::touchDown(0, p);
        eng::Runtime::get().step(1.0 / 60);
        Input::beginFrame();
        Input::touchUp(0, p);
        eng::Runtime::get().step(1.0 / 60);
    }
    static glm::vec2 item(int i) { return {150, 280 - 40.0f * static_cast<float>(i)}; }
    Dropdown* dd = nullptr;
    Text* caption = nullptr;
    std::vector<int> fired;
};

TEST_F(DropdownTest, ChoosingAnItemChangesTheValueOnceAndCloses) {
    tap({200, 320});
    ASSERT_TRUE(dd->isExpanded());
    // One toggle per option, only the current one marked.
    auto toggles = dd->list()->getComponentsInChildren<Toggle>();
    ASSERT_EQ(toggles.size(), 3u);
    EXPECT_TRUE(toggles[0]->isOn());
    EXPECT_FALSE(toggles[1]->isOn());
    EXPECT_FALSE(toggles[2]->isOn());
    EXPECT_FALSE(toggles[2]->graphic->enabled());

    tap(item(2));
    EXPECT_FALSE(dd->isExpanded());
    EXPECT_EQ(dd->value(), 2);
    EXPECT_EQ(fired, std::vector<int>{2});
    EXPECT_EQ(caption->text(), "Alta");
    // The list's objects are gone, not just hidden.
    EXPECT_EQ(eng::GameObject::find("Dropdown List"), nullptr);

    // Reopened, the mark follows the value; choosing it again only closes.
    tap({200, 320});
    ASSERT_TRUE(dd->isExpanded());
    EXPECT_TRUE(dd->list()->getComponentsInChildren<Toggle>()[2]->isOn());
    tap(item(2));
    EXPECT_FALSE(dd->isExpanded());
    EXPECT_EQ(dd->value(), 2);
    EXPECT_EQ(fired, std::vector<int>{2});
}

TEST_F(DropdownTest, TapOutsideClosesWithoutAChange) {
    // Outside everything, and on the dropdown itself (the blocker covers it).
    for (glm::vec2 p : {glm::vec2{800, 50}, glm::vec2{200, 320}}) {
        tap({200, 320});
        ASSERT_TRUE(dd->isExpanded());
        tap(p);
        EXPECT_FALSE(dd->isExpanded());
        EXPECT_EQ(dd->value(), 0);
    }
    EXPECT_TRUE(fired.empty());
    // A button made after the dropdown is drawn over it on their canvas, yet
    // the open list covers the button.
    int clicks = 0;
    auto* under = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {100, 180}, {200, 120}, "under")->gameObject();
    under->addComponent<Image>();
    under->addComponent<Button>()->onClick.addListener([&clicks] { ++clicks; });
    tap({200, 320});
    tap(item(1));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(dd->value(), 1);
}

TEST_F(DropdownTest, ValueIsClampedToTheOptions) {
    struct Case {
        int set, expected;
    };
    for (Case c : {Case{1, 1}, {7, 2}, {-4, 0}, {2, 2}, {2, 2}}) {
        SCOPED_TRACE(c.set);
        dd->setValue(c.set);
        EXPECT_EQ(dd->value(), c.expected);
    }
    // Only the changes were raised: 1, 2, 0, 2.
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 0, 2}));
    dd->setValueWithoutNotify(1);
    EXPECT_EQ(dd->value(), 1);
    EXPECT_EQ(caption->text(), "Media");
    EXPECT_EQ(fired.size(), 4u);
}

TEST_F(DropdownTest, ClearOptionsEmptiesCaptionAndWillNotOpen) {
    dd->setValue(2);
    dd->clearOptions();
    EXPECT_EQ(dd->value(), 0);
    EXPECT_EQ(caption->text(), "");
    EXPECT_EQ(fired, std::vector<int>{2}); // clearing raises nothing
    dd->setValue(5);
    EXPECT_EQ(dd->value(), 0);
    tap({200, 320});
    EXPECT_FALSE(dd->isExpanded());
    dd->addOptions({"Ultra"});
    EXPECT_EQ(caption->text(), "Ultra");
    tap({200, 320});
    EXPECT_TRUE(dd->isExpanded());
}

TEST_F(DropdownTest, LongListScrollsAndOpensOnTheCurrentOption) {
    dd->clearOptions();
    std::vector<std::string> many;
    for (int i = 0; i < 20; ++i)
        many.push_back("Voce " + std::to_string(i));
    dd->addOptions(many);
    dd->maxListHeight = 200; // five items shown
    dd->setValueWithoutNotify(10);
    dd->show();
    ASSERT_TRUE(dd->isExpanded());
    auto* sr = dd->list()->getComponentInChildren<ScrollRect>();
    ASSERT_NE(sr, nullptr);
    // Item 10 is at the top of the view, the view being 200 px below the dropdown.
    auto items = dd->list()->getComponentsInChildren<Toggle>();
    ASSERT_EQ(items.size(), 20u);
    EXPECT_EQ(items[10]->gameObject()->getComponent<RectTransform>()->rect().max.y, 300.0f);
    // The top item under the finger is item 10.
    tap({150, 280});
    EXPECT_EQ(dd->value(), 10);
    EXPECT_FALSE(dd->isExpanded());
    EXPECT_TRUE(fired.empty());
    // A short list has no scroll view.
    dd->clearOptions();
    dd->addOptions({"a", "b"});
    dd->show();
    EXPECT_EQ(dd->list()->getComponentInChildren<ScrollRect>(), nullptr);
}

TEST_F(DropdownTest, OpensAboveWhenThereIsNoRoomBelow) {
    auto* r = dd->gameObject()->getComponent<RectTransform>();
    r->setAnchoredPosition({100, 50}); // 3 items need 120 px, 50 are free below
    dd->show();
    ASSERT_TRUE(dd->isExpanded());
    auto* list = dd->list()->transform().find("List")->gameObject()->getComponent<RectTransform>();
    EXPECT_EQ(list->rect(), (Rect{{100, 90}, {300, 210}}));
}

TEST_F(DropdownTest, DisablingOrDestroyingTheDropdownClosesItsList) {
    dd->show();
    ASSERT_TRUE(dd->isExpanded());
    dd->gameObject()->setActive(false);
    EXPECT_FALSE(dd->isExpanded());
    dd->gameObject()->setActive(true);
    dd->show();
    eng::Ref<eng::GameObject> list = dd->list();
    eng::destroy(dd->gameObject());
    eng::Runtime::get().step(1.0 / 60);
    EXPECT_FALSE(list);
}
