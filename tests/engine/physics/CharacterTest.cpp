/*
 * Drives a character controller through small scenes and checks where it ends up: at steps, along
 * a wall, on slopes, while disabled, and at rest while its surroundings change. The helpers place
 * the character and a tilted board; walk() then alternates one runtime step with one move, so a
 * frame count converts directly into distance. It adds the downward push to every move, which
 * keeps the character pressed to the floor. Tests with several scenes call Runtime::reset()
 * between them and build everything anew, so no pointer may be carried over.
 */
#include "PhysicsFixture.h"

#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Prefab.h"

#include <cmath>

using namespace eng;

namespace {

// Walks with the frame loop's gravity-like push: 2 m/s forward, -1 m/s down.
void walk(CharacterController& cc, glm::vec3 dir, int frames, float speed = 2) {
    // The world steps first, so each move meets the state that step left. At the default speed 120
    // frames cover 120 * 2 / 60 = 4 m.
    for (int i = 0; i < frames; ++i) {
        Runtime::get().step(1.0 / 60.0);
        cc.move(dir * speed / 60.0f + glm::vec3(0, -1.0f / 60.0f, 0));
    }
}

CharacterController* character(glm::vec3 feet) {
    auto* go = GameObject::create("player");
    go->transform().setPosition(feet);
    auto* cc = go->addComponent<CharacterController>();
    cc->setCenter({0, 1, 0}); // origin at the feet
    return cc;
}

GameObject* slope(float degrees, float startZ) {
    auto* go = GameObject::create("slope");
    // A long thin board rising along +z from z = startZ at ground level.
    const float len = 20;
    const float a = glm::radians(degrees);
    // Turning by -a about x tips the board's +z axis to (0, sin a, cos a), so its far end rises.
    go->transform().setRotation(glm::angleAxis(-a, glm::vec3(1, 0, 0)));
    // The centre lies half a length up the incline, which puts the low end at startZ. Sinking it
    // by half the thickness brings the top face level with the ground there: at 30 degrees y = 0.5
    // * 10 - 0.05 = 4.95.
    go->transform().setPosition({0, std::sin(a) * len * 0.5f - 0.05f, startZ + std::cos(a) * len * 0.5f});
    go->addComponent<BoxCollider>()->setSize({10, 0.1f, len});
    return go;
}

} // namespace

TEST_F(PhysicsTest, CharacterClimbsStepsBelowOffsetOnly) {
    struct Case {
        float step;
        bool climbs;
    } cases[] = {{0.2f, true}, {0.25f, true}, {0.45f, false}, {0.6f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step);
        Runtime::reset();
        ground();
        box({0, c.step / 2, 3.5f}, {10, c.step, 3}); // front face at z = 2
        CharacterController* cc = character({0, 0, 0});
        // An unblocked walk ends at z = 4, still on top of the box, which reaches from z = 2 to z
        // = 5.
        walk(*cc, {0, 0, 1}, 120);
        const glm::vec3 p = cc->transform().position();
        if (c.climbs) {
            EXPECT_GT(p.z, 2.5f);
            // A resting character floats one skin width above the surface, so the feet are not
            // exactly at the step's height.
            EXPECT_NEAR(p.y, c.step + cc->skinWidth(), 0.03f);
            EXPECT_TRUE(cc->isGrounded());
        } else {
            EXPECT_LT(p.z, 1.6f) << "stopped at the face";
            EXPECT_GE(p.y, 0.0f);
            EXPECT_LT(p.y, 0.15f) << "stayed on the floor";
        }
    }
}

TEST_F(PhysicsTest, CharacterSlidesAlongWall) {
    ground();
    box({0, 1, 3}, {20, 2, 1}); // wall face at z = 2.5
    CharacterController* cc = character({0, 0, 0});
    const glm::vec3 diagonal = glm::normalize(glm::vec3(1, 0, 1));
    walk(*cc, diagonal, 120); // 4 m of walking
    const glm::vec3 p = cc->transform().position();
    EXPECT_LT(p.z, 2.5f - 0.5f + 0.01f);
    EXPECT_GT(p.z, 1.8f);
    // The diagonal gives each axis 4 / sqrt(2) = 2.83 m. The wall cuts z short at about 2 m, but x
    // must keep nearly all of its share.
    EXPECT_GT(p.x, 2.2f) << "kept going along the wall";
    EXPECT_TRUE(cc->collisionFlags() & kCollisionSides);
}

TEST_F(PhysicsTest, CharacterStandsOnGentleSlopeAndNotOnSteepOne) {
    {
        ground();
        slope(30, 0);
        CharacterController* cc = character({0, 0, 0});
        walk(*cc, {0, 0, 1}, 90); // walks up 3 m
        const glm::vec3 p = cc->transform().position();
        EXPECT_GT(p.z, 2.0f);
        // At z = 2 the board's surface is 2 * tan(30°) = 1.15 m high.
        EXPECT_GT(p.y, 1.0f) << "climbed the 30 degree slope";
        walk(*cc, {0, 0, 0}, 5); // stops
        const glm::vec3 q = cc->transform().position();
        walk(*cc, {0, 0, 0}, 60); // and stands without sliding
        // These 60 frames push down by 1 m in total, none of which may turn into sliding.
        EXPECT_NEAR(cc->transform().position().y, q.y, 0.005f);
        EXPECT_NEAR(cc->transform().position().z, q.z, 0.005f);
        EXPECT_TRUE(cc->isGrounded());
    }
    {
        Runtime::reset();
        ground();
        slope(60, 0);
        CharacterController* cc = character({0, 0, 0});
        walk(*cc, {0, 0, 1}, 90);
        EXPECT_LT(cc->transform().position().y, 0.5f) << "cannot climb 60 degrees";
    }
    {
        Runtime::reset();
        ground();
        slope(60, 0);
        // Dropped onto the steep face it slides down instead of standing.
        CharacterController* cc = character({0, 6, 2});
        float y0 = 1e9f;
        for (int i = 0; i < 240; ++i) {
            Runtime::get().step(1.0 / 60.0);
            cc->move({0, -5.0f / 60.0f, 0});
            // At z = 2 the face is about 3.46 m high. By now 31 moves have asked for 2.58 m of
            // fall from y = 6, enough to reach it, so the later drop measures sliding and not free
            // fall.
            if (i == 30) y0 = cc->transform().position().y;
        }
        EXPECT_LT(cc->transform().position().y, y0 - 1.0f);
        EXPECT_LT(cc->transform().position().z, 2.0f);
    }
}

TEST_F(PhysicsTest, DisabledCharacterNeitherMovesNorCollides) {
    ground();
    CharacterController* cc = character({0, 0, 0});
    walk(*cc, {0, 0, 0}, 5);
    EXPECT_TRUE(Physics::raycast({0, 1, -5}, {0, 0, 1}, 10));
    cc->setEnabled(false);
    EXPECT_EQ(cc->move({0, 0, 1}), 0u);
    EXPECT_NEAR(cc->transform().position().z, 0, 1e-5f);
    // No step runs after setEnabled(false), so the capsule must leave the queries at once.
    EXPECT_FALSE(Physics::raycast({0, 1, -5}, {0, 0, 1}, 10)) << "no capsule while disabled";
    cc->setEnabled(true);
    walk(*cc, {0, 0, 1}, 30);
    EXPECT_GT(cc->transform().position().z, 0.9f);
    EXPECT_NEAR(cc->velocity().z, 2, 0.05f);
}

// A character standing still asks the same move every frame; whatever changes around it
// must still reach the next move.
TEST_F(PhysicsTest, CharacterAtRestNoticesEveryChangeAroundIt) {
    // Set once for all cases, so the layer case relies on it outlasting Runtime::reset().
    Physics::ignoreLayerCollision(0, 7);
    struct Case {
        const char* name;
        void (*change)(GameObject* ground);
        bool falls;
        bool pushedAside;
    };
    const Case cases[] = {
        {"nothing", [](GameObject*) {}, false, false},
        {"ground moved down",
         [](GameObject* g) {
             // The top drops to y = -1, while 30 frames of push descend only 0.5 m, so the
             // character is still in the air when checked.
             g->transform().setPosition({0, -1.5f, 0});
         },
         true, false},
        {"ground's layer ignored", [](GameObject* g) { g->setLayer(7); }, true, false},
        {"ground disabled", [](GameObject* g) { g->getComponent<BoxCollider>()->setEnabled(false); }, true,
         false},
        {"ground destroyed", [](GameObject* g) { destroy(g); }, true, false},
        {"box placed into the character",
         [](GameObject*) {
             auto* b = GameObject::create("crate");
             // The crate's near face is at x = 0.2, inside the capsule, so the way out is towards
             // -x.
             b->transform().setPosition({0.7f, 1, 0});
             b->addComponent<BoxCollider>()->setSize({1, 2, 4});
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime::reset();
        GameObject* g = ground();
        CharacterController* cc = character({0, 0, 0});
        walk(*cc, {0, 0, 0}, 20);
        const glm::vec3 rest = cc->transform().position();
        ASSERT_TRUE(cc->isGrounded());
        c.change(g);
        walk(*cc, {0, 0, 0}, 30);
        const glm::vec3 p = cc->transform().position();
        if (c.falls) {
            EXPECT_LT(p.y, rest.y - 0.3f);
            EXPECT_FALSE(cc->isGrounded());
        } else {
            EXPECT_NEAR(p.y, rest.y, 1e-4f);
            EXPECT_TRUE(cc->isGrounded());
        }
        if (c.pushedAside)
            EXPECT_LT(p.x, rest.x - 0.1f);
        else
            EXPECT_NEAR(p.x, rest.x, 1e-5f);
    }
}
