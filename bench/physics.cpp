// One fixed physics step with 20 wheel cars and a walking character on a ground plane.
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

using namespace eng;

// The library may call this several times while it looks for an iteration count; the resets at
// both ends keep one call's cars out of the next call's world.
static void BM_PhysicsStep20Cars(benchmark::State& state) {
    Runtime::reset();
    auto* ground = GameObject::create("ground");
    // The box is 1 m thick, so centring it at -0.5 puts its top at y = 0.
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->setSize({1000, 1, 1000});
    std::vector<WheelCollider*> wheels;
    for (int c = 0; c < 20; ++c) {
        auto* car = GameObject::create("car");
        // Five cars to a row, 6 m apart in x and 8 m in z: car 7 stands at x = 12, z = 8.
        car->transform().setPosition(
            {static_cast<float>(c % 5) * 6.0f, 1.0f, static_cast<float>(c / 5) * 8.0f});
        auto* rb = car->addComponent<Rigidbody>();
        rb->setMass(1200);
        car->addComponent<BoxCollider>()->setSize({1.8f, 0.6f, 4.2f});
        // The order matters: wheels are stored four per car in this order, and the torque loop
        // below picks i % 4 >= 2, the pair at z = -1.4.
        const glm::vec3 mounts[4] = {
            {0.8f, -0.2f, 1.4f}, {-0.8f, -0.2f, 1.4f}, {0.8f, -0.2f, -1.4f}, {-0.8f, -0.2f, -1.4f}};
        for (auto m : mounts) {
            auto* a = GameObject::create("wheel", &car->transform());
            a->transform().setLocalPosition(m);
            auto* w = a->addComponent<WheelCollider>();
            w->setRadius(0.4f);
            w->setSuspensionDistance(0.2f);
            w->setSuspensionSpring({25000, 1500, 0.5f});
            wheels.push_back(w);
        }
    }
    auto* player = GameObject::create("player");
    player->transform().setPosition({-5, 0, 0});
    auto* cc = player->addComponent<CharacterController>();
    cc->setCenter({0, 1, 0});
    // Cars drive (so they never sleep) and the player walks in circles.
    for (size_t i = 0; i < wheels.size(); ++i)
        wheels[i]->setMotorTorque(i % 4 >= 2 ? 300.0f : 0.0f);
    PhysicsWorld& world = PhysicsWorld::get();
    // 50 steps of 0.02 s simulate one second, with the motors already on, so the drop from the
    // starting height stays out of the timing.
    for (int i = 0; i < 50; ++i)
        world.physicsStep(0.02f); // settle
    int frame = 0;
    for (auto _ : state) {
        const float a = static_cast<float>(frame++) * 0.05f;
        // The horizontal part keeps a length of 0.03 and turns 0.05 rad per iteration, coming full
        // circle after about 126. The constant -0.02 pushes the character down onto the ground.
        // This move is timed together with the step.
        cc->move({std::cos(a) * 0.03f, -0.02f, std::sin(a) * 0.03f});
        world.physicsStep(0.02f);
    }
    Runtime::reset();
}
BENCHMARK(BM_PhysicsStep20Cars)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
