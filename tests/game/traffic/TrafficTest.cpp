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
#include "game/driving/VehicleControl.h"
#include "game/traffic/AICarManager.h"
#include "game/traffic/AIPathFollower.h"
#include "game/traffic/RoutePath.h"
#include "game/traffic/TrafficBuilder.h"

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
    void ground() {
        constexpr int N = 12;
        constexpr float tile = 50, half = N * tile / 2;
        std::vector<glm::vec3> pos;
        std::vector<std::uint32_t> idx;
        for (int z = 0; z <= N; ++z)
            for (int x = 0; x <= N; ++x)
                pos.push_back({x * tile - half, 0, z * tile - half});
        for (int z = 0; z < N; ++z)
            for (int x = 0; x < N; ++x) {
                const std::uint32_t a = z * (N + 1) + x, b = a + N + 1;
                idx.insert(idx.end(), {a, b, b + 1, a, b + 1, a + 1});
            }
        auto* go = eng::GameObject::create("ground");
        go->setLayer(kGround);
        go->addComponent<eng::MeshCollider>()->setMesh(std::move(pos), std::move(idx));
    }
    RoutePath* route(const char* name, std::vector<glm::vec3> points) {
        auto* go = eng::GameObject::create(name);
        auto* r = go->addComponent<RoutePath>();
        r->path = eng::LoopSpline(std::move(points));
        return r;
    }
    // A 200 x 120 m loop, travelled clockwise seen from above (right turns only).
    RoutePath* rectangle(glm::vec2 origin = {-100, -60}, glm::vec2 size = {200, 120}) {
        const glm::vec2 c[4] = {origin, origin + glm::vec2(0, size.y), origin + size, origin + glm::vec2(size.x, 0)};
        std::vector<glm::vec3> pts;
        for (int i = 0; i < 4; ++i) {
            const glm::vec2 prev = c[(i + 3) % 4], cur = c[i], next = c[(i + 1) % 4];
            const glm::vec2 a = cur + glm::normalize(prev - cur) * 10.0f, b = cur + glm::normalize(next - cur) * 10.0f;
            pts.push_back({a.x, 0, a.y});
            pts.push_back({b.x, 0, b.y});
        }
        return route("loop", pts);
    }
    AICarManager* car(RoutePath* r, float distance) {
        return traffic::SpawnAICar(sedan(), {200, 30, 30, 255}, r, distance, ~(1u << kGround));
    }
    static float lateral(RoutePath* r, glm::vec3 p) {
        const float d = r->GetClosestDistanceAlongPath(p);
        return glm::dot(p - r->GetPointAtDistance(d), r->GetRightAtDistance(d));
    }
    static constexpr int kGround = 6;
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
    auto* go = eng::instantiate(traffic::AICarPrefab(sedan(), {0, 0, 0, 255}, ~(1u << kGround)), {0, 0.5f, 0},
                                glm::quat(1, 0, 0, 0));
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
    seconds(240, [&] {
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
    EXPECT_LE(maxSpeed, ai->chachedMaxSpeed + 6.0f);
    EXPECT_TRUE(pulledOver);
    EXPECT_GT(kerbSide, 2.2f) << "stood beyond the lane, toward the kerb";
    EXPECT_EQ(ai->maxSpeed, ai->chachedMaxSpeed) << "back to cruising after the pull-overs";
}
