// Text on a world-space canvas seen from afar, as the town's boards are: every thin
// stroke must still leave a mark, wherever it falls between the screen's pixels.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/testsupport/OffscreenGl.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kW = 320, kH = 200, kColumns = 8, kLines = 4;

// The centre of a column's board, 0.3 m wide, across the view.
float columnX(int column) {
    return (static_cast<float>(column) - (kColumns - 1) * 0.5f) * 0.36f;
}

// One column of dashes on a canvas of its own, raised by a fraction of a screen pixel.
void dashes(int column, float screenPixel) {
    auto* go = eng::GameObject::create("Board");
    auto* canvas = go->addComponent<eng::ui::Canvas>();
    canvas->renderMode = eng::ui::RenderMode::WorldSpace;
    canvas->worldSize = {120, 260};
    canvas->pixelsPerUnit = 400;
    const float x = columnX(column);
    go->transform().setPosition({x, 2 + screenPixel * static_cast<float>(column) / kColumns, 0});
    auto* t = eng::GameObject::create("Text", &go->transform())->addComponent<eng::ui::Text>();
    auto* r = t->gameObject()->getComponent<eng::ui::RectTransform>();
    r->setAnchors({0, 0}, {1, 1});
    r->setSizeDelta({0, 0});
    t->fontSize = 42;
    t->setColor({1, 1, 1, 1});
    t->setText("-\n-\n-\n-");
}

} // namespace

TEST(WorldTextGl, DashesSeenFromAfarAllShow) {
    testsupport::OffscreenGl gl;
    std::string why;
    if (!gl.open(kW, kH, why)) GTEST_SKIP() << why;
    eng::RenderSystem::get().setOverlaySource(eng::ui::Canvas::collectBatches);

    // 1.73 m off, a canvas pixel is a quarter of a screen pixel: a dash is under one pixel tall.
    const float distance = 1.73f;
    auto* cam = eng::GameObject::create("Main Camera");
    cam->setTag("MainCamera");
    cam->transform().setPosition({0, 2.3f, -distance});
    auto* camera = cam->addComponent<eng::Camera>();
    const float screenPixel = 2 * distance * std::tan(glm::radians(camera->fieldOfView * 0.5f)) / kH;
    // A black wall behind the boards, so a lit pixel is a dash.
    auto* wall = eng::GameObject::create("Wall")->addComponent<eng::MeshRenderer>();
    wall->mesh = eng::Mesh::box({6, 4, 0.1f});
    wall->setMaterial(eng::Material::unlit({0, 0, 0, 1}));
    wall->transform().setPosition({0, 2.3f, 0.2f});
    for (int c = 0; c < kColumns; ++c)
        dashes(c, screenPixel);
    eng::Runtime::get().step(1.0 / 60.0);
    eng::Runtime::get().step(1.0 / 60.0);

    std::vector<unsigned char> px(static_cast<size_t>(kW) * kH * 4);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // Each column's dashes, as runs of rows holding a lit pixel, and how bright each one is.
    std::vector<int> peaks;
    for (int c = 0; c < kColumns; ++c) {
        SCOPED_TRACE(c);
        const float left = kW * 0.5f + (columnX(c) - 0.15f) / screenPixel;
        const int x0 = std::max(0, static_cast<int>(left) - 2);
        const int x1 = std::min(kW, static_cast<int>(left + 0.3f / screenPixel));
        int runs = 0;
        bool inRun = false;
        for (int y = 0; y < kH; ++y) {
            int brightest = 0;
            for (int x = x0; x < x1; ++x)
                brightest =
                    std::max<int>(brightest, px[(static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4]);
            const bool lit = brightest > 20;
            if (lit && !inRun) {
                ++runs;
                peaks.push_back(0);
            }
            if (lit) peaks.back() = std::max(peaks.back(), brightest);
            inRun = lit;
        }
        EXPECT_EQ(runs, kLines);
    }
    // Evenly: none a bright bar while another is a faint smudge.
    ASSERT_FALSE(peaks.empty());
    const auto [dimmest, brightest] = std::minmax_element(peaks.begin(), peaks.end());
    EXPECT_GE(*dimmest * 2, *brightest) << "dashes from " << *dimmest << " to " << *brightest << " bright";

    eng::RenderSystem::get().setOverlaySource(nullptr);
}
