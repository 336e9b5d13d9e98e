// The quality settings as the GL renderer applies them: a real (software) GL
// context on SDL's offscreen driver, a few lit boxes, and the state the renderer
// reports and GL itself reads back after a frame at each setting.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Occluder.h"
#include "engine/render/ReflectionProbe.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "tests/testsupport/OffscreenGl.h"

#include <memory>

namespace {

class RenderQualityGl : public ::testing::Test {
  protected:
    testsupport::OffscreenGl gl;
    eng::GlRenderer* renderer = nullptr;
    std::shared_ptr<eng::Texture> picture;
    eng::MeshRenderer* farBox = nullptr;

    void SetUp() override {
        std::string why;
        if (!gl.open(320, 200, why)) GTEST_SKIP() << why;
        renderer = &gl.renderer();

        auto* cam = eng::GameObject::create("Main Camera");
        cam->setTag("MainCamera");
        cam->transform().setPosition({0, 2, -8});
        cam->addComponent<eng::Camera>();
        eng::GameObject::create("Sun")->addComponent<eng::Light>()->transform().setRotation(
            glm::quat(glm::radians(glm::vec3(50, 20, 0))));
        // A textured floor with mipmaps (where anisotropy acts) and a box 600 m away.
        picture = std::make_shared<eng::Texture>(8, 8);
        picture->mipmaps = true;
        picture->wrap = eng::WrapMode::Repeat;
        auto floorMat = eng::Material::lit(glm::vec4(1));
        floorMat->texture = picture;
        auto* floor = eng::GameObject::create("Floor")->addComponent<eng::MeshRenderer>();
        floor->mesh = eng::Mesh::plane({40, 40}, 1);
        floor->setMaterial(floorMat);
        auto* box = eng::GameObject::create("Box")->addComponent<eng::MeshRenderer>();
        box->mesh = eng::Mesh::box();
        box->transform().setPosition({0, 0.5f, 0});
        farBox = eng::GameObject::create("Far")->addComponent<eng::MeshRenderer>();
        farBox->mesh = eng::Mesh::box({20, 20, 20});
        farBox->transform().setPosition({0, 5, 600});
    }

    void TearDown() override { gl.close(); }

    void frame() { eng::Runtime::get().step(1.0 / 60.0); }
};

TEST_F(RenderQualityGl, EachLevelChangesShadowsDrawDistanceAndSamplers) {
    eng::RenderQuality& q = eng::RenderQuality::get();
    const int levels = static_cast<int>(q.levels().size());
    ASSERT_GE(levels, 3);
    int lastShadow = 0;
    float lastDraw = 0, lastShadowDistance = 0;
    for (int level = 0; level < levels; ++level) {
        SCOPED_TRACE(level);
        q.setLevel(level);
        const long long culledBefore = renderer->qualityState().distanceCulled;
        frame();
        const eng::GlRenderer::QualityState& s = renderer->qualityState();
        EXPECT_EQ(s.shadowMapSize, q.levels()[static_cast<size_t>(level)].shadowMapSize);
        // Cheapest first: every level buys more than the one below it.
        EXPECT_GT(s.shadowMapSize, lastShadow);
        EXPECT_GT(s.drawDistance, lastDraw);
        EXPECT_GT(s.shadowDistance, lastShadowDistance);
        lastShadow = s.shadowMapSize;
        lastDraw = s.drawDistance;
        lastShadowDistance = s.shadowDistance;
        // The box 600 m off is left out below the top level's draw distance.
        EXPECT_EQ(s.distanceCulled > culledBefore, s.drawDistance < 600.0f);
        const float wanted = std::min(q.current().maxAnisotropy, s.maxAnisotropySupported);
        EXPECT_FLOAT_EQ(renderer->samplerAnisotropy(*picture), wanted);
    }
    // Filtering off puts every sampler back to 1, at once for textures already uploaded.
    q.anisotropicFiltering = false;
    frame();
    EXPECT_FLOAT_EQ(renderer->samplerAnisotropy(*picture), 1.0f);
}

TEST_F(RenderQualityGl, RenderScaleAndPostProcessingDrawTheSceneOffscreen) {
    eng::RenderQuality& q = eng::RenderQuality::get();
    frame();
    EXPECT_EQ(renderer->qualityState().sceneWidth, 320);
    EXPECT_FALSE(renderer->qualityState().postProcessing);

    q.setRenderScale(0.5f);
    frame();
    EXPECT_EQ(renderer->qualityState().sceneWidth, 160);
    EXPECT_EQ(renderer->qualityState().sceneHeight, 100);
    EXPECT_EQ(renderer->qualityState().bloomWidth, 0) << "no bloom without post-processing";

    q.postProcessing = q.hdr = true;
    frame();
    const eng::GlRenderer::QualityState& s = renderer->qualityState();
    EXPECT_TRUE(s.postProcessing);
    EXPECT_FALSE(s.hdr) << "the default level keeps a plain target";
    // The bloom runs at a quarter of the scene's size.
    EXPECT_EQ(s.bloomWidth, 40);
    EXPECT_EQ(s.bloomHeight, 25);
    q.setLevel(2);
    frame();
    EXPECT_TRUE(renderer->qualityState().hdr) << "the higher levels draw into a float target";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderQualityGl, AProbeRendersOnceWhenAskedAndOnlyWithRealtimeReflections) {
    auto* probe = eng::GameObject::create("Probe")->addComponent<eng::ReflectionProbe>();
    probe->transform().setPosition({0, 1.5f, 0});
    frame();
    EXPECT_EQ(probe->renderCount(), 0) << "nothing asked for it";

    eng::RenderQuality::get().realtimeReflectionProbes = false;
    probe->RenderProbe();
    frame();
    EXPECT_EQ(probe->renderCount(), 0);

    eng::RenderQuality::get().realtimeReflectionProbes = true;
    frame();
    frame();
    EXPECT_EQ(probe->renderCount(), 1) << "one request, one render";
    EXPECT_EQ(renderer->qualityState().probeFaceSize,
              eng::RenderQuality::get().current().reflectionProbeSize);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A wall between the camera and the box at the origin hides it and the far box; the floor
// runs out past the wall and stays drawn.
TEST_F(RenderQualityGl, AnOccluderLeavesOutOnlyWhatItHidesFromCamerasThatDrawIt) {
    auto* wall = eng::GameObject::create("Wall");
    wall->transform().setPosition({0, 1.5f, -4});
    wall->addComponent<eng::Occluder>()->size = {6, 6};
    frame();
    EXPECT_EQ(renderer->stats().occluded, 2);
    const int drawsWithWall = renderer->stats().drawCalls;

    wall->setActive(false);
    frame();
    EXPECT_EQ(renderer->stats().occluded, 0);
    EXPECT_GT(renderer->stats().drawCalls, drawsWithWall);

    // A camera that does not draw the wall's layer sees through it.
    wall->setActive(true);
    wall->setLayer(5);
    eng::Camera::main()->cullingMask = ~(1u << 5);
    frame();
    EXPECT_EQ(renderer->stats().occluded, 0);
}

// A stand's camera draws its picture only while something shows it.
TEST_F(RenderQualityGl, ARenderTextureCameraDrawsOnlyWhileItsPictureIsShown) {
    auto* stand = eng::GameObject::create("Stand");
    stand->transform().setPosition({0, 2, -6});
    auto* cam = stand->addComponent<eng::Camera>();
    auto target = eng::Texture::createRenderTarget(64, 40);
    cam->targetTexture = target;
    auto drawsOf = [&] {
        frame();
        return renderer->stats().drawCalls;
    };
    const int first = drawsOf(); // drawn once at the start, shown or not
    const int unseen = drawsOf();
    EXPECT_LT(unseen, first);
    EXPECT_EQ(drawsOf(), unseen);

    auto screenMat = eng::Material::unlit(glm::vec4(1));
    screenMat->texture = target;
    auto* screen = eng::GameObject::create("Screen")->addComponent<eng::MeshRenderer>();
    screen->mesh = eng::Mesh::box({2, 1, 0.1f});
    screen->transform().setPosition({0, 2, -2});
    screen->setMaterial(screenMat);
    const int shown = drawsOf(); // the picture shows; its camera draws from the next frame
    EXPECT_GT(shown, unseen);
    EXPECT_GT(drawsOf(), shown);
}

} // namespace
