// The sun's shadow map keeps the still casters' depth between frames: a real (software)
// GL context on SDL's offscreen driver, boxes floating over a floor, and the floor's
// pixels under their shadows read back after each change.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "tests/testsupport/OffscreenGl.h"

#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

namespace {

constexpr int kW = 320, kH = 200;

class ShadowMapGl : public ::testing::Test {
  protected:
    testsupport::OffscreenGl gl;
    eng::GlRenderer* renderer = nullptr;
    eng::Camera* cam = nullptr;
    eng::Light* sun = nullptr;
    eng::MeshRenderer* still = nullptr;
    eng::MeshRenderer* mover = nullptr;

    void SetUp() override {
        std::string why;
        if (!gl.open(kW, kH, why)) GTEST_SKIP() << why;
        renderer = &gl.renderer();
        eng::RenderSettings::get().fog = false;
        eng::RenderQuality& q = eng::RenderQuality::get();
        q.postProcessing = false;
        q.setRenderScale(1.0f);
        auto* camObject = eng::GameObject::create("Main Camera");
        camObject->setTag("MainCamera");
        camObject->transform().setPosition({0, 7, -9});
        camObject->transform().lookAt({0, 0, 1});
        cam = camObject->addComponent<eng::Camera>();
        sun = eng::GameObject::create("Sun")->addComponent<eng::Light>();
        sun->shadowStrength = 1.0f;
        sun->transform().setRotation(glm::quat(glm::radians(glm::vec3(75, 10, 0))));
        auto* floor = eng::GameObject::create("Floor")->addComponent<eng::MeshRenderer>();
        floor->mesh = eng::Mesh::plane({300, 300}, 1);
        still = box("Still", {-3, 2.5f, 0});
        mover = box("Mover", {3, 2.5f, 0});
    }

    void TearDown() override { gl.close(); }

    static eng::MeshRenderer* box(const char* name, glm::vec3 at) {
        auto* r = eng::GameObject::create(name)->addComponent<eng::MeshRenderer>();
        r->mesh = eng::Mesh::box({1.2f, 1.2f, 1.2f});
        r->transform().setPosition(at);
        return r;
    }

    // The mover slides a little every frame, as cars and people do.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            mover->transform().setPosition(mover->transform().position() + glm::vec3(0.01f, 0, 0));
            eng::Runtime::get().step(1.0 / 60.0);
        }
    }

    // Brightness of the floor where the sun's ray through the box's centre meets it.
    int floorUnder(const eng::MeshRenderer& r, glm::vec3 shift = glm::vec3(0.0f)) {
        const glm::vec3 c = r.transform().position() + shift, d = sun->transform().forward();
        const glm::vec3 onFloor = c + d * (c.y / -d.y);
        const glm::vec4 clip = cam->viewProjectionMatrix() * glm::vec4(onFloor, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        const auto x = GLint((ndc.x * 0.5f + 0.5f) * kW), y = GLint((ndc.y * 0.5f + 0.5f) * kH);
        unsigned char px[4] = {0, 0, 0, 0};
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return px[0] + px[1] + px[2];
    }
};

TEST_F(ShadowMapGl, KeptDepthFollowsEveryChangeOfTheStillCasters) {
    // Its shadow overlaps the still box's: what the still box leaves behind must keep it.
    box("Aside", {4, 2.5f, 5}); // never near the still box, so it need not be drawn again
    eng::MeshRenderer* neighbour = box("Neighbour", still->transform().position() + glm::vec3(-0.6f, 0, 0));
    const glm::vec3 underBoth(0.3f, 0, 0);
    frames(3);
    // Shadowed floor reads far darker than the sunlit floor beside it.
    const int lit = floorUnder(*still, {0, 0, 4});
    ASSERT_GT(lit, 150);
    auto shadowed = [&](const eng::MeshRenderer& r, glm::vec3 shift = glm::vec3(0.0f)) {
        return floorUnder(r, shift) < lit / 2;
    };
    EXPECT_TRUE(shadowed(*still));
    EXPECT_EQ(renderer->stats().cachedShadowCasters, 0) << "nothing has kept still long enough yet";

    frames(60);
    EXPECT_GE(renderer->stats().cachedShadowCasters, 2) << "the floor and the still box are kept";
    EXPECT_EQ(renderer->stats().shadowCasters, 1) << "only the mover is drawn";
    EXPECT_TRUE(shadowed(*still));
    EXPECT_TRUE(shadowed(*mover)) << "the mover's shadow is where it is now";
    EXPECT_FALSE(shadowed(*mover, {-0.9f, 0, 0})) << "and not where it was";

    // A still caster that jumps casts from its new place in the very next frame.
    const glm::vec3 was = still->transform().position();
    still->transform().setPosition(was + glm::vec3(0, 0, 3));
    frames(1);
    EXPECT_TRUE(shadowed(*still));
    EXPECT_FALSE(shadowed(*still, {0, 0, -3}));
    EXPECT_TRUE(shadowed(*neighbour, underBoth));
    EXPECT_GE(renderer->stats().cachedShadowCasters, 1) << "only where it was is drawn again";

    // Settled again, then gone: its shadow goes with it.
    frames(60);
    EXPECT_TRUE(shadowed(*still));
    still->gameObject()->setActive(false);
    frames(1);
    EXPECT_FALSE(shadowed(*still));
    EXPECT_TRUE(shadowed(*neighbour, underBoth));
    EXPECT_GE(renderer->stats().cachedShadowCasters, 1);
    still->gameObject()->setActive(true);

    // Nothing moving at all: the kept map is read as it is.
    mover->gameObject()->setActive(false);
    frames(60);
    EXPECT_EQ(renderer->stats().shadowCasters, 0);
    EXPECT_TRUE(shadowed(*still));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShadowMapGl, AMapThatSlidesWithTheViewShowsWhatOneDrawnWholeDoes) {
    mover->gameObject()->setActive(false);
    for (int k = 1; k <= 6; ++k)
        box("Along", {float(k) * 12.0f, 2.5f, float(k % 3) * 2.0f});
    // A long bar in view from the start: the parts of its shadow that come into the map
    // later are drawn from the kept caster, not from a new one.
    box("Bar", {80, 2.0f, 4})->transform().setLocalScale({160, 0.3f, 0.3f});
    // A row of posts made one mesh, as the town's blocks are: a strip that comes into the
    // map draws only the posts that reach it, yet the row's shadow must be that of the same
    // posts as renderers of their own.
    std::vector<eng::Mesh::Instance> posts;
    const auto post = eng::Mesh::box({0.5f, 1.5f, 0.5f});
    eng::GameObject* ownPosts = eng::GameObject::create("Posts");
    for (int k = 0; k < 150; ++k) {
        const glm::vec3 at(float(k) * 1.6f - 20.0f, 2.0f, 7.0f);
        posts.push_back({post, glm::translate(glm::mat4(1.0f), at)});
        auto* own =
            eng::GameObject::create("Post", &ownPosts->transform())->addComponent<eng::MeshRenderer>();
        own->mesh = post;
        own->transform().setPosition(at);
    }
    ownPosts->setActive(false);
    auto* row = eng::GameObject::create("Row")->addComponent<eng::MeshRenderer>();
    row->mesh = eng::Mesh::combine(posts);
    const long long rowTriangles = (long long)row->mesh->triangleCount();
    frames(40);
    auto picture = [] {
        std::vector<unsigned char> px(size_t(kW) * kH * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    };
    // The view walks and turns along the boxes, far enough for what came into the map at
    // its far end to come into sight; twice the same view is drawn again with the kept
    // depth thrown away, which must not change the picture.
    for (int i = 1; i <= 48; ++i) {
        SCOPED_TRACE(i);
        eng::Transform& t = cam->transform();
        t.setPosition(t.position() + glm::vec3(2.5f, 0, 0));
        t.setRotation(glm::angleAxis(glm::radians(0.5f), glm::vec3(0, 1, 0)) * t.rotation());
        frames(1);
        EXPECT_LT(renderer->stats().shadowTriangles, rowTriangles) << "not the whole row for a strip";
        if (i % 24 != 0) continue;
        EXPECT_GT(renderer->stats().cachedShadowCasters, 0) << "the kept depth slid along";
        const std::vector<unsigned char> slid = picture();
        renderer->setShadowMapSize(renderer->qualityState().shadowMapSize);
        frames(1);
        ASSERT_EQ(renderer->stats().cachedShadowCasters, 0);
        const std::vector<unsigned char> whole = picture();
        row->gameObject()->setActive(false);
        ownPosts->setActive(true);
        frames(1);
        const std::vector<unsigned char> apart = picture();
        ownPosts->setActive(false);
        row->gameObject()->setActive(true);
        auto differ = [&](const std::vector<unsigned char>& other) {
            int n = 0;
            for (size_t k = 0; k < slid.size(); ++k)
                n += std::abs(int(slid[k]) - int(other[k])) > 8;
            return n;
        };
        EXPECT_LE(differ(whole), kW * kH / 500) << "channels off by more than 8 levels, drawn whole";
        EXPECT_LE(differ(apart), kW * kH / 500) << "channels off by more than 8 levels, posts apart";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
