// Colours reach the screen the same with and without post-processing: the scene
// target's encoding, its decoding in the post passes and the display curve must
// agree, on a plain target and on a float one. A real (software) GL context on
// SDL's offscreen driver; one flat colour fills the view and the centre pixel
// (no vignette there, too dark to bloom) is read back.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "tests/testsupport/OffscreenGl.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kW = 160, kH = 100;

class DisplayCurveGl : public ::testing::Test {
  protected:
    testsupport::OffscreenGl gl;
    eng::GlRenderer* renderer = nullptr;
    eng::MeshRenderer* wall = nullptr;

    void SetUp() override {
        std::string why;
        if (!gl.open(kW, kH, why)) GTEST_SKIP() << why;
        renderer = &gl.renderer();
        eng::RenderSettings::get().fog = false;
        auto* cam = eng::GameObject::create("Main Camera");
        cam->setTag("MainCamera");
        cam->addComponent<eng::Camera>();
        wall = eng::GameObject::create("Wall")->addComponent<eng::MeshRenderer>();
        wall->mesh = eng::Mesh::box({60, 60, 1});
        wall->transform().setPosition({0, 0, 6});
    }

    void TearDown() override { gl.close(); }

    std::array<int, 3> centre() {
        eng::Runtime::get().step(1.0 / 60.0);
        unsigned char px[4] = {0, 0, 0, 0};
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadPixels(kW / 2, kH / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return {px[0], px[1], px[2]};
    }
};

struct Setting {
    const char* name;
    int level;
    bool post;
    float scale;
    int tolerance; // 8-bit steps
};

TEST_F(DisplayCurveGl, FlatColoursAndTexturesShowTheSameWithAndWithoutPostProcessing) {
    // The float target's blue keeps five mantissa bits: steps of up to four 8-bit levels.
    const Setting settings[] = {{"plain, straight to the screen", 1, false, 1.0f, 2},
                                {"post-processing, plain target", 1, true, 0.85f, 2},
                                {"post-processing, float target", 2, true, 0.85f, 4}};
    // Display values below the tone curve's knee and the bloom threshold.
    const std::array<int, 3> colours[] = {{13, 13, 13},    {51, 51, 51},   {128, 128, 128},
                                          {191, 191, 191}, {40, 128, 200}, {200, 90, 20}};
    auto picture = std::make_shared<eng::Texture>(1, 1);
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.name);
        eng::RenderQuality& q = eng::RenderQuality::get();
        q.setLevel(s.level);
        q.postProcessing = q.hdr = s.post;
        q.setRenderScale(s.scale);
        for (const std::array<int, 3>& c : colours) {
            SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << "," << c[2]);
            const glm::vec4 colour(float(c[0]) / 255, float(c[1]) / 255, float(c[2]) / 255, 1);
            wall->setMaterial(eng::Material::unlit(colour));
            const std::array<int, 3> flat = centre();
            picture->setPixel(0, 0, uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]));
            picture->apply();
            auto textured = eng::Material::unlit(glm::vec4(1));
            textured->texture = picture;
            wall->setMaterial(textured);
            const std::array<int, 3> fromTexture = centre();
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(flat[size_t(i)], c[size_t(i)], s.tolerance) << "material colour, channel " << i;
                EXPECT_NEAR(fromTexture[size_t(i)], c[size_t(i)], s.tolerance) << "texture, channel " << i;
            }
        }
        EXPECT_EQ(renderer->qualityState().hdr, s.level == 2 && s.post);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DisplayCurveGl, FogOfEachModeBlendsByTheDistance) {
    // The wall's face is 5.5 m ahead, right under the centre pixel.
    constexpr float d = 5.5f, start = 2.0f, end = 12.0f, density = 0.15f;
    struct Case {
        const char* name;
        eng::FogMode mode;
        float visible; // how much of the wall shows through the fog
    } cases[] = {
        {"linear", eng::FogMode::Linear, (end - d) / (end - start)},
        {"exponential", eng::FogMode::Exponential, std::exp(-density * d)},
        {"exponential squared", eng::FogMode::ExponentialSquared, std::exp(-(density * d) * (density * d))}};
    eng::RenderSettings& rs = eng::RenderSettings::get();
    rs.fog = true;
    rs.fogStart = start;
    rs.fogEnd = end;
    rs.fogDensity = density;
    rs.fogColor = {0.9f, 0.5f, 0.1f};
    const glm::vec3 wallColour(0.1f, 0.3f, 0.7f);
    wall->setMaterial(eng::Material::unlit(glm::vec4(wallColour, 1)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rs.fogMode = c.mode;
        const std::array<int, 3> px = centre();
        for (int i = 0; i < 3; ++i) {
            const float want = rs.fogColor[i] + (wallColour[i] - rs.fogColor[i]) * c.visible;
            EXPECT_NEAR(px[size_t(i)], want * 255.0f, 2.0f) << "channel " << i;
        }
    }
}

} // namespace
