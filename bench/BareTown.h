#pragma once
// The town's physics with nothing of the game around it: a bare Bullet world with the
// town's colliders as the game makes them (ground as triangle meshes, obstacles as
// boxes) and car bodies on four spring rays each. The yardstick of the game's step.
#include "game/content/TownLayout.h"
#include "tests/testsupport/ShippedTown.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace bench {

class BareTown {
  public:
    explicit BareTown(int carCount) {
        world_.setGravity({0, -9.81f, 0});
        const TownLayout& layout = testsupport::ShippedTown();
        for (const TownCollider& c : layout.colliders) {
            btTransform t;
            t.setIdentity();
            t.setOrigin({c.center.x, c.center.y, c.center.z});
            t.setRotation(btQuaternion(btVector3(0, 1, 0), c.yaw * static_cast<float>(M_PI) / 180.0f));
            const btVector3 half{c.size.x / 2, c.size.y / 2, c.size.z / 2};
            add(c.obstacle ? static_cast<btCollisionShape*>(new btBoxShape(half)) : boxMesh(half), t, 0);
        }
        // The cars spread over the routes, each in its lane heading for the next point.
        routes_ = layout.routes;
        for (int i = 0; i < carCount; ++i) {
            Car car;
            car.route = static_cast<size_t>(i) % routes_.size();
            const std::vector<glm::vec3>& pts = routes_[car.route].points;
            car.next = (static_cast<size_t>(i) * 7 + 1) % pts.size();
            const btVector3 from = lanePoint(car.route, car.next - 1 + (car.next == 0 ? pts.size() : 0));
            const btVector3 to = lanePoint(car.route, car.next);
            btTransform t;
            t.setIdentity();
            t.setOrigin(from + btVector3(0, kRide + kHalf.y(), 0));
            const btVector3 d = to - from;
            t.setRotation(btQuaternion(btVector3(0, 1, 0), std::atan2(d.x(), d.z())));
            car.body = add(new btBoxShape(kHalf), t, 1200);
            car.body->setActivationState(DISABLE_DEACTIVATION);
            cars_.push_back(car);
        }
    }
    BareTown(const BareTown&) = delete;
    BareTown& operator=(const BareTown&) = delete;
    ~BareTown() {
        for (auto& b : bodies_)
            world_.removeRigidBody(b.get());
    }

    /// Per car four wheel rays and springs and a driver that steers for the next point of
    /// its route; then one Bullet step.
    void step(float dt) {
        const float x = kHalf.x() - 0.1f, y = -kHalf.y(), z = kHalf.z() - 0.7f;
        const btVector3 mounts[4] = {{-x, y, z}, {x, y, z}, {-x, y, -z}, {x, y, -z}};
        for (Car& car : cars_) {
            btRigidBody* body = car.body;
            const btTransform& t = body->getWorldTransform();
            const btVector3 down = t.getBasis() * btVector3(0, -1, 0);
            for (const btVector3& m : mounts) {
                const btVector3 from = t * m, to = from + down * kReach;
                NotSelf hit(from, to, body);
                world_.rayTest(from, to, hit);
                ++rays_;
                if (!hit.hasHit()) continue;
                const float compression = kRide - hit.m_closestHitFraction * kReach;
                const btVector3 rel = from - t.getOrigin();
                const float speed = body->getVelocityInLocalPoint(rel).dot(down);
                const float f = std::max(0.0f, 30000 * compression + 3000 * speed);
                body->applyForce(-down * f, rel);
            }
            // The driver: 8 m/s toward the next lane point, the nose turned after it.
            btVector3 ahead = lanePoint(car.route, car.next) - t.getOrigin();
            ahead.setY(0);
            if (ahead.length() < 4) {
                car.next = (car.next + 1) % routes_[car.route].points.size();
                continue;
            }
            const btVector3 v = body->getLinearVelocity();
            const btVector3 want = ahead.normalized() * 8;
            body->setLinearVelocity({want.x(), v.y(), want.z()});
            const btVector3 nose = t.getBasis() * btVector3(0, 0, 1);
            const float turn = nose.x() * want.z() - nose.z() * want.x(); // sin of the heading error
            body->setAngularVelocity({0, -2 * turn / 8, 0});
        }
        world_.stepSimulation(dt, 0);
    }

    int objectCount() const { return world_.getNumCollisionObjects(); }
    int pairCount() { return world_.getPairCache()->getNumOverlappingPairs(); }
    int carCount() const { return static_cast<int>(cars_.size()); }
    /// Cars on their wheels near the road's height (the driver keeps them in lane).
    int carsUpright() const {
        int n = 0;
        for (const Car& c : cars_) {
            const btTransform& t = c.body->getWorldTransform();
            n += (t.getBasis() * btVector3(0, 1, 0)).y() > 0.9f && std::fabs(t.getOrigin().y() - 0.7f) < 0.5f;
        }
        return n;
    }
    long long rayCount() const { return rays_; }

  private:
    static constexpr float kRide = 0.3f;  // ground clearance the springs settle near
    static constexpr float kReach = 0.6f; // wheel ray length below the body's floor
    inline static const btVector3 kHalf{0.9f, 0.5f, 2.1f};

    // The closest hit that is not the car's own shell.
    struct NotSelf final : btCollisionWorld::ClosestRayResultCallback {
        const btCollisionObject* self;
        NotSelf(const btVector3& from, const btVector3& to, const btCollisionObject* own)
            : ClosestRayResultCallback(from, to), self(own) {}
        bool needsCollision(btBroadphaseProxy* p) const override {
            return p->m_clientObject != self && ClosestRayResultCallback::needsCollision(p);
        }
    };

    struct Car {
        btRigidBody* body = nullptr;
        size_t route = 0, next = 0;
    };

    // A point of a route's centre line moved into the lane to the right of travel.
    btVector3 lanePoint(size_t route, size_t k) const {
        const std::vector<glm::vec3>& pts = routes_[route].points;
        const glm::vec3 p = pts[k], prev = pts[(k + pts.size() - 1) % pts.size()];
        glm::vec3 d = p - prev;
        d.y = 0;
        const float len = std::sqrt(d.x * d.x + d.z * d.z);
        const glm::vec3 right = len > 0 ? glm::vec3(d.z, 0, -d.x) / len : glm::vec3(0);
        const glm::vec3 q = p + right * TownLayout::kLaneOffset;
        return {q.x, 0.0f, q.z};
    }

    btRigidBody* add(btCollisionShape* shape, const btTransform& at, float mass) {
        shapes_.emplace_back(shape);
        states_.push_back(std::make_unique<btDefaultMotionState>(at));
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        bodies_.push_back(std::make_unique<btRigidBody>(mass, states_.back().get(), shape, inertia));
        world_.addRigidBody(bodies_.back().get());
        return bodies_.back().get();
    }

    // A box's twelve triangles in a mesh shape, as the town's ground is.
    btCollisionShape* boxMesh(const btVector3& h) {
        auto mesh = std::make_unique<btTriangleMesh>(true, false);
        btVector3 v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = {i & 1 ? h.x() : -h.x(), i & 2 ? h.y() : -h.y(), i & 4 ? h.z() : -h.z()};
        const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                 {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
        for (const auto& f : faces) {
            int q[4] = {f[0], f[1], f[2], f[3]};
            const btVector3 centre = (v[q[0]] + v[q[1]] + v[q[2]] + v[q[3]]) * 0.25f;
            if ((v[q[1]] - v[q[0]]).cross(v[q[2]] - v[q[0]]).dot(centre) < 0) std::swap(q[1], q[3]);
            mesh->addTriangle(v[q[0]], v[q[1]], v[q[2]], false);
            mesh->addTriangle(v[q[0]], v[q[2]], v[q[3]], false);
        }
        meshes_.push_back(std::move(mesh));
        return new btBvhTriangleMeshShape(meshes_.back().get(), true);
    }

    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    std::vector<std::unique_ptr<btTriangleMesh>> meshes_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btDefaultMotionState>> states_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    std::vector<TownRoute> routes_;
    std::vector<Car> cars_;
    long long rays_ = 0;
};

} // namespace bench
