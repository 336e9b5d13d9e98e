#include "engine/math/Rotation.h"

#include <gtest/gtest.h>

using namespace eng::math;

namespace {

const glm::vec3 kForward(0, 0, 1);
const glm::vec3 kUp(0, 1, 0);

void expectVec(glm::vec3 a, glm::vec3 b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Same rotation (q and -q are the same orientation).
void expectSameRotation(glm::quat a, glm::quat b, float eps = 1e-4f) {
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, eps) << "angle " << angle(a, b);
}

} // namespace

TEST(Rotation, EulerAxisConvention) {
    struct Case {
        glm::vec3 euler, in, out;
    } cases[] = {
        {{90, 0, 0}, kForward, {0, -1, 0}}, // pitch down
        {{0, 90, 0}, kForward, {1, 0, 0}},  // yaw right
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}}, // roll
        {{0, 180, 0}, kForward, {0, 0, -1}},
        {{-90, 0, 0}, kForward, {0, 1, 0}},
        // z applied first, then x, then y: roll 90 then yaw 90 sends +x to +y, unchanged by yaw.
        {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},
        // x before y: pitch 90 sends +y to +z, then yaw 90 sends it to +x.
        {{90, 90, 0}, kUp, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "euler " << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        expectVec(quatFromEuler(c.euler) * c.in, c.out);
    }
    expectVec(angleAxis(90, glm::vec3(0, 5, 0)) * kForward, {1, 0, 0});
    expectSameRotation(angleAxis(30, glm::vec3(0)), glm::quat(1, 0, 0, 0));
}

TEST(Rotation, EulerRoundTripReadsInZeroTo360) {
    struct Case {
        glm::vec3 in, out;
    } cases[] = {
        {{30, 45, 60}, {30, 45, 60}}, {{-10, 0, 0}, {350, 0, 0}}, {{10, -20, -30}, {10, 340, 330}},
        {{0, 360, 0}, {0, 0, 0}},     {{0, 0, 0}, {0, 0, 0}},     {{80, 200, 10}, {80, 200, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
        const glm::vec3 e = eulerFromQuat(quatFromEuler(c.in));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
            // 359.9999 and 0 are the same angle.
            EXPECT_NEAR(std::remainder(e[i] - c.out[i], 360.0f), 0.0f, 1e-2f) << "axis " << i;
        }
    }
}

TEST(Rotation, EulerReadBackAtStraightDownKeepsTheOrientation) {
    for (glm::vec3 in : {glm::vec3(90, 30, 0), glm::vec3(90, 30, 20), glm::vec3(-90, 10, 40)}) {
        const glm::quat q = quatFromEuler(in);
        expectSameRotation(quatFromEuler(eulerFromQuat(q)), q, 1e-3f);
    }
}

TEST(Rotation, LookRotation) {
    // Forward lands on the given direction, and up stays as near +y as possible.
    for (glm::vec3 f : {glm::vec3(1, 0, 0), glm::vec3(0, 0, -1), glm::vec3(1, 1, 1), glm::vec3(-3, -1, 2)}) {
        SCOPED_TRACE(testing::Message() << f.x << "," << f.y << "," << f.z);
        const glm::quat q = lookRotation(f);
        expectVec(q * kForward, glm::normalize(f));
        EXPECT_NEAR((q * glm::vec3(1, 0, 0)).y, 0.0f, 1e-5f); // no roll
        EXPECT_GT((q * kUp).y, 0.0f);
    }
    expectSameRotation(lookRotation(glm::vec3(1, 0, 0)), quatFromEuler({0, 90, 0}));
    expectSameRotation(lookRotation(glm::vec3(0, -1, 1)), quatFromEuler({45, 0, 0}));
    // A custom up: looking along +z with +x as up is a roll of -90.
    expectVec(lookRotation(kForward, glm::vec3(1, 0, 0)) * kUp, {1, 0, 0});
}

TEST(Rotation, LookRotationDegenerateInputs) {
    expectSameRotation(lookRotation(glm::vec3(0)), glm::quat(1, 0, 0, 0));
    // Straight up: the shortest turn from +z, a pitch of -90.
    const glm::quat up = lookRotation(glm::vec3(0, 2, 0));
    expectVec(up * kForward, {0, 1, 0});
    expectSameRotation(up, quatFromEuler({-90, 0, 0}));
    expectVec(lookRotation(glm::vec3(0, -1, 0)) * kForward, {0, -1, 0});
}

TEST(Rotation, FromToRotation) {
    expectVec(fromToRotation(kForward, glm::vec3(0, 3, 0)) * kForward, {0, 1, 0});
    expectVec(fromToRotation(glm::vec3(1, 2, 3), glm::vec3(-2, 0, 1)) * glm::normalize(glm::vec3(1, 2, 3)),
              glm::normalize(glm::vec3(-2, 0, 1)));
    expectVec(fromToRotation(kForward, -kForward) * kForward, -kForward); // opposite: half turn
    expectSameRotation(fromToRotation(kForward, kForward), glm::quat(1, 0, 0, 0));
}

TEST(Rotation, AngleAndRotateTowards) {
    const glm::quat a = quatFromEuler({0, 0, 0});
    const glm::quat b = quatFromEuler({0, 90, 0});
    EXPECT_NEAR(angle(a, b), 90.0f, 1e-3f);
    EXPECT_NEAR(angle(a, -a), 0.0f, 1e-6f);                          // same orientation, opposite sign
    EXPECT_NEAR(angle(a, quatFromEuler({0, 270, 0})), 90.0f, 1e-3f); // shorter way round

    struct Case {
        float maxDeg, expectYaw;
    } cases[] = {{30, 30}, {90, 90}, {200, 90}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxDeg);
        const glm::quat r = rotateTowards(a, b, c.maxDeg);
        EXPECT_NEAR(angle(a, r), c.expectYaw, 1e-2f);
        EXPECT_LE(angle(a, r), c.maxDeg + 1e-2f);
    }
    expectSameRotation(rotateTowards(b, b, 5), b);
    expectSameRotation(rotateTowards(a, b, 30), quatFromEuler({0, 30, 0}));
}

TEST(Rotation, SlerpClampsAndTakesShortArc) {
    const glm::quat a = quatFromEuler({0, 10, 0});
    const glm::quat b = quatFromEuler({0, 350, 0});
    expectSameRotation(slerp(a, b, 0.5f), glm::quat(1, 0, 0, 0));
    expectSameRotation(slerp(a, -b, 0.5f), glm::quat(1, 0, 0, 0));
    expectSameRotation(slerp(a, b, 3.0f), b);
    expectSameRotation(slerp(a, b, -1.0f), a);
    expectSameRotation(slerpUnclamped(quatFromEuler({0, 0, 0}), quatFromEuler({0, 20, 0}), 2.0f),
                       quatFromEuler({0, 40, 0}));
}
