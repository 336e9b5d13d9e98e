// The screen's UI as drawn: clipped to its masks at the right pixels, plain colours
// and pictures blended and stacked in their order, whichever way the renderer draws each.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "tests/testsupport/OffscreenGl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kW = 160, kH = 120;

class ScreenOverlayGl : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!gl_.open(kW, kH, why)) GTEST_SKIP() << why;
        eng::RenderSystem::get().setOverlaySource(eng::ui::Canvas::collectBatches);
        eng::ui::Canvas::setScreenSizeSource(nullptr);
        eng::ui::Canvas::setScreenSize({kW, kH});
        freshCanvas();
    }
    // The UI drawn so far goes; a new empty canvas takes its place.
    void freshCanvas() {
        if (canvasGo_) canvasGo_->setActive(false);
        canvasGo_ = eng::GameObject::create("Canvas");
        canvasGo_->addComponent<eng::ui::Canvas>();
    }
    void TearDown() override {
        eng::RenderSystem::get().setOverlaySource(nullptr);
        eng::ui::Canvas::setScreenSizeSource(nullptr);
    }

    // An element from its bottom-left corner `at` (canvas pixels, y up) of `size`.
    eng::GameObject* element(eng::GameObject* parent, glm::vec2 at, glm::vec2 size) {
        auto* go = eng::GameObject::create("e", &parent->transform());
        auto* r = eng::ui::rectOf(go);
        r->setAnchors({0, 0}, {0, 0});
        r->setPivot({0, 0});
        // Children are placed from their parent's corner.
        glm::vec2 origin{0.0f};
        if (auto* p = parent->getComponent<eng::ui::RectTransform>(); p && parent != canvasGo_)
            origin = p->rect().min;
        r->setAnchoredPosition(at - origin);
        r->setSizeDelta(size);
        return go;
    }
    eng::ui::Image* image(eng::GameObject* parent, glm::vec2 at, glm::vec2 size, glm::vec4 colour,
                          std::shared_ptr<eng::Texture> picture = nullptr) {
        auto* img = element(parent, at, size)->addComponent<eng::ui::Image>();
        img->setColor(colour);
        if (picture) img->setSprite(eng::ui::Sprite::whole(picture));
        return img;
    }
    eng::GameObject* mask(eng::GameObject* parent, glm::vec2 at, glm::vec2 size) {
        auto* go = element(parent, at, size);
        go->addComponent<eng::ui::RectMask2D>();
        return go;
    }
    static std::shared_ptr<eng::Texture> white() {
        auto t = std::make_shared<eng::Texture>(2, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                t->setPixel(x, y, 255, 255, 255, 255);
        t->apply();
        return t;
    }

    // Draws a frame and returns its pixels, rows from the bottom.
    std::vector<unsigned char> draw() {
        eng::Runtime::get().step(1.0 / 60.0);
        std::vector<unsigned char> px(size_t(kW) * kH * 4);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    static glm::ivec3 at(const std::vector<unsigned char>& px, int x, int y) {
        const unsigned char* p = &px[(size_t(y) * kW + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }

    testsupport::OffscreenGl gl_;
    eng::GameObject* canvasGo_ = nullptr;
};

// A pixel is kept when its centre lies inside the clip, edges included.
bool Inside(int px, float lo, float hi) {
    const float c = float(px) + 0.5f;
    return c >= lo && c <= hi;
}

TEST_F(ScreenOverlayGl, MasksClipPlainColoursAndPicturesAtTheirPixelEdges) {
    struct Case {
        const char* name;
        glm::vec2 at, size; // the mask's rect
    };
    const Case cases[] = {
        {"whole pixels", {20, 10}, {90, 70}},
        {"edges between pixel centres", {20.3f, 10.7f}, {90.4f, 70.1f}},
        {"edges on pixel centres", {20.5f, 10.5f}, {90.0f, 70.0f}},
        {"past the screen's edges", {-5.0f, -7.5f}, {200.0f, 80.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCanvas();
        eng::GameObject* m = mask(canvasGo_, c.at, c.size);
        // Both overflow the mask: a plain colour big enough to go untextured, and a picture.
        image(m, {0, 0}, {kW, kH}, {1, 0, 0, 1});
        image(m, {0, 0}, {kW, 40}, {0, 1, 0, 1}, white());
        const auto px = draw();
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool in = Inside(x, c.at.x, c.at.x + c.size.x) && Inside(y, c.at.y, c.at.y + c.size.y);
                const glm::ivec3 want = !in      ? glm::ivec3(0)
                                        : y < 40 ? glm::ivec3(0, 255, 0)
                                                 : glm::ivec3(255, 0, 0);
                if (at(px, x, y) != want && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << at(px, x, y).r << ","
                                  << at(px, x, y).g << "," << at(px, x, y).b;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(ScreenOverlayGl, TextInsideMasksThatDoNotMeetShowsNowhere) {
    // An item of a sideways list scrolled wholly out of its view, with a mask of its own:
    // nothing of it shows.
    eng::GameObject* view = mask(canvasGo_, {10, 10}, {60, 100});
    eng::GameObject* row = mask(view, {80, 10}, {70, 100});
    auto* t = element(row, {80, 10}, {70, 100})->addComponent<eng::ui::Text>();
    t->fontSize = 30;
    t->setColor({1, 1, 1, 1});
    t->setText("HH");
    const auto px = draw();
    int lit = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            lit += at(px, x, y) != glm::ivec3(0) ? 1 : 0;
    EXPECT_EQ(lit, 0);

    // The same row inside its view does show.
    freshCanvas();
    view = mask(canvasGo_, {10, 10}, {140, 50});
    row = mask(view, {10, 15}, {140, 40});
    t = element(row, {10, 15}, {140, 40})->addComponent<eng::ui::Text>();
    t->fontSize = 30;
    t->setColor({1, 1, 1, 1});
    t->setText("HHHH");
    const auto shown = draw();
    lit = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            lit += at(shown, x, y) != glm::ivec3(0) ? 1 : 0;
    EXPECT_GT(lit, 50);
}

TEST_F(ScreenOverlayGl, PlainColoursAndPicturesBlendAndStackInTheirOrder) {
    // Bottom to top: a picture, a big translucent shade over it, an opaque panel over part of
    // that, a small plain colour and a picture on the panel.
    image(canvasGo_, {0, 0}, {kW, kH}, {0, 0, 1, 1}, white());
    image(canvasGo_, {0, 0}, {kW, kH}, {1, 0.5f, 0, 0.5f});
    image(canvasGo_, {80, 0}, {80, 120}, {0.2f, 0.4f, 0.6f, 1});
    image(canvasGo_, {90, 10}, {10, 10}, {1, 1, 1, 0.25f});
    image(canvasGo_, {120, 60}, {20, 20}, {0, 1, 0, 0.5f}, white());
    const auto px = draw();
    // Shade (alpha 128 of 255) over blue.
    const int a = 128;
    const glm::ivec3 shaded{(255 * a + 127) / 255, (128 * a + 127) / 255, (255 * (255 - a) + 127) / 255};
    const glm::ivec3 panel{51, 102, 153};
    struct Probe {
        const char* name;
        int x, y;
        glm::ivec3 want;
    };
    const Probe probes[] = {
        {"shade over the picture", 40, 60, shaded},
        {"opaque panel over the shade", 110, 100, panel},
        {"small colour on the panel", 95, 15,
         glm::ivec3(panel.r + (255 - panel.r) / 4, panel.g + (255 - panel.g) / 4,
                    panel.b + (255 - panel.b) / 4)},
        {"picture on the panel", 130, 70, glm::ivec3(panel.r / 2, panel.g / 2 + 128, panel.b / 2)},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        const glm::ivec3 got = at(px, p.x, p.y);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], p.want[i], 2) << "channel " << i;
    }
}

TEST_F(ScreenOverlayGl, ASlicedPanelsCentreShowsAsItsStretchedTexels) {
    // A translucent vertical shade between light rims, as a dialog's panel is.
    auto tex = std::make_shared<eng::Texture>(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool rim = x < 6 || x > 57 || y < 6 || y > 57;
            const int r = 40 + 7 * (std::clamp(y, 19, 44) - 19);
            if (rim)
                tex->setPixel(x, y, 230, 230, 230, 255);
            else
                tex->setPixel(x, y, std::uint8_t(r), 60, std::uint8_t(255 - r), 200);
        }
    tex->apply();
    eng::ui::Sprite sprite = eng::ui::Sprite::whole(tex);
    sprite.border = glm::vec4(20);
    sprite.centreRamp = eng::ui::FindCentreRamp(tex->pixels(), 64, 64, sprite.border);
    ASSERT_TRUE(sprite.centreRamp);
    image(canvasGo_, {0, 0}, {kW, kH}, {0.3f, 0.6f, 0.2f, 1}, white());
    auto* panel = image(canvasGo_, {10, 5}, {140, 110}, {1, 1, 1, 0.9f});
    panel->setSprite(sprite);
    panel->type = eng::ui::Image::Type::Sliced;
    const auto plain = draw();
    sprite.centreRamp.reset();
    panel->setSprite(sprite);
    const auto textured = draw();
    int worst = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int i = 0; i < 3; ++i)
                worst = std::max(worst, std::abs(at(plain, x, y)[i] - at(textured, x, y)[i]));
    EXPECT_LE(worst, 2);
    // The shade does change across the centre (the comparison means something).
    EXPECT_GT(at(textured, 80, 40).r - at(textured, 80, 80).r, 60);
}

} // namespace
