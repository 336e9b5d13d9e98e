#include "tests/testsupport/NavGeometry.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/nav/NavMesh.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

using eng::NavMesh;
using eng::NavMeshPath;
using eng::NavMeshPathStatus;
using testsupport::FloorPlate;
using testsupport::NavBox;

namespace {

std::shared_ptr<NavMesh> bakeOrDie(const std::vector<eng::NavGeometry>& geo,
                                   const std::filesystem::path& cache = {}) {
    auto m = NavMesh::bake(geo, {}, cache);
    EXPECT_NE(m, nullptr);
    return m;
}

// A 20 m floor with a wall across x = 0 that leaves a gap at z in [6, 10].
std::vector<eng::NavGeometry> walledFloor() {
    return {FloorPlate({0, 0, 0}, 20), NavBox({-0.3f, 0, -10}, {0.3f, 3, 6})};
}

} // namespace

TEST(NavMesh, OpenFloorGivesStraightCompletePath) {
    auto mesh = bakeOrDie({FloorPlate({0, 0, 0}, 20)});
    ASSERT_TRUE(mesh);
    NavMeshPath path;
    ASSERT_EQ(mesh->calculatePath({-8, 0, -8}, {8, 0, 8}, path), NavMeshPathStatus::Complete);
    ASSERT_GE(path.corners.size(), 2u);
    EXPECT_NEAR(path.corners.front().x, -8, 0.2f);
    EXPECT_NEAR(path.corners.back().z, 8, 0.2f);
    EXPECT_NEAR(path.length(), glm::distance(glm::vec3(-8, 0, -8), glm::vec3(8, 0, 8)), 0.3f);

    eng::NavMeshHit hit;
    EXPECT_FALSE(mesh->raycast({-8, 0, 0}, {8, 0, 0}, hit));
}

TEST(NavMesh, WallIsWalkedAroundAndBlocksRays) {
    auto mesh = bakeOrDie(walledFloor());
    ASSERT_TRUE(mesh);
    NavMeshPath path;
    ASSERT_EQ(mesh->calculatePath({-5, 0, -5}, {5, 0, -5}, path), NavMeshPathStatus::Complete);
    // Around the wall's end at z = 6 (plus the agent's radius): far longer than 10 m.
    EXPECT_GT(path.length(), 2 * glm::distance(glm::vec2(-5, -5), glm::vec2(0, 6.4f)) - 0.5f);
    bool throughGap = false;
    for (glm::vec3 c : path.corners)
        throughGap |= c.z > 6.0f;
    EXPECT_TRUE(throughGap);

    eng::NavMeshHit hit;
    ASSERT_TRUE(mesh->raycast({-5, 0, -5}, {5, 0, -5}, hit));
    EXPECT_NEAR(hit.position.x, -0.7f, 0.3f); // wall face less the agent radius
    EXPECT_FALSE(mesh->raycast({-5, 0, 8}, {5, 0, 8}, hit));
}

TEST(NavMesh, SeparateIslandIsNotReachedInFull) {
    auto mesh = bakeOrDie({FloorPlate({-6, 0, 0}, 10), FloorPlate({10, 0, 0}, 10)});
    ASSERT_TRUE(mesh);
    NavMeshPath path;
    const NavMeshPathStatus st = mesh->calculatePath({-8, 0, 0}, {10, 0, 0}, path);
    ASSERT_NE(st, NavMeshPathStatus::Complete);
    if (st == NavMeshPathStatus::Partial) {
        ASSERT_FALSE(path.corners.empty());
        EXPECT_LT(path.corners.back().x, -0.5f); // stops at the edge of the start island
    }
}

TEST(NavMesh, OffMeshPointsGiveInvalidPaths) {
    auto mesh = bakeOrDie({FloorPlate({0, 0, 0}, 20)});
    ASSERT_TRUE(mesh);
    NavMeshPath path;
    EXPECT_EQ(mesh->calculatePath({-8, 0, -8}, {60, 0, 60}, path), NavMeshPathStatus::Invalid);
    EXPECT_TRUE(path.corners.empty());
    EXPECT_EQ(mesh->calculatePath({NAN, 0, 0}, {0, 0, 0}, path), NavMeshPathStatus::Invalid);
}

TEST(NavMesh, SamplePositionSnapsToTheSurface) {
    auto mesh = bakeOrDie({FloorPlate({0, 0, 0}, 20), NavBox({3, 0, 3}, {7, 1, 7})});
    ASSERT_TRUE(mesh);
    struct Case {
        glm::vec3 p;
        float reach;
        bool found;
        float y;
    } cases[] = {
        {{2, 1.0f, -2}, 2, true, 0}, // above the floor
        {{5, 1.6f, 5}, 2, true, 1},  // above the box top
        {{2, 0, -9.9f}, 2, true, 0}, // near the edge: moves in by the agent radius
        {{2, 5, 2}, 2, false, 0},    // too high for the reach
        {{40, 0, 40}, 5, false, 0},  // far off the mesh
        {{0, 0, 0}, -1, false, 0},   // nonsense reach
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << "," << c.p.z);
        eng::NavMeshHit hit;
        ASSERT_EQ(mesh->samplePosition(c.p, c.reach, hit), c.found);
        if (!c.found) continue;
        EXPECT_NEAR(hit.position.y, c.y, 0.25f);
        EXPECT_LE(hit.distance, c.reach);
        EXPECT_GE(hit.position.z, -10 + 0.35f);
    }
}

TEST(NavMesh, FloorsOfEitherWindingAreWalkable) {
    eng::NavGeometry flipped = FloorPlate({0, 0, 0}, 10);
    for (size_t i = 0; i < flipped.indices.size(); i += 3)
        std::swap(flipped.indices[i + 1], flipped.indices[i + 2]);
    auto mesh = bakeOrDie({flipped});
    ASSERT_TRUE(mesh);
    NavMeshPath path;
    EXPECT_EQ(mesh->calculatePath({-3, 0, -3}, {3, 0, 3}, path), NavMeshPathStatus::Complete);
}

TEST(NavMesh, TransformsPlaceTheGeometry) {
    eng::NavGeometry g = FloorPlate({0, 0, 0}, 10);
    g.transform = glm::translate(glm::mat4(1.0f), glm::vec3(100, 2, 0));
    auto mesh = bakeOrDie({g});
    ASSERT_TRUE(mesh);
    eng::NavMeshHit hit;
    ASSERT_TRUE(mesh->samplePosition({100, 2.5f, 0}, 1, hit));
    EXPECT_NEAR(hit.position.y, 2, 0.25f);
    EXPECT_FALSE(mesh->samplePosition({0, 0, 0}, 1, hit));
}

TEST(NavMesh, NothingWalkableGivesNoMesh) {
    EXPECT_EQ(NavMesh::bake({}), nullptr);
    EXPECT_EQ(NavMesh::bake({NavBox({0, 0, 0}, {0.2f, 5, 0.2f})}),
              nullptr); // a post is too small to stand on
}

TEST(NavMesh, BakesAreCachedByContent) {
    const auto dir =
        std::filesystem::path(AUTOSALONE_BINARY_DIR) / ("test-navcache-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    auto geo = walledFloor();

    auto first = bakeOrDie(geo, dir);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->loadedFromCache());
    auto again = bakeOrDie(geo, dir);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->loadedFromCache());
    EXPECT_EQ(again->polygonCount(), first->polygonCount());
    NavMeshPath a, b;
    first->calculatePath({-5, 0, -5}, {5, 0, -5}, a);
    again->calculatePath({-5, 0, -5}, {5, 0, -5}, b);
    EXPECT_FLOAT_EQ(a.length(), b.length());

    // Moved geometry or other settings are another key.
    auto moved = geo;
    moved[1].transform = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 1));
    EXPECT_NE(NavMesh::contentHash(moved, {}), NavMesh::contentHash(geo, {}));
    eng::NavMeshSettings wide;
    wide.agentRadius = 0.6f;
    EXPECT_NE(NavMesh::contentHash(geo, wide), NavMesh::contentHash(geo, {}));

    // A damaged cache file is baked over, not trusted.
    for (auto& f : std::filesystem::directory_iterator(dir)) {
        std::ofstream out(f.path(), std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(40);
        out.write("garbage-garbage-garbage-garbage", 31);
    }
    auto repaired = bakeOrDie(geo, dir);
    ASSERT_TRUE(repaired);
    EXPECT_FALSE(repaired->loadedFromCache());
    NavMeshPath c;
    EXPECT_EQ(repaired->calculatePath({-5, 0, -5}, {5, 0, -5}, c), NavMeshPathStatus::Complete);
    // Cut short.
    for (auto& f : std::filesystem::directory_iterator(dir))
        std::filesystem::resize_file(f.path(), 30);
    auto cut = bakeOrDie(geo, dir);
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->loadedFromCache());
    std::filesystem::remove_all(dir);
}

// A mesh shipped with the program is read only for the geometry it was baked from:
// the same town reads it (same paths as baking), a changed town bakes again into the
// cache, and a shipped file that lies about its
// key or is damaged is not trusted.
TEST(NavMesh, PrebuiltMeshIsUsedOnlyForItsOwnGeometry) {
    const auto dir =
        std::filesystem::path(AUTOSALONE_BINARY_DIR) / ("test-navprebuilt-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const auto shipped = dir / "prebuilt", cache = dir / "cache";
    const auto geo = walledFloor();
    auto changed = geo;
    changed[1].transform = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -3)); // the gap moves
    const glm::vec3 from{-5, 0, -5}, to{5, 0, -5};

    ASSERT_TRUE(NavMesh::bake(geo, {}, shipped)); // as the build does: a bake stored there
    const auto shippedFile = shipped / NavMesh::cacheFileName(NavMesh::contentHash(geo, {}));
    ASSERT_TRUE(std::filesystem::exists(shippedFile));

    auto fresh = bakeOrDie(geo);
    auto read = NavMesh::bake(geo, {}, cache, shipped);
    ASSERT_TRUE(fresh && read);
    EXPECT_TRUE(read->loadedFromPrebuilt());
    NavMeshPath a, b;
    ASSERT_EQ(fresh->calculatePath(from, to, a), NavMeshPathStatus::Complete);
    ASSERT_EQ(read->calculatePath(from, to, b), NavMeshPathStatus::Complete);
    ASSERT_EQ(a.corners.size(), b.corners.size());
    for (size_t i = 0; i < a.corners.size(); ++i)
        EXPECT_EQ(a.corners[i], b.corners[i]) << i;
    EXPECT_FALSE(std::filesystem::exists(cache)) << "a prebuilt hit writes no cache";

    struct Case {
        const char* what;
        std::vector<eng::NavGeometry> geometry;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"the town changed", changed, [] {}},
        {"a file renamed to the changed town's key", changed,
         [&] {
             std::filesystem::copy_file(shippedFile,
                                        shipped / NavMesh::cacheFileName(NavMesh::contentHash(changed, {})));
         }},
        {"a damaged file", geo,
         [&] {
             std::ofstream out(shippedFile, std::ios::binary | std::ios::in | std::ios::out);
             out.seekp(60);
             out.write("garbage-garbage-garbage", 23);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(cache);
        c.spoil();
        auto rebuilt = NavMesh::bake(c.geometry, {}, cache, shipped);
        ASSERT_TRUE(rebuilt);
        EXPECT_FALSE(rebuilt->loadedFromPrebuilt());
        EXPECT_FALSE(rebuilt->loadedFromCache());
        auto expected = bakeOrDie(c.geometry);
        NavMeshPath got, want;
        EXPECT_EQ(rebuilt->calculatePath(from, to, got), expected->calculatePath(from, to, want));
        EXPECT_FLOAT_EQ(got.length(), want.length());
        // The new bake went to the cache, and the next start reads it from there.
        EXPECT_TRUE(NavMesh::bake(c.geometry, {}, cache, shipped)->loadedFromCache());
    }
    // The changed town's path goes round the moved wall, so the two bakes really differ.
    NavMeshPath moved;
    bakeOrDie(changed)->calculatePath(from, to, moved);
    EXPECT_GT(std::abs(moved.length() - a.length()), 0.5f);
    std::filesystem::remove_all(dir);
}
