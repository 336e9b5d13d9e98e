#include "PhysicsFixture.h"

#include "engine/physics/WheelCollider.h"

#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

using namespace eng;

namespace {

struct Car {
    GameObject* root;
    Rigidbody* body;
    WheelCollider* wheels[4];
};

// A 1200 kg box on four wheels with the dealership cars' default settings.
Car makeCar(glm::vec3 pos, glm::quat rot) {
    Car car;
    car.root = GameObject::create("car");
    car.root->transform().setPositionAndRotation(pos, rot);
    car.body = car.root->addComponent<Rigidbody>();
    car.body->setMass(1200);
    car.root->addComponent<BoxCollider>()->setSize({1.8f, 0.6f, 4.2f});
    car.body->setCenterOfMass({0, -0.3f, 0});
    const glm::vec3 mounts[4] = {
        {0.8f, -0.2f, 1.4f}, {-0.8f, -0.2f, 1.4f}, {0.8f, -0.2f, -1.4f}, {-0.8f, -0.2f, -1.4f}};
    for (int i = 0; i < 4; ++i) {
        auto* anchor = GameObject::create("wheel", &car.root->transform());
        anchor->transform().setLocalPosition(mounts[i]);
        WheelCollider* w = anchor->addComponent<WheelCollider>();
        w->setRadius(0.4f);
        w->setMass(1000);
        w->setSuspensionDistance(0.2f);
        w->setSuspensionSpring({25000, 1500, 0.5f});
        WheelFrictionCurve fwd = w->forwardFriction();
        fwd.asymptoteValue = 5000;
        fwd.extremumSlip = 2;
        fwd.asymptoteSlip = 20;
        fwd.stiffness = 2;
        w->setForwardFriction(fwd);
        WheelFrictionCurve side = w->sidewaysFriction();
        side.asymptoteValue = 7500;
        side.asymptoteSlip = 2;
        side.extremumSlip = 0.2f;
        side.stiffness = 2;
        w->setSidewaysFriction(side);
        car.wheels[i] = w;
    }
    return car;
}

} // namespace

TEST_F(PhysicsTest, FrictionCurveStaysFiniteWhateverTheKeys) {
    WheelFrictionCurve c;
    c.extremumSlip = 3; // beyond the asymptote slip
    c.asymptoteSlip = 2;
    for (float s : {0.0f, 0.1f, 1.0f, 2.0f, 2.5f, 3.0f, 50.0f, -2.5f, INFINITY, NAN}) {
        SCOPED_TRACE(s);
        EXPECT_TRUE(std::isfinite(c.evaluate(s)));
    }
    EXPECT_LT(c.evaluate(-1.0f), 0) << "force follows the slip's sign";
    EXPECT_NEAR(c.evaluate(50), c.extremumValue, 1e-2f) << "flat beyond the last key point";
    c.stiffness = INFINITY; // a grip model dividing by zero slip
    EXPECT_TRUE(std::isfinite(c.evaluate(0.5f)));
    EXPECT_EQ(c.evaluate(0), 0);

    WheelFrictionCurve d; // (1, 20000) -> (2, 10000)
    EXPECT_NEAR(d.evaluate(1), 20000, 1);
    EXPECT_NEAR(d.evaluate(2), 10000, 1);
    EXPECT_NEAR(d.evaluate(1.5f), 15000, 1);
    EXPECT_GT(d.evaluate(0.5f), 0);
    EXPECT_LT(d.evaluate(0.5f), 20000);
}

TEST_F(PhysicsTest, BrakedCarHoldsStillOnSlope) {
    // Ground tilted 10 degrees about x: downhill is -z.
    GameObject* g = box({0, 0, 0}, {200, 1, 200});
    const glm::quat tilt = glm::angleAxis(glm::radians(10.0f), glm::vec3(1, 0, 0));
    g->transform().setRotation(tilt);
    Car car = makeCar(tilt * glm::vec3(0, 1.5f, 0), tilt);
    for (WheelCollider* w : car.wheels)
        w->setBrakeTorque(1000);
    steps(150); // settle 3 s
    const glm::vec3 settled = car.root->transform().position();
    float maxSpeed = 0;
    for (int i = 0; i < 100; ++i) {
        steps(1);
        maxSpeed = std::max(maxSpeed, glm::length(car.body->velocity()));
    }
    const glm::vec3 after = car.root->transform().position();
    EXPECT_LT(glm::length(after - settled), 0.005f) << "no creep in 2 s";
    EXPECT_LT(maxSpeed, 0.25f) << "no jitter";
    for (WheelCollider* w : car.wheels)
        EXPECT_TRUE(w->isGrounded());
    WheelHit hit;
    ASSERT_TRUE(car.wheels[0]->getGroundHit(hit));
    EXPECT_GT(hit.force, 1000) << "carries about a quarter of the car";
    EXPECT_LT(hit.force, 6000);
}

TEST_F(PhysicsTest, MotorTorqueAcceleratesAndRpmFollowsSpin) {
    ground();
    Car car = makeCar({0, 1.0f, 0}, glm::quat(1, 0, 0, 0));
    steps(50);
    const float z0 = car.root->transform().position().z;
    for (int i = 0; i < 100; ++i) {
        for (int k = 2; k < 4; ++k)
            car.wheels[k]->setMotorTorque(800);
        steps(1);
    }
    const float v = car.body->velocity().z;
    EXPECT_GT(v, 2.0f) << "drove forward";
    EXPECT_GT(car.root->transform().position().z, z0 + 2.0f);
    // Rolling without much slip: ω = v / r, rpm = ω·60/2π.
    const float expectedRpm = v / 0.4f * 60 / 6.2831853f;
    EXPECT_NEAR(car.wheels[0]->rpm(), expectedRpm, expectedRpm * 0.05f);
    WheelHit hit;
    ASSERT_TRUE(car.wheels[2]->getGroundHit(hit));
    EXPECT_LE(hit.forwardSlip, 0.0f) << "driving slip reads negative";

    glm::vec3 pos;
    glm::quat rot;
    car.wheels[0]->getWorldPose(pos, rot);
    EXPECT_NEAR(pos.y, 0.4f, 0.05f) << "wheel centre one radius above the ground";
}

namespace {

// Does nothing; while it is in the world the wheels are solved body by body.
struct IdleAction final : btActionInterface {
    void updateAction(btCollisionWorld*, btScalar) override {}
    void debugDraw(btIDebugDraw*) override {}
};

// Seven cars with different keys, one of them parked on the roof of another and one
// on a loose crate, driven for 1.5 s; every pose, velocity and spin, bit for bit.
std::vector<float> driveSevenCars(bool bodyByBody) {
    Runtime::reset();
    PhysicsWorld::get().resetSettings();
    GameObject* ground = GameObject::create("ground");
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->setSize({200, 1, 200});
    GameObject* crate = GameObject::create("crate");
    crate->transform().setPosition({-12, 0.25f, 0});
    crate->addComponent<BoxCollider>()->setSize({3, 0.5f, 6});
    crate->addComponent<Rigidbody>()->setMass(400);
    std::vector<Car> cars;
    for (int i = 0; i < 5; ++i)
        cars.push_back(makeCar({static_cast<float>(i) * 4, 0.6f, 0}, glm::quat(1, 0, 0, 0)));
    cars.push_back(makeCar({4, 1.9f, 0}, glm::quat(1, 0, 0, 0)));   // on the roof of car 1
    cars.push_back(makeCar({-12, 1.1f, 0}, glm::quat(1, 0, 0, 0))); // on the crate
    const float torque[7] = {0, 300, 600, 0, 900, 0, 100};
    for (size_t i = 0; i < cars.size(); ++i)
        for (int k = 0; k < 4; ++k) {
            WheelCollider* w = cars[i].wheels[k];
            w->setMotorTorque(torque[i]);
            w->setBrakeTorque(i == 3 ? 900.0f : 0.0f);
            w->setSteerAngle(k < 2 ? 6.0f * static_cast<float>(i) - 10 : 0.0f);
        }
    IdleAction idle;
    if (bodyByBody) PhysicsWorld::get().bullet().addAction(&idle);
    for (int i = 0; i < 75; ++i)
        Runtime::get().step(0.02);
    if (bodyByBody) PhysicsWorld::get().bullet().removeAction(&idle);
    std::vector<float> out;
    for (const Car& car : cars) {
        const glm::vec3 p = car.root->transform().position(), v = car.body->velocity();
        const glm::vec3 w = car.body->angularVelocity();
        const glm::quat q = car.root->transform().rotation();
        out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z, v.x, v.y, v.z, w.x, w.y, w.z});
        for (WheelCollider* wheel : car.wheels)
            out.push_back(wheel->rpm());
    }
    const glm::vec3 c = crate->transform().position();
    out.insert(out.end(), {c.x, c.y, c.z});
    return out;
}

} // namespace

// The step solves the wheels of many cars side by side; it must come to exactly what
// solving them one after the other gives, also where a car stands on another body.
TEST_F(PhysicsTest, CarsSolvedTogetherMatchCarsSolvedOneByOne) {
    const std::vector<float> together = driveSevenCars(false);
    const std::vector<float> oneByOne = driveSevenCars(true);
    ASSERT_EQ(together.size(), oneByOne.size());
    for (size_t i = 0; i < together.size(); ++i)
        EXPECT_EQ(together[i], oneByOne[i]) << "value " << i << " (car " << i / 17 << ")";
    EXPECT_GT(together[5 * 17 + 1], 1.0f) << "the car on the roof is still up there";
    EXPECT_GT(together[6 * 17 + 1], 0.7f) << "the car on the crate is still on it";
}

namespace {
// Counts every allocation in this test binary while armed.
std::atomic<long> gAllocations{0};
std::atomic<bool> gCounting{false};
} // namespace

// The replacements pair malloc with free; the compiler cannot see that they match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Every plain form is replaced, so each allocation pairs with its own release
// (a sanitizer supplies the rest and would see a mismatch otherwise).
static void* countedAlloc(std::size_t n) {
    if (gCounting) ++gAllocations;
    return std::malloc(n ? n : 1);
}
void* operator new(std::size_t n) {
    if (void* p = countedAlloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = countedAlloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return countedAlloc(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return countedAlloc(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

TEST_F(PhysicsTest, WheelStepAllocatesNothing) {
    ground();
    Car car = makeCar({0, 0.6f, 0}, glm::quat(1, 0, 0, 0));
    for (WheelCollider* w : car.wheels)
        w->setMotorTorque(300);
    steps(20); // rolling, every wheel on the ground
    ASSERT_TRUE(car.wheels[0]->isGrounded());
    gAllocations = 0;
    gCounting = true;
    for (int i = 0; i < 100; ++i)
        WheelCollider::solveWheels(*car.body, PhysicsWorld::get().bullet(), 0.02f);
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
}

// The whole step, with cars rolling, a crate resting on the ground (a touching pair every
// step) and a trigger a car stays inside: nothing is allocated once contacts are known.
TEST_F(PhysicsTest, PhysicsStepAllocatesNothing) {
    ground();
    Car a = makeCar({0, 0.6f, 0}, glm::quat(1, 0, 0, 0));
    Car b = makeCar({5, 0.6f, 0}, glm::quat(1, 0, 0, 0));
    for (Car* car : {&a, &b})
        for (WheelCollider* w : car->wheels)
            w->setMotorTorque(300);
    GameObject* crate = box({-5, 0.5f, 0}, {1, 1, 1});
    crate->addComponent<Rigidbody>()->setSleepThreshold(0, 0); // stays awake on the ground
    GameObject* zone = box({0, 1, 10}, {40, 4, 60});
    zone->getComponent<BoxCollider>()->setIsTrigger(true);
    PhysicsWorld& world = PhysicsWorld::get();
    for (int i = 0; i < 30; ++i)
        world.physicsStep(0.02f);
    ASSERT_TRUE(a.wheels[0]->isGrounded());
    ASSERT_FALSE(crate->getComponent<Rigidbody>()->isSleeping());
    gAllocations = 0;
    gCounting = true;
    for (int i = 0; i < 100; ++i)
        world.physicsStep(0.02f);
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_GT(glm::length(a.body->velocity()), 0.5f) << "the cars should be rolling";
}
