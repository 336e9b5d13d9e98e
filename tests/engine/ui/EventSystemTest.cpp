/*
 * Posts touches and mouse moves to Input, steps the engine one frame at a time and checks which
 * control reacts and how. Input has no effect on the controls until a step runs, so the touch
 * tests open a frame, post the input and then step. Controls sit on the fixture's canvas, where a
 * later sibling covers an earlier one, except in the test that builds its own canvas in the world.
 * Results are read back from click counters, control values, rects and the canvas's draw commands.
 */
#include "Fixture.h"

#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"

#include <functional>

using namespace eng::ui;
using eng::Input;

class EventTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        es = eng::GameObject::create("EventSystem")->addComponent<EventSystem>();
    }
    // The Image gives the button an area that touches can hit. The listener keeps the bare clicks
    // pointer, so the caller's counter must live as long as the button can be tapped.
    Button* button(glm::vec2 min, glm::vec2 size, int* clicks, const char* name) {
        auto* go = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, min, size, name)->gameObject();
        go->addComponent<Image>();
        auto* b = go->addComponent<Button>();
        b->onClick.addListener([clicks] { ++*clicks; });
        return b;
    }
    // Press and release each get a frame of their own, so the event system sees the finger go down
    // before it sees it lift.
    void tap(glm::vec2 p, int finger = 0) {
        Input::beginFrame();
        Input::touchDown(finger, p);
        eng::Runtime::get().step(1.0 / 60);
        Input::beginFrame();
        Input::touchUp(finger, p);
        eng::Runtime::get().step(1.0 / 60);
    }
    EventSystem* es = nullptr;
};

TEST_F(EventTest, ClickGoesToTheTopmostButtonOnly) {
    int below = 0, above = 0;
    button({0, 0}, {200, 100}, &below, "below");
    button({50, 0}, {100, 100}, &above, "above"); // later sibling: drawn on top
    // x = 100 lies inside both buttons, 0..200 and 50..150, while the next tap at x = 20 lies only
    // inside the lower one.
    tap({100, 50});
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
    tap({20, 50});
    EXPECT_EQ(below, 1);
    // A plain image on top blocks the button under it.
    element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {40, 100}, "cover")
        ->gameObject()
        ->addComponent<Image>();
    tap({20, 50});
    EXPECT_EQ(below, 1);
}

TEST_F(EventTest, ReleaseAwayFromTheButtonIsNoClick) {
    int clicks = 0;
    button({0, 0}, {100, 100}, &clicks, "b");
    Input::beginFrame();
    Input::touchDown(0, {50, 50});
    eng::Runtime::get().step(1.0 / 60);
    Input::beginFrame();
    // The move and the release land in the same frame, so the step must judge the click by where
    // the finger ended, not by where it was pressed.
    Input::touchMove(0, {500, 300});
    Input::touchUp(0, {500, 300});
    eng::Runtime::get().step(1.0 / 60);
    EXPECT_EQ(clicks, 0);
}

TEST_F(EventTest, FingersThatBeganOnAControlAreReportedOverIt) {
    int clicks = 0;
    button({0, 0}, {100, 100}, &clicks, "b");
    Input::beginFrame();
    Input::touchDown(0, {50, 50});
    // The second finger goes down on empty canvas in the same frame, which shows that the answers
    // are kept per finger.
    Input::touchDown(1, {600, 300});
    eng::Runtime::get().step(1.0 / 60);
    EXPECT_TRUE(EventSystem::isPointerOverGameObject(0));
    EXPECT_TRUE(EventSystem::pointerBeganOverGameObject(0));
    EXPECT_FALSE(EventSystem::isPointerOverGameObject(1));
    EXPECT_FALSE(EventSystem::pointerBeganOverGameObject(1));
}

TEST_F(EventTest, RemoveAllListenersStopsClicks) {
    int clicks = 0;
    Button* b = button({0, 0}, {100, 100}, &clicks, "b");
    // The two listeners add 1 and 10, so a total of 11 proves that each ran exactly once.
    b->onClick.addListener([&clicks] { clicks += 10; });
    tap({50, 50});
    EXPECT_EQ(clicks, 11);
    b->onClick.removeAllListeners();
    tap({50, 50});
    EXPECT_EQ(clicks, 11);
    // With a live listener attached again, a count that stays at 11 can only be due to the button
    // not being interactable.
    b->onClick.addListener([&clicks] { ++clicks; });
    b->setInteractable(false);
    tap({50, 50});
    EXPECT_EQ(clicks, 11);
}

TEST_F(EventTest, SliderClampsRoundsAndColoursItsFill) {
    auto* go = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 20}, "slider")->gameObject();
    go->addComponent<Image>(); // the bar's background takes the touches
    auto* s = go->addComponent<Slider>();
    auto* fill = element(go, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, "fill");
    fill->gameObject()->addComponent<Image>();
    s->fillRect = fill;
    s->setMinValue(0);
    s->setMaxValue(10);
    std::vector<float> seen;
    s->onValueChanged.addListener([&seen](float v) { seen.push_back(v); });
    s->setFillGradient(
        eng::Gradient({{eng::Color{1, 0, 0, 1}, 0.0f}, {eng::Color{0, 1, 0, 1}, 1.0f}}, {{1.0f, 0.0f}}));
    s->setValue(25);
    EXPECT_EQ(s->value(), 10);
    s->setValue(-3);
    EXPECT_EQ(s->value(), 0);
    s->setWholeNumbers(true);
    s->setValue(2.5f); // halves go to the even neighbour
    EXPECT_EQ(s->value(), 2);
    s->setValue(7.6f);
    EXPECT_EQ(s->value(), 8);
    // Listeners receive the value after clamping and rounding: 25 arrives as 10, -3 as 0, 2.5 as 2
    // and 7.6 as 8.
    EXPECT_EQ(seen, (std::vector<float>{10, 0, 2, 8}));
    // Skipping the event doesn't skip the visuals. A value of 5 out of 10 fills 100 of the 200 px
    // and takes the colour half way between red and green.
    s->setValueWithoutNotify(5);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(fill->rect(), (Rect{{0, 0}, {100, 20}}));
    EXPECT_EQ(fill->gameObject()->getComponent<Image>()->color(), glm::vec4(0.5f, 0.5f, 0, 1));
    // NaN ends up as 0, which is also the minimum here, so it can't reach the fill's size or
    // colour.
    s->setValue(std::nanf(""));
    EXPECT_EQ(s->value(), 0);
    // Pressing at 3/4 of the bar moves the value there.
    tap({150, 10});
    EXPECT_EQ(s->value(), 8); // 7.5 rounds to even
}

TEST_F(EventTest, ScrollViewClipsContentAndDragsWithinLimits) {
    auto* view = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 100}, "view");
    view->gameObject()->addComponent<Image>();
    view->gameObject()->addComponent<RectMask2D>();
    auto* sr = view->gameObject()->addComponent<ScrollRect>();
    // Hung from the view's top edge and 400 px tall in a 100 px view, the content has 300 px of
    // travel. The positions below are fractions of that, with 1 at the top and 0 at the bottom.
    auto* content = element(view->gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 400}, "content");
    // See-through, so the view's own image under it is drawn too.
    content->gameObject()->addComponent<Image>()->setColor(glm::vec4(1, 1, 1, 0.5f));
    sr->content = content;
    EXPECT_FLOAT_EQ(sr->verticalNormalizedPosition(), 1.0f);
    sr->setVerticalNormalizedPosition(0.0f);
    EXPECT_EQ(content->rect().min.y, 0.0f);
    sr->setVerticalNormalizedPosition(0.5f);
    // Half of the 300 px travel lifts the content's top edge from 100 to 250.
    EXPECT_EQ(content->rect().max.y, 250.0f);
    // Clip rect of the content is the viewport.
    const eng::OverlayBatch& b = canvas->build();
    ASSERT_EQ(b.commands.size(), 2u);
    EXPECT_EQ(b.commands[1].clip, glm::vec4(0, 0, 200, 100));
    // Dragging down 1000 px stops at the top.
    Input::beginFrame();
    Input::touchDown(0, {100, 50});
    eng::Runtime::get().step(1.0 / 60);
    Input::beginFrame();
    Input::touchMove(0, {100, -950});
    eng::Runtime::get().step(1.0 / 60);
    EXPECT_FLOAT_EQ(sr->verticalNormalizedPosition(), 1.0f);
    Input::beginFrame();
    // The finger went far past the limit, yet moving back 100 px scrolls by 100 px at once. The
    // overshoot isn't stored up; otherwise the content would stand still until the finger had
    // retraced it.
    Input::touchMove(0, {100, -850});
    eng::Runtime::get().step(1.0 / 60);
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 1.0f - 100.0f / 300.0f, 1e-5f);
}

TEST_F(EventTest, WorldSpaceCanvasIsHitByTheCameraRay) {
    auto* worldGo = eng::GameObject::create("Laptop");
    auto* wc = worldGo->addComponent<Canvas>();
    wc->renderMode = RenderMode::WorldSpace;
    wc->worldSize = {200, 100};
    wc->pixelsPerUnit = 100;
    // The canvas is 200 x 100 px at 100 px per unit, so it covers 2 x 1 units around this point,
    // straight ahead of rays that start at z = 0 and run along +z.
    worldGo->transform().setPosition({0, 0, 5});
    int clicks = 0;
    auto* go = element(worldGo, {0, 0}, {0, 0}, {0, 0}, {100, 0}, {100, 100}, "b")->gameObject();
    go->addComponent<Image>();
    go->addComponent<Button>()->onClick.addListener([&clicks] { ++clicks; });
    // Screen x maps to world x in [-1, 1]; the button covers the right half.
    es->setRaySource([](glm::vec2 s, glm::vec3& o, glm::vec3& d) {
        // A tap at x = 750 gives 0.5, inside the button's 0..1, and one at x = 250 gives -0.5,
        // which misses it. The height is fixed at 0, the button's middle, so the tap's y plays no
        // part.
        o = {s.x / 500.0f - 1.0f, 0, 0};
        d = {0, 0, 1};
        return true;
    });
    tap({750, 250});
    EXPECT_EQ(clicks, 1);
    tap({250, 250});
    EXPECT_EQ(clicks, 1);
}

// Hover follows the mouse only once there is one: a run without a mouse (headless,
// touch only, focus lost) must not light up whatever sits at the origin.
TEST_F(EventTest, HoverNeedsAMousePointer) {
    int clicks = 0;
    Button* corner = button({0, 0}, {100, 100}, &clicks, "corner");
    Button* other = button({300, 0}, {100, 100}, &clicks, "other");
    // Unlike in tap(), the input is posted before beginFrame() here, so the mouse position has to
    // carry over into the new frame.
    auto frame = [] {
        Input::beginFrame();
        eng::Runtime::get().step(1.0 / 60);
    };
    struct Step {
        const char* what;
        std::function<void()> input;
        Selectable::State corner, other;
        bool overMouse;
    };
    // The steps run in order on the same two buttons and build on each other: the third also
    // proves that the corner loses its highlight, and the last that losing the mouse clears the
    // one on the other button.
    const Step steps[] = {
        {"no mouse yet", [] {}, Selectable::State::Normal, Selectable::State::Normal, false},
        {"mouse over the corner",
         [] {
             Input::mouseMove({50, 50});
         },
         Selectable::State::Highlighted, Selectable::State::Normal, true},
        {"mouse moved to the other",
         [] {
             Input::mouseMove({350, 50});
         },
         Selectable::State::Normal, Selectable::State::Highlighted, true},
        {"focus lost", [] { Input::reset(); }, Selectable::State::Normal, Selectable::State::Normal, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.input();
        frame();
        EXPECT_EQ(corner->state(), s.corner);
        EXPECT_EQ(other->state(), s.other);
        // Called without a finger number, the query is about the mouse.
        EXPECT_EQ(EventSystem::isPointerOverGameObject(), s.overMouse);
    }
}
