/*
 * Runs NavMeshAgent in the real frame loop on a small baked mesh and checks its path state,
 * movement and ties to the crowd. The fixture resets the runtime, bakes the mesh and creates the
 * crowd before a test spawns agents. Tests then set a destination, whose status is known at once,
 * and step frames, during which the agent moves. Fixed time steps turn frame counts into simulated
 * seconds.
 */
#include "tests/testsupport/NavGeometry.h"

#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

#include <memory>

using eng::NavMeshAgent;
using eng::NavMeshPathStatus;
using testsupport::FloorPlate;
using testsupport::NavBox;

namespace {

// Ignores height, so a small offset between baked surface and floor doesn't count as distance.
float flatDistance(glm::vec3 a, glm::vec3 b) {
    return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

class AgentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes before the crowd is built, because the crowd is given the active scene's address.
        eng::Runtime::reset();
        // Main floor, a wall to walk around, and an island out of reach.
        mesh = eng::NavMesh::bake(
            {FloorPlate({0, 0, 0}, 20), NavBox({-0.3f, 0, -10}, {0.3f, 3, 6}), FloorPlate({30, 0, 0}, 6)});
        // A fatal failure here makes gtest skip the test body, so no test runs on a null mesh.
        ASSERT_TRUE(mesh);
        crowd = std::make_unique<eng::NavCrowd>(&eng::SceneManager::activeScene(), mesh);
    }
    void TearDown() override {
        // The runtime is reset while the crowd still exists. CrowdGoingAwayLeavesAgentsSafe covers
        // the crowd going first, and the reset below is then a no-op.
        eng::Runtime::reset();
        crowd.reset();
    }
    NavMeshAgent* spawn(glm::vec3 at) {
        auto* go = eng::GameObject::create("walker");
        go->transform().setPosition(at);
        auto* a = go->addComponent<NavMeshAgent>();
        // The tests' time limits and arrival distances rest on these two values.
        a->speed = 3.5f;
        a->stoppingDistance = 0.5f;
        return a;
    }
    void frames(int n) { eng::Runtime::get().run(n, 1.0 / 60.0); }

    std::shared_ptr<eng::NavMesh> mesh;
    std::unique_ptr<eng::NavCrowd> crowd;
};

} // namespace

TEST_F(AgentTest, WalksAroundTheWallAndArrives) {
    NavMeshAgent* a = spawn({-5, 0, -5});
    ASSERT_TRUE(a->isOnNavMesh());
    const glm::vec3 goal(5, 0, -5);
    ASSERT_TRUE(a->setDestination(goal));
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::Complete);
    // The path is accepted but stays pending until frames run, so pathPending and hasPath swap
    // over later.
    EXPECT_TRUE(a->pathPending());
    EXPECT_FALSE(a->hasPath());
    // The straight line is 10 m, but round the wall's end near z = 6.4 it is about 2 * 12.4 = 25
    // m.
    EXPECT_GT(a->remainingDistance(), 20.0f); // the way round, known at once
    EXPECT_NEAR(a->destination().x, 5, 0.1f);

    bool sawPath = false, crossedGap = false;
    float topSpeed = 0;
    int steps = 0;
    // The cap of 20 s stops a stuck agent from looping forever. The walk needs about 7 s at 3.5
    // m/s.
    while ((a->pathPending() || a->hasPath()) && steps < 60 * 20) {
        frames(1);
        ++steps;
        if (a->hasPath()) {
            sawPath = true;
            EXPECT_FALSE(a->pathPending());
        }
        topSpeed = std::max(topSpeed, glm::length(a->velocity()));
        crossedGap |= a->transform().position().z > 6.0f;
        // It never walks through the wall.
        const glm::vec3 p = a->transform().position();
        EXPECT_FALSE(std::abs(p.x) < 0.3f && p.z < 6.0f) << p.x << "," << p.z;
    }
    EXPECT_TRUE(sawPath);
    EXPECT_TRUE(crossedGap);
    EXPECT_FALSE(a->hasPath());
    EXPECT_LE(a->remainingDistance(), a->stoppingDistance);
    EXPECT_LE(flatDistance(a->transform().position(), goal), a->stoppingDistance + 0.1f);
    EXPECT_LE(topSpeed, a->speed * 1.05f);
    // The lower bound shows that the agent really gets near full speed, here above 2.8 m/s.
    EXPECT_GT(topSpeed, a->speed * 0.8f);
    // The last leg runs from the wall's end to the goal; the agent turned to face along it.
    const glm::vec3 leg = glm::normalize(goal - glm::vec3(0.7f, 0, 6.4f));
    // The leg starts 0.4 m clear of the wall's corner at (0.3, 6). A dot product of 0.9 allows
    // about 26 degrees off.
    EXPECT_GT(glm::dot(a->transform().forward(), leg), 0.9f);
}

TEST_F(AgentTest, TurnsNoFasterThanItsAngularSpeed) {
    NavMeshAgent* a = spawn({-8, 0, -8});
    a->angularSpeed = 90;
    a->transform().setForward({0, 0, -1}); // facing away from the goal
    ASSERT_TRUE(a->setDestination({-8, 0, 4}));
    eng::Runtime::get().run(30, 0.02); // 0.6 s: at most 54 degrees
    const glm::vec3 f = a->transform().forward();
    // The agent started facing -z, so -f.z is the cosine of the angle turned. The clamp keeps
    // rounding from pushing it past 1, where acos gives NaN.
    const float turned = glm::degrees(std::acos(std::clamp(-f.z, -1.0f, 1.0f)));
    EXPECT_GT(turned, 30.0f);
    EXPECT_LE(turned, 54.0f + 2.0f);
}

TEST_F(AgentTest, TargetOnAnIslandIsPartialAndEndsAtTheEdge) {
    NavMeshAgent* a = spawn({5, 0, 0});
    ASSERT_TRUE(a->setDestination({30, 0, 0}));
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::Partial);
    frames(60 * 5);
    EXPECT_FALSE(a->hasPath());
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::Partial);
    // The floor ends at x = 10, and the agent's centre stops a little short of that edge.
    EXPECT_GT(a->transform().position().x, 9.0f);
    EXPECT_LT(a->transform().position().x, 10.0f);
}

TEST_F(AgentTest, UnreachableOrOffMeshGivesInvalid) {
    NavMeshAgent* a = spawn({5, 0, 0});
    // Unlike the island, this point has no mesh near it, so there is nothing to head for and no
    // partial path.
    EXPECT_FALSE(a->setDestination({80, 0, 80}));
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::Invalid);
    EXPECT_FALSE(a->hasPath());
    EXPECT_FALSE(a->pathPending());

    NavMeshAgent* lost = spawn({60, 0, 60}); // nowhere near the mesh
    EXPECT_FALSE(lost->isOnNavMesh());
    EXPECT_FALSE(lost->setDestination({5, 0, 5}));
    EXPECT_EQ(lost->pathStatus(), NavMeshPathStatus::Invalid);
}

TEST_F(AgentTest, StoppedAgentHoldsItsPathAndResumes) {
    NavMeshAgent* a = spawn({-8, 0, 8});
    ASSERT_TRUE(a->setDestination({8, 0, 8}));
    frames(30);
    a->setIsStopped(true);
    // The position is sampled only after this second, so the braking distance isn't mistaken for
    // drift.
    frames(60); // brakes
    const glm::vec3 held = a->transform().position();
    frames(60);
    EXPECT_LT(flatDistance(held, a->transform().position()), 0.01f);
    EXPECT_TRUE(a->hasPath());
    a->setIsStopped(false);
    frames(60 * 8);
    EXPECT_FALSE(a->hasPath());
    // Stopping distance 0.5 plus 0.1 of slack.
    EXPECT_LE(flatDistance(a->transform().position(), {8, 0, 8}), 0.6f);
}

TEST_F(AgentTest, DisablingDropsTheAgentAndEnablingRejoins) {
    NavMeshAgent* a = spawn({-8, 0, 8});
    ASSERT_TRUE(a->setDestination({8, 0, 8}));
    frames(10);
    EXPECT_EQ(crowd->agentCount(), 1);
    a->setEnabled(false);
    // Leaving the crowd takes effect at once, with no frame in between.
    EXPECT_EQ(crowd->agentCount(), 0);
    EXPECT_FALSE(a->hasPath());
    const glm::vec3 p = a->transform().position();
    frames(30);
    EXPECT_EQ(a->transform().position(), p);
    a->setEnabled(true);
    EXPECT_EQ(crowd->agentCount(), 1);
    // Rejoining doesn't bring back the old destination; it has to be set again.
    EXPECT_FALSE(a->hasPath());
    EXPECT_TRUE(a->setDestination({8, 0, 8}));
}

TEST_F(AgentTest, FollowsTheTransformWhenTheGameMovesIt) {
    NavMeshAgent* a = spawn({-8, 0, 8});
    ASSERT_TRUE(a->setDestination({8, 0, 8}));
    frames(10);
    a->transform().setPosition({-8, 0, -8});
    // No new setDestination: the agent must keep its goal after the jump and walk about 25 m
    // through the gap, some 7 s of the 10.
    frames(60 * 10);
    EXPECT_LE(flatDistance(a->transform().position(), {8, 0, 8}), 0.6f);

    ASSERT_TRUE(a->warp({2, 0, 2}));
    // No frames run between warp and this check, so the transform must already have moved.
    EXPECT_LT(flatDistance(a->transform().position(), {2, 0, 2}), 0.01f);
    EXPECT_FALSE(a->warp({70, 0, 70}));
}

TEST_F(AgentTest, CrowdGoingAwayLeavesAgentsSafe) {
    NavMeshAgent* a = spawn({-8, 0, 8});
    ASSERT_TRUE(a->setDestination({8, 0, 8}));
    crowd.reset();
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_FALSE(a->hasPath());
    // Updating without a crowd must do no harm, even though the agent had a path when the crowd
    // went.
    frames(5);
    EXPECT_FALSE(a->setDestination({8, 0, 8}));
}
