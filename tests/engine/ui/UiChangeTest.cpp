// Layout and button states are worked out again only when the UI changed: every kind of change
// must still show on the very next frame.
#include "Fixture.h"
#include "engine/scene/Prefab.h"

#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"

#include <functional>

using namespace eng::ui;
using eng::GameObject;
using eng::Input;

namespace {

// A list along the top of the screen that fits its height to two rows (40 and 60 high) and
// sizes their width; a label that fits its width to its text; a button inside a panel.
struct Ui {
    GameObject* holder;
    RectTransform* list;
    VerticalLayoutGroup* group;
    ContentSizeFitter* fitter;
    RectTransform *a, *b;
    Text* label;
    GameObject* panel;
    CanvasGroup* panelGroup;
    GameObject* lockedPanel; // a panel whose group is not interactable
    Button* button;
    Image* buttonImage;

    // The colour the button's state gives its image, which shows whether the state was worked out
    // again.
    glm::vec4 tint() const { return buttonImage->stateTint(); }
};

// One kind of change. The first frame settles the layout with whatever prepare did, so a value
// that is right after the second frame must come from change being noticed.
struct Case {
    const char* name;
    std::function<void(Ui&)> prepare; // before the first frame
    std::function<void(Ui&)> change;  // between the two frames
    std::function<void(Ui&)> expect;  // after the second
};

// Builds one scene that holds every element the cases touch. Its starting sizes are wrong on
// purpose wherever a fitter or group should correct them, so a layout that never ran cannot pass
// for a right one.
class UiChangeTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        GameObject::create("EventSystem")->addComponent<EventSystem>();
        u.holder = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, "holder")->gameObject();
        // The holder fills the canvas, so the list inside it gets the full 1000 width and hangs
        // from the top at y = 500.
        rectOf(u.holder)->stretchToParent();
        // The height of 10 is a placeholder: the fitter should make it 40 + 60 = 100 on the first
        // frame.
        u.list = element(u.holder, {0, 1}, {1, 1}, {0, 1}, {0, 0}, {0, 10}, "list");
        u.group = u.list->gameObject()->addComponent<VerticalLayoutGroup>();
        u.group->childControlWidth = true;
        u.fitter = u.list->gameObject()->addComponent<ContentSizeFitter>();
        u.fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
        u.a = element(u.list->gameObject(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {50, 40}, "a");
        u.b = element(u.list->gameObject(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {50, 60}, "b");
        // Starts 10 wide, and its own fitter replaces that with the width of the text.
        auto* labelGo = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 30}, "label")->gameObject();
        u.label = labelGo->addComponent<Text>();
        u.label->setText("Auto");
        labelGo->addComponent<ContentSizeFitter>()->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
        // The panel starts at (600, 0) and the button sits in its corner, so the button covers x
        // 600 to 700 and y 0 to 50.
        u.panel = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {600, 0}, {300, 200}, "panel")->gameObject();
        u.panelGroup = u.panel->addComponent<CanvasGroup>();
        u.lockedPanel =
            element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {600, 300}, {300, 200}, "locked")->gameObject();
        u.lockedPanel->addComponent<CanvasGroup>()->interactable = false;
        auto* buttonGo = element(u.panel, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 50}, "button")->gameObject();
        u.buttonImage = buttonGo->addComponent<Image>();
        u.button = buttonGo->addComponent<Button>();
    }
    // Opening a new input frame first means that a touch begun earlier no longer counts as new in
    // this step.
    static void frame() {
        Input::beginFrame();
        eng::Runtime::get().step(1.0 / 60);
    }
    // Reads the alpha from the same walk over the graphics that the canvas offers for drawing. The
    // result stays at -1 if the button's image is not visited, so a missing image cannot be
    // mistaken for a transparent one.
    float alphaOfButton() {
        float alpha = -1;
        canvas->visitGraphics([&](const Canvas::Visit& v) {
            if (v.graphic == u.buttonImage) alpha = v.tint.a;
        });
        return alpha;
    }
    Ui u{};
};

} // namespace

TEST_F(UiChangeTest, EveryKindOfChangeShowsOnTheNextFrame) {
    // The button keeps its default colours, so a default block supplies the expected tints.
    const ColorBlock colors;
    // These helpers return checks that run later, after the helper has returned, so the wanted
    // value is captured by copy.
    const auto listHeight = [](float h) { return [h](Ui& s) { EXPECT_EQ(s.list->rect().height(), h); }; };
    const auto tintIs = [](glm::vec4 want) { return [want](Ui& s) { EXPECT_EQ(s.tint(), want); }; };
    const auto nothing = [](Ui&) {};
    const Case cases[] = {
        {"a row's size", nothing,
         [](Ui& s) {
             // 40 + 100 = 140: the row's new height has to pass through the group to the fitter on
             // the list.
             s.b->setSizeDelta({50, 100});
         },
         listHeight(140)},
        {"the list's anchor", nothing,
         [](Ui& s) {
             // Half of the 1000 wide parent. The rows follow, since the group controls their
             // width.
             s.list->setAnchorMax({0.5f, 1});
         },
         [](Ui& s) { EXPECT_EQ(s.a->rect().width(), 500); }},
        {"the list's position", nothing,
         [](Ui& s) {
             s.list->setAnchoredPosition({0, -50});
         },
         [](Ui& s) { EXPECT_EQ(s.a->rect().max.y, 450); }},
        {"the screen size", nothing,
         [](Ui&) {
             // Nothing in the scene is touched here, so the new width has to be noticed from the
             // canvas alone.
             Canvas::setScreenSize({800, 500});
         },
         [](Ui& s) { EXPECT_EQ(s.b->rect().width(), 800); }},
        {"a label's text", nothing, [](Ui& s) { s.label->setText("Autosalone del centro"); },
         [](Ui& s) { EXPECT_EQ(s.label->rectTransform()->rect().width(), s.label->preferredWidth()); }},
        {"a row hidden", nothing, [](Ui& s) { s.a->gameObject()->setActive(false); },
         [](Ui& s) {
             // The hidden row gives up its space: only 60 remains, and the second row moves up to
             // the top edge.
             EXPECT_EQ(s.list->rect().height(), 60);
             EXPECT_EQ(s.b->rect().max.y, 500);
         }},
        {"a row shown again", [](Ui& s) { s.a->gameObject()->setActive(false); },
         [](Ui& s) { s.a->gameObject()->setActive(true); }, listHeight(100)},
        // Hidden while the list is inactive, the row's change waits for the parent's return.
        {"the parent shown again", [](Ui& s) { s.holder->setActive(false); },
         [](Ui& s) {
             // The row is resized while its parent is inactive. The change must not be lost, so
             // the list comes back at 40 + 100 = 140, not at the old 100.
             s.b->setSizeDelta({50, 100});
             s.holder->setActive(true);
         },
         listHeight(140)},
        {"a row added", nothing,
         [](Ui& s) {
             // The new row takes its place after the others: 40 + 60 + 30 = 130.
             rectOf(GameObject::create("c", &s.list->transform()))->setSizeDelta({50, 30});
         },
         listHeight(130)},
        {"a row destroyed", nothing, [](Ui& s) { eng::destroy(s.a->gameObject()); }, listHeight(60)},
        {"a row moved out", nothing, [](Ui& s) { s.b->transform().setParent(&s.holder->transform()); },
         listHeight(40)},
        {"the rows reordered", nothing, [](Ui& s) { s.b->transform().setAsFirstSibling(); },
         [](Ui& s) { EXPECT_EQ(s.b->rect().max.y, 500); }},
        {"the fitter switched off", nothing,
         [](Ui& s) {
             // With the fitter off, the list keeps the 100 it got in the first frame, although its
             // rows now need 140.
             s.fitter->setEnabled(false);
             s.b->setSizeDelta({50, 100});
         },
         listHeight(100)},
        {"the fitter switched on", [](Ui& s) { s.fitter->setEnabled(false); },
         [](Ui& s) { s.fitter->setEnabled(true); }, listHeight(100)},
        {"a fitter added", [](Ui& s) { eng::destroy(s.fitter); },
         [](Ui& s) {
             // The old fitter was destroyed before the first frame, so nothing has set the list's
             // height until this one arrives.
             s.list->gameObject()->addComponent<ContentSizeFitter>()->verticalFit =
                 ContentSizeFitter::FitMode::PreferredSize;
         },
         listHeight(100)},

        {"the button's interactable flag", nothing, [](Ui& s) { s.button->setInteractable(false); },
         tintIs(colors.disabledColor)},
        {"the panel's group locked", nothing, [](Ui& s) { s.panelGroup->interactable = false; },
         tintIs(colors.disabledColor)},
        {"the panel's group switched off", [](Ui& s) { s.panelGroup->interactable = false; },
         [](Ui& s) { s.panelGroup->setEnabled(false); }, tintIs(colors.normalColor)},
        {"the panel's group destroyed", [](Ui& s) { s.panelGroup->interactable = false; },
         [](Ui& s) { eng::destroy(s.panelGroup); }, tintIs(colors.normalColor)},
        {"a locked group added on the button", nothing,
         [](Ui& s) { s.button->gameObject()->addComponent<CanvasGroup>()->interactable = false; },
         tintIs(colors.disabledColor)},
        {"a group that ignores the locked one above", [](Ui& s) { s.panelGroup->interactable = false; },
         [](Ui& s) { s.button->gameObject()->addComponent<CanvasGroup>()->ignoreParentGroups = true; },
         tintIs(colors.normalColor)},
        {"the button moved into a locked panel", nothing,
         [](Ui& s) { s.button->transform().setParent(&s.lockedPanel->transform(), false); },
         tintIs(colors.disabledColor)},
        {"the button pressed", nothing,
         [](Ui&) {
             // The point is inside the button. The step after the change opens no new input frame,
             // since that would end the touch's first frame before the button saw it.
             Input::touchDown(0, {610, 10});
         },
         tintIs(colors.pressedColor)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one test, so the scene is torn down and rebuilt by hand for each.
        // TearDown comes first because the framework has already run SetUp once, and the last
        // SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        // The scene pointers were renewed by SetUp just above; the cases get them as an argument
        // and hold none of their own.
        c.prepare(u);
        frame();
        c.change(u);
        eng::Runtime::get().step(1.0 / 60); // keeps the touch that began this frame
        c.expect(u);
    }
}

TEST_F(UiChangeTest, AGroupsAlphaFadesTheButtonOnTheNextFrame) {
    // Settles the scene at full alpha first, so that the group's change is the only difference in
    // the second frame.
    frame();
    ASSERT_EQ(alphaOfButton(), 1.0f);
    u.panelGroup->alpha = 0.25f;
    frame();
    // The group's 0.25 times the image's own 1 is exact in binary, so no tolerance is needed.
    EXPECT_EQ(alphaOfButton(), 0.25f);
}
