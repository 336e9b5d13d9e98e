/*
 * Checks the arithmetic that turns anchors, pivots, offsets and canvas scale into rects, and the
 * positions that layout groups give their children. Rects are in canvas pixels with the origin at
 * the bottom left and y up, on the fixture's 1000x500 screen. No frame is stepped here: rects and
 * scales are read straight after a change, and the layout groups are run by calling arrange
 * directly.
 */
#include "Fixture.h"

#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/VerticalLayoutGroup.h"

using namespace eng::ui;

TEST_F(UiTest, AnchorsAndPivotsPlaceRectsInCanvasPixels) {
    struct Case {
        const char* name;
        glm::vec2 aMin, aMax, pivot, pos, size;
        Rect want;
    };
    // For point anchors, the rect's minimum is the anchor point plus the position, less pivot
    // times size. In "centre offset" that is (500, 250) + (10, -20) - (50, 25) = (460, 205). For
    // stretched anchors the size is added to the anchored span: 1000 - 20 by 500 - 40 gives
    // 980x460, centred.
    const Case cases[] = {
        {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {{450, 225}, {550, 275}}},
        {"centre offset",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {10, -20},
         {100, 50},
         {{460, 205}, {560, 255}}},
        {"top-left corner, pivot top-left",
         {0, 1},
         {0, 1},
         {0, 1},
         {20, -10},
         {200, 40},
         {{20, 450}, {220, 490}}},
        {"bottom-right corner, pivot bottom-right",
         {1, 0},
         {1, 0},
         {1, 0},
         {-5, 5},
         {50, 50},
         {{945, 5}, {995, 55}}},
        {"stretch with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {{10, 20}, {990, 480}}},
        {"stretch horizontally", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 60}, {{0, 440}, {1000, 500}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* r = element(canvasGo, c.aMin, c.aMax, c.pivot, c.pos, c.size);
        EXPECT_EQ(r->rect(), c.want);
    }
}

TEST_F(UiTest, NestedElementsFollowTheirParentAndOffsetsRoundTrip) {
    RectTransform* panel = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 200}, "panel");
    RectTransform* child =
        element(panel->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, "child");
    // Offsets are measured from the parent's corners. The panel spans (100, 100) to (500, 300), so
    // the child runs from (110, 120) to (470, 260).
    child->setOffsetMin({10, 20});
    child->setOffsetMax({-30, -40});
    EXPECT_EQ(child->rect(), (Rect{{110, 120}, {470, 260}}));
    EXPECT_EQ(child->offsetMin(), glm::vec2(10, 20));
    EXPECT_EQ(child->offsetMax(), glm::vec2(-30, -40));
    panel->setAnchoredPosition({0, 0});
    EXPECT_EQ(child->rect(), (Rect{{10, 20}, {370, 160}}));
}

TEST_F(UiTest, ScaleWithScreenSizeBlendsWidthAndHeightInLogSpace) {
    canvas->scaleMode = ScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {500, 500}; // screen 1000x500: width x2, height x1
    struct Case {
        // Halfway between x2 and x1 is the square root of 2 in log space, about 1.414, where a
        // plain average would give 1.5.
        float match, scale;
    } cases[] = {{0.0f, 2.0f}, {1.0f, 1.0f}, {0.5f, std::sqrt(2.0f)}};
    for (auto c : cases) {
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->effectiveScale(), c.scale, 1e-5f);
        EXPECT_NEAR(canvas->size().x, 1000.0f / c.scale, 1e-3f);
    }
    // An installed source takes over from the size set in SetUp. With height alone counting, 1000
    // / 500 gives 2.
    eng::ui::Canvas::setScreenSizeSource([] { return glm::vec2(2000, 1000); });
    canvas->matchWidthOrHeight = 1.0f;
    EXPECT_NEAR(canvas->effectiveScale(), 2.0f, 1e-5f);
}

// Expand keeps the whole reference rectangle on screen, however the window is shaped.
TEST_F(UiTest, ExpandFitsTheReferenceInsideAnyScreen) {
    canvas->scaleMode = ScaleMode::ScaleWithScreenSize;
    canvas->screenMatchMode = eng::ui::ScreenMatchMode::Expand;
    canvas->referenceResolution = {1920, 1080};
    struct Case {
        glm::vec2 screen;
        // The smaller of the two ratios wins. For 1600x700 these are 0.833 and 0.648, so the
        // height decides, and the canvas becomes about 2469x1080, wider than the reference but
        // never smaller.
        float scale;
    } cases[] = {{{1920, 1080}, 1.0f},
                 {{1600, 700}, 700.0f / 1080},
                 {{800, 800}, 800.0f / 1920},
                 {{720, 1280}, 720.0f / 1920}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        // The case is captured by copy because the source stays installed after this pass of the
        // loop; the fixture's next SetUp clears it.
        eng::ui::Canvas::setScreenSizeSource([c] { return c.screen; });
        EXPECT_NEAR(canvas->effectiveScale(), c.scale, 1e-5f);
        EXPECT_GE(canvas->size().x, 1920.0f - 1e-2f);
        EXPECT_GE(canvas->size().y, 1080.0f - 1e-2f);
    }
}

TEST_F(UiTest, GridLayoutPlacesCellsInRowsFromTheTopLeft) {
    RectTransform* grid = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {325, 400}, "grid");
    auto* g = grid->gameObject()->addComponent<GridLayoutGroup>();
    g->cellSize = {100, 50};
    g->spacing = {10, 5};
    // Left, right, top, bottom: the first cell starts at x = 5 and its top is at 400 - 10 = 390.
    g->padding = {5, 5, 10, 0};
    std::vector<RectTransform*> cells;
    // The cells start centred and 1x1, so the rects below can come only from the grid setting
    // anchors, position and size.
    for (int i = 0; i < 5; ++i)
        cells.push_back(
            element(grid->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1, 1}));
    g->arrange();
    // 325 - 10 padding leaves 315: two columns (three need 3 x 100 + 2 x 10 = 320).
    EXPECT_EQ(g->gridShape(5), glm::ivec2(2, 3));
    EXPECT_EQ(cells[0]->rect(), (Rect{{5, 340}, {105, 390}}));
    EXPECT_EQ(cells[1]->rect(), (Rect{{115, 340}, {215, 390}}));
    EXPECT_EQ(cells[2]->rect(), (Rect{{5, 285}, {105, 335}}));
    EXPECT_EQ(cells[4]->rect(), (Rect{{5, 230}, {105, 280}}));
    g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    // A fixed count overrides what fits: the third column starts at 5 + 2 x 110 = 225 and ends at
    // 325, past the right padding. Five cells now need two rows, 2 x 50 + 5 = 105 high.
    g->constraintCount = 3;
    g->arrange();
    EXPECT_EQ(cells[2]->rect(), (Rect{{225, 340}, {325, 390}}));
    EXPECT_EQ(cells[3]->rect(), (Rect{{5, 285}, {105, 335}}));
    EXPECT_EQ(g->preferredSize(), glm::vec2(5 + 5 + 320, 10 + 105));
}

TEST_F(UiTest, VerticalLayoutStacksChildrenWithSpacing) {
    RectTransform* list = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 300}, "list");
    auto* v = list->gameObject()->addComponent<VerticalLayoutGroup>();
    v->spacing = 10;
    v->padding.top = 5;
    // Only the width is controlled: both rows stretch from 50 to the list's 200 but keep their own
    // heights.
    v->childControlWidth = true;
    RectTransform* a =
        element(list->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 40});
    RectTransform* b =
        element(list->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 60});
    // Stacking goes down from 300 - 5 = 295: the first row ends at 255, and after the gap of 10
    // the second runs from 245 to 185.
    v->arrange();
    EXPECT_EQ(a->rect(), (Rect{{0, 255}, {200, 295}}));
    EXPECT_EQ(b->rect(), (Rect{{0, 185}, {200, 245}}));
    EXPECT_EQ(v->preferredSize().y, 5 + 40 + 10 + 60);
}
