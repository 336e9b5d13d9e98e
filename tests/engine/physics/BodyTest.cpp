/*
 * Checks falling bodies, forces, contacts, triggers, layer filters and static colliders by
 * building small scenes, stepping them and comparing positions, velocities and logged events. One
 * step is 0.02 s, so steps(50) simulates one second. ContactLog turns callbacks into strings in a
 * list that several objects can share, which lets a test see who was told what. The last two tests
 * reset the Runtime themselves, because they build their scene more than once.
 */
#include "PhysicsFixture.h"

#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/Prefab.h"

#include <string>
#include <vector>

using namespace eng;

TEST_F(PhysicsTest, BodyFallsUnderGravityForOneSecond) {
    auto* go = GameObject::create("ball");
    go->transform().setPosition({0, 100, 0});
    auto* rb = go->addComponent<Rigidbody>();
    rb->setAngularDrag(0);
    go->addComponent<SphereCollider>();
    steps(50);
    // Semi-implicit Euler: y drops by g·dt²·n(n+1)/2, a step's worth above 0.5·g·t².
    const float exact = 0.5f * 9.81f * 1.0f;
    const float drop = 100 - go->transform().position().y;
    // With 50 steps the drop is 9.81 · 0.0004 · 1275 = 5.003 m against an exact 4.905 m. The
    // allowed difference is that extra 0.098 m plus rounding.
    EXPECT_NEAR(drop, exact, 9.81f * 0.02f * 1.0f * 0.5f + 1e-3f);
    EXPECT_GT(drop, exact - 1e-3f);
    EXPECT_NEAR(rb->velocity().y, -9.81f, 1e-3f);
}

TEST_F(PhysicsTest, KinematicAndFrozenBodiesAndForceModes) {
    auto* a = GameObject::create("a");
    auto* ra = a->addComponent<Rigidbody>();
    ra->setMass(2);
    ra->setUseGravity(false);
    // An impulse is divided by the mass, 4 / 2 = 2 m/s, and acts at once. The VelocityChange below
    // ignores the mass and adds 1 to make 3.
    ra->addForce({0, 0, 4}, ForceMode::Impulse);
    EXPECT_NEAR(ra->velocity().z, 2, 1e-5f);
    ra->addForce({0, 0, 1}, ForceMode::VelocityChange);
    EXPECT_NEAR(ra->velocity().z, 3, 1e-5f);
    ra->addForce({0, 100, 0}, ForceMode::Force); // 2 kg: 50 m/s² over one 0.02 s step
    steps(1);
    EXPECT_NEAR(ra->velocity().y, 1.0f, 1e-4f);
    // Asks for 100 rad/s, but after a step the spin must have been cut to the limit of 7.
    ra->setAngularVelocity({0, 100, 0});
    steps(1);
    EXPECT_LE(glm::length(ra->angularVelocity()), 7.0f + 1e-4f);
    // Spin gives point velocity: ω × r.
    ra->setVelocity({0, 0, 0});
    ra->setAngularVelocity({0, 1, 0});
    // With a spin of (0, 1, 0) and an offset of (1, 0, 0) the cross product is (0, 0, -1), which
    // also pins down the sign.
    const glm::vec3 p = ra->worldCenterOfMass() + glm::vec3(1, 0, 0);
    EXPECT_NEAR(ra->getPointVelocity(p).z, -1, 1e-4f);

    auto* k = GameObject::create("k");
    auto* rk = k->addComponent<Rigidbody>();
    rk->setIsKinematic(true);
    k->addComponent<BoxCollider>();
    steps(10);
    EXPECT_EQ(k->transform().position(), glm::vec3(0.0f)) << "kinematic bodies ignore gravity";
}

// Records callbacks as "receiver:event:other". The log is borrowed, not owned, and may be null, in
// which case only enters is filled.
struct ContactLog : Component {
    std::vector<std::string>* log = nullptr;
    std::vector<Collision> enters;
    void onCollisionEnter(const Collision& c) override {
        enters.push_back(c);
        if (log)
            log->push_back(gameObject()->name() + ":enter:" + (c.gameObject ? c.gameObject->name() : "?"));
    }
    void onCollisionExit(const Collision& c) override {
        if (log)
            log->push_back(gameObject()->name() + ":exit:" + (c.gameObject ? c.gameObject->name() : "?"));
    }
    void onTriggerEnter(Collider& o) override {
        if (log) log->push_back(gameObject()->name() + ":trigger:" + o.gameObject()->name());
    }
};

TEST_F(PhysicsTest, ContactDeliversPointsAndRelativeVelocityOncePerStart) {
    std::vector<std::string> log;
    GameObject* floor = ground();
    floor->addComponent<ContactLog>()->log = &log;
    auto* ball = GameObject::create("ball");
    // The sphere's radius is 0.5, so its lowest point starts 1.25 m above the ground at y = 0.
    ball->transform().setPosition({0, 0.5f + 1.25f, 0});
    auto* rb = ball->addComponent<Rigidbody>();
    // The collider sits on a child: the body's object hears too.
    auto* shell = GameObject::create("shell", &ball->transform());
    shell->addComponent<SphereCollider>();
    auto* onBody = ball->addComponent<ContactLog>();
    onBody->log = &log;
    shell->addComponent<ContactLog>()->log = &log;

    steps(40); // falls 1.25 m in ~0.5 s and rests
    // The ball stays in contact for the remaining steps, so a second entry would mean that a
    // lasting contact was reported again. The ASSERT also guards the index below.
    ASSERT_EQ(onBody->enters.size(), 1u) << "one enter per collision start";
    const Collision& c = onBody->enters[0];
    EXPECT_EQ(c.gameObject.get(), floor);
    // The ground has no Rigidbody, so the collision names its object but no body.
    EXPECT_EQ(c.rigidbody.get(), nullptr);
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_NEAR(c.contacts[0].point.y, 0, 0.05f);
    EXPECT_NEAR(c.contacts[0].normal.y, 1, 1e-3f) << "normal points toward the receiver";
    EXPECT_EQ(c.contacts[0].thisCollider.get(), shell->getComponent<SphereCollider>());
    // About sqrt(2·g·h) = 4.95 m/s, upward as the ground comes at the ball.
    EXPECT_NEAR(c.relativeVelocity.y, 4.95f, 0.25f);
    std::vector<std::string> expected{"shell:enter:ground", "ball:enter:ground", "ground:enter:ball"};
    std::vector<std::string> enters(log.begin(), log.end());
    // Sorted because the order in which the receivers are told is not being tested, only that each
    // hears exactly once.
    std::sort(enters.begin(), enters.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(enters, expected);

    log.clear();
    // 20 m/s for 5 steps lifts the ball almost 2 m, well clear of the ground, so the contact must
    // end on both sides.
    rb->setVelocity({0, 20, 0});
    steps(5);
    EXPECT_NE(std::find(log.begin(), log.end(), "ball:exit:ground"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "ground:exit:ball"), log.end());
}

TEST_F(PhysicsTest, TriggerReportsEnterAndBlocksNothing) {
    std::vector<std::string> log;
    GameObject* zone = box({0, 0, 0}, {2, 2, 2}, 0, "zone");
    zone->getComponent<BoxCollider>()->setIsTrigger(true);
    zone->addComponent<ContactLog>()->log = &log;
    auto* ball = GameObject::create("ball");
    ball->transform().setPosition({0, 3, 0});
    ball->addComponent<Rigidbody>();
    ball->addComponent<SphereCollider>()->setRadius(0.25f);
    ball->addComponent<ContactLog>()->log = &log;
    // 60 steps drop the ball about 7.2 m, from y = 3 to about -4.2, right through the zone.
    steps(60);
    EXPECT_LT(ball->transform().position().y, -3.0f) << "fell through the trigger";
    // The overlap lasts many steps, but each side must hear of the entry only once.
    EXPECT_EQ(std::count(log.begin(), log.end(), "zone:trigger:ball"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "ball:trigger:zone"), 1);
}

TEST_F(PhysicsTest, IgnoredLayersDoNotCollide) {
    ground();
    Physics::ignoreLayerCollision(0, 7);
    auto* ball = GameObject::create("ghost");
    ball->setLayer(7);
    ball->transform().setPosition({0, 1, 0});
    ball->addComponent<Rigidbody>();
    ball->addComponent<SphereCollider>();
    // One second of free fall takes the ball from y = 1 to about -4, whereas a ground that
    // collided would have held it at 0.5.
    steps(50);
    EXPECT_LT(ball->transform().position().y, -2.0f);
    // Asked in the opposite order, because the ignored pair has no direction.
    EXPECT_TRUE(Physics::getIgnoreLayerCollision(7, 0));
}

TEST_F(PhysicsTest, SameInputsGiveSameResults) {
    // Builds the same scene from a fresh Runtime and returns the final positions. They are copied
    // out as plain numbers because the next run resets the world that holds the bodies.
    auto run = [this] {
        eng::Runtime::reset();
        ground();
        std::vector<Rigidbody*> bodies;
        for (float i = 0; i < 6; ++i) {
            // Each box is set 0.3 and 0.2 to the side of the one below, with a gap of 0.1 in
            // height. They land off centre and produce many contacts, where a varying order would
            // show.
            GameObject* b = box({0.3f * i, 1.0f + 1.1f * i, 0.2f * i}, {1, 1, 1});
            bodies.push_back(b->addComponent<Rigidbody>());
        }
        steps(120);
        std::vector<float> out;
        for (Rigidbody* b : bodies) {
            const glm::vec3 p = b->transform().position();
            out.insert(out.end(), {p.x, p.y, p.z});
        }
        return out;
    };
    // Compares floats exactly on purpose, since a tolerance would hide small differences between
    // runs.
    EXPECT_EQ(run(), run());
}

// Static colliders are synced only when something about them changed, so every kind of
// change must reach the world before the next step: a ball dropped at x = 0 lands on the
// shelf (y 1.5) only where the shelf really is.
TEST_F(PhysicsTest, StaticCollidersFollowEveryChangeBeforeTheStep) {
    // Set once for the case that moves the shelf to layer 7, so it has to survive the
    // Runtime::reset() in the loop.
    Physics::ignoreLayerCollision(0, 7);
    struct Case {
        const char* name;
        bool landsOnShelf;
        void (*change)(GameObject* parent, GameObject* shelf);
    };
    const Case cases[] = {
        {"unchanged", true, [](GameObject*, GameObject*) {}},
        {"moved away", false,
         [](GameObject*, GameObject* s) {
             // The shelf is 4 wide, so at x = 8 it spans 6 to 10 and the ball at x = 0 misses it.
             s->transform().setLocalPosition({8, 0, 0});
         }},
        {"parent moved away", false,
         [](GameObject* p, GameObject*) {
             p->transform().setPosition({8, 1.5f, 0});
         }},
        {"parent moved back", true,
         [](GameObject* p, GameObject*) {
             p->transform().setPosition({8, 1.5f, 0});
             // This step lets the world take in the far position, so the way back must be noticed
             // as a change of its own.
             Runtime::get().step(0.02);
             p->transform().setPosition({0, 1.5f, 0});
         }},
        {"shrunk by the parent", false,
         [](GameObject* p, GameObject*) {
             // Scaled by 0.2, the shelf is 0.8 wide and spans x 1.1 to 1.9, out of reach of a ball
             // of radius 0.5. At full width it would span -0.5 to 3.5 and catch the ball, so a
             // missed scale change shows.
             p->transform().setPosition({1.5f, 1.5f, 0});
             p->transform().setLocalScale({0.2f, 1, 1});
         }},
        {"layer ignored", false, [](GameObject*, GameObject* s) { s->setLayer(7); }},
        {"moved while disabled", false,
         [](GameObject*, GameObject* s) {
             s->getComponent<BoxCollider>()->setEnabled(false);
             // Moved while disabled and enabled again with no step in between, so enabling must
             // pick up the new place.
             s->transform().setLocalPosition({8, 0, 0});
             s->getComponent<BoxCollider>()->setEnabled(true);
         }},
        {"moved after being enabled again", false,
         [](GameObject*, GameObject* s) {
             s->getComponent<BoxCollider>()->setEnabled(false);
             Runtime::get().step(0.02);
             s->getComponent<BoxCollider>()->setEnabled(true);
             Runtime::get().step(0.02);
             s->transform().setLocalPosition({8, 0, 0});
         }},
        {"moved after leaving a body", false,
         [](GameObject*, GameObject* s) {
             auto* body = s->addComponent<Rigidbody>();
             // Kinematic, so that the shelf does not fall while it has a body.
             body->setIsKinematic(true);
             Runtime::get().step(0.02);
             // Once the body is gone the collider is static again, and the move after the two
             // steps must still be noticed.
             eng::destroy(body);
             Runtime::get().step(0.02);
             Runtime::get().step(0.02);
             s->transform().setLocalPosition({8, 0, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime::reset();
        ground();
        auto* parent = GameObject::create("rack");
        parent->transform().setPosition({0, 1.5f, 0});
        GameObject* shelf = box({0, 1.5f, 0}, {4, 0.2f, 4}, 0, "shelf");
        // Parent and shelf share the same position, so moving the parent carries the shelf along
        // by the same amount.
        shelf->transform().setParent(&parent->transform());
        steps(2); // built and synced once before anything changes
        c.change(parent, shelf);
        auto* ball = GameObject::create("ball");
        ball->transform().setPosition({0, 3, 0});
        ball->addComponent<Rigidbody>();
        ball->addComponent<SphereCollider>();
        steps(60);
        // On the shelf the ball's centre rests at 1.5 + 0.1 half thickness + 0.5 radius = 2.1. On
        // the ground it rests at 0.5. The 1.2 s of stepping is enough to reach either.
        const float y = ball->transform().position().y;
        if (c.landsOnShelf)
            EXPECT_NEAR(y, 2.1f, 0.05f);
        else
            EXPECT_NEAR(y, 0.5f, 0.05f);
    }
}
