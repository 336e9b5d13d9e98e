#include "engine/ui/ColorPicker.h"
#include "Fixture.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"

using namespace eng::ui;
using eng::Color;
using eng::Input;

// A 200 px picker at (100, 100): centre (200, 200), ring from 82 to 100 px, square
// +-52 px around the centre.
class ColorPickerTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        eng::GameObject::create("EventSystem")->addComponent<EventSystem>();
        auto* go = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 200}, "picker")->gameObject();
        picker = go->addComponent<ColorPicker>();
        swatch = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {320, 100}, {60, 60}, "swatch")
                     ->gameObject()
                     ->addComponent<Image>();
        picker->preview = swatch;
        picker->onColorChanged.addListener([this](Color c) { changes.push_back(c); });
    }
    void press(glm::vec2 p) {
        Input::beginFrame();
        Input::touchDown(0, p);
        eng::Runtime::get().step(1.0 / 60);
    }
    void move(glm::vec2 p) {
        Input::beginFrame();
        Input::touchMove(0, p);
        eng::Runtime::get().step(1.0 / 60);
    }
    void release(glm::vec2 p) {
        Input::beginFrame();
        Input::touchUp(0, p);
        eng::Runtime::get().step(1.0 / 60);
    }
    ColorPicker* picker = nullptr;
    Image* swatch = nullptr;
    std::vector<Color> changes;
};

TEST(ColorHsv, ConvertsBothWaysAndClampsHostileValues) {
    struct Case {
        Color rgb;
        eng::ColorHsv hsv;
    } cases[] = {
        {{1, 0, 0, 1}, {0, 1, 1}},
        {{0, 1, 0, 1}, {1.0f / 3, 1, 1}},
        {{0, 0, 1, 1}, {2.0f / 3, 1, 1}},
        {{1, 0, 1, 1}, {5.0f / 6, 1, 1}},
        {{1, 1, 1, 1}, {0, 0, 1}},
        {{0, 0, 0, 1}, {0, 0, 0}},
        {{0.5f, 0.25f, 0.25f, 1}, {0, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b);
        const eng::ColorHsv h = eng::toHsv(c.rgb);
        EXPECT_NEAR(h.h, c.hsv.h, 1e-5f);
        EXPECT_NEAR(h.s, c.hsv.s, 1e-5f);
        EXPECT_NEAR(h.v, c.hsv.v, 1e-5f);
        EXPECT_TRUE(eng::approximately(eng::fromHsv(c.hsv), c.rgb));
    }
    // A hue of 1 (or 2) is red again; out-of-range and NaN input stay inside 0..1.
    EXPECT_TRUE(eng::approximately(eng::fromHsv({2.0f, 1, 1}), Color::red));
    EXPECT_TRUE(eng::approximately(eng::fromHsv({std::nanf(""), 3, -1}), Color::black));
    const eng::ColorHsv wild = eng::toHsv({4, -2, 0.5f, 1});
    EXPECT_FLOAT_EQ(wild.v, 1.0f);
    EXPECT_FLOAT_EQ(wild.s, 1.0f);
}

TEST_F(ColorPickerTest, HitTestSeparatesRingSquareAndTheGapsBetween) {
    struct Case {
        glm::vec2 p;
        ColorPicker::Zone zone;
    } cases[] = {
        {{200, 200}, ColorPicker::Zone::Square}, {{250, 250}, ColorPicker::Zone::Square},
        {{291, 200}, ColorPicker::Zone::Ring},   {{200, 109}, ColorPicker::Zone::Ring},
        {{270, 200}, ColorPicker::Zone::None}, // between square and ring
        {{110, 110}, ColorPicker::Zone::None}, // the rect's corner, outside the ring
        {{305, 200}, ColorPicker::Zone::None}, // outside the rect
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(picker->hitTest(c.p), c.zone);
    }
    EXPECT_NEAR(picker->hueAt({291, 200}), 0.0f, 1e-6f);
    EXPECT_NEAR(picker->hueAt({200, 291}), 0.25f, 1e-6f);
    EXPECT_NEAR(picker->hueAt({109, 200}), 0.5f, 1e-6f);
    EXPECT_NEAR(picker->hueAt({200, 109}), 0.75f, 1e-6f);
    const Rect sq = picker->squareRect();
    EXPECT_EQ(picker->saturationValueAt(sq.min), glm::vec2(0, 0));
    EXPECT_EQ(picker->saturationValueAt(sq.center()), glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(picker->saturationValueAt(sq.max + glm::vec2(40, -500)), glm::vec2(1, 0));
}

TEST_F(ColorPickerTest, TouchesPickHueThenShadeAndADragKeepsItsZone) {
    picker->setColor(Color::white);
    EXPECT_TRUE(changes.empty());
    // On white, a hue alone would change nothing visible: the ring brings full saturation.
    press({200, 291});
    release({200, 291});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(eng::approximately(changes.back(), eng::fromHsv({0.25f, 1, 1})));
    // The square's left half-way point: saturation 0, value 0.5, a mid grey.
    const Rect sq = picker->squareRect();
    press({sq.min.x, sq.center().y});
    EXPECT_TRUE(eng::approximately(picker->color(), {0.5f, 0.5f, 0.5f, 1}));
    EXPECT_NEAR(picker->hsv().h, 0.25f, 1e-6f); // the hue stays on the ring
    // Dragging from the square across the ring clamps in the square and leaves the hue alone.
    move({400, 250});
    EXPECT_NEAR(picker->hsv().s, 1.0f, 1e-6f);
    EXPECT_NEAR(picker->hsv().v, sq.max.y > 250 ? (250 - sq.min.y) / sq.height() : 1.0f, 1e-5f);
    EXPECT_NEAR(picker->hsv().h, 0.25f, 1e-6f);
    release({400, 250});
    const glm::vec4 shown = swatch->color();
    EXPECT_TRUE(eng::approximately({shown.r, shown.g, shown.b, shown.a}, picker->color()));
    EXPECT_EQ(changes.size(), 3u);
    // A press outside both zones changes nothing.
    press({110, 110});
    release({110, 110});
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(ColorPickerTest, ConfirmRaisesTheSelectionAndAlphaIsKept) {
    std::vector<Color> selected;
    picker->onColorSelected.addListener([&selected](Color c) { selected.push_back(c); });
    picker->setColor({0, 0, 1, 0.5f});
    press({291, 200}); // hue 0: red at the blue's saturation and value
    release({291, 200});
    picker->confirm();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_TRUE(eng::approximately(selected[0], {1, 0, 0, 0.5f}));
    // Setting a grey keeps the ring's hue, so the square still shows red.
    picker->setColor(Color::grey);
    EXPECT_NEAR(picker->hsv().h, 0.0f, 1e-6f);
    picker->setColor(Color::green);
    picker->setColor(Color::black);
    EXPECT_NEAR(picker->hsv().h, 1.0f / 3, 1e-5f);
}
