#include "game/content/TownBuilder.h"

#include "engine/nav/NavMesh.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "game/core/Layers.h"
#include "tests/testsupport/ShippedTown.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

class TownBuilderTest : public ::testing::Test {
  protected:
    void SetUp() override { eng::Runtime::reset(); }
    void TearDown() override { eng::Runtime::reset(); }
    const TownLayout& layout = testsupport::ShippedTown();
};

// The first solid a ray finds going down from 2 m above p.
bool groundBelow(glm::vec3 p, eng::RaycastHit& hit) {
    return eng::Physics::raycast(p + glm::vec3(0, 2, 0), {0, -1, 0}, hit, 10.0f);
}

TEST_F(TownBuilderTest, RaysDownFromTheSpawnPointsLandOnTheGround) {
    TownBuilder::Options headless;
    headless.meshes = false;
    const TownScene town = TownBuilder::build(layout, headless);
    for (const char* name :
         {"player.spawn", "dealer1.arrival", "bus.stopMarker", "testCar.spawn", "shop.carSpawn"}) {
        SCOPED_TRACE(name);
        eng::GameObject* p = town.point(name);
        ASSERT_NE(p, nullptr);
        const glm::vec3 at = p->transform().position();
        eng::RaycastHit hit;
        ASSERT_TRUE(groundBelow(at, hit));
        // Spawn points of cars float a little above the ground; people stand on it.
        EXPECT_NEAR(hit.point.y, at.y, 0.35f);
        EXPECT_GT(hit.normal.y, 0.99f);
    }
    eng::RaycastHit hit;
    const glm::vec3 spawn = town.point("player.spawn")->transform().position();
    ASSERT_TRUE(groundBelow(spawn, hit));
    EXPECT_NEAR(hit.point.y, spawn.y, 0.01f);
    EXPECT_EQ(town.meshRenderers, 0);
}

TEST_F(TownBuilderTest, BuildingsHaveArrivalThenInteriorAndHideTheirFurniture) {
    TownBuilder::Options headless;
    headless.meshes = false;
    const TownScene town = TownBuilder::build(layout, headless);
    ASSERT_EQ(town.buildings.size(), layout.dealerships.size());
    ASSERT_EQ(town.dealerships->transform().childCount(), static_cast<int>(layout.dealerships.size()));
    for (size_t i = 0; i < town.buildings.size(); ++i) {
        const std::string n = "dealer" + std::to_string(i + 1);
        SCOPED_TRACE(n);
        eng::Transform& b = town.buildings[i]->transform();
        EXPECT_EQ(town.dealerships->transform().getChild(static_cast<int>(i)), &b);
        ASSERT_GE(b.childCount(), 2);
        EXPECT_LT(glm::distance(b.getChild(0)->position(), layout.point(n + ".arrival").position), 1e-4f);
        EXPECT_EQ(b.getChild(1)->gameObject()->name(), "Interno");
        // Exposer: child 0 the turntable, child 1 where the customer stands.
        eng::Transform& e = town.point(n + ".exposer0")->transform();
        ASSERT_EQ(e.childCount(), 2);
        EXPECT_LT(glm::distance(e.getChild(1)->position(), layout.point(n + ".exposer0.stand").position),
                  1e-4f);
        EXPECT_TRUE(e.isChildOf(&b));
    }
    EXPECT_EQ(town.point("bus.stop")->transform().getChild(0), &town.point("bus.stopMarker")->transform());
    // A hidden building takes its desk out of the physics world; the floor stays.
    const glm::vec3 desk = layout.point("dealer1.desk").position;
    eng::RaycastHit hit;
    ASSERT_TRUE(groundBelow(desk, hit));
    EXPECT_GT(hit.point.y, desk.y + 0.5f) << "the desk top is hit first";
    town.buildings[0]->setActive(false);
    ASSERT_TRUE(groundBelow(desk, hit));
    EXPECT_NEAR(hit.point.y, desk.y, 0.01f);
    EXPECT_EQ(town.doors.size(), layout.doors.size());
}

TEST_F(TownBuilderTest, MeshesAreBatchedAndMatchTheEstimate) {
    const TownScene town = TownBuilder::build(layout);
    EXPECT_EQ(town.triangles, layout.triangleEstimate());
    int renderers = 0;
    for (eng::MeshRenderer* r : eng::MeshRenderer::all()) {
        ASSERT_TRUE(r->mesh);
        ASSERT_NE(r->material(), nullptr);
        ++renderers;
    }
    EXPECT_EQ(renderers, town.meshRenderers);
    // Batching keeps the draw calls to a few per material and area, not one per piece.
    EXPECT_LT(town.meshRenderers, static_cast<int>(layout.pieces.size()) / 5);
    std::printf("town: %d renderers, %d triangles\n", town.meshRenderers, town.triangles);
}

TEST_F(TownBuilderTest, CustomersCanWalkFromTheStopToEveryStand) {
    TownBuilder::Options headless;
    headless.meshes = false;
    const TownScene town = TownBuilder::build(layout, headless);
    const auto t0 = std::chrono::steady_clock::now();
    const auto mesh = eng::NavMesh::bake(town.navGeometry);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_TRUE(mesh);
    std::printf("town navmesh: %d polygons in %.2f s\n", mesh->polygonCount(), secs);
    const glm::vec3 stop = layout.point("bus.stopMarker").position;
    for (const TownDealership& d : layout.dealerships)
        for (int i = 0; i < d.exposers; ++i) {
            const std::string name =
                "dealer" + std::to_string(d.number) + ".exposer" + std::to_string(i) + ".stand";
            SCOPED_TRACE(name);
            eng::NavMeshPath path;
            EXPECT_EQ(mesh->calculatePath(stop, layout.point(name).position, path),
                      eng::NavMeshPathStatus::Complete);
            // The walk goes through the door, not across the lawn or through a wall: it is
            // longer than the straight line but not absurdly so.
            EXPECT_LT(path.length(), 3.0f * glm::distance(stop, layout.point(name).position) + 20.0f);
        }
    // The pavement does not leak onto the road: the bus lane has no walkway (except zebras).
    eng::NavMeshHit hit;
    EXPECT_FALSE(mesh->samplePosition(layout.point("bus.stop").position + glm::vec3(0, 0, 40), 0.5f, hit));
}

} // namespace

TEST_F(TownBuilderTest, WallsStandWhereTheGroundEnds) {
    TownBuilder::Options headless;
    headless.meshes = false;
    TownBuilder::build(layout, headless);
    // Walk outward from the player's spawn along each axis: the last ground under
    // the ray is followed by a wall, never by an open drop.
    const glm::vec3 dirs[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& d : dirs) {
        SCOPED_TRACE(testing::Message() << d.x << "," << d.z);
        glm::vec3 p(-6, 0, 8);
        eng::RaycastHit hit;
        float lastGround = 0;
        for (float s = 0; s < 2000; s += 5) {
            // From high above, so roofs count as the town going on.
            if (eng::Physics::raycast(glm::vec3(-6, 80, 8) + d * s, {0, -1, 0}, hit, 100.0f))
                lastGround = s;
            else
                break;
        }
        ASSERT_GT(lastGround, 50.0f);
        // The last sample may be the wall's own top: look outward from just before it.
        p = glm::vec3(-6, 0, 8) + d * (lastGround - 5) + glm::vec3(0, 1, 0);
        ASSERT_TRUE(eng::Physics::raycast(p, d, hit, 20.0f));
        EXPECT_NEAR(hit.normal.y, 0.0f, 0.01f);
    }
}

TEST_F(TownBuilderTest, GroundHasItsOwnLayerAndTheCarriagewayIsTaggedStreet) {
    TownBuilder::Options headless;
    headless.meshes = false;
    const TownScene town = TownBuilder::build(layout, headless);
    ASSERT_FALSE(layout.roads.empty());
    const glm::vec2 road = layout.roads[0].center();
    eng::RaycastHit hit;
    ASSERT_TRUE(groundBelow({road.x, 0, road.y}, hit));
    EXPECT_EQ(hit.collider->gameObject()->layer(), kGroundLayer);
    EXPECT_TRUE(hit.collider->gameObject()->compareTag(kStreetTag));

    const glm::vec3 spawn = town.point("player.spawn")->transform().position();
    ASSERT_TRUE(groundBelow(spawn, hit));
    EXPECT_EQ(hit.collider->gameObject()->layer(), kGroundLayer) << "sidewalks are ground";
    EXPECT_FALSE(hit.collider->gameObject()->compareTag(kStreetTag)) << "but not street";

    // Every ground piece on the ground layer, no obstacle on it.
    int grounds = 0, obstacles = 0;
    std::vector<eng::Transform*> open{&town.root->transform()};
    while (!open.empty()) {
        eng::Transform* t = open.back();
        open.pop_back();
        for (eng::Transform* c : t->children())
            open.push_back(c);
        const eng::GameObject* go = t->gameObject();
        if (go->name() == "Suolo") {
            ++grounds;
            EXPECT_EQ(go->layer(), kGroundLayer);
        } else if (go->name() == "Ostacolo") {
            ++obstacles;
            EXPECT_NE(go->layer(), kGroundLayer);
        }
    }
    EXPECT_GT(grounds, 5);
    EXPECT_GT(obstacles, 100);
}
