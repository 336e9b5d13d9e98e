// What a canvas leaves out of its draw data: pictures wholly under a plain opaque panel or
// clipped away.
#include "Fixture.h"

#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <memory>

using namespace eng::ui;

namespace {

// Textures are compared by address, and a command with no indices counts as not drawing.
bool drawsTexture(const eng::OverlayBatch& b, const eng::Texture* t) {
    return std::any_of(b.commands.begin(), b.commands.end(),
                       [&](const eng::OverlayCommand& c) { return c.texture == t && c.indexCount > 0; });
}

class CanvasTest : public UiTest {};

TEST_F(CanvasTest, OnlyAPlainOpaquePanelOverAWholePictureLeavesItOut) {
    auto tex = std::make_shared<eng::Texture>(2, 2);
    struct Case {
        const char* name;
        glm::vec4 panelColour;
        glm::vec2 panelSize; // from the canvas's corner; the picture spans 0..100
        bool panelFirst, panelSprite, panelTurned, hidden;
    };
    // Only the first case hides the picture. Each later one breaks one condition: alpha 0.9, a
    // width of 50 against the picture's 100, a panel drawn first, a panel with its own sprite, or
    // a panel turned by 0.3 radians.
    const Case cases[] = {
        {"covered", glm::vec4(0.1f, 0.1f, 0.2f, 1), {200, 200}, false, false, false, true},
        {"see-through panel", glm::vec4(0.1f, 0.1f, 0.2f, 0.9f), {200, 200}, false, false, false, false},
        {"half covered", glm::vec4(1), {50, 200}, false, false, false, false},
        {"panel under the picture", glm::vec4(1), {200, 200}, true, false, false, false},
        {"panel with a picture of its own", glm::vec4(1), {200, 200}, false, true, false, false},
        {"turned panel", glm::vec4(1), {200, 200}, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case hangs under its own root, which fills the canvas, so the whole case can be
        // switched off in one call.
        auto* root = element(canvasGo, {0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}, "root");
        // Siblings are drawn in the order they are made, so calling this before or after the
        // picture decides which of the two lies on top.
        auto makePanel = [&] {
            auto* panel = element(root->gameObject(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, c.panelSize, "panel");
            auto* image = panel->gameObject()->addComponent<Image>();
            image->setColor(c.panelColour);
            if (c.panelSprite) image->setSprite(Sprite::whole(std::make_shared<eng::Texture>(2, 2)));
            if (c.panelTurned) panel->transform().setLocalRotation(glm::angleAxis(0.3f, glm::vec3(0, 0, 1)));
        };
        if (c.panelFirst) makePanel();
        auto* picture = element(root->gameObject(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100}, "picture");
        picture->gameObject()->addComponent<RawImage>()->texture = tex.get();
        if (!c.panelFirst) makePanel();
        EXPECT_EQ(drawsTexture(canvas->build(), tex.get()), !c.hidden);
        // All cases use the same texture. A picture left active would still be drawn in the next
        // build and spoil that case's answer.
        root->gameObject()->setActive(false);
    }
}

TEST_F(CanvasTest, APictureClippedAwayByItsViewIsLeftOut) {
    auto tex = std::make_shared<eng::Texture>(2, 2);
    auto* view = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 100}, "view");
    view->gameObject()->addComponent<RectMask2D>();
    // The row spans y 150 to 250 while the view spans 0 to 100, so they don't touch. Moved to 50
    // it spans 50 to 150, and its lower half shows.
    auto* row = element(view->gameObject(), {0, 0}, {0, 0}, {0, 0}, {0, 150}, {200, 100}, "row");
    row->gameObject()->addComponent<RawImage>()->texture = tex.get();
    EXPECT_FALSE(drawsTexture(canvas->build(), tex.get())); // scrolled out above the view
    row->setAnchoredPosition({0, 50});
    EXPECT_TRUE(drawsTexture(canvas->build(), tex.get())); // half in view
}

TEST_F(CanvasTest, TextUnderAPanelIsStillDrawnSinceItMaySpillOut) {
    auto* label = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 40}, "label");
    auto* text = label->gameObject()->addComponent<Text>();
    text->setText("Mercato");
    // Made after the label and stretched over the canvas, this panel would hide a picture in the
    // label's place; text is exempt.
    element(canvasGo, {0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}, "panel")->gameObject()->addComponent<Image>();
    EXPECT_GT(canvas->build().vertices.size(), 4u); // the panel's quad and the glyphs
}

} // namespace
