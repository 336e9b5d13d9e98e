#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Time.h"
#include "game/core/DataHandler.h"
#include "game/core/Layers.h"
#include "game/customers/BusHandler.h"
#include "game/customers/NpcHandler.h"
#include "game/dealership/CarDealerHandler.h"
#include "game/dealership/ExposerHandler.h"
#include "game/driving/DrivableCar.h"
#include "game/driving/VehicleLights.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A bus on a straight road: start at z 120, the stop at 0, the end at -60; a
// dealership of three empty stands far off the road; three customer templates that
// never walk (they have no navigation agent), so a customer stays on its visit until
// a test says otherwise.
class Bus : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Runtime::reset();
        eng::PhysicsWorld::get().resetSettings();
        DataHandler::data = std::make_unique<GameData>();

        auto* dealer = eng::GameObject::create("Dealer")->addComponent<CarDealerHandler>();
        for (int i = 0; i < 3; ++i) {
            auto* stand = eng::GameObject::create("exposer");
            stand->transform().setPosition({-40.0f, 0, static_cast<float>(i) * 8.0f});
            auto* table = eng::GameObject::create("Piattaforma", &stand->transform());
            eng::GameObject::create("stand", &stand->transform());
            auto* exposer = stand->addComponent<ExposerHandler>();
            exposer->exposureTransform = table;
            dealer->carDealerExposers.push_back(exposer);
        }
        dealer->ActivateDealership();

        auto point = [](const char* name, float z) {
            auto* p = eng::GameObject::create(name);
            p->transform().setPosition({-1.75f, 0, z});
            return p;
        };
        auto* root = eng::GameObject::create("BusHandler");
        bus = root->addComponent<BusHandler>();
        body = eng::GameObject::create("Autobus", &root->transform());
        body->transform().setEulerAngles({0, -90, 0});
        auto* exit = eng::GameObject::create("BusExit", &body->transform());
        exit->transform().setLocalPosition({-4, 0.15f, 2.85f});
        bus->body = body;
        bus->busExit = exit;
        bus->start = point("start", 120);
        bus->busStop = point("stop", 0);
        auto* marker = eng::GameObject::create("marker", &bus->busStop->transform());
        marker->transform().setPosition({-5.6f, 0.15f, 0});
        bus->end = point("end", -60);
        brakeLamp = eng::GameObject::create("Stop", &body->transform());
        right = eng::GameObject::create("Right", &body->transform());
        auto* lights = root->addComponent<VehicleLights>();
        lights->brakeLights = brakeLamp;
        lights->blinkerRight = right;
        bus->vehicleLights = lights;
        bus->obstacleLayersToCheck = (1u << kVehicleLayer) | (1u << kCustomerLayer);
        bus->comeIntervalSeconds = 20;
        for (int t = 0; t < 3; ++t)
            bus->npcPrefabs.push_back({"npc", [t] {
                                           auto* go = eng::GameObject::create("Cliente" + std::to_string(t));
                                           go->addComponent<NpcHandler>();
                                           return go;
                                       }});
        bus->SwitchState(false);
        frames(1);
    }
    void TearDown() override {
        eng::Runtime::reset();
        DataHandler::ForgetRecord();
    }
    void frames(int n) { eng::Runtime::get().run(n); }
    void seconds(double s) { frames(static_cast<int>(s * 60)); }
    /// Runs frames until `done` holds; false when the time is up first.
    template <class F> bool until(F done, double maxSeconds) {
        for (int i = 0; i < maxSeconds * 60; ++i) {
            frames(1);
            if (done()) return true;
        }
        return false;
    }
    /// Until the customers of a stop are out.
    bool untilStopped(double maxSeconds) {
        return until([this] { return bus->LastBusStopTime() > 0; }, maxSeconds);
    }
    int customers() const {
        int n = 0;
        for (auto& c : bus->spawnedNpcs)
            n += c ? 1 : 0;
        return n;
    }
    eng::GameObject* obstacle(float z) {
        auto* box = eng::GameObject::create("Car");
        box->setLayer(kVehicleLayer);
        box->transform().setPosition({-1.75f, 0.8f, z});
        box->addComponent<eng::BoxCollider>()->setSize({1.8f, 1.5f, 4.2f});
        return box;
    }

    BusHandler* bus = nullptr;
    eng::GameObject *body = nullptr, *brakeLamp = nullptr, *right = nullptr;
};

} // namespace

TEST_F(Bus, OneSeatPerStandAndAtTheFirstStopEveryCustomerIsDifferent) {
    bus->ActivateBusLogics();
    EXPECT_TRUE(bus->IsOnTheRoad());
    EXPECT_FLOAT_EQ(body->transform().position().z, 120);
    ASSERT_EQ(bus->spawnedNpcs.size(), 3u);
    EXPECT_EQ(customers(), 0);
    ASSERT_TRUE(untilStopped(40));
    // It stops short of the stop by a third of its size, within a couple of metres.
    EXPECT_NEAR(body->transform().position().z, 2.0f, 2.5f);
    EXPECT_EQ(customers(), 3);
    const std::set<int> kinds(bus->spawnedNpcIndexs.begin(), bus->spawnedNpcIndexs.end());
    EXPECT_EQ(kinds.size(), 3u);
    for (int seat = 0; seat < 3; ++seat) {
        auto* npc = bus->spawnedNpcs[static_cast<size_t>(seat)]->getComponent<NpcHandler>();
        EXPECT_EQ(npc->targetExposureIndex, seat);
        EXPECT_EQ(npc->target.get(),
                  CarDealerHandler::SINGLETON->GetDealerExposerAtIndex(seat)->getChild(1)->gameObject());
    }
    // Waiting: the right blinker is wanted and the brakes are held.
    seconds(1);
    EXPECT_TRUE(bus->vehicleLights->rightSteer);
    EXPECT_TRUE(brakeLamp->activeSelf());
    EXPECT_FLOAT_EQ(bus->Velocity(), 0);
}

TEST_F(Bus, BrakesForACarInItsLaneAndGoesOnWhenItLeaves) {
    eng::GameObject* car = obstacle(60);
    bus->ActivateBusLogics();
    seconds(25);
    EXPECT_TRUE(bus->SeesObstacle());
    EXPECT_FLOAT_EQ(bus->Velocity(), 0);
    EXPECT_GT(body->transform().position().z, 60 + 2.1f + 5.3f); // short of the car's tail
    EXPECT_LT(body->transform().position().z, 80);
    EXPECT_TRUE(brakeLamp->activeSelf());
    EXPECT_EQ(customers(), 0); // stopping for a car is not arriving
    eng::destroy(car);
    ASSERT_TRUE(untilStopped(30));
    EXPECT_EQ(customers(), 3);
}

TEST_F(Bus, KeepsGoingOverTheCrosswalkStretchWhateverIsAhead) {
    bus->start = bus->busStop; // placed by hand below
    bus->ActivateBusLogics();
    // The stop is 0 and the bus stops a third of its size (2.5) short: d = z - 2.5.
    body->transform().setPosition({-1.75f, 0, 172 + 2.5f});
    eng::GameObject* first = obstacle(166);
    frames(3);
    ASSERT_TRUE(bus->SeesObstacle());
    EXPECT_GT(bus->Velocity(), 0); // 172 m before the stop: accelerates anyway
    eng::destroy(first);
    body->transform().setPosition({-1.75f, 0, 166 + 2.5f});
    obstacle(158);
    seconds(3);
    EXPECT_FLOAT_EQ(bus->Velocity(), 0); // past the stretch it brakes
}

TEST_F(Bus, AtTheNextStopOnlySeatsWhoseCustomerIsGoneOrQueuingAreRefilled) {
    bus->ActivateBusLogics();
    ASSERT_TRUE(untilStopped(40));
    eng::GameObject* busy = bus->spawnedNpcs[0].get();
    eng::GameObject* gone = bus->spawnedNpcs[1].get();
    eng::GameObject* queued = bus->spawnedNpcs[2].get();
    eng::destroy(gone); // removed for want of a path
    auto* q = queued->getComponent<NpcHandler>();
    q->spoke = true;
    q->speaking = true;
    q->target = bus->busStop->transform().getChild(0)->gameObject();
    queued->transform().setPosition(bus->busStop->transform().getChild(0)->position() + glm::vec3(0, 0, -2));
    frames(1);
    EXPECT_FALSE(bus->spawnedNpcs[1]); // the seat reads empty once its customer is destroyed

    eng::Ref<eng::GameObject> queuedRef(queued);

    // On to the end, away for the interval, back on the road.
    ASSERT_TRUE(until([this] { return !bus->IsOnTheRoad(); }, 30));
    const float away = eng::Time::timeSinceLevelLoad();
    ASSERT_TRUE(until([this] { return bus->IsOnTheRoad(); }, 30));
    EXPECT_NEAR(eng::Time::timeSinceLevelLoad() - away, 20.0f, 0.1f);
    EXPECT_FLOAT_EQ(body->transform().position().z, 120);
    ASSERT_TRUE(untilStopped(40));
    frames(1);
    EXPECT_EQ(bus->spawnedNpcs[0].get(), busy); // still on its visit: keeps the seat
    EXPECT_TRUE(bus->spawnedNpcs[1]);
    ASSERT_TRUE(bus->spawnedNpcs[2]);
    EXPECT_FALSE(queuedRef); // boarded
    EXPECT_EQ(customers(), 3);
}
