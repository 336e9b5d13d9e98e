/*
 * Drives AI cars through the shipped town in simulated time and checks that they follow their
 * routes without leaving the streets, overturning or getting stuck. The fixture builds the
 * colliders and routes from the layout, fixes the random seed and loads the car models. One test
 * unrolls each car's position along its route to measure a full lap; the other two share a
 * ten-minute run that samples twenty cars, with or without a player. Time advances only by steps
 * of 0.02 s, so 50 frames make one second whatever the machine's speed.
 */
#include "engine/math/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "game/content/TownBuilder.h"
#include "game/content/TownLayout.h"
#include "game/core/Catalogue.h"
#include "game/driving/VehicleControl.h"
#include "game/traffic/AICarManager.h"
#include "game/traffic/AIPathFollower.h"
#include "game/traffic/RoutePath.h"
#include "game/traffic/TrafficBuilder.h"
#include "game/traffic/TrafficLOD.h"
#include "tests/testsupport/ShippedTown.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The town's colliders (no meshes) with its routes, as the game scene builds them.
class TownTraffic : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Runtime::reset();
        eng::PhysicsWorld::get().resetSettings();
        // A fixed seed gives each test the same random sequence, so a failing run can be repeated.
        eng::Random::seed(3);
        TownBuilder::Options headless;
        headless.meshes = false;
        TownBuilder::build(layout, headless);
        routes = traffic::BuildRoutes(layout.routes);
        const auto cat =
            LoadCarCatalogue(std::filesystem::path(AUTOSALONE_SOURCE_DIR) / "data" / "cars.json");
        // A fatal failure in SetUp makes gtest skip the test body, so no test indexes into an
        // empty model list.
        ASSERT_TRUE(cat.ok()) << cat.error;
        models = cat.value;
    }
    void TearDown() override {
        eng::Runtime::reset();
        eng::PhysicsWorld::get().resetSettings();
    }
    // Looks at x and z only, so height plays no part. The margin widens each rectangle on all four
    // sides: with maxX 10 and margin 1, x = 10.5 still counts as street.
    bool onStreet(glm::vec3 p, float margin) const {
        for (const TownRect& r : layout.roads)
            if (p.x >= r.minX - margin && p.x <= r.maxX + margin && p.z >= r.minZ - margin &&
                p.z <= r.maxZ + margin)
                return true;
        return false;
    }
    // Has to return void, because the ASSERT macros inside it leave the function with a plain
    // return.
    void DriveTenMinutes(bool player);
    const TownLayout& layout = testsupport::ShippedTown();
    std::vector<RoutePath*> routes;
    std::vector<CarScripObj> models;
};

// Adds up signed progress along a closed route, so backing up is subtracted. A negative last means
// no sample yet; the first update only records where the car is.
struct Lap {
    RoutePath* route;
    float last = -1, travelled = 0;
    void update(glm::vec3 p) {
        const float d = route->GetClosestDistanceAlongPath(p), L = route->length();
        if (last >= 0) {
            float s = d - last;
            // Takes the shorter way round when the route's start is crossed. With L = 100, going
            // from 95 to 5 gives -90, corrected to +10; from 5 to 95 gives 90, corrected to -10.
            // This holds only while a car covers less than half the route between updates.
            if (s < -L / 2) s += L;
            if (s > L / 2) s -= L;
            travelled += s;
        }
        last = d;
    }
};

} // namespace

TEST_F(TownTraffic, ACarCompletesALapOfEachRoute) {
    ASSERT_EQ(routes.size(), 3u);
    std::vector<AICarManager*> cars;
    std::vector<Lap> laps;
    for (RoutePath* r : routes) {
        cars.push_back(traffic::SpawnAICar(models[5], {40, 80, 160, 255}, r, 20, traffic::ObstacleMask()));
        cars.back()->getComponent<AIPathFollower>()->maxRandomPullOver = 60;
        laps.push_back({r});
    }
    // 150 * 50 steps of 0.02 s are 150 seconds of driving.
    for (int frame = 0; frame < 150 * 50; ++frame) {
        eng::Runtime::get().step(0.02);
        // Sampling every 0.2 s keeps the movement between updates short, which Lap needs to tell a
        // crossing of the start from a reversal.
        if (frame % 10) continue;
        for (size_t i = 0; i < cars.size(); ++i)
            if (cars[i]->IsReady()) {
                const glm::vec3 p = cars[i]->GetCurrentPosition();
                laps[i].update(p);
                ASSERT_TRUE(onStreet(p, 1.0f))
                    << routes[i]->gameObject()->name() << " left the street at " << p.x << ", " << p.z;
            }
    }
    // Compares net distance rather than position, so it makes no difference where on the route a
    // car started.
    for (size_t i = 0; i < cars.size(); ++i)
        EXPECT_GT(laps[i].travelled, routes[i]->length())
            << routes[i]->gameObject()->name() << ": " << laps[i].travelled << " of " << routes[i]->length()
            << " m";
}

// Ten minutes of twenty cars: none falls off the world, stays on its roof, gets stuck for
// more than 30 s or ends off the streets. With a player standing in the middle of the
// town, the cars drive in and out of the physics all the while, and two cars out of it
// never stand in one place.
void TownTraffic::DriveTenMinutes(bool player) {
    const std::vector<AICarManager*> cars =
        traffic::SpawnTraffic(routes, models, 20, traffic::ObstacleMask());
    ASSERT_EQ(cars.size(), 20u);
    if (player) {
        // The single TrafficLOD exists once the traffic is spawned; it gets its player before the
        // first step, so the whole run is driven with one. A bare object with a position is
        // enough.
        const auto lods = eng::Runtime::get().findObjectsOfType<TrafficLOD>();
        ASSERT_EQ(lods.size(), 1u);
        auto* mark = eng::GameObject::create("Player");
        mark->transform().setPosition({8, 0, 80}); // the corner of the main street and the cross street
        lods[0]->player = mark;
        lods[0]->reachDistance = 30;
    }
    // anchor is the spot from which still is timed. still and flipped fall back to zero on
    // recovery, so the worst values keep their peaks for the checks after the run.
    struct Watch {
        glm::vec3 anchor{0.0f};
        float still = 0, flipped = 0, worstStill = 0, worstFlipped = 0, travelled = 0;
        glm::vec3 last{0.0f};
        bool started = false;
    };
    std::vector<Watch> watch(cars.size());
    // Must match the sampling below: 25 steps of 0.02 s are 0.5 s. Changing one without the other
    // would falsify the times.
    constexpr float kSample = 0.5f;
    int ghostSamples = 0, physicalSamples = 0;
    float closestGhosts = 1e9f;
    for (int frame = 0; frame < 600 * 50; ++frame) {
        eng::Runtime::get().step(0.02);
        // Leaves out the first second, because from the first sample on every car is required to
        // be ready.
        if (frame % 25 || frame < 50) continue;
        for (size_t i = 0; i < cars.size(); ++i) {
            ASSERT_TRUE(cars[i]->IsReady());
            Watch& w = watch[i];
            const glm::vec3 p = cars[i]->GetCurrentPosition();
            (cars[i]->IsGhost() ? ghostSamples : physicalSamples)++;
            for (size_t k = i + 1; k < cars.size(); ++k)
                if (cars[i]->IsGhost() && cars[k]->IsGhost())
                    closestGhosts = std::min(closestGhosts, glm::length(p - cars[k]->GetCurrentPosition()));
            if (!w.started) {
                w.anchor = w.last = p;
                w.started = true;
            }
            w.travelled += glm::length(p - w.last);
            w.last = p;
            // Only getting more than 3 m from the anchor counts as moving, so a car rocking 2 m
            // back and forth still gathers time and fails after 30 s.
            if (glm::length(p - w.anchor) > 3) {
                w.anchor = p;
                w.still = 0;
            } else {
                w.still += kSample;
            }
            // The up vector's y falls below 0.5 once the car tilts more than 60 degrees. One
            // upright sample clears the time, so only an unbroken spell adds up.
            w.flipped = cars[i]->transform().up().y < 0.5f ? w.flipped + kSample : 0;
            w.worstStill = std::max(w.worstStill, w.still);
            w.worstFlipped = std::max(w.worstFlipped, w.flipped);
            ASSERT_GT(p.y, -1.0f) << "car " << i << " fell through the world";
        }
    }
    for (size_t i = 0; i < cars.size(); ++i) {
        SCOPED_TRACE(cars[i]->gameObject()->name() + " #" + std::to_string(i));
        const glm::vec3 p = cars[i]->GetCurrentPosition();
        EXPECT_LE(watch[i].worstStill, 30.0f) << "stuck at " << p.x << ", " << p.z;
        EXPECT_LE(watch[i].worstFlipped, 10.0f);
        EXPECT_TRUE(onStreet(p, 1.0f)) << p.x << ", " << p.z;
        // Over 600 s this is an average of about 1.7 m/s, which catches a car that creeps just far
        // enough to keep resetting its anchor.
        EXPECT_GT(watch[i].travelled, 1000.0f) << "kept moving";
    }
    if (player) {
        // A majority of ghost samples also means that at least 11 of the 20 cars were ghosts in
        // some sample, so closestGhosts was measured on a real pair.
        EXPECT_GT(ghostSamples, physicalSamples) << "most of the town's traffic is far from the player";
        EXPECT_GT(physicalSamples, 0) << "and the near cars are physical";
        EXPECT_GT(closestGhosts, 2.5f) << "m between two cars out of the physics";
    } else {
        EXPECT_EQ(ghostSamples, 0) << "without a player every car is physical";
    }
}

TEST_F(TownTraffic, TwentyCarsDriveTenMinutesWithoutGettingStuck) {
    DriveTenMinutes(false);
}

// SetUp seeds the generator anew, so this run begins with the same random sequence as the one
// above and differs by the player.
TEST_F(TownTraffic, TwentyCarsInAndOutOfThePhysicsDriveTenMinutesWithoutGettingStuck) {
    DriveTenMinutes(true);
}
