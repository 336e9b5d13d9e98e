#include "engine/math/LoopSpline.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr float kPi = 3.14159265f;

// A circle of radius 20 about the origin in the ground plane, travelled counter-clockwise
// seen from above (from +x toward +z), through 12 points.
eng::LoopSpline circle() {
    std::vector<glm::vec3> pts;
    for (int i = 0; i < 12; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 12;
        pts.push_back({20 * std::cos(a), 0, 20 * std::sin(a)});
    }
    return eng::LoopSpline(pts, 0.25f);
}

} // namespace

TEST(LoopSplineTest, CircleLengthAndPointsByDistance) {
    const eng::LoopSpline s = circle();
    ASSERT_FALSE(s.empty());
    EXPECT_NEAR(s.length(), 2 * kPi * 20, 0.5f);
    // Equal steps of distance are equal arcs: the point at a quarter lap is a quarter turn on.
    for (float frac : {0.0f, 0.25f, 0.5f, 0.75f}) {
        SCOPED_TRACE(frac);
        const glm::vec3 p = s.pointAtDistance(frac * s.length());
        const float a = 2 * kPi * frac;
        EXPECT_NEAR(p.x, 20 * std::cos(a), 0.2f);
        EXPECT_NEAR(p.z, 20 * std::sin(a), 0.2f);
        EXPECT_NEAR(glm::length(p), 20, 0.1f); // the curve passes round, not cutting corners
    }
    // Consecutive metres are a metre apart along the whole lap.
    for (float d = 0; d < s.length() - 1; d += 1)
        ASSERT_NEAR(glm::length(s.pointAtDistance(d + 1) - s.pointAtDistance(d)), 1.0f, 0.01f) << d;
}

TEST(LoopSplineTest, DistancesWrapAroundTheLoop) {
    const eng::LoopSpline s = circle();
    const float L = s.length();
    for (float d : {3.0f, 50.0f}) {
        SCOPED_TRACE(d);
        const glm::vec3 p = s.pointAtDistance(d);
        for (float other : {d + L, d - L, d + 3 * L, d - 5 * L})
            EXPECT_LT(glm::length(s.pointAtDistance(other) - p), 1e-2f) << other;
    }
    EXPECT_NEAR(s.wrap(-1.0f), L - 1.0f, 1e-3f);
    EXPECT_GE(s.wrap(-L), 0.0f);
    EXPECT_LT(s.wrap(-L), L);
    // The seam is smooth: just before the end and just after the start are neighbours.
    EXPECT_NEAR(glm::length(s.pointAtDistance(L - 0.5f) - s.pointAtDistance(0.5f)), 1.0f, 0.02f);
}

TEST(LoopSplineTest, TangentFollowsTheDirectionOfTravel) {
    const eng::LoopSpline s = circle();
    for (float d = 0; d < s.length(); d += 7.3f) {
        const glm::vec3 p = s.pointAtDistance(d), t = s.directionAtDistance(d);
        ASSERT_NEAR(glm::length(t), 1.0f, 1e-4f);
        EXPECT_NEAR(glm::dot(t, glm::normalize(p)), 0.0f, 0.03f) << d; // perpendicular to the radius
        // Counter-clockwise from +x toward +z: along (-z, x) of the point.
        EXPECT_GT(glm::dot(t, glm::vec3(-p.z, 0, p.x)), 0.0f) << d;
    }
}

TEST(LoopSplineTest, ClosestPointOnTheLoop) {
    const eng::LoopSpline s = circle();
    struct Case {
        glm::vec3 probe;
        float angle; // of the expected nearest point, radians
    };
    const Case cases[] = {
        {{30, 0, 0}, 0},              // outside
        {{0, 0, 5}, kPi / 2},         // inside
        {{-21, 4, 0.5f}, kPi},        // above the plane
        {{0.1f, 0, -40}, 3 * kPi / 2} // far away
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        const float d = s.closestDistance(c.probe);
        EXPECT_NEAR(d, c.angle / (2 * kPi) * s.length(), 0.6f);
        const glm::vec3 q = s.closestPoint(c.probe);
        EXPECT_NEAR(glm::length(q), 20, 0.1f);
    }
    // Just before the seam the answer is near the end, not snapped to 0.
    const glm::vec3 late = s.pointAtDistance(s.length() - 2);
    EXPECT_NEAR(s.closestDistance(late + glm::vec3(0, 1, 0)), s.length() - 2, 0.05f);
}

TEST(LoopSplineTest, StraightRunsStayStraightBetweenRoundedCorners) {
    // A 100 x 60 rectangle with every corner cut 6 m and a point every 10 m along the
    // sides: the curve keeps to the sides (no bulge into the next lane).
    std::vector<glm::vec3> pts;
    const glm::vec2 c[4] = {{0, 0}, {0, 60}, {100, 60}, {100, 0}};
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 prev = c[(i + 3) % 4], cur = c[i], next = c[(i + 1) % 4];
        const glm::vec2 a = cur + glm::normalize(prev - cur) * 6.0f,
                        b = cur + glm::normalize(next - cur) * 6.0f;
        pts.push_back({a.x, 0, a.y});
        pts.push_back({b.x, 0, b.y});
        const glm::vec2 end = next + glm::normalize(cur - next) * 6.0f;
        const int parts = static_cast<int>(glm::length(end - b) / 10.0f);
        for (int k = 1; k < parts; ++k) {
            const glm::vec2 p = b + (end - b) * (static_cast<float>(k) / static_cast<float>(parts));
            pts.push_back({p.x, 0, p.y});
        }
    }
    const eng::LoopSpline s(pts);
    // Away from the corners the left side is the line x = 0 (the cut corners swing out a
    // few decimetres where they meet the sides).
    for (float d = 0; d < s.length(); d += 0.5f) {
        const glm::vec3 p = s.pointAtDistance(d);
        if (p.x < 50 && p.z > 20 && p.z < 40) {
            ASSERT_NEAR(p.x, 0.0f, 0.05f) << d;
        }
    }
    for (float z : {25.0f, 30.0f, 35.0f})
        EXPECT_NEAR(s.pointAtDistance(s.closestDistance({0, 0, z})).x, 0.0f, 0.05f) << z;
}

TEST(LoopSplineTest, TooFewPointsGiveAnEmptySpline) {
    for (const std::vector<glm::vec3>& pts :
         {std::vector<glm::vec3>{}, std::vector<glm::vec3>{{1, 0, 0}, {2, 0, 0}},
          std::vector<glm::vec3>{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {5, 0, 0}}}) {
        const eng::LoopSpline s(pts);
        EXPECT_TRUE(s.empty());
        EXPECT_EQ(s.length(), 0.0f);
        EXPECT_EQ(s.wrap(12.0f), 0.0f);
        const glm::vec3 p = s.pointAtDistance(5);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
        EXPECT_EQ(s.closestDistance({3, 0, 3}), 0.0f);
    }
}

// The nearest point is found without looking at every segment: over a long winding loop
// and probes near it, far from it and inside its bends, no point of the curve may be nearer.
TEST(LoopSplineTest, ClosestDistanceFindsTheNearestOfTheWholeLoop) {
    std::vector<glm::vec3> pts;
    for (int i = 0; i < 40; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 40;
        const float r = 120 + 40 * std::sin(5 * a); // five bends in and out
        pts.push_back({r * std::cos(a), 2 * std::sin(3 * a), r * std::sin(a)});
    }
    const eng::LoopSpline s(pts, 0.5f);
    ASSERT_GT(s.length(), 1000.0f);
    std::vector<glm::vec3> curve;
    for (float d = 0; d < s.length(); d += 0.05f)
        curve.push_back(s.pointAtDistance(d));
    for (float x = -300; x <= 300; x += 37.5f)
        for (float z = -300; z <= 300; z += 37.5f) {
            const glm::vec3 probe{x, 1, z};
            float nearest = INFINITY;
            for (const glm::vec3& c : curve)
                nearest = std::min(nearest, glm::length(probe - c));
            const float found = glm::length(probe - s.pointAtDistance(s.closestDistance(probe)));
            ASSERT_LE(found, nearest + 1e-3f) << x << ", " << z;
        }
}
