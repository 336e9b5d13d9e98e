#include "engine/math/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Runtime.h"
#include "game/content/TownBuilder.h"
#include "game/content/TownLayout.h"
#include "game/core/CarScripObj.h"
#include "game/core/Layers.h"
#include "game/driving/VehicleControl.h"
#include "game/traffic/AICarManager.h"
#include "game/traffic/AIPathFollower.h"
#include "game/traffic/AITester.h"
#include "game/traffic/RoutePath.h"
#include "game/traffic/TrafficBuilder.h"
#include "game/traffic/TrafficLOD.h"

#include "tests/testsupport/TestGround.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

CarScripObj sedan() {
    CarScripObj c;
    c.carIndex = 6;
    c.carName = "Gabbiano";
    c.style = "sedan";
    c.length = 4.66f;
    c.width = 1.81f;
    c.height = 1.44f;
    c.wheelbase = 2.76f;
    c.canChangeColor = true;
    return c;
}

class TrafficTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Runtime::reset();
        eng::PhysicsWorld::get().resetSettings();
        eng::Random::seed(7);
    }
    void TearDown() override {
        eng::Runtime::reset();
        eng::PhysicsWorld::get().resetSettings();
    }
    void seconds(float s, const std::function<void()>& each = {}) {
        for (int i = 0; i < static_cast<int>(s * 50); ++i) {
            eng::Runtime::get().step(0.02);
            if (each) each();
        }
    }
    // Flat ground in 50 m tiles (a mesh: very large boxes lose ray precision).
    void ground() { testsupport::FlatTiledGround(12, kGround); }
    RoutePath* route(const char* name, std::vector<glm::vec3> points) {
        auto* go = eng::GameObject::create(name);
        auto* r = go->addComponent<RoutePath>();
        r->path = eng::LoopSpline(std::move(points));
        return r;
    }
    // A 200 x 120 m loop, travelled clockwise seen from above (right turns only).
    RoutePath* rectangle(glm::vec2 origin = {-100, -60}, glm::vec2 size = {200, 120}) {
        const glm::vec2 c[4] = {origin, origin + glm::vec2(0, size.y), origin + size,
                                origin + glm::vec2(size.x, 0)};
        std::vector<glm::vec3> pts;
        for (int i = 0; i < 4; ++i) {
            const glm::vec2 prev = c[(i + 3) % 4], cur = c[i], next = c[(i + 1) % 4];
            const glm::vec2 a = cur + glm::normalize(prev - cur) * 10.0f,
                            b = cur + glm::normalize(next - cur) * 10.0f;
            pts.push_back({a.x, 0, a.y});
            pts.push_back({b.x, 0, b.y});
            // Evenly spaced points along the side, as the town's routes have.
            const glm::vec2 end = next + glm::normalize(cur - next) * 10.0f;
            const int parts = static_cast<int>(glm::length(end - b) / 10.0f);
            for (int k = 1; k < parts; ++k) {
                const glm::vec2 p = b + (end - b) * (static_cast<float>(k) / static_cast<float>(parts));
                pts.push_back({p.x, 0, p.y});
            }
        }
        return route("loop", pts);
    }
    AICarManager* car(RoutePath* r, float distance) {
        return traffic::SpawnAICar(sedan(), {200, 30, 30, 255}, r, distance, traffic::ObstacleMask());
    }
    static float lateral(RoutePath* r, glm::vec3 p) {
        const float d = r->GetClosestDistanceAlongPath(p);
        return glm::dot(p - r->GetPointAtDistance(d), r->GetRightAtDistance(d));
    }
    static constexpr int kGround = kGroundLayer;
};

// Follows a car's progress along its route, counting wrapped laps.
struct Odometer {
    RoutePath* route;
    float last = -1;
    float travelled = 0;
    void update(glm::vec3 p) {
        const float d = route->GetClosestDistanceAlongPath(p);
        if (last >= 0) {
            float step = d - last;
            const float L = route->length();
            if (step < -L / 2) step += L;
            if (step > L / 2) step -= L;
            travelled += step;
        }
        last = d;
    }
};

} // namespace

TEST_F(TrafficTest, ACarWithoutATargetStandsBraked) {
    ground();
    auto* go = eng::instantiate(traffic::AICarPrefab(sedan(), {0, 0, 0, 255}, traffic::ObstacleMask()),
                                {0, 0.5f, 0}, glm::quat(1, 0, 0, 0));
    auto* ai = go->getComponent<AICarManager>();
    eng::destroy(go->getComponent<AIPathFollower>());
    seconds(3);
    ASSERT_TRUE(ai->IsReady());
    EXPECT_TRUE(ai->vehicleControl->brake);
    EXPECT_EQ(ai->vehicleControl->accel, 0.0f);
    EXPECT_LT(glm::length(go->transform().position() - glm::vec3(0, 0, 0)), 0.5f);
}

TEST_F(TrafficTest, ACarDrivesLapsInItsLaneAndPullsOver) {
    ground();
    RoutePath* r = rectangle();
    AICarManager* ai = car(r, 30);
    auto* follower = ai->getComponent<AIPathFollower>();
    follower->maxRandomPullOver = 30; // one pull-over within the run
    Odometer odo{r};
    float minLateral = 99, maxLateral = -99, maxSpeed = 0;
    bool pulledOver = false;
    float kerbSide = -99;
    seconds(300, [&] {
        if (!ai->IsReady()) return;
        const glm::vec3 p = ai->GetCurrentPosition();
        odo.update(p);
        const float lat = lateral(r, p);
        maxSpeed = std::max(maxSpeed, ai->GetSpeed());
        if (follower->pulledOver) {
            pulledOver = true;
            if (ai->GetSpeed() < 1) kerbSide = std::max(kerbSide, lat);
        } else if (odo.travelled > 20 && !pulledOver) {
            minLateral = std::min(minLateral, lat);
            maxLateral = std::max(maxLateral, lat);
        }
    });
    EXPECT_GT(odo.travelled, 2 * r->length()) << "laps: " << odo.travelled / r->length();
    EXPECT_GT(minLateral, 0.3f) << "kept right of the centre line";
    EXPECT_LT(maxLateral, 4.0f) << "stayed on an 8 m carriageway";
    EXPECT_LE(maxSpeed, static_cast<float>(ai->chachedMaxSpeed) + 6.0f);
    EXPECT_TRUE(pulledOver);
    EXPECT_GT(kerbSide, 2.2f) << "stood beyond the lane, toward the kerb";
    EXPECT_EQ(ai->maxSpeed, ai->chachedMaxSpeed) << "back to cruising after the pull-overs";
}

// Whatever stands in the lane, a parked body or a person on foot, the car stops short of
// it without touching it, and drives on once it is gone.
TEST_F(TrafficTest, ACarStopsForABodyInFrontAndGoesOnWhenItLeaves) {
    enum class Kind { Body, Walker };
    for (Kind kind : {Kind::Body, Kind::Walker}) {
        SCOPED_TRACE(kind == Kind::Body ? "body" : "walker");
        eng::Runtime::reset();
        ground();
        RoutePath* r = rectangle({-100, -200}, {200, 400}); // a 400 m straight along +z at x = -100
        AICarManager* ai = car(r, 40);
        ai->getComponent<AIPathFollower>()->maxRandomPullOver = 1000; // no pull-over in the way
        seconds(4);
        ASSERT_TRUE(ai->IsReady());
        // In the lane, 45 m ahead.
        const glm::vec3 ahead = ai->GetCurrentPosition() + glm::vec3(0, 0, 45);
        const glm::vec3 spot{-100 + 1.75f, 0, ahead.z};
        auto* thing = eng::GameObject::create("thing");
        if (kind == Kind::Body) {
            thing->transform().setPosition(spot + glm::vec3(0, 0.8f, 0));
            thing->addComponent<eng::BoxCollider>()->setSize({1.8f, 1.6f, 4.2f});
            thing->addComponent<eng::Rigidbody>()->setIsKinematic(true);
        } else {
            thing->transform().setPosition(spot + glm::vec3(0, 1.0f, 0));
            thing->addComponent<eng::CharacterController>();
        }
        float closest = 1e9f;
        seconds(20, [&] {
            const glm::vec3 p = ai->GetCurrentPosition();
            closest = std::min(closest, glm::length(glm::vec2(p.x - spot.x, p.z - spot.z)));
        });
        const float carHalf = 4.66f / 2, thingHalf = kind == Kind::Body ? 2.1f : 0.5f;
        EXPECT_GT(closest, carHalf + thingHalf + 0.3f) << "came within " << closest << " m";
        EXPECT_LT(ai->GetSpeed(), 9.0f) << "waits";
        const float waitedAt = ai->GetCurrentPosition().z;
        eng::destroy(thing);
        seconds(15);
        EXPECT_GT(ai->GetCurrentPosition().z, waitedAt + 40) << "drove on";
    }
}

// Two cars arriving together at a crossing of their routes: both get through, neither
// waits for the other for good.
TEST_F(TrafficTest, TwoCarsMeetingAtAJunctionBothGetThrough) {
    ground();
    // One route runs north through the origin, the other east through it.
    RoutePath* north = rectangle({-1.75f, -150}, {150, 300});
    std::vector<glm::vec3> pts;
    for (glm::vec3 p : north->path.controlPoints())
        pts.push_back({p.z, 0, -p.x}); // the same loop turned a quarter: north-bound sides become east-bound
    RoutePath* crossing = route("crossing", pts);
    const float dn = north->GetClosestDistanceAlongPath({0, 0, 0});
    const float de = crossing->GetClosestDistanceAlongPath({0, 0, 0});
    ASSERT_NEAR(glm::dot(north->GetDirectionAtDistance(dn), glm::vec3(0, 0, 1)), 1.0f, 0.01f);
    ASSERT_NEAR(std::abs(glm::dot(crossing->GetDirectionAtDistance(de), glm::vec3(1, 0, 0))), 1.0f, 0.01f);
    AICarManager* a = car(north, dn - 60);
    AICarManager* b = car(crossing, de - 60);
    for (AICarManager* c : {a, b})
        c->getComponent<AIPathFollower>()->maxRandomPullOver = 1000;
    Odometer oa{north}, ob{crossing};
    seconds(40, [&] {
        if (!a->IsReady() || !b->IsReady()) return;
        oa.update(a->GetCurrentPosition());
        ob.update(b->GetCurrentPosition());
    });
    EXPECT_GT(oa.travelled, 90.0f) << "the north-bound car is past the crossing";
    EXPECT_GT(ob.travelled, 90.0f) << "the east-bound car is past the crossing";
}

TEST_F(TrafficTest, TheTesterSendsEachCarRoundItsPointsInOrder) {
    ground();
    // Four marks 60 m apart; the cars start at different corners.
    const glm::vec3 marks[4] = {{0, 0, 60}, {60, 0, 60}, {60, 0, 0}, {0, 0, 0}};
    auto* tester = eng::GameObject::create("Tester")->addComponent<AITester>();
    for (glm::vec3 m : marks) {
        auto* p = eng::GameObject::create("Mark");
        p->transform().setPosition(m);
        tester->points.push_back(p);
    }
    std::vector<std::vector<std::int32_t>> reached(2);
    const glm::vec3 starts[2] = {{0, 0.5f, 0}, {60, 0.5f, 60}};
    for (int i = 0; i < 2; ++i) {
        auto* go = eng::instantiate(traffic::AICarPrefab(sedan(), {0, 0, 200, 255}, traffic::ObstacleMask()),
                                    starts[i], glm::quat(1, 0, 0, 0));
        eng::destroy(go->getComponent<AIPathFollower>());
        auto* ai = go->getComponent<AICarManager>();
        ai->OnDestinationReached.add(ai, 99, [ai, &reached, i] {
            reached[static_cast<size_t>(i)].push_back(ai->GetLastTargetIndex());
        });
        tester->cars.push_back(ai);
    }
    seconds(90);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_GE(reached[i].size(), 5u) << "more than a lap";
        for (size_t k = 0; k < reached[i].size(); ++k)
            EXPECT_EQ(reached[i][k], static_cast<std::int32_t>(k % 4)) << "point " << k;
    }
}

namespace {

// A mark standing in for the player, and the traffic's level of detail around it.
TrafficLOD* lodAround(glm::vec3 at, float reach) {
    auto* mark = eng::GameObject::create("Player");
    mark->transform().setPosition(at);
    auto* lod = eng::GameObject::create("Traffico")->addComponent<TrafficLOD>();
    lod->player = mark;
    lod->reachDistance = reach;
    return lod;
}

} // namespace

// Three cars in a row drive up a long straight to a parked body standing in their lane:
// out of the physics they keep to the lane at the pace the physics would give them,
// queue behind the body and each other without touching, and drive on once it is gone.
// In the second case the last car stays physical beside the player and must queue
// behind a car that has no body for its rays to find.
TEST_F(TrafficTest, FarCarsDriveTheirLaneAtTheirSpeedAndKeepTheirQueue) {
    struct Case {
        const char* name;
        bool lastPhysical;
    };
    for (const Case& c : {Case{"all far", false}, Case{"the last one beside the player", true}}) {
        SCOPED_TRACE(c.name);
        eng::Runtime::reset();
        ground();
        RoutePath* r = rectangle({-100, -200}, {200, 400}); // a 380 m straight along +z at x = -100
        std::vector<AICarManager*> cars;
        for (float at : {70.0f, 55.0f, 40.0f}) {
            cars.push_back(car(r, at));
            cars.back()->getComponent<AIPathFollower>()->maxRandomPullOver = 1000;
        }
        const float laneX = -100 + 1.75f;
        // The body 100 m ahead of the first car.
        const float blockZ = r->GetPointAtDistance(70).z + 100;
        auto* block = eng::GameObject::create("Parked");
        block->transform().setPosition({laneX, 0.8f, blockZ});
        block->addComponent<eng::BoxCollider>()->setSize({1.8f, 1.6f, 4.2f});
        block->addComponent<eng::Rigidbody>()->setIsKinematic(true);
        TrafficLOD* lod = lodAround({400, 0, 400}, 8);
        auto followLast = [&] {
            if (c.lastPhysical)
                lod->player->transform().setPosition(cars[2]->GetCurrentPosition() - glm::vec3(3, 0, 0));
        };
        followLast();

        Odometer lead{r};
        float cruise = 0, worstGap = 1e9f, worstLateral = 0, paceError = 0, speedSum = 0, windowStart = 0;
        int steps = 0;
        seconds(40, [&] {
            followLast();
            if (!cars[2]->IsReady()) return;
            ++steps;
            for (size_t i = 0; i + 1 < cars.size(); ++i) {
                const glm::vec3 a = cars[i]->GetCurrentPosition(), b = cars[i + 1]->GetCurrentPosition();
                worstGap = std::min(worstGap, a.z - b.z - 4.66f);
            }
            const glm::vec3 p = cars[0]->GetCurrentPosition();
            worstGap = std::min(worstGap, blockZ - 2.1f - p.z - 4.66f / 2);
            if (steps < 250) return; // settled and asleep
            for (AICarManager* ai : cars)
                if (ai->IsGhost())
                    worstLateral =
                        std::max(worstLateral, std::fabs(lateral(r, ai->GetCurrentPosition()) - 1.75f));
            cruise = std::max(cruise, cars[0]->GetSpeed());
            // Over each second the distance the first car covers is the speed it reports.
            lead.update(p);
            speedSum += cars[0]->ForwardSpeed();
            if (steps % 50 == 0) {
                if (steps > 250)
                    paceError =
                        std::max(paceError, std::fabs((lead.travelled - windowStart) - speedSum / 50));
                windowStart = lead.travelled;
                speedSum = 0;
            }
        });
        EXPECT_TRUE(cars[0]->IsGhost() && cars[1]->IsGhost());
        EXPECT_EQ(cars[2]->IsGhost(), !c.lastPhysical);
        EXPECT_GT(cruise, 30.0f) << "came up to speed";
        EXPECT_LT(paceError, 0.6f) << "m/s between its movement and its speed";
        EXPECT_LT(worstLateral, 0.6f) << "kept to its lane";
        EXPECT_GT(worstGap, 0.3f) << "no car touched the one in front";
        for (AICarManager* ai : cars)
            EXPECT_LT(ai->GetSpeed(), 4.0f) << "queued";
        EXPECT_LT(cars[2]->GetCurrentPosition().z, blockZ - 3 * 4.66f) << "a queue, not a pile";

        std::vector<float> waited;
        for (AICarManager* ai : cars)
            waited.push_back(ai->GetCurrentPosition().z);
        eng::destroy(block);
        seconds(20, followLast);
        for (size_t i = 0; i < cars.size(); ++i)
            EXPECT_GT(cars[i]->GetCurrentPosition().z, waited[i] + 40) << "car " << i << " drove on";
    }
}

// A car driving away from the player leaves the physics, and is a physical car again
// before the player, now ahead of it, could reach it: at neither handover does it jump,
// turn or change speed, and afterwards it drives on in its lane as before.
TEST_F(TrafficTest, ACarLeavesAndRejoinsThePhysicsWithItsPoseAndSpeed) {
    ground();
    RoutePath* r = rectangle({-100, -200}, {200, 400});
    AICarManager* ai = car(r, 40);
    ai->getComponent<AIPathFollower>()->maxRandomPullOver = 1000;
    // On the sidewalk beside the start: the car drives off out of its reach.
    const glm::vec3 start = r->GetPointAtDistance(40);
    auto* lod = lodAround({-100 - 6, 0, start.z}, 25);
    lod->farInterval = 1; // moved every step, as where a camera may see it
    struct Handover {
        bool seen = false;
        glm::vec3 at{0.0f};
        float speedBefore = 0, speedAfter = 0, jump = 0, turn = 0;
    };
    Handover slept, woke;
    glm::vec3 lastPos{0.0f};
    glm::quat lastRot{1, 0, 0, 0};
    float lastSpeed = 0, minSpeedAfter = 1e9f, worstLateral = 0, lowestUp = 1;
    bool wasGhost = false, moved = false;
    int afterWake = 0;
    for (int i = 0; i < 60 * 50 && afterWake < 4 * 50; ++i) {
        eng::Runtime::get().step(0.02);
        if (!ai->IsReady()) continue;
        const glm::vec3 p = ai->GetCurrentPosition();
        const glm::quat q = ai->transform().rotation();
        const bool ghost = ai->IsGhost();
        if (ghost != wasGhost && i > 0) {
            Handover& h = ghost ? slept : woke;
            h = {true,
                 lastPos,
                 lastSpeed,
                 ai->ForwardSpeed(),
                 glm::length(p - lastPos) - lastSpeed * 0.02f,
                 glm::degrees(glm::angle(q * glm::inverse(lastRot)))};
            if (!ghost)
                h.speedAfter = glm::dot(ai->vehicleControl->body()->velocity(), ai->transform().forward());
        }
        // Asleep and cruising: the player walks on 120 m up the street.
        if (ghost && !moved && i > 8 * 50) {
            lod->player->transform().setPosition({-100 - 6, 0, p.z + 120});
            moved = true;
        }
        if (woke.seen) {
            ++afterWake;
            if (afterWake > 25) minSpeedAfter = std::min(minSpeedAfter, ai->GetSpeed());
            worstLateral = std::max(worstLateral, std::fabs(lateral(r, p) - 1.75f));
            lowestUp = std::min(lowestUp, ai->transform().up().y);
        }
        wasGhost = ghost;
        lastPos = p;
        lastRot = q;
        lastSpeed = ai->ForwardSpeed();
    }
    for (const Handover* h : {&slept, &woke}) {
        SCOPED_TRACE(h == &slept ? "leaving the physics" : "back in the physics");
        ASSERT_TRUE(h->seen);
        EXPECT_GT(h->speedBefore, 7.0f) << "m/s: it was cruising";
        EXPECT_NEAR(h->speedAfter, h->speedBefore, 0.3f) << "goes on at the speed it had";
        EXPECT_LT(h->jump, 0.1f) << "m beyond its step";
        EXPECT_LT(h->turn, 2.0f) << "degrees";
    }
    const glm::vec3 player = lod->player->transform().position();
    EXPECT_GT(glm::length(woke.at - player), lod->reachDistance) << "woken before it came within reach";
    EXPECT_GT(minSpeedAfter, 25.0f) << "km/h: drove on without a lurch";
    EXPECT_LT(worstLateral, 1.0f) << "stayed in its lane";
    EXPECT_GT(lowestUp, 0.97f) << "no bounce or roll";
}
