#include "PhysicsFixture.h"

#include "engine/physics/CharacterController.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Queries.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/Prefab.h"

#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <functional>
#include <vector>

using namespace eng;

// Walls at z = 5 (layer 8), z = 10 (layer 9) and a trigger at z = 2 (layer 8).
TEST_F(PhysicsTest, RayHitsFirstColliderOnMaskedLayersOnly) {
    GameObject* near = box({0, 0, 5}, {4, 4, 1}, 8, "near");
    GameObject* far = box({0, 0, 10}, {4, 4, 1}, 9, "far");
    GameObject* trig = box({0, 0, 2}, {4, 4, 1}, 8, "trigger");
    trig->getComponent<BoxCollider>()->setIsTrigger(true);

    struct Case {
        std::uint32_t mask;
        float maxDistance;
        GameObject* expected;
        float distance;
    } cases[] = {
        {Physics::kAllLayers, 100, near, 4.5f},
        {1u << 8, 100, near, 4.5f},
        {1u << 9, 100, far, 9.5f},
        {1u << 3, 100, nullptr, 0},
        {Physics::kAllLayers, 4.0f, nullptr, 0}, // stops short of the first wall
        {1u << 9, 9.0f, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " max " << c.maxDistance);
        RaycastHit hit;
        const bool any = Physics::raycast({0, 0, 0}, {0, 0, 2}, hit, c.maxDistance, c.mask);
        ASSERT_EQ(any, c.expected != nullptr);
        if (!any) continue;
        EXPECT_EQ(hit.collider->gameObject(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1, 1e-4f);
        EXPECT_EQ(hit.rigidbody, nullptr);
    }
    auto all = Physics::raycastAll({0, 0, 0}, {0, 0, 1}, 100, Physics::kAllLayers);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider->gameObject(), near);
    EXPECT_EQ(all[1].collider->gameObject(), far);

    // Hostile rays find nothing instead of failing.
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {NAN, 0, 1}));
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, -1.0f));
}

TEST_F(PhysicsTest, RayFindsChildColliderOfCompoundWithItsLayer) {
    auto* car = GameObject::create("car");
    car->transform().setPosition({0, 0, 10});
    auto* rb = car->addComponent<Rigidbody>();
    rb->setUseGravity(false);
    car->addComponent<BoxCollider>()->setSize({1, 1, 1});
    auto* roof = GameObject::create("roof", &car->transform());
    roof->setLayer(5);
    roof->transform().setLocalPosition({0, 3, 0});
    roof->addComponent<BoxCollider>()->setSize({1, 1, 1});

    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 3, 0}, {0, 0, 1}, hit, 100, Physics::kAllLayers));
    EXPECT_EQ(hit.collider->gameObject(), roof);
    EXPECT_EQ(hit.rigidbody, rb);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    EXPECT_FALSE(Physics::raycast({0, 3, 0}, {0, 0, 1}, 100, 1u << 0)) << "roof is on layer 5";
    EXPECT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 100, 1u << 0));
}

TEST_F(PhysicsTest, MeshBackFacesAreNotHit) {
    // One triangle in the plane y = 0, counter-clockwise seen from above.
    auto* go = GameObject::create("floor");
    go->addComponent<MeshCollider>()->setMesh({{-10, 0, -10}, {-10, 0, 10}, {10, 0, 0}}, {0, 1, 2});
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 5, 0}, {0, -1, 0}, hit, 10));
    EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
    EXPECT_NEAR(hit.distance, 5, 1e-3f);
    EXPECT_FALSE(Physics::raycast({0, -5, 0}, {0, 1, 0}, 10));
}

TEST_F(PhysicsTest, MeshColliderDropsBadTriangles) {
    auto* go = GameObject::create("broken");
    auto* mesh = go->addComponent<MeshCollider>();
    mesh->setMesh({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {NAN, 0, 0}}, {0, 1, 2, 0, 1, 7, 0, 1, 3, 0, 0, 1, 2});
    EXPECT_EQ(mesh->triangleCount(), 1u);
    EXPECT_TRUE(Physics::raycast({0.2f, 1, 0.2f}, {0, -1, 0}, 2));
}

TEST_F(PhysicsTest, SphereCheckSeesTouchingButNotNearObjects) {
    box({0, 0, 0}, {2, 2, 2}, 4); // faces at +-1
    struct Case {
        glm::vec3 center;
        float radius;
        std::uint32_t mask;
        bool expected;
    } cases[] = {
        {{0, 2, 0}, 1.0f, Physics::kAllLayers, true},      // touching the top face
        {{0, 1.9f, 0}, 1.0f, Physics::kAllLayers, true},   // overlapping
        {{0, 2.05f, 0}, 1.0f, Physics::kAllLayers, false}, // 5 cm above
        {{0, 0, 0}, 0.1f, Physics::kAllLayers, true},      // inside
        {{0, 1.9f, 0}, 1.0f, 1u << 0, false},              // other layer
        {{3, 0, 0}, 0.5f, Physics::kAllLayers, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "y " << c.center.y << " r " << c.radius);
        EXPECT_EQ(Physics::checkSphere(c.center, c.radius, c.mask), c.expected);
        EXPECT_EQ(Physics::overlapSphere(c.center, c.radius, c.mask).size(), c.expected ? 1u : 0u);
    }
}

TEST_F(PhysicsTest, SphereCastStopsAtSurface) {
    box({0, 0, 10}, {4, 4, 2}, 0);
    RaycastHit hit;
    ASSERT_TRUE(Physics::sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 20));
    EXPECT_NEAR(hit.distance, 8.5f, 0.02f);
    EXPECT_NEAR(hit.point.z, 9.0f, 0.02f);
    EXPECT_FALSE(Physics::sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 8.0f));
}

// The same sphere cast asked frame after frame must still see each change on its way.
TEST_F(PhysicsTest, RepeatedSphereCastSeesEveryChange) {
    struct Case {
        const char* name;
        void (*change)(GameObject* wall);
        float distance; // < 0: nothing hit
    };
    const Case cases[] = {
        {"nothing", [](GameObject*) {}, 10.5f},
        {"wall moved closer",
         [](GameObject* w) {
             w->transform().setPosition({0, 0, 6});
         },
         6.5f},
        {"wall moved aside",
         [](GameObject* w) {
             w->transform().setPosition({5, 0, 10});
         },
         -1},
        {"wall on a layer the cast ignores", [](GameObject* w) { w->setLayer(4); }, -1},
        {"wall destroyed", [](GameObject* w) { destroy(w); }, -1},
        {"wall disabled", [](GameObject* w) { w->getComponent<BoxCollider>()->setEnabled(false); }, -1},
        {"a crate put in front",
         [](GameObject*) {
             GameObject::create("crate")->addComponent<BoxCollider>()->setSize({1, 1, 1});
         },
         1.0f},
        {"a ball rolled in front",
         [](GameObject*) {
             auto* b = GameObject::create("ball");
             b->transform().setPosition({0, 0, 3});
             b->addComponent<Rigidbody>()->setUseGravity(false);
             b->addComponent<SphereCollider>();
         },
         4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime::reset();
        GameObject* wall = box({0, 0, 10}, {4, 4, 2}, 0);
        RaycastHit hit;
        auto cast = [&] {
            hit = {};
            return Physics::sphereCast({0, 0, -2}, 0.5f, {0, 0, 1}, hit, 20, ~(1u << 4)) ? hit.distance
                                                                                         : -1.0f;
        };
        for (int i = 0; i < 3; ++i) {
            steps(1);
            EXPECT_NEAR(cast(), 10.5f, 0.02f);
        }
        c.change(wall);
        steps(1);
        const float d = cast();
        if (c.distance < 0)
            EXPECT_LT(d, 0.0f);
        else
            EXPECT_NEAR(d, c.distance, 0.02f);
    }
}

// Wheel rays go four at a time through one broadphase query; each must find what a ray
// of its own finds, whatever lies around: mesh ground, a kerb, a trigger, the car's own
// shell, another car, a masked-out layer, a sphere, and rays starting inside a box or
// under the mesh.
TEST_F(PhysicsTest, BatchedRaysFindWhatSingleRaysFind) {
    auto* ground = GameObject::create("ground");
    ground->transform().setPosition({0, -0.5f, 0});
    std::vector<glm::vec3> pos;
    for (int i = 0; i < 8; ++i)
        pos.push_back({i & 1 ? 20.0f : -20.0f, i & 2 ? 0.5f : -0.5f, i & 4 ? 20.0f : -20.0f});
    ground->addComponent<MeshCollider>()->setMesh(pos, {2, 7, 3, 2, 6, 7, 0, 5, 4, 0, 1, 5});
    box({1, 0.1f, 0}, {1, 0.2f, 6}, 0, "kerb");
    box({-1, 0.3f, 1}, {1, 0.6f, 1}, 0, "trigger")->getComponent<BoxCollider>()->setIsTrigger(true);
    box({0, 0.5f, -2}, {2, 0.4f, 1}, 5, "masked");
    GameObject* shell = box({-1, 0.5f, -1}, {1.5f, 0.5f, 1.5f}, 0, "shell");
    Rigidbody* own = shell->addComponent<Rigidbody>();
    own->setIsKinematic(true);
    auto* ball = GameObject::create("ball");
    ball->transform().setPosition({0.6f, 0.4f, 2});
    ball->addComponent<SphereCollider>()->setRadius(0.3f);
    // Another car: a compound of a turned box on a child.
    auto* other = GameObject::create("other");
    other->transform().setPosition({1.2f, 0.3f, -2});
    other->addComponent<Rigidbody>()->setIsKinematic(true);
    auto* part = GameObject::create("part", &other->transform());
    part->transform().setLocalPosition({0, 0.1f, 0.2f});
    part->transform().setLocalEulerAngles({0, 30, 10});
    part->addComponent<BoxCollider>()->setSize({0.6f, 0.3f, 0.8f});
    PhysicsWorld::get().flush();

    detail::QueryFilter filter;
    filter.mask = ~(1u << 5);
    filter.ignoreBody = own;
    std::vector<btVector3> from, to;
    for (int ix = 0; ix <= 12; ++ix)
        for (int iz = 0; iz <= 10; ++iz) {
            const float x = -1.5f + 0.25f * static_cast<float>(ix), z = -2.5f + 0.5f * static_cast<float>(iz);
            const float top = static_cast<float>((ix * 7 + iz * 3) % 15) * 0.1f; // some start inside the kerb
            from.emplace_back(x, top, z);
            to.emplace_back(x + 0.05f, top - 1.4f, z);
        }
    from.emplace_back(0, -0.8f, 0); // below the ground, looking at its back face
    to.emplace_back(0, 0.5f, 0);
    int hits = 0, partHits = 0;
    for (size_t i = 0; i < from.size(); i += 4) {
        const size_t n = std::min<size_t>(4, from.size() - i);
        RaycastHit batch[4];
        detail::rayClosestBatch(&from[i], &to[i], static_cast<int>(n), filter, batch);
        for (size_t k = 0; k < n; ++k) {
            SCOPED_TRACE(testing::Message() << "ray " << i + k);
            RaycastHit single;
            float fraction = 0;
            const bool any = detail::rayClosest(from[i + k], to[i + k], filter, single, fraction);
            ASSERT_EQ(batch[k].collider != nullptr, any);
            if (!any) continue;
            ++hits;
            EXPECT_EQ(batch[k].collider, single.collider);
            // Bullet's convex ray test stops within a centimetre of a turned box; boxes are
            // solved exactly here, so those hits must lie on the box's face.
            const float slack = single.collider->gameObject() == part ? 1e-2f : 1e-5f;
            EXPECT_NEAR(batch[k].distance, single.distance, slack);
            EXPECT_NEAR(glm::length(batch[k].point - single.point), 0, slack);
            EXPECT_NEAR(glm::length(batch[k].normal - single.normal), 0, 5 * slack);
            if (single.collider->gameObject() != part) continue;
            ++partHits;
            const glm::vec3 local =
                part->transform().inverseTransformPoint(batch[k].point) / glm::vec3(0.3f, 0.15f, 0.4f);
            int face = 0;
            for (int a = 1; a < 3; ++a)
                if (std::fabs(local[a]) > std::fabs(local[face])) face = a;
            EXPECT_NEAR(std::fabs(local[face]), 1, 1e-4f) << "on the box's surface";
            glm::vec3 outward(0.0f);
            outward[face] = local[face] > 0 ? 1.0f : -1.0f;
            EXPECT_NEAR(glm::length(batch[k].normal - part->transform().rotation() * outward), 0, 1e-4f);
        }
    }
    EXPECT_GT(hits, static_cast<int>(from.size()) / 2) << "the rays should mostly hit something";
    EXPECT_GT(partHits, 0) << "some rays should hit the other car";
}

// A batch answers each ray as raycast does, hostile rays included, whatever their order.
TEST_F(PhysicsTest, RaycastBatchAnswersEachRayAsRaycastDoes) {
    box({0, 0, 5}, {4, 4, 1}, 8, "near");
    box({0, 0, 10}, {4, 4, 1}, 9, "far");
    box({3, 0, 0}, {1, 4, 4}, 8, "side");
    const RayQuery rays[] = {
        {{0, 0, 0}, {0, 0, 2}, 100},
        {{0, 0, 0}, {1, 0, 0}, 2.0f},
        {{0, 0, 0}, {1, 0, 1}, 50},
        {{0, 0, 0}, {0, 0, 0}, 10},
        {{0, 0, 0}, {NAN, 0, 1}, 10},
        {{0, 0, 0}, {0, 0, 1}, -1},
        {{0, 0, 7}, {0, 0, 1}, Physics::kInfinity},
        {{0, 0, 0}, {0, 0, -1}, 30},
    };
    constexpr int n = static_cast<int>(std::size(rays));
    for (std::uint32_t mask : {Physics::kAllLayers, 1u << 9}) {
        RaycastHit batch[n];
        Physics::raycastBatch(rays, n, batch, mask);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(testing::Message() << "ray " << i << " mask " << mask);
            RaycastHit single;
            const bool any =
                Physics::raycast(rays[i].origin, rays[i].direction, single, rays[i].maxDistance, mask);
            ASSERT_EQ(batch[i].collider != nullptr, any);
            if (!any) continue;
            EXPECT_EQ(batch[i].collider, single.collider);
            EXPECT_NEAR(batch[i].distance, single.distance, 1e-4f);
        }
    }
    RaycastHit none[1];
    Physics::raycastBatch(rays, 0, none); // nothing asked, nothing touched
}

// Batched rays keep what they know of the static colliders between steps: a collider that
// moves, comes or goes must be seen from the next step on (when the world takes up moves).
TEST_F(PhysicsTest, BatchedRaysFollowStaticCollidersThatMoveComeAndGo) {
    GameObject* wall = box({20, 0, 5}, {4, 4, 1}, 0, "wall"); // beside the ray
    GameObject* near = nullptr;
    const RayQuery ray{{0, 0, 0}, {0, 0, 1}, 50};
    auto distance = [&] {
        RaycastHit hit;
        Physics::raycastBatch(&ray, 1, &hit);
        return hit.collider ? hit.distance : -1.0f;
    };
    struct Change {
        const char* what;
        std::function<void()> apply;
        float expected; // -1: nothing in the way
    } changes[] = {
        {"nothing yet", [] {}, -1},
        {"the wall moves onto the ray",
         [&] {
             wall->transform().setPosition({0, 0, 5});
         },
         4.5f},
        {"a nearer box comes",
         [&] {
             near = box({0, 0, 3}, {1, 1, 1}, 0, "near");
         },
         2.5f},
        {"the nearer box goes", [&] { eng::destroy(near); }, 4.5f},
        {"the wall moves away",
         [&] {
             wall->transform().setPosition({-20, 0, 5});
         },
         -1},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        for (int i = 0; i < 4; ++i) { // the index is rebuilt once the layout has held a step
            steps(1);
            EXPECT_NEAR(distance(), c.expected, 1e-4f) << "step " << i;
        }
    }
}

// A body moves at every step and a character at each of its moves: batched rays in between
// must find each where it is now, also right after a lookup that saw it elsewhere.
TEST_F(PhysicsTest, BatchedRaysSeeMovingThingsWhereTheyAreNow) {
    const RayQuery ray{{0, 1, 0}, {0, 0, 1}, 50};
    auto distance = [&] {
        RaycastHit hit;
        Physics::raycastBatch(&ray, 1, &hit);
        return hit.collider ? hit.distance : -1.0f;
    };
    // A crate gliding across the ray, 4 m/s along x, 10 m down it.
    GameObject* crate = box({-6, 1, 10}, {1, 1, 1}, 0, "crate");
    auto* body = crate->addComponent<Rigidbody>();
    body->setUseGravity(false);
    body->setSleepThreshold(0, 0);
    body->setVelocity({4, 0, 0});
    int crossed = 0;
    for (int i = 0; i < 150; ++i) {
        steps(1);
        // Bullet's bounds lag a step behind the pose: look only where that cannot matter.
        const float x = crate->transform().position().x;
        if (std::fabs(x) < 0.3f) {
            EXPECT_NEAR(distance(), 9.5f, 1e-3f) << "crate at x = " << x;
            ++crossed;
        } else if (std::fabs(x) > 0.7f) {
            EXPECT_EQ(distance(), -1.0f) << "crate at x = " << x;
        }
    }
    EXPECT_GT(crossed, 3) << "the crate crossed the ray";

    // A walker steps onto the ray between two steps, then off it again.
    auto* walker = GameObject::create("walker");
    walker->transform().setPosition({3, 0, 20});
    auto* cc = walker->addComponent<CharacterController>();
    cc->setCenter({0, 1, 0});
    for (int i = 0; i < 3; ++i) { // long enough for the lookup to trust what it keeps
        steps(1);
        EXPECT_EQ(distance(), -1.0f);
    }
    cc->move({-3, 0, 0});
    EXPECT_NEAR(distance(), 20 - cc->radius(), 1e-2f) << "in the way right after its move";
    cc->move({3, 0, 0});
    EXPECT_EQ(distance(), -1.0f) << "out of the way right after its move";
}
