/*
 * Checks the order and timing of component hooks across creation, activation, disabling and
 * destruction. A Recorder writes its hooks into a log owned by the test, and the log is compared
 * after the runtime has been stepped. Hooks that run inside addComponent come before the log
 * pointer is set, so tests that need awake and onEnable build under a ConstructionGuard. Destroy
 * calls take effect at the end of a frame, hence the step before a Ref is expected to be empty.
 */
#include "Fixture.h"

using namespace eng;

TEST_F(SceneTest, LifecycleOrderFromCreationToDestroy) {
    std::vector<std::string> log;
    GameObject* go;
    {
        ConstructionGuard g; // fields set after addComponent are seen by awake
        go = GameObject::create("a");
        auto* r = go->addComponent<Recorder>();
        r->log = &log;
    }
    // The guard's scope has closed, which is what released awake and onEnable; no frame has run
    // yet, so start is still missing.
    EXPECT_EQ(log, (std::vector<std::string>{"r:awake", "r:onEnable"}));
    log.clear();
    rt().step(0.02); // exactly one fixed step
    EXPECT_EQ(log, (std::vector<std::string>{"r:start", "r:fixedUpdate", "r:update", "r:lateUpdate"}));
    log.clear();
    Ref<GameObject> ref(go);
    destroy(go);
    EXPECT_TRUE(ref); // still there until the frame ends
    // The step is too short for another fixed step, so no fixedUpdate appears, but the object
    // marked for destruction still gets its update and lateUpdate before onDisable and onDestroy.
    rt().step(0.001);
    EXPECT_EQ(log, (std::vector<std::string>{"r:update", "r:lateUpdate", "r:onDisable", "r:onDestroy"}));
    EXPECT_FALSE(ref);
}

TEST_F(SceneTest, InactiveObjectGetsNothingUntilActivated) {
    std::vector<std::string> log;
    GameObject* go;
    {
        // Without the guard, awake could run before the log is attached, and the empty log below
        // would prove nothing.
        ConstructionGuard g;
        go = GameObject::create("a");
        go->setActive(false);
        go->addComponent<Recorder>()->log = &log;
    }
    frames(3);
    EXPECT_TRUE(log.empty());
    go->setActive(true);
    frames(1);
    // Stops the test here if entries are missing, since the indexing below does no bounds check.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "r:awake");
    EXPECT_EQ(log[1], "r:onEnable");
    EXPECT_EQ(log[2], "r:start");
    log.clear();
    go->setActive(false);
    EXPECT_EQ(log, (std::vector<std::string>{"r:onDisable"}));
    log.clear();
    frames(2);
    EXPECT_TRUE(log.empty());
}

TEST_F(SceneTest, ParentDeactivationReachesChildrenAndDestroyTakesChildren) {
    std::vector<std::string> log;
    GameObject* parent = GameObject::create("p");
    GameObject* child = GameObject::create("c", &parent->transform());
    auto* r = child->addComponent<Recorder>();
    r->log = &log;
    r->tagName = "child";
    // Only the parent's own flag changes: the child keeps activeSelf true but is inactive in the
    // hierarchy, so reactivating the parent brings it back without touching the child.
    parent->setActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(r->isActiveAndEnabled());
    parent->setActive(true);
    EXPECT_TRUE(r->isActiveAndEnabled());
    Ref<Recorder> rr(r);
    destroy(parent);
    frames(1);
    EXPECT_FALSE(rr);
    EXPECT_EQ(log.back(), "child:onDestroy");
}

// The call is due after 0.05 s, which is 3 frames of 1/60 s, so 6 frames leave ample room for it
// while update stays at zero.
TEST_F(SceneTest, DisabledComponentSkipsUpdateButKeepsInvokes) {
    int updates = 0, calls = 0;
    struct Counter : Component {
        int* n;
        void update() override { ++*n; }
    };
    auto* c = GameObject::create()->addComponent<Counter>();
    c->n = &updates;
    c->invoke("Later", 0.05f, [&] { ++calls; });
    c->setEnabled(false);
    frames(6);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(calls, 1);
}

TEST_F(SceneTest, ComponentsCreatedDuringUpdateStartNextFrame) {
    std::vector<std::string> log;
    struct Spawner : Component {
        std::vector<std::string>* log;
        bool done = false;
        // The done flag limits this to one spawn; a new Recorder on each frame would blur which
        // one logged start.
        void update() override {
            if (done) return;
            done = true;
            auto* r = GameObject::create("late")->addComponent<Recorder>();
            r->log = log;
        }
    };
    GameObject::create()->addComponent<Spawner>()->log = &log;
    rt().step(1.0 / 60.0);
    // awake and onEnable run at once (log was attached after them), start waits for the next frame
    EXPECT_EQ(std::count(log.begin(), log.end(), "r:start"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "r:lateUpdate"), 0);
    rt().step(1.0 / 60.0);
    ASSERT_FALSE(log.empty());
    // Being first in the log shows that neither update nor lateUpdate reached the new component
    // ahead of its start.
    EXPECT_EQ(log.front(), "r:start");
}

TEST_F(SceneTest, PrefabAwakesAfterWholeTreeIsBuilt) {
    // The initial -1 tells an awake that never ran from one that ran too early, which would leave
    // 0; only an awake after the factory has set the field sees 7.
    struct Needs : Component {
        int seenInAwake = -1;
        int value = 0;
        void awake() override { seenInAwake = value; }
    };
    Prefab p{"thing", [] {
                 auto* go = GameObject::create("thing");
                 go->addComponent<Needs>()->value = 7;
                 GameObject::create("wheel", &go->transform());
                 return go;
             }};
    GameObject* a = instantiate(p, glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0));
    GameObject* b = instantiate(p);
    EXPECT_EQ(a->getComponent<Needs>()->seenInAwake, 7);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->transform().childCount(), 1);
    EXPECT_EQ(a->transform().position(), glm::vec3(1, 2, 3));
    EXPECT_NE(a->transform().find("wheel"), nullptr);
}

TEST_F(SceneTest, DestroyWithDelayAndRefsToComponents) {
    GameObject* go = GameObject::create("x");
    Ref<Recorder> r(go->addComponent<Recorder>());
    destroy(go, 0.5f);
    frames(20); // 0.33 s
    EXPECT_TRUE(r);
    frames(12); // 0.53 s
    EXPECT_FALSE(r);
    EXPECT_EQ(GameObject::find("x"), nullptr);
}

TEST_F(SceneTest, FindSkipsInactiveAndDestroyed) {
    GameObject* a = GameObject::create("same");
    GameObject* b = GameObject::create("same");
    a->setActive(false);
    EXPECT_EQ(GameObject::find("same"), b);
    destroy(b);
    EXPECT_EQ(GameObject::find("same"), nullptr);
    // The object is marked but not yet freed, since no frame has run after destroy(b), so it can
    // still take a component. The search must skip that component because its owner is being
    // destroyed.
    b->addComponent<Recorder>();
    EXPECT_EQ(rt().findObjectOfType<Recorder>(), nullptr);
}
