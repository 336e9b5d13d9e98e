// The visibility pass runs headless: renderers in an enabled camera's frustum
// (and culling mask) are visible; onBecameVisible/Invisible fire once per change.
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Runtime.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Counts the callbacks on its own game object. Its presence also makes the renderer beside it one
// that is listened to, which keeps that renderer in the headless pass without isVisible() being
// called.
struct VisibilityCounter : eng::Component {
    int becameVisible = 0;
    int becameInvisible = 0;
    void onBecameVisible() override { ++becameVisible; }
    void onBecameInvisible() override { ++becameInvisible; }
};

class VisibilityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Runtime::reset();
        eng::RenderSystem::install();
        eng::GameObject* go = eng::GameObject::create("Camera");
        // Camera::main() is expected to return this camera even when others are active.
        go->setTag("MainCamera");
        camera = go->addComponent<eng::Camera>(); // at the origin, looking along +z
    }
    void TearDown() override { eng::Runtime::reset(); }
    // The unit box reaches 0.5 m to each side of the given position. The counter is added before
    // any frame runs, so it hears the first change.
    eng::MeshRenderer* box(glm::vec3 at, int layer = 0) {
        eng::GameObject* go = eng::GameObject::create("Box");
        go->setLayer(layer);
        go->transform().setPosition(at);
        auto* r = go->addComponent<eng::MeshRenderer>();
        r->mesh = eng::Mesh::box();
        go->addComponent<VisibilityCounter>();
        return r;
    }
    // Dereferences the lookup unchecked, so pass only renderers made by box() or otherwise given a
    // counter.
    static VisibilityCounter& counter(eng::MeshRenderer* r) { return *r->getComponent<VisibilityCounter>(); }
    // Visibility is brought up to date inside the runtime step, so moves and camera changes show
    // in the results only after a call to this.
    void frame() { eng::Runtime::get().step(1.0 / 60.0); }
    eng::Camera* camera = nullptr;
};

TEST_F(VisibilityTest, FrustumAndMaskDecideVisibility) {
    struct Case {
        const char* name;
        glm::vec3 position;
        int layer;
        bool visible;
    };
    // The box at -10.6 spans x -11.1 to -10.1, so part of it lies inside the 10.26 m limit. The
    // one at -11.4 ends at -10.9, outside even the 10.78 m limit at its far face.
    const Case cases[] = {
        {"in front", {0, 0, 10}, 0, true},
        {"behind", {0, 0, -10}, 0, false},
        {"far off to the side", {100, 0, 10}, 0, false},
        {"beyond the far plane", {0, 0, 2000}, 0, false},
        // The view reaches 10.26 m to each side at 10 m (60 degrees high, 16:9), 10.78 m at 10.5 m.
        {"straddling the left edge", {-10.6f, 0, 10}, 0, true},
        {"just past the left edge", {-11.4f, 0, 10}, 0, false},
        {"in front on a masked-out layer", {0, 0, 10}, 5, false},
        {"in front on a drawn layer", {0, 0, 10}, 3, true},
    };
    // Clears bit 5 alone, so layers 0 and 3 are still drawn.
    camera->cullingMask = ~(1u << 5);
    std::vector<eng::MeshRenderer*> renderers;
    for (const Case& c : cases)
        renderers.push_back(box(c.position, c.layer));
    frame();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(renderers[i]->isVisible(), cases[i].visible);
        EXPECT_EQ(counter(renderers[i]).becameVisible, cases[i].visible ? 1 : 0);
        // A renderer that was never visible gets no callback for staying out of view.
        EXPECT_EQ(counter(renderers[i]).becameInvisible, 0);
    }
}

TEST_F(VisibilityTest, CallbacksFireOncePerChange) {
    eng::MeshRenderer* r = box({0, 0, 10});
    VisibilityCounter& c = counter(r);
    // The second frame changes nothing, so a callback repeated per frame rather than per change
    // would raise the count to 2.
    frame();
    frame();
    EXPECT_TRUE(r->isVisible());
    EXPECT_EQ(c.becameVisible, 1);

    r->transform().setPosition({0, 0, -10}); // moves behind the camera
    frame();
    frame();
    EXPECT_FALSE(r->isVisible());
    EXPECT_EQ(c.becameInvisible, 1);

    // A half turn about y points the view from +z to -z, where the box now waits at -10. The
    // counters run on from the earlier steps, hence 2 visible and still 1 invisible.
    camera->transform().setEulerAngles({0, 180, 0}); // turns round to face it
    frame();
    EXPECT_TRUE(r->isVisible());
    EXPECT_EQ(c.becameVisible, 2);
    EXPECT_EQ(c.becameInvisible, 1);
}

TEST_F(VisibilityTest, NothingIsVisibleWithoutAnEnabledCamera) {
    eng::MeshRenderer* r = box({0, 0, 10});
    frame();
    // The loss of visibility below means something only if the box was seen first, so the test
    // stops here otherwise.
    ASSERT_TRUE(r->isVisible());
    camera->setEnabled(false);
    frame();
    EXPECT_FALSE(r->isVisible());
    EXPECT_EQ(counter(r).becameInvisible, 1);
    EXPECT_EQ(eng::RenderSystem::get().visibleCount(), 0u);
}

TEST_F(VisibilityTest, DisabledRendererBecomesInvisible) {
    eng::MeshRenderer* r = box({0, 0, 10});
    frame();
    r->setEnabled(false);
    // Checked before the next frame: disabling takes effect at once, callback included, whereas
    // enabling again is checked only after a pass.
    EXPECT_FALSE(r->isVisible());
    EXPECT_EQ(counter(r).becameInvisible, 1);
    frame();
    // Still the one from the start: a pass over a disabled renderer must not bring it back, though
    // it stands in view.
    EXPECT_EQ(counter(r).becameVisible, 1);
    r->setEnabled(true);
    frame();
    EXPECT_TRUE(r->isVisible());
    EXPECT_EQ(counter(r).becameVisible, 2);
}

TEST_F(VisibilityTest, RenderTextureCameraCountsOnlyWhileEnabled) {
    // Leaves the texture camera as the only one that can see anything. The box stands 5 m straight
    // ahead of it.
    camera->setEnabled(false);
    eng::GameObject* shop = eng::GameObject::create("Shop camera");
    shop->transform().setPosition({50, 0, 0});
    auto* cam = shop->addComponent<eng::Camera>();
    cam->targetTexture = eng::Texture::createRenderTarget(256, 256);
    eng::MeshRenderer* r = box({50, 0, 5});
    frame();
    EXPECT_TRUE(r->isVisible());
    cam->setEnabled(false);
    frame();
    EXPECT_FALSE(r->isVisible());
}

TEST_F(VisibilityTest, RenderTextureCamerasComeFirstThenByDepth) {
    auto make = [](float depth, bool toTexture) {
        auto* c = eng::GameObject::create("c")->addComponent<eng::Camera>();
        c->depth = depth;
        if (toTexture) c->targetTexture = eng::Texture::createRenderTarget(64, 64);
        return c;
    };
    camera->depth = 0;
    eng::Camera* overlay = make(5, false);
    eng::Camera* under = make(-1, false);
    eng::Camera* shop = make(10, true);
    // The texture camera leads despite having the highest depth, 10; the screen cameras follow in
    // rising depth: -1, 0, 5. The creation order differs from this on purpose, so an unsorted list
    // would fail.
    const std::vector<eng::Camera*> expected = {shop, under, camera, overlay};
    EXPECT_EQ(eng::RenderSystem::activeCameras(), expected);
    EXPECT_EQ(eng::Camera::main(), camera);
}

} // namespace

// World bounds are kept between frames; each way of moving or reshaping a renderer
// must still reach the pass, or a renderer stays visible where it no longer is.
TEST_F(VisibilityTest, KeptBoundsFollowEveryChange) {
    eng::GameObject* parent = eng::GameObject::create("Parent");
    eng::MeshRenderer* r = box({0, 0, 10});
    // The parent is at the origin, so attaching the box does not move it and the first step still
    // finds it at z 10.
    r->transform().setParent(&parent->transform());
    struct Step {
        const char* what;
        std::function<void()> change;
        bool visible;
    };
    auto bigBox = eng::Mesh::box({1, 1, 1});
    // The steps build on each other: each change starts from the state the previous one left, so
    // moving or removing one alters what the later ones expect. The lambdas capture by reference
    // and run only in the loop below.
    const Step steps[] = {
        {"seen at first", [] {}, true},
        {"moved behind",
         [&] {
             r->transform().setPosition({0, 0, -10});
         },
         false},
        {"back in front",
         [&] {
             r->transform().setPosition({0, 0, 10});
         },
         true},
        {"parent moved away",
         [&] {
             parent->transform().setPosition({200, 0, 0});
         },
         false},
        {"parent back",
         [&] {
             parent->transform().setPosition({0, 0, 0});
         },
         true},
        {"moved off to the side",
         [&] {
             r->transform().setPosition({40, 0, 10});
         },
         false},
        {"a mesh long enough to reach the view",
         [&] {
             // With the renderer at x 40, vertices from -60 to 0 span world x -20 to 40, which
             // crosses the view's 10.26 m half-width at z 10.
             bigBox->positions = {{-60, 0, 0}, {0, 0, 0}, {0, 1, 0}};
             // The box's own indices would point past the three vertices left.
             bigBox->indices = {0, 1, 2};
             bigBox->apply();
             r->mesh = bigBox;
         },
         true},
        {"the mesh edited smaller",
         [&] {
             // Now world x 39 to 40, out of view. The renderer still holds the same mesh pointer,
             // so the change can be noticed only through the mesh itself, after apply().
             bigBox->positions = {{-1, 0, 0}, {0, 0, 0}, {0, 1, 0}};
             bigBox->apply();
         },
         false},
        {"reparented with the world pose kept", [&] { r->transform().setParent(nullptr); }, false},
        {"scaled up",
         [&] {
             // The x range -1 to 0 becomes -40 to 0, so the mesh spans world x 0 to 40 and enters
             // the view again.
             r->transform().setLocalScale({40, 1, 1});
         },
         true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // One frame must be enough for each change to reach the pass.
        s.change();
        frame();
        EXPECT_EQ(r->isVisible(), s.visible);
    }
}

// Headless, the pass skips renderers nobody asks about; asking, listening and a
// backend that draws each bring a renderer back into it, with the right answer.
TEST_F(VisibilityTest, HeadlessPassLooksOnlyAtRenderersAskedAbout) {
    // Like box() but without a counter, so nothing listens to these renderers.
    auto plain = [](glm::vec3 at) {
        eng::GameObject* go = eng::GameObject::create("Plain");
        go->transform().setPosition(at);
        auto* r = go->addComponent<eng::MeshRenderer>();
        r->mesh = eng::Mesh::box();
        return r;
    };
    eng::MeshRenderer* front = plain({0, 0, 10});
    eng::MeshRenderer* behind = plain({0, 0, -10});
    eng::MeshRenderer* later = plain({0, 0, 10});
    frame();
    // Two of the three stand in view, so a zero shows they were skipped rather than culled.
    EXPECT_EQ(eng::RenderSystem::get().visibleCount(), 0u) << "nobody asked yet";
    // The first question is answered at once, from the last pass's camera.
    EXPECT_TRUE(front->isVisible());
    EXPECT_FALSE(behind->isVisible());
    // Asked once, a renderer follows every pass.
    front->transform().setPosition({0, 0, -10});
    behind->transform().setPosition({0, 0, 10});
    frame();
    EXPECT_FALSE(front->isVisible());
    EXPECT_TRUE(behind->isVisible());
    // Only the box now in front is counted. The third renderer is in view too, but has been
    // neither asked about nor listened to.
    EXPECT_EQ(eng::RenderSystem::get().visibleCount(), 1u);

    // A listener added after the renderer hears of the next change.
    auto* heard = later->gameObject()->addComponent<VisibilityCounter>();
    frame();
    EXPECT_EQ(heard->becameVisible, 1);
    later->transform().setPosition({0, 0, -10});
    frame();
    EXPECT_EQ(heard->becameInvisible, 1);

    // A backend draws what is visible, so every renderer counts again.
    struct NoDraw : eng::RenderBackend {
        void renderFrame() override {}
    } backend;
    // The render system is handed a pointer to a local object, so it has to be cleared before the
    // test body ends and ahead of TearDown.
    eng::RenderSystem::get().setBackend(&backend);
    for (int i = 0; i < 3; ++i)
        plain({0, 0, 10});
    frame();
    eng::RenderSystem::get().setBackend(nullptr);
    // The three new boxes plus the one moved to z 10 earlier; the other two were left behind the
    // camera. The count is still that of the last pass, made while the backend was set.
    EXPECT_EQ(eng::RenderSystem::get().visibleCount(), 4u);
}
