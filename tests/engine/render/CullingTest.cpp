// The sun's shadow map covers what the view shows, keeps its texels fixed as the camera
// turns, and skips casters that cannot matter.
#include "engine/render/Culling.h"

#include <gtest/gtest.h>

#include <array>
#include <glm/gtc/quaternion.hpp>
#include <set>
#include <vector>

namespace {

const glm::vec3 kSun = glm::normalize(glm::vec3(0.3f, -0.77f, 0.55f)); // the way the light travels
constexpr int kMap = 2048;

glm::quat yaw(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)) *
           glm::angleAxis(glm::radians(12.0f), glm::vec3(1, 0, 0)); // a little downwards
}

eng::ShadowFit fit(glm::vec3 eye, float yawDegrees) {
    return eng::fitShadowMap(eye, yaw(yawDegrees), 60.0f, 16.0f / 9.0f, 0.3f, 70.0f, kSun, kMap, 150.0f);
}

glm::vec3 mapUv(const eng::ShadowFit& f, glm::vec3 world) {
    const glm::vec4 c = f.viewProjection * glm::vec4(world, 1.0f);
    return glm::vec3(c) / c.w * 0.5f + 0.5f;
}

TEST(ShadowFitTest, EveryPointOfTheShadowedSliceLiesInTheDrawnRegion) {
    for (float y : {0.0f, 37.0f, 135.0f, 260.0f}) {
        const glm::vec3 eye(12.0f, 1.7f, -40.0f);
        const eng::ShadowFit f = fit(eye, y);
        const float ty = std::tan(glm::radians(30.0f)), tx = ty * 16.0f / 9.0f;
        for (float z : {0.3f, 10.0f, 35.0f, 70.0f})
            for (float sx : {-1.0f, -0.5f, 0.0f, 1.0f})
                for (float sy : {-1.0f, 0.0f, 1.0f}) {
                    const glm::vec3 p = mapUv(f, eye + yaw(y) * glm::vec3(sx * tx * z, sy * ty * z, z));
                    EXPECT_GT(p.x, f.region.x) << "yaw " << y << " z " << z;
                    EXPECT_LT(p.x, f.region.z) << "yaw " << y << " z " << z;
                    EXPECT_GT(p.y, f.region.y) << "yaw " << y << " z " << z;
                    EXPECT_LT(p.y, f.region.w) << "yaw " << y << " z " << z;
                    EXPECT_GT(p.z, 0.0f);
                    EXPECT_LT(p.z, 1.0f);
                }
        EXPECT_GE(f.region.x, 0.0f);
        EXPECT_LE(f.region.z, 1.0f);
        // The point of drawing a region: a level view covers well under the whole map.
        EXPECT_LT((f.region.z - f.region.x) * (f.region.w - f.region.y), 0.7f) << "yaw " << y;
    }
}

TEST(ShadowFitTest, TexelsKeepTheirSizeAndGridAsTheCameraTurnsAndMoves) {
    const eng::ShadowFit a = fit({0, 1.7f, 0}, 0.0f);
    const eng::ShadowFit b = fit({0.013f, 1.7f, 0.021f}, 73.0f);
    EXPECT_FLOAT_EQ(a.texel, b.texel);
    // A world point lands on the same place within a texel in both maps.
    const glm::vec3 p(5.0f, 0.0f, 20.0f);
    const glm::vec2 ta = glm::vec2(mapUv(a, p)) * float(kMap), tb = glm::vec2(mapUv(b, p)) * float(kMap);
    const glm::vec2 fa = ta - glm::floor(ta), fb = tb - glm::floor(tb);
    EXPECT_NEAR(fa.x, fb.x, 0.02f);
    EXPECT_NEAR(fa.y, fb.y, 0.02f);
}

TEST(ShadowFitTest, CastersUpSunOfTheViewAreKeptAndThoseBesideItCulled) {
    const glm::vec3 eye(0, 1.7f, 0);
    const eng::ShadowFit f = fit(eye, 0.0f);
    const eng::FrustumPlanes casters = eng::FrustumPlanes::fromMatrix(f.cullProjection);
    const glm::vec3 ground(0, 0, 30);              // in view
    const glm::vec3 upSun = ground - kSun * 60.0f; // a tall thing's top, 60 m towards the sun
    EXPECT_TRUE(casters.intersects(upSun - glm::vec3(1), upSun + glm::vec3(1)));
    EXPECT_TRUE(casters.intersects(ground - glm::vec3(1), ground + glm::vec3(1)));
    const glm::vec3 behind(0, 0, -60), aside(-150, 0, 30);
    EXPECT_FALSE(casters.intersects(behind - glm::vec3(1), behind + glm::vec3(1)));
    EXPECT_FALSE(casters.intersects(aside - glm::vec3(1), aside + glm::vec3(1)));
}

TEST(ShadowFitTest, OnlyCastersTooSmallToShowAreNegligible) {
    struct Case {
        glm::vec3 centre;
        float halfSize;
        bool negligible;
    };
    const Case cases[] = {
        {{0, 0, 5}, 0.01f, true},    // under a texel
        {{0, 0, 5}, 0.5f, false},    // a bin beside the player
        {{0, 0, 60}, 0.5f, false},   // a bench down the street
        {{0, 0, 200}, 0.3f, true},   // a bin far away
        {{0, 0, 0}, 40.0f, false},   // a block the eye stands in
        {{0, 0, 300}, 20.0f, false}, // a building far away
    };
    for (const Case& c : cases)
        EXPECT_EQ(eng::isNegligibleCaster(c.centre - glm::vec3(c.halfSize), c.centre + glm::vec3(c.halfSize),
                                          glm::vec3(0), 0.08f, 0.006f),
                  c.negligible)
            << c.centre.z << " " << c.halfSize;
}

// A 2 x 1 panel 2 m in front of the eye: what it hides grows with the distance behind it.
TEST(ShadowFitTest, OnlyBoxesClearOfTheDrawnRegionTakeNoShadow) {
    const glm::vec3 eye(12.0f, 1.7f, -40.0f);
    const eng::ShadowFit f = fit(eye, 37.0f);
    const glm::mat4 bias(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1);
    const glm::mat4 shadow = bias * f.viewProjection;
    auto reaches = [&](glm::vec3 p, float half, float margin) {
        return eng::reachesShadowRegion(shadow, f.region, p - glm::vec3(half), p + glm::vec3(half), margin);
    };
    // Anything the view shows within the shadow distance may be shadowed.
    for (float z : {1.0f, 20.0f, 69.0f})
        EXPECT_TRUE(reaches(eye + yaw(37.0f) * glm::vec3(0, 0, z), 0.0f, 0.0f)) << z;
    // Far behind the eye the map holds nothing for it.
    EXPECT_FALSE(reaches(eye - yaw(37.0f) * glm::vec3(0, 0, 300.0f), 1.0f, 0.1f));
    // Just past the region's edge along the map's x: out, unless the margin reaches back in.
    const glm::vec3 across = glm::normalize(glm::vec3(glm::inverse(shadow) * glm::vec4(1, 0, 0, 0)));
    glm::vec3 p = eye + yaw(37.0f) * glm::vec3(0, 0, 20.0f);
    while (mapUv(f, p).x < f.region.z)
        p += across * 0.05f;
    p += across * 1.0f;
    EXPECT_FALSE(reaches(p, 0.2f, 0.0f));
    EXPECT_TRUE(reaches(p, 0.2f, 1.0f));
}

TEST(OcclusionVolumeTest, HidesOnlyBoxesWhollyBehindThePanel) {
    const std::array<glm::vec3, 4> panel = {glm::vec3(-1, -0.5f, 2), glm::vec3(1, -0.5f, 2),
                                            glm::vec3(1, 0.5f, 2), glm::vec3(-1, 0.5f, 2)};
    struct Case {
        glm::vec3 eye, centre, half;
        bool hidden;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 10}, {1, 1, 1}, true},             // straight behind
        {{0, 0, 0}, {3.5f, 0, 10}, {0.4f, 0.4f, 0.4f}, true}, // off centre, still in the panel's shadow
        {{0, 0, 0}, {5, 0, 10}, {0.4f, 0.4f, 0.4f}, false},   // one side sticks out
        {{0, 0, 0}, {0, 0, 10}, {0.5f, 3, 0.5f}, false},      // taller than the panel hides
        {{0, 0, 0}, {0, 0, 1.5f}, {0.2f, 0.2f, 0.2f}, false}, // between the eye and the panel
        {{0, 0, 0}, {0, 0, 2}, {0.1f, 0.1f, 0.1f}, false},    // through the panel
        {{0, 0, 0}, {0, 0, -10}, {1, 1, 1}, false},           // behind the eye
        {{0, 0, 4}, {0, 0, -5}, {1, 1, 1}, true},             // seen from the other side
        {{5, 0, 2}, {-5, 0, 2}, {0.5f, 0.5f, 0.5f}, false},   // the eye in the panel's plane
    };
    for (const Case& c : cases) {
        const eng::OcclusionVolume v = eng::OcclusionVolume::behind(c.eye, panel);
        EXPECT_EQ(v.hides(c.centre - c.half, c.centre + c.half), c.hidden)
            << "eye " << c.eye.x << "," << c.eye.z << " box at " << c.centre.x << "," << c.centre.y << ","
            << c.centre.z;
    }
}

TEST(TriangleClusterTest, EveryTriangleLandsInOneSmallClusterThatBoundsIt) {
    // A strip of quads 100 m long, and one triangle pointing past the vertices.
    std::vector<glm::vec3> positions;
    std::vector<uint32_t> indices;
    for (uint32_t q = 0; q < 500; ++q) {
        const float x = float(q) * 0.2f;
        positions.insert(positions.end(), {{x, 0, 0}, {x + 0.2f, 0, 0}, {x, 1, 0}, {x + 0.2f, 1, 0}});
        indices.insert(indices.end(), {4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 1, 4 * q + 3, 4 * q + 2});
    }
    indices.insert(indices.end(), {0, 1, 999999});
    std::vector<uint32_t> regrouped;
    const auto clusters = eng::clusterTriangles(positions, indices, 64, regrouped);
    ASSERT_EQ(regrouped.size(), indices.size());

    std::multiset<std::array<uint32_t, 3>> before, after;
    for (size_t k = 0; k < indices.size(); k += 3)
        before.insert({indices[k], indices[k + 1], indices[k + 2] < positions.size() ? indices[k + 2] : 0});
    uint32_t next = 0;
    for (const eng::TriangleCluster& c : clusters) {
        EXPECT_EQ(c.firstIndex, next) << "clusters follow each other";
        EXPECT_LE(c.indexCount, 64u * 3);
        EXPECT_EQ(c.indexCount % 3, 0u);
        next = c.firstIndex + c.indexCount;
        for (uint32_t k = c.firstIndex; k < next; k += 3) {
            after.insert({regrouped[k], regrouped[k + 1], regrouped[k + 2]});
            for (uint32_t j = k; j < k + 3; ++j) {
                const glm::vec3 p = positions[regrouped[j]];
                EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, c.boxMin)) &&
                            glm::all(glm::lessThanEqual(p, c.boxMax)));
            }
        }
        EXPECT_LT(c.boxMax.x - c.boxMin.x, 20.0f) << "a cluster holds neighbours, not a slice of the whole";
    }
    EXPECT_EQ(next, regrouped.size());
    EXPECT_EQ(before, after);
}

} // namespace
