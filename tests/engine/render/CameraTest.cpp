// Screen <-> world mappings of the camera, checked as round trips and against
// points whose screen position is known (the centre, the edges of the view).
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

class CameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Runtime::reset();
        eng::Screen::set(1280, 720, 96);
        eng::GameObject* go = eng::GameObject::create("Camera");
        go->transform().setPosition({3, 2, -5});
        go->transform().setEulerAngles({20, 30, 0});
        cam = go->addComponent<eng::Camera>();
    }
    void TearDown() override { eng::Runtime::reset(); }
    eng::Camera* cam = nullptr;
};

void expectNear(glm::vec3 a, glm::vec3 b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(CameraTest, ScreenAndWorldRoundTrip) {
    for (bool ortho : {false, true}) {
        cam->orthographic = ortho;
        for (glm::vec3 s : {glm::vec3(640, 360, 10), glm::vec3(0, 0, 1), glm::vec3(1279, 719, 250),
                            glm::vec3(100, 600, 0.5f)}) {
            SCOPED_TRACE(testing::Message()
                         << "ortho " << ortho << " screen " << s.x << "," << s.y << "," << s.z);
            const glm::vec3 w = cam->screenToWorldPoint(s);
            expectNear(cam->worldToScreenPoint(w), s, 0.02f * std::max(1.0f, s.z * 0.01f));
        }
    }
}

TEST_F(CameraTest, KnownScreenPositions) {
    const eng::Transform& t = cam->transform();
    // A point straight ahead is at the centre, its depth the distance.
    expectNear(cam->worldToScreenPoint(t.position() + t.forward() * 7.0f), {640, 360, 7}, 1e-3f);
    // Half the vertical field of view up is the top edge; right of centre is screen right.
    const float up = std::tan(glm::radians(30.0f)) * 10.0f;
    expectNear(cam->worldToScreenPoint(t.position() + t.forward() * 10.0f + t.up() * up), {640, 720, 10},
               1e-2f);
    EXPECT_GT(cam->worldToScreenPoint(t.position() + t.forward() * 10.0f + t.right()).x, 640.0f);
    // Behind the camera reads as negative depth.
    EXPECT_LT(cam->worldToScreenPoint(t.position() - t.forward()).z, 0.0f);
}

TEST_F(CameraTest, RayThroughAPixelHitsWhatIsDrawnThere) {
    const glm::vec3 target(4, 0.5f, 8);
    const glm::vec3 s = cam->worldToScreenPoint(target);
    const eng::Ray ray = cam->screenPointToRay({s.x, s.y});
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
    // The ray starts on the near plane and passes through the target.
    EXPECT_NEAR(cam->worldToScreenPoint(ray.origin).z, cam->nearClipPlane, 1e-4f);
    const glm::vec3 toTarget = target - ray.origin;
    EXPECT_NEAR(glm::length(glm::cross(ray.direction, toTarget)), 0.0f, 1e-3f);
    EXPECT_GT(glm::dot(ray.direction, toTarget), 0.0f);
}

TEST_F(CameraTest, ViewportRectAndRenderTextureSetTheScreenSpace) {
    cam->rect = {0.5f, 0, 0.5f, 1}; // right half of the screen
    const eng::Transform& t = cam->transform();
    expectNear(cam->worldToScreenPoint(t.position() + t.forward() * 5.0f), {960, 360, 5}, 1e-3f);
    cam->rect = {0, 0, 1, 1};
    cam->targetTexture = eng::Texture::createRenderTarget(256, 128);
    EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
    expectNear(cam->worldToScreenPoint(t.position() + t.forward() * 5.0f), {128, 64, 5}, 1e-3f);
}

} // namespace
