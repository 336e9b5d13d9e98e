// What the colour passes leave out or share, checked on pixels read back from a real
// (software) GL context: the lit pass groups its draws by program and material and sets
// again only the uniforms that differ from the draw before; small things skip the depth
// pre-pass; a batch reaching past the view draws only its runs in view.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "tests/testsupport/OffscreenGl.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kW = 320, kH = 200;

class LitPassGl : public ::testing::Test {
  protected:
    testsupport::OffscreenGl gl;
    eng::GlRenderer* renderer = nullptr;
    eng::Camera* cam = nullptr;
    std::shared_ptr<eng::Mesh> mesh = eng::Mesh::box({1.2f, 1.2f, 1.2f});
    std::vector<eng::MeshRenderer*> boxes;

    void SetUp() override {
        std::string why;
        if (!gl.open(kW, kH, why)) GTEST_SKIP() << why;
        renderer = &gl.renderer();
        eng::RenderSettings::get().fog = false;
        auto* c = eng::GameObject::create("Main Camera");
        c->setTag("MainCamera");
        c->transform().setPosition({0, 0, -9});
        cam = c->addComponent<eng::Camera>();
        cam->clearFlags = eng::CameraClear::SolidColor;
        cam->backgroundColor = {0, 0, 0, 1};
    }

    void TearDown() override { gl.close(); }

    eng::MeshRenderer* box(float x, std::shared_ptr<eng::Material> m, float z = 0.0f) {
        auto* r = eng::GameObject::create("Box")->addComponent<eng::MeshRenderer>();
        r->mesh = mesh;
        r->transform().setPosition({x, 0, z});
        r->setMaterial(std::move(m));
        boxes.push_back(r);
        return r;
    }

    void frame() { eng::Runtime::get().step(1.0 / 60.0); }

    glm::ivec3 pixelOf(const eng::MeshRenderer& r) { return pixelAt(r.transform().position()); }
    glm::ivec3 pixelAt(glm::vec3 world) {
        const glm::vec4 clip = cam->viewProjectionMatrix() * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        const auto x = GLint((ndc.x * 0.5f + 0.5f) * kW), y = GLint((ndc.y * 0.5f + 0.5f) * kH);
        unsigned char px[4] = {0, 0, 0, 0};
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return {px[0], px[1], px[2]};
    }

    // Which of red, green and blue clearly leads the pixel (-1: none, or dark).
    int hueOf(const eng::MeshRenderer& r) { return hueAt(r.transform().position()); }
    int hueAt(glm::vec3 world) {
        const glm::ivec3 p = pixelAt(world);
        for (int c = 0; c < 3; ++c)
            if (p[c] > 100 && p[c] > 2 * p[(c + 1) % 3] + 20 && p[c] > 2 * p[(c + 2) % 3] + 20) return c;
        return -1;
    }
};

constexpr int kRed = 0, kGreen = 1, kBlue = 2;

TEST_F(LitPassGl, EachDrawShowsItsOwnMaterialWhateverItSharesWithTheOneBefore) {
    auto red = eng::Material::unlit({1, 0, 0, 1});
    auto sameRed = eng::Material::unlit({1, 0, 0, 1}); // equal values, another material
    auto white = eng::Material::unlit({1, 1, 1, 1});
    // Emissive on black: what shows is the emission alone, a fragment-stage uniform only.
    auto glowGreen = eng::Material::lit({0, 0, 0, 1}, 0.0f);
    glowGreen->kind = eng::MaterialKind::Emissive;
    glowGreen->emission = {0, 1, 0};
    auto glowBlue = eng::Material::lit({0, 0, 0, 1}, 0.0f);
    glowBlue->kind = eng::MaterialKind::Emissive;
    glowBlue->emission = {0, 0, 1};
    auto textured = eng::Material::unlit({1, 1, 1, 1});
    textured->texture = std::make_shared<eng::Texture>(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            textured->texture->setPixel(x, y, 0, 0, 255);
    textured->texture->apply();

    eng::MeshRenderer* a = box(-5.0f, red);
    eng::MeshRenderer* b = box(-3.5f, red);
    eng::MeshRenderer* c = box(-2.0f, sameRed);
    eng::MeshRenderer* tinted = box(-0.5f, white); // the renderer's colour, not the material's
    tinted->color = {0, 1, 0, 1};
    eng::MeshRenderer* plainWhite = box(1.0f, white);
    eng::MeshRenderer* g = box(2.5f, glowGreen);
    eng::MeshRenderer* bl = box(4.0f, glowBlue);
    eng::MeshRenderer* tex = box(5.5f, textured);

    frame();
    EXPECT_EQ(hueOf(*a), kRed);
    EXPECT_EQ(hueOf(*b), kRed);
    EXPECT_EQ(hueOf(*c), kRed);
    EXPECT_EQ(hueOf(*tinted), kGreen);
    const glm::ivec3 w = pixelOf(*plainWhite);
    EXPECT_GT(std::min({w.r, w.g, w.b}), 150) << "white, not the tint of the box drawn before";
    EXPECT_EQ(hueOf(*g), kGreen);
    EXPECT_EQ(hueOf(*bl), kBlue);
    EXPECT_EQ(hueOf(*tex), kBlue);
    EXPECT_LT(renderer->stats().materialChanges, static_cast<int>(boxes.size()))
        << "draws sharing a material share its uniforms";

    // Materials changed in place, a box moved, the tint taken back: all seen next frame.
    red->color = {0, 0, 1, 1};
    glowGreen->emission = {1, 0, 0};
    glowBlue->kind = eng::MaterialKind::Unlit;
    glowBlue->color = {0, 1, 0, 1};
    b->transform().setPosition({-3.5f, 3.0f, 0});
    tinted->color = {1, 1, 1, 1};
    frame();
    EXPECT_EQ(hueOf(*a), kBlue);
    EXPECT_EQ(hueOf(*b), kBlue);
    EXPECT_EQ(hueOf(*c), kRed);
    const glm::ivec3 t = pixelOf(*tinted);
    EXPECT_GT(std::min({t.r, t.g, t.b}), 150);
    EXPECT_EQ(hueOf(*g), kRed);
    EXPECT_EQ(hueOf(*bl), kGreen);
    EXPECT_EQ(hueOf(*tex), kBlue);
}

// Things too small on screen to be worth the depth pre-pass write their depth in the lit
// pass: they still hide what is behind them and stay hidden behind what is in front.
TEST_F(LitPassGl, ThingsLeftOutOfThePrepassStillHideAndAreHidden) {
    auto* wall = eng::GameObject::create("Wall")->addComponent<eng::MeshRenderer>();
    wall->mesh = eng::Mesh::box({12, 8, 0.5f});
    wall->setMaterial(eng::Material::unlit({1, 1, 1, 1}));
    mesh = eng::Mesh::box({0.4f, 0.4f, 0.4f});
    eng::MeshRenderer* front = box(-2.0f, eng::Material::unlit({1, 0, 0, 1}), -3.0f);
    eng::MeshRenderer* behind = box(0.0f, eng::Material::unlit({0, 1, 0, 1}), 2.0f);
    // Two small ones in one line of sight, the nearer halfway to the eye.
    const glm::vec3 eye = cam->transform().position(), farAt(2.0f, 0, -2.0f), nearAt = (eye + farAt) * 0.5f;
    eng::MeshRenderer* far = box(0, eng::Material::unlit({0, 0, 1, 1}));
    eng::MeshRenderer* near = box(0, eng::Material::unlit({0, 1, 0, 1}));
    far->transform().setPosition(farAt);
    near->transform().setPosition(nearAt);
    frame();
    EXPECT_EQ(renderer->stats().prepassTriangles, static_cast<long long>(wall->mesh->triangleCount()))
        << "only the wall is large enough for the pre-pass";
    EXPECT_EQ(hueOf(*front), kRed);
    const glm::ivec3 w = pixelOf(*behind);
    EXPECT_GT(std::min({w.r, w.g, w.b}), 150) << "the box behind the wall stays hidden";
    EXPECT_EQ(hueOf(*far), kGreen) << "the nearer of two small boxes in line wins";
    // Whichever of the two the lit pass draws first, the other way round it draws it last.
    far->transform().setPosition(nearAt);
    near->transform().setPosition(farAt);
    frame();
    EXPECT_EQ(hueOf(*near), kBlue);
}

// A batch reaching past the view draws only its runs in view, neighbours as one draw.
TEST_F(LitPassGl, ABatchDrawsItsRunsInViewAndOnlyThose) {
    auto unit = eng::Mesh::box({1.2f, 1.2f, 1.2f});
    auto part = [&](float x, glm::vec4 colour) {
        return eng::Mesh::Instance{unit, glm::translate(glm::mat4(1.0f), glm::vec3(x, 0, 0)), colour};
    };
    // Placed 40 m to the right: its parts at -44, -40 and -36 are the ones in view.
    const glm::vec4 red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
    auto* batch = eng::GameObject::create("Batch")->addComponent<eng::MeshRenderer>();
    batch->mesh = eng::Mesh::combine(
        {part(0, red), part(-44, red), part(-40, green), part(-36, blue), part(-80, green)}, true, 3.0f);
    ASSERT_EQ(batch->mesh->cullRuns.size(), 5u);
    batch->transform().setPosition({40, 0, 0});
    batch->castShadows = false;
    batch->setMaterial(eng::Material::unlit({1, 1, 1, 1}));
    std::vector<eng::GlRenderer::Submission> drawn;
    renderer->setSubmissionLog(&drawn);
    frame();
    renderer->setSubmissionLog(nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    for (const eng::GlRenderer::Submission& d : drawn)
        if (d.renderer == batch) ranges.emplace_back(d.firstIndex, d.indexCount);
    const auto per = static_cast<uint32_t>(unit->indices.size());
    EXPECT_EQ(ranges, (std::vector<std::pair<uint32_t, uint32_t>>{{per, 3 * per}}));
    EXPECT_EQ(hueAt({-4, 0, 0}), kRed);
    EXPECT_EQ(hueAt({0, 0, 0}), kGreen);
    EXPECT_EQ(hueAt({4, 0, 0}), kBlue);
}

} // namespace
