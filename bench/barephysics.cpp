// The physics of the game scene's frame with nothing of the game around it: the town's
// colliders as static boxes in a bare Bullet world, 21 car bodies (20 in traffic and the
// player's) on four spring rays each, stepped once. The yardstick for gamescene.cpp.
#include "game/content/TownLayout.h"
#include "tests/testsupport/ShippedTown.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct World {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    btRigidBody* add(btCollisionShape* shape, const btTransform& at, float mass) {
        shapes.emplace_back(shape);
        states.push_back(std::make_unique<btDefaultMotionState>(at));
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        bodies.push_back(std::make_unique<btRigidBody>(mass, states.back().get(), shape, inertia));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
    ~World() {
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
    }
};

void BM_BareBulletStep(benchmark::State& state) {
    World w;
    w.world.setGravity({0, -9.81f, 0});
    const TownLayout& layout = testsupport::ShippedTown();
    for (const TownCollider& c : layout.colliders) {
        btTransform t;
        t.setIdentity();
        t.setOrigin({c.center.x, c.center.y, c.center.z});
        t.setRotation(btQuaternion(btVector3(0, 1, 0), c.yaw * static_cast<float>(M_PI) / 180.0f));
        w.add(new btBoxShape({c.size.x / 2, c.size.y / 2, c.size.z / 2}), t, 0);
    }
    std::vector<btRigidBody*> cars;
    for (int i = 0; i < 21; ++i) {
        const TownRoute& r = layout.routes[static_cast<size_t>(i) % layout.routes.size()];
        const glm::vec3 p = r.points[(static_cast<size_t>(i) * 7) % r.points.size()];
        btTransform t;
        t.setIdentity();
        t.setOrigin({p.x + 1.75f, 0.9f, p.z});
        btRigidBody* car = w.add(new btBoxShape({0.9f, 0.5f, 2.2f}), t, 1200);
        car->setActivationState(DISABLE_DEACTIVATION);
        cars.push_back(car);
    }
    const btVector3 mounts[4] = {{-0.8f, 0, 1.4f}, {0.8f, 0, 1.4f}, {-0.8f, 0, -1.4f}, {0.8f, 0, -1.4f}};
    for (auto _ : state) {
        for (btRigidBody* car : cars) {
            const btTransform& t = car->getWorldTransform();
            const btVector3 down = t.getBasis() * btVector3(0, -1, 0);
            for (const btVector3& m : mounts) {
                const btVector3 from = t * m, to = from + down * 0.9f;
                btCollisionWorld::ClosestRayResultCallback hit(from, to);
                w.world.rayTest(from, to, hit);
                if (!hit.hasHit()) continue;
                // A spring and damper toward a 0.6 m ride height, and a little drive.
                const float compression = 0.6f - hit.m_closestHitFraction * 0.9f;
                const btVector3 rel = from - t.getOrigin();
                const float speed = car->getVelocityInLocalPoint(rel).dot(down);
                const float f = std::max(0.0f, 30000 * compression + 3000 * speed);
                car->applyForce(-down * f, rel);
                car->applyForce(t.getBasis() * btVector3(0, 0, 500), rel);
            }
        }
        w.world.stepSimulation(0.02f, 0);
    }
}
BENCHMARK(BM_BareBulletStep)->Unit(benchmark::kMicrosecond)->Iterations(500);

} // namespace

BENCHMARK_MAIN();
