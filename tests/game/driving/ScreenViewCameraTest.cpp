#include "DrivingFixture.h"

#include "engine/render/Camera.h"
#include "engine/scene/Prefab.h"
#include "engine/ui/Canvas.h"
#include "game/driving/ScreenViewCamera.h"

using namespace eng;

TEST_F(DrivingTest, TheViewGlidesToFrameAScreenInUseRightOfCentreAndBack) {
    // Without and with a clear strip at the bottom (where the subtitles show).
    for (float clear : {0.0f, 0.19f}) {
        SCOPED_TRACE(clear);
        auto* camObj = GameObject::create("Main Camera");
        camObj->setTag("MainCamera");
        Camera* cam = camObj->addComponent<Camera>();
        // A 1.4 x 1 m screen, turned a quarter, at head height.
        auto* screenObj = GameObject::create("Screen");
        auto* canvas = screenObj->addComponent<ui::Canvas>();
        canvas->renderMode = ui::RenderMode::WorldSpace;
        canvas->worldSize = {700, 500};
        canvas->pixelsPerUnit = 500;
        screenObj->transform().setPosition({3, 1.3f, -5});
        screenObj->transform().setEulerAngles({0, 90, 0});
        bool using_ = false;
        auto* view = GameObject::create("View")->addComponent<ScreenViewCamera>();
        view->screen = canvas;
        view->bottomClear = clear;
        view->inUse = [&using_] { return using_; };
        const glm::vec3 away{20, 5, 20};
        camObj->transform().setPosition(away);
        steps(50);
        EXPECT_EQ(camObj->transform().position(), away) << "not in use: the view is left alone";

        using_ = true;
        steps(100);
        EXPECT_GT(view->Blend(), 0.999f);
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (glm::vec2 c : {glm::vec2(0, 0), glm::vec2(700, 0), glm::vec2(0, 500), glm::vec2(700, 500)}) {
            const glm::vec3 w = glm::vec3(canvas->modelMatrix() * glm::vec4(c, 0, 1));
            const glm::vec3 v = cam->worldToViewportPoint(w);
            EXPECT_GT(v.z, 0) << "in front of the camera";
            lo = glm::min(lo, glm::vec2(v));
            hi = glm::max(hi, glm::vec2(v));
        }
        EXPECT_GE(lo.x, 0.0f);
        EXPECT_GE(lo.y, clear) << "the bottom strip stays clear";
        EXPECT_LE(hi.x, 1.0f);
        EXPECT_LE(hi.y, 1.0f);
        // It fills most of the band above the strip along its tighter side, and keeps clear
        // of the bottom left.
        const float band = 1.0f - clear;
        EXPECT_NEAR(std::max((hi.x - lo.x) * band, hi.y - lo.y), view->screenFill * band, 0.02f);
        EXPECT_NEAR((lo.y + hi.y) * 0.5f, clear + band * 0.5f, 0.01f) << "centred in the band";
        if (cam->aspect() > 1.3f) {
            EXPECT_GT(lo.x, 0.2f);
        }

        using_ = false;
        steps(100);
        EXPECT_LT(view->Blend(), 0.001f);
        // Gone before the next case, which puts up its own camera.
        eng::destroy(camObj);
        eng::destroy(screenObj);
        eng::destroy(view->gameObject());
        steps(1);
    }
}
