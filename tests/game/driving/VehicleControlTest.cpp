/*
 * Drives simulated cars through the DrivingTest fixture and checks gears, brakes, boost, handling
 * and righting by the values left on VehicleControl and its wheel colliders. A test builds its
 * world, spawns a car, lets it settle, then sets inputs and calls steps, which has to run before
 * an effect can be read. One step is 0.02 s, so 50 steps make a second and the loop counts are
 * durations. The speed field is 2.7 times the velocity in m/s, so a limit of 5 is about 1.85 m/s
 * or 6.7 km/h.
 */
#include "DrivingFixture.h"

#include "engine/math/Mathf.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/WheelCollider.h"
#include "engine/scene/Time.h"
#include "game/core/Catalogue.h"

#include <cmath>
#include <filesystem>
#include <functional>

using namespace eng;

namespace {

// The smallest float v with v * 3.6f == kmh exactly, so the rounding sees a true half.
float exactSpeedFor(float kmh) {
    float v = kmh / 3.6f;
    // The division rounds, so v * 3.6f may miss kmh by a last bit. The walk moves one float at a
    // time toward the wanted product and gives up after 64 moves, which is why the caller asserts
    // the product first.
    for (int i = 0; i < 64 && v * 3.6f != kmh; ++i)
        v = std::nextafter(v, v * 3.6f < kmh ? 1e9f : 0.0f);
    return v;
}

} // namespace

// The halves tell the rounding modes apart: half-up would turn 2.5 into 3 and 0.5 into 1, where
// half-to-even gives 2 and 0. That 2.6 becomes 3 rules out truncation.
TEST_F(DrivingTest, SpeedConversionsRoundHalvesToEven) {
    struct Case {
        float kmh;
        float expected;
    } cases[] = {{2.5f, 2}, {3.5f, 4}, {2.6f, 3}, {0.5f, 0}, {100.0f, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kmh);
        Runtime::reset();
        auto* go = GameObject::create("car");
        auto* rb = go->addComponent<Rigidbody>();
        rb->setUseGravity(false);
        go->addComponent<BoxCollider>();
        auto* vc = go->addComponent<VehicleControl>();
        const float v = exactSpeedFor(c.kmh);
        ASSERT_EQ(v * 3.6f, c.kmh) << "test needs an exact product";
        steps(1);
        rb->setVelocity({0, 0, v});
        steps(1);
        EXPECT_EQ(vc->speed_KM_H, c.expected);
        EXPECT_FLOAT_EQ(vc->speed, v * 2.7f);
    }
}

// Brackets the limiter from both sides: 6000 * 0.95 = 5700 is cut to 5200, while 5780 * 0.95 =
// 5491 passes untouched.
TEST_F(DrivingTest, RevLimiterFallsBackTo5200) {
    auto* go = GameObject::create("car");
    go->addComponent<Rigidbody>()->setUseGravity(false);
    go->addComponent<BoxCollider>();
    auto* vc = go->addComponent<VehicleControl>();
    steps(1);
    vc->motorRPM = 6000; // no wheels: the next value is 0.95 of this
    steps(1);
    EXPECT_FLOAT_EQ(vc->motorRPM, 5200);
    vc->motorRPM = 5780; // 5491 stays
    steps(1);
    EXPECT_NEAR(vc->motorRPM, 5491, 0.01);
}

// Twelve seconds of full throttle. Comparing with gear + 1 catches a skipped gear as well as a
// down-shift. The shift from 0 to 1 happens near standstill, so the speed rule starts with gear 2.
TEST_F(DrivingTest, GearboxFromRestShiftsUpInOrderAtMostOncePerSecond) {
    ground();
    VehicleControl* car = spawn(hatch(), {0, 0.3f, 0});
    steps(50);
    ASSERT_EQ(car->currentGear, 0) << "an automatic car waits in gear 0";
    car->EnterInCar();
    int gear = car->currentGear;
    std::vector<float> upShiftTimes;
    for (int i = 0; i < 600; ++i) {
        car->SetAccelleration(1);
        steps(1);
        if (car->currentGear != gear) {
            EXPECT_EQ(car->currentGear, gear + 1) << "at t=" << Time::timeSinceLevelLoad();
            gear = car->currentGear;
            upShiftTimes.push_back(Time::timeSinceLevelLoad());
            if (gear > 1) {
                EXPECT_GT(car->speed, 10) << "up-shifts in motion only";
            }
        }
    }
    EXPECT_EQ(gear, 5) << "reached top gear";
    ASSERT_EQ(upShiftTimes.size(), 5u);
    for (size_t i = 1; i < upShiftTimes.size(); ++i)
        EXPECT_GE(upShiftTimes[i] - upShiftTimes[i - 1], 0.99f);
}

// After a single step of throttle the car is slow enough for reverse, so time alone holds it back:
// 20 + 1 + 60 steps reach 1.62 s. The second loop runs just past the two-second gate, where gear 0
// serves as reverse.
TEST_F(DrivingTest, ReverseOnlyBelowSpeed5AndNeverInTheFirstTwoSeconds) {
    ground();
    VehicleControl* car = spawn(hatch(), {0, 0.3f, 0});
    steps(20);
    car->EnterInCar();
    car->SetAccelleration(1);
    steps(1);
    ASSERT_EQ(car->currentGear, 1);
    for (int i = 0; i < 60; ++i) { // to t = 1.62 s
        car->SetAccelleration(-1);
        steps(1);
        EXPECT_EQ(car->currentGear, 1) << "no reverse before 2 s";
    }
    while (Time::timeSinceLevelLoad() < 2.1f) {
        car->SetAccelleration(-1);
        steps(1);
    }
    EXPECT_EQ(car->currentGear, 0);
}

// The hand-brake sets torque on wheels 2 and 3. The front pair reads 0 because the throttle phase
// left it there, which the first loop confirms before the brake goes on.
TEST_F(DrivingTest, HandBrakeLocksOnlyTheRearWheels) {
    ground();
    VehicleControl* car = spawn(hatch(), {0, 0.3f, 0});
    steps(30);
    car->EnterInCar();
    for (int i = 0; i < 100; ++i) {
        car->SetAccelleration(1);
        steps(1);
    }
    for (auto& w : car->wheels)
        ASSERT_EQ(w.collider->brakeTorque(), 0) << "throttle releases the brakes";
    car->SetAccelleration(0);
    car->SetBrake(true);
    const float before = car->speed;
    steps(50);
    const float brakePower = car->carSetting.brakePower;
    EXPECT_EQ(car->wheels[2].collider->brakeTorque(), brakePower);
    EXPECT_EQ(car->wheels[3].collider->brakeTorque(), brakePower);
    EXPECT_EQ(car->wheels[0].collider->brakeTorque(), 0) << "front wheels keep their last brake torque";
    EXPECT_EQ(car->wheels[1].collider->brakeTorque(), 0);
    for (auto& w : car->wheels)
        EXPECT_EQ(w.collider->motorTorque(), 0);
    EXPECT_LT(car->speed, before * 0.7f) << "the rear brakes slow the car";
    EXPECT_LT(car->wheels[2].collider->rpm(), car->wheels[0].collider->rpm())
        << "rear wheels held back, fronts roll";
}

TEST_F(DrivingTest, BoostDrainsAndRefillsPerStepAndWaitsForTheReserve) {
    // Gliding in the air without gravity keeps the speed over 50 with four wheels running.
    PersCarScripObj e = hatch();
    VehicleControl* car = spawn(e, {0, 50, 0});
    car->body()->setUseGravity(false);
    car->carSetting.automaticGear = false;
    steps(1);
    car->EnterInCar();
    car->NeutralGear = false;
    car->currentGear = 2;
    car->body()->setVelocity({0, 0, 30});
    car->SetShift(true);
    steps(1);
    EXPECT_TRUE(car->shifmotor);
    const float before = car->powerShift;
    car->body()->setVelocity({0, 0, 30});
    steps(1);
    EXPECT_NEAR(before - car->powerShift, 0.8f, 1e-4f) << "0.2 per wheel";
    EXPECT_EQ(car->curTorque, car->carSetting.shiftPower);

    // Half a unit is less than the 0.8 that one step drains, so the reserve must stop at 0 instead
    // of going negative.
    car->powerShift = 0.5f; // empties within the step
    car->body()->setVelocity({0, 0, 30});
    steps(1);
    EXPECT_EQ(car->powerShift, 0);
    EXPECT_FALSE(car->shifmotor);
    EXPECT_EQ(car->curTorque, car->carSetting.carPower);
    int stepsToReserve = 0;
    float p = 0;
    // Refilling 0.4 per step takes 50 steps to reach 20; the cap of 100 ends the loop if the boost
    // never returns. p holds the reserve from before the last step, so p + 0.4 is the level at
    // which the boost came back.
    while (!car->shifmotor && stepsToReserve < 100) {
        car->body()->setVelocity({0, 0, 30});
        p = car->powerShift;
        steps(1);
        ++stepsToReserve;
        if (!car->shifmotor) {
            EXPECT_NEAR(car->powerShift - p, 0.4f, 1e-4f) << "refills 0.1 per wheel";
        }
    }
    EXPECT_NEAR(stepsToReserve, 50, 1) << "available again once the reserve passes 20";
    EXPECT_GT(p + 0.4f, 20);
}

TEST_F(DrivingTest, CarAtRestHoldsOnASlope) {
    const glm::quat tilt = glm::angleAxis(glm::radians(10.0f), glm::vec3(1, 0, 0)); // downhill is -z
    box({0, -0.5f, 0}, {200, 1, 200}, tilt);
    VehicleControl* car = spawn(hatch(), tilt * glm::vec3(0, 0.4f, 0), tilt);
    steps(150);
    for (auto& w : car->wheels) {
        EXPECT_TRUE(w.collider->isGrounded());
        EXPECT_EQ(w.collider->brakeTorque(), 1000) << "a stopped car holds with 1000 per wheel";
    }
    const glm::vec3 settled = car->transform().position();
    steps(100);
    EXPECT_LT(glm::length(car->transform().position() - settled), 0.02f) << "no creep in 2 s";
    car->EnterInCar();
    car->SetAccelleration(1);
    steps(1);
    for (auto& w : car->wheels)
        EXPECT_EQ(w.collider->brakeTorque(), 0) << "throttle releases the hold";
}

// Each personal car of the shipped catalogue alone on a flat road, settled on its wheels
// with the player at the wheel.
class EveryPersonalCar : public DrivingTest {
  protected:
    // A failed ASSERT inside drive leaves only the lambda, so the loop goes on to the next car.
    // The reset gives each car a world of its own, and the emptiness check keeps an empty
    // catalogue from passing without a single drive.
    void forEachCar(float startZ, const std::function<void(VehicleControl&)>& drive) {
        auto cars = LoadPersonalCarCatalogue(std::filesystem::path(AUTOSALONE_SOURCE_DIR) /
                                             "data/personal_cars.json");
        ASSERT_TRUE(cars.ok()) << cars.error;
        ASSERT_FALSE(cars.value.empty());
        for (const PersCarScripObj& e : cars.value) {
            SCOPED_TRACE(e.carName);
            Runtime::reset();
            ground();
            VehicleControl* car = spawn(e, {0, 0.3f, startZ});
            steps(50);
            car->EnterInCar();
            drive(*car);
        }
    }
};

// Full throttle for 10 s on a flat road.
TEST_F(EveryPersonalCar, DrivesStraightToASaneTopSpeedAndBrakesToAStop) {
    forEachCar(-900, [](VehicleControl& car) {
        float maxKmh = 0;
        for (int i = 0; i < 500; ++i) {
            car.SetAccelleration(1);
            steps(1);
            maxKmh = std::max(maxKmh, car.speed_KM_H);
        }
        const glm::vec3 p = car.transform().position();
        EXPECT_LT(std::fabs(p.x), 2.5f) << "stays on its line over " << p.z + 900 << " m";
        // deltaAngle takes the short way round, so a yaw of 359 counts as 1 degree off, not 359.
        EXPECT_LT(std::fabs(math::deltaAngle(0, car.transform().eulerAngles().y)), 3.0f);
        EXPECT_NEAR(p.y, 0, 0.5f) << "wheels on the road";
        EXPECT_GT(maxKmh, 80) << "a city car makes about 90 km/h in 10 s";
        EXPECT_LT(maxKmh, 320);

        // Until the gearbox would engage reverse (speed below 5, about 7 km/h).
        float stopTime = -1;
        // The loop leaves below speed 5, since holding -1 longer could drive the car backwards. If
        // 12 s are not enough, stopTime stays at -1 and the check below fails.
        for (int i = 0; i < 600; ++i) {
            car.SetAccelleration(-1);
            steps(1);
            if (car.speed < 5) {
                stopTime = static_cast<float>(i) * 0.02f;
                break;
            }
        }
        EXPECT_GE(stopTime, 0) << "stopped";
        // The bound is the time needed to shed the top speed at 0.8 g: from 100 km/h, 27.8 / 7.85
        // gives about 3.5 s.
        EXPECT_LT(stopTime, maxKmh / 3.6f / (0.8f * 9.81f)) << "at no less than 0.8 g on average";
        car.SetAccelleration(0);
        steps(50);
        const glm::vec3 held = car.transform().position();
        steps(50);
        EXPECT_LT(glm::length(car.transform().position() - held), 0.05f) << "stays put once released";
        EXPECT_LE(car.speed_KM_H, 1);
    });
}

// Full throttle for 30 s with the wheel held straight: the car keeps its heading and lane.
// The wheels of a car are solved one after another, and a fixed order pulled every car
// sideways by up to 0.36 m a kilometre.
TEST_F(EveryPersonalCar, HoldsAStraightLine) {
    forEachCar(-950, [](VehicleControl& car) {
        for (int i = 0; i < 1500; ++i) {
            car.SetAccelleration(1);
            car.SetSteer(0);
            steps(1);
        }
        const glm::vec3 p = car.transform().position();
        const float km = (p.z + 950) / 1000;
        // A tiny distance would blow up the drift figure, so the run must first cover 500 m. Over
        // 0.8 km, for instance, the limit is 0.12 m sideways.
        ASSERT_GT(km, 0.5f);
        EXPECT_LT(std::fabs(p.x) / km, 0.15f) << "metres off the line per km, after " << km << " km";
        EXPECT_LT(std::fabs(math::deltaAngle(0, car.transform().eulerAngles().y)), 0.01f)
            << "degrees of heading";
    });
}

// The flip check looks for ground at the roof: people and props beside the car are no ground.
TEST_F(DrivingTest, FlipCheckRightsAnUpturnedCarButNotOneBesideThePlayer) {
    ground();
    VehicleControl* parked = spawn(hatch(), {0, 0.3f, 0});
    auto* player = GameObject::create("player"); // layer 0, as the player's capsule
    player->transform().setPosition({1.3f, 1.0f, 0});
    player->addComponent<CapsuleCollider>();
    const glm::quat upsideDown = glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 0, 1));
    VehicleControl* upturned = spawn(hatch(), {20, 1.6f, 0}, upsideDown);
    // Two seconds let both cars come to rest, so that parkedY is a settled height and the other
    // car is known to lie inverted before the long wait.
    steps(100);
    const float parkedY = parked->transform().position().y;
    ASSERT_LT(upturned->transform().up().y, -0.9f) << "lies on its roof";
    steps(600); // two flip checks
    EXPECT_NEAR(parked->transform().position().y, parkedY, 0.05f) << "no hop beside the player";
    EXPECT_GT(upturned->transform().up().y, 0.9f) << "back on its wheels";
}
