/*
 * Builds small throwaway scenes in code, steps the engine for a counted number of frames and reads
 * the objects back to check helper components. A shared fixture clears the global engine state
 * around each test, so their order does not matter. Most helpers act only once frames run, so
 * expectations follow a call to run; the time scale and visibility checks instead act through
 * direct calls.
 */
#include "engine/math/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Time.h"
#include "game/driving/PlayerController.h"
#include "game/scene_utils/AnimationOptimizer.h"
#include "game/scene_utils/DestroyGM.h"
#include "game/scene_utils/EasterEgg.h"
#include "game/scene_utils/MeshCombiner.h"
#include "game/scene_utils/ParentTransform.h"
#include "game/scene_utils/SpeedUpGame.h"
#include "game/scene_utils/UI_GMSP_OPT.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace {

class SceneUtils : public ::testing::Test {
  protected:
    void SetUp() override { eng::Runtime::reset(); }
    void TearDown() override {
        // The time scale is global and the speed test leaves it at 64, which would otherwise carry
        // over into the next test.
        eng::Time::setTimeScale(1);
        eng::Runtime::reset();
    }
    // The tolerance absorbs the float rounding of going through several matrices; exact equality
    // would fail on correct positions.
    static void expectNear(glm::vec3 a, glm::vec3 b) {
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }
};

// Keeps the mesh's own vertex order, because the combining test compares the two lists index by
// index.
std::vector<glm::vec3> worldVertices(const eng::MeshRenderer& r) {
    std::vector<glm::vec3> out;
    const glm::mat4& m = r.transform().localToWorldMatrix();
    for (const glm::vec3& p : r.mesh->positions)
        out.push_back(glm::vec3(m * glm::vec4(p, 1)));
    return out;
}

} // namespace

// A prop standing away from the origin, turned and scaled, with pieces nested two deep,
// one of them a lamp (another shading) and one with a renderer colour of its own.
TEST_F(SceneUtils, CombinedMeshesKeepEveryPieceWhereItStood) {
    // Position, turn and scale all differ from the defaults, so vertices stored in world space
    // instead of the prop's own space would be transformed twice and land elsewhere.
    auto* prop = eng::GameObject::create("Prop");
    prop->transform().setPosition({12, 1, -7});
    prop->transform().setEulerAngles({0, 35, 0});
    prop->transform().setLocalScale({2, 2, 2});
    // Position and angles are local to the parent, so a piece added under another piece inherits
    // the whole chain of transforms above it.
    auto add = [](eng::GameObject* parent, glm::vec3 at, glm::vec3 euler, std::shared_ptr<eng::Material> m) {
        auto* go = eng::GameObject::create("Piece", &parent->transform());
        go->transform().setLocalPosition(at);
        go->transform().setLocalEulerAngles(euler);
        auto* r = go->addComponent<eng::MeshRenderer>();
        r->mesh = eng::Mesh::box({1, 0.5f, 0.2f});
        r->setMaterial(std::move(m));
        return r;
    };
    auto red = eng::Material::lit({1, 0, 0, 1});
    auto lamp = eng::Material::lit({1, 1, 0.5f, 1});
    lamp->kind = eng::MaterialKind::Emissive;
    lamp->emission = {1, 0.8f, 0.3f};
    eng::MeshRenderer* a = add(prop, {1, 0, 0}, {0, 0, 0}, red);
    eng::MeshRenderer* b = add(a->gameObject(), {0, 2, 0}, {30, 0, 10}, eng::Material::lit({0, 0, 1, 1}));
    b->color = {0.5f, 0.5f, 0.5f, 1};
    eng::MeshRenderer* c = add(prop, {-1, 0, 3}, {0, 90, 0}, lamp);

    // Recorded before the combiner runs. The order a, b, c matters: the two lit pieces fill the
    // first sub-mesh and the lamp the second, so the combined vertices come out in this same
    // order.
    std::vector<glm::vec3> before;
    for (eng::MeshRenderer* r : {a, b, c})
        for (const glm::vec3& p : worldVertices(*r))
            before.push_back(p);
    // Refs rather than raw pointers, since they can tell whether their object still exists when it
    // is read after the frame.
    const eng::Ref<eng::GameObject> pieceA(a->gameObject()), pieceC(c->gameObject());

    prop->addComponent<MeshCombiner>();
    eng::Runtime::get().run(1);

    auto* combined = prop->getComponent<eng::MeshRenderer>();
    ASSERT_NE(combined, nullptr);
    EXPECT_TRUE(prop->activeSelf());
    EXPECT_FALSE(pieceA->activeSelf());
    EXPECT_FALSE(pieceC->activeSelf());
    // Lit pieces share a sub-mesh whatever their colour; the lamp keeps its own material.
    ASSERT_EQ(combined->mesh->subMeshCount(), 2u);
    ASSERT_EQ(combined->materials.size(), 2u);
    EXPECT_EQ(combined->materials[1]->kind, eng::MaterialKind::Emissive);
    EXPECT_EQ(combined->materials[1]->emission, lamp->emission);

    const std::vector<glm::vec3> after = worldVertices(*combined);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        expectNear(after[i], before[i]);
    }
    // Colours travel with the vertices: red, then the blue piece darkened by its renderer.
    EXPECT_EQ(combined->mesh->colors.front(), glm::vec4(1, 0, 0, 1));
    // The first vertex after those of piece a belongs to piece b: blue (0, 0, 1) times its
    // renderer's 0.5 grey gives (0, 0, 0.5), with alpha still 1.
    EXPECT_EQ(combined->mesh->colors[a->mesh->positions.size()], glm::vec4(0, 0, 0.5f, 1));
}

TEST_F(SceneUtils, EasterEggsShowUpOnceInEnabledProbabilityMinusOneStarts) {
    // A fixed seed makes the measured share the same on each run, so the tolerance below cannot
    // fail by chance now and then.
    eng::Random::seed(11);
    // Values up to 2 must show the egg without fail: 2 means one start in one, and smaller values
    // leave no sensible odds to draw from.
    for (int probability : {-3, 0, 1, 2}) {
        SCOPED_TRACE(probability);
        auto* egg = eng::GameObject::create("Egg");
        egg->addComponent<EasterEgg>()->enabledProbability = probability;
        eng::Runtime::get().run(1);
        EXPECT_TRUE(egg->activeSelf());
    }
    int shown = 0;
    const int starts = 2000;
    for (int i = 0; i < starts; ++i) {
        auto* egg = eng::GameObject::create("Egg");
        egg->addComponent<EasterEgg>()->enabledProbability = 5;
        eng::Runtime::get().run(1);
        shown += egg->activeSelf() ? 1 : 0;
        // Removed on each pass so that two thousand eggs do not pile up in the scene.
        eng::destroy(egg);
    }
    // A probability of 5 means one start in 5 - 1 = 4, about 500 of 2000. The margin of 0.03 is
    // roughly three standard deviations, yet narrow enough to reject one in five.
    EXPECT_NEAR(static_cast<double>(shown) / starts, 0.25, 0.03);
}

TEST_F(SceneUtils, SpeedUpGameDoublesAndHalvesTheTimeScale) {
    auto* speed = eng::GameObject::create("Dev")->addComponent<SpeedUpGame>();
    speed->Faster();
    speed->Faster();
    speed->Slower();
    // From 1 the calls give 2, 4 and back to 2.
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 2.0f);
    // Five doublings take 2 to 64; the other fifteen must leave it there.
    for (int i = 0; i < 20; ++i)
        speed->Faster();
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 64.0f); // past this a frame would run away
}

TEST_F(SceneUtils, StartTimeHelpersMoveCullAndRemoveTheirObjects) {
    auto* parent = eng::GameObject::create("Parent");
    parent->transform().setPosition({5, 0, 5});
    parent->transform().setEulerAngles({0, 90, 0});
    auto* sign = eng::GameObject::create("Sign");
    sign->transform().setPosition({1, 2, 3});
    // The parent is moved and turned, so the sign keeps its world position only if its local
    // position is recomputed when it is attached.
    sign->addComponent<ParentTransform>()->targetParent = parent;
    auto* helper = eng::GameObject::create("Helper");
    helper->addComponent<DestroyGM>();
    const eng::Ref<eng::GameObject> helperRef(helper);

    auto* figure = eng::GameObject::create("Figure");
    auto* animator = figure->addComponent<eng::Animator>();
    auto* body = figure->addComponent<eng::MeshRenderer>();
    body->mesh = eng::Mesh::box();
    figure->addComponent<AnimationOptimizer>()->animator = animator;

    eng::Runtime::get().run(1);
    EXPECT_EQ(sign->transform().parent(), &parent->transform());
    expectNear(sign->transform().position(), {1, 2, 3});
    EXPECT_FALSE(helperRef);
    EXPECT_FALSE(animator->enabled()); // no camera sees it
    // No visibility pass is installed in this test, so the flag is set by hand. No frame runs in
    // between: the animator has to follow within the call itself.
    body->setVisible(true);
    EXPECT_TRUE(animator->enabled());
    body->setVisible(false);
    EXPECT_FALSE(animator->enabled());
}

// A price panel above a stand: shown only while the stand is on screen and the player
// is within 6 m on the ground (the 5 m below the panel do not count).
TEST_F(SceneUtils, PanelsShowOnlyWhenTheirStandIsSeenAndThePlayerIsNear) {
    eng::RenderSystem::install(); // the visibility pass
    auto* stand = eng::GameObject::create("Stand");
    stand->transform().setPosition({0, 0, 0});
    auto* standRenderer = stand->addComponent<eng::MeshRenderer>();
    standRenderer->mesh = eng::Mesh::box({2, 1, 2});
    auto* panel = eng::GameObject::create("Panel");
    panel->transform().setPosition({0, 5, 0});
    auto* culling = panel->addComponent<UI_GMSP_OPT>();
    culling->parentRenderer = standRenderer;
    culling->showDistance = 6;
    auto* player = eng::GameObject::create("Player");
    // On the ground this is 5 m from the stand (3, 4, 5), but about 7.1 m from the panel itself,
    // so counting the height would hide the panel.
    player->transform().setPosition({3, 0, 4});
    player->addComponent<PlayerController>();
    auto* eye = eng::GameObject::create("Main Camera");
    eye->setTag("MainCamera");
    eye->transform().setPosition({0, 2, -12});
    eye->transform().lookAt({0, 0, 0});
    eye->addComponent<eng::Camera>();

    // Turns seconds into frames at 60 a second, so 0.5 becomes 30; a fraction of a frame is
    // dropped.
    auto seconds = [](float s) { eng::Runtime::get().run(static_cast<int>(s * 60)); };
    seconds(0.5f);
    EXPECT_TRUE(panel->activeSelf()); // the first check is after a second
    seconds(0.7f);
    EXPECT_TRUE(panel->activeSelf()); // seen and 5 m away
    // The camera stands at z -12, so looking towards z -30 turns its back on the stand while the
    // player stays in range.
    eye->transform().lookAt({0, 2, -30});
    seconds(1);
    EXPECT_FALSE(panel->activeSelf()); // out of view
    eye->transform().lookAt({0, 0, 0});
    seconds(1);
    EXPECT_TRUE(panel->activeSelf()); // back in view: the checks went on while it was hidden
    // The camera still sees the stand, so distance alone must hide the panel here.
    player->transform().setPosition({5, 0, 4});
    seconds(1);
    EXPECT_FALSE(panel->activeSelf()); // 6.4 m
}
