/*
 * Checks the scalar and vector helpers of eng::math against values worked out by hand. Plain
 * functions are run through tables of cases, and a trace or message often names the failing row.
 * The smoothDamp tests step a motion frame by frame instead: the returned position and the
 * velocity, which the call updates by reference, must both be fed into the next call. No state is
 * shared between tests.
 */
#include "engine/math/Mathf.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace eng::math;

namespace {

// Compares with an absolute tolerance per axis, so a failure shows which component is off. A NaN
// component fails too.
void expectVec(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

} // namespace

TEST(Mathf, RepeatAndPingPong) {
    struct Case {
        float t, len, repeat, pingPong;
    } cases[] = {
        {370, 360, 10, 350}, {-10, 360, 350, 10}, {0, 3, 0, 0}, {4, 3, 1, 2}, {7, 3, 1, 1}, {-1, 3, 2, 1},
    };
    // repeat wraps into [0, len), also for negative t: -10 + 360 = 350. pingPong folds a wrap of
    // twice the length: for t = 7, len = 3, 7 wraps at 6 to 1, and 3 - |1 - 3| = 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t=" << c.t << " len=" << c.len);
        EXPECT_FLOAT_EQ(repeat(c.t, c.len), c.repeat);
        EXPECT_FLOAT_EQ(pingPong(c.t, c.len), c.pingPong);
    }
}

TEST(Mathf, LerpFamilyClampsWhereItShould) {
    EXPECT_FLOAT_EQ(lerp(10, 20, 1.5f), 20);
    EXPECT_FLOAT_EQ(lerp(10, 20, -1), 10);
    // Without the clamp t runs past the end: 10 + 1.5 * 10 = 25.
    EXPECT_FLOAT_EQ(lerpUnclamped(10, 20, 1.5f), 25);
    EXPECT_FLOAT_EQ(inverseLerp(10, 20, 12.5f), 0.25f);
    EXPECT_FLOAT_EQ(inverseLerp(10, 20, 30), 1);
    // Reversed ends still work, as both differences change sign: (12.5 - 20) / (10 - 20) = 0.75.
    EXPECT_FLOAT_EQ(inverseLerp(20, 10, 12.5f), 0.75f);
    EXPECT_FLOAT_EQ(inverseLerp(5, 5, 5), 0); // no division by zero
    // The short way from 350 to 10 is +20, so halfway is 360. The result is not wrapped back to 0.
    EXPECT_FLOAT_EQ(lerpAngle(350, 10, 0.5f), 360);
}

TEST(Mathf, DeltaAngleTakesShortestWay) {
    struct Case {
        float a, b, d;
    } cases[] = {
        {350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {0, 190, -170}, {720, 30, 30}, {-30, 30, 60}, {0, 0, 0},
    };
    // The answer lies in (-180, 180]. A half turn comes out positive, while 190 becomes 190 - 360
    // = -170. Whole turns drop out: 30 - 720 = -690, and two turns more give 30.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " -> " << c.b);
        EXPECT_NEAR(deltaAngle(c.a, c.b), c.d, 1e-4f);
    }
}

TEST(Mathf, MoveTowards) {
    struct Case {
        float cur, target, max, out;
    } cases[] = {
        {0, 10, 3, 3},
        {0, 10, 12, 10},
        {10, 0, 3, 7},
        {5, 5, 1, 5},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(moveTowards(c.cur, c.target, c.max), c.out);

    struct AngleCase {
        float cur, target, max, out;
    } angles[] = {
        {350, 10, 5, 355}, // across 0, forward
        {10, 350, 5, 5},   // across 0, backward
        {350, 10, 30, 10}, // within reach: the target itself, not 370
        {0, 90, 90, 90},   // exactly max: moves by max to the same place
        {0, 270, 10, -10}, // the short way is backwards
    };
    // Results stay unwrapped next to the current angle: from 0 towards 270 by 10 must give -10,
    // and the equal angle 350 would fail here.
    for (const AngleCase& c : angles) {
        SCOPED_TRACE(testing::Message() << c.cur << " -> " << c.target << " by " << c.max);
        EXPECT_NEAR(moveTowardsAngle(c.cur, c.target, c.max), c.out, 1e-4f);
    }
}

TEST(Mathf, SmoothDampConvergesWithoutOvershoot) {
    float x = 0, vel = 0;
    float prev = x;
    // 300 steps of 1/60 s are 5 s, over 16 smoothing times, which leaves ample time to settle
    // within 1e-3.
    for (int i = 0; i < 300; ++i) {
        x = smoothDamp(x, 10, vel, 0.3f, kInfinity, 1.0f / 60.0f);
        ASSERT_LE(x, 10.0f) << "overshoot at step " << i;
        ASSERT_GE(x, prev) << "went backwards at step " << i;
        prev = x;
    }
    EXPECT_NEAR(x, 10, 1e-3f);

    // From above, moving so fast that one step would carry it past the target: it stops there.
    x = 1;
    // At this speed one step of 0.02 s covers 20 units, while the target is 1 unit away.
    vel = -1000;
    x = smoothDamp(x, 0, vel, 1.0f, kInfinity, 0.02f);
    EXPECT_FLOAT_EQ(x, 0);
    // The velocity has to be cleared along with the position, or the next step would start with
    // the old speed.
    EXPECT_FLOAT_EQ(vel, 0);
}

TEST(Mathf, SmoothDampRespectsMaxSpeed) {
    float x = 0, vel = 0;
    const float dt = 0.02f, maxSpeed = 2.0f;
    // 50 steps of 0.02 s make 1 s, so at 2 units per second x can't pass 2. The lower bound of 0.5
    // shows that it does move.
    for (int i = 0; i < 50; ++i) {
        const float before = x;
        x = smoothDamp(x, 1000, vel, 0.5f, maxSpeed, dt);
        // The spring chases a target at most maxSpeed * smoothTime away, so speed stays bounded.
        ASSERT_LE((x - before) / dt, maxSpeed * 1.0001f);
    }
    EXPECT_GT(x, 0.5f);
    EXPECT_LT(x, 2.0f);
}

TEST(Mathf, SmoothDampZeroDeltaTimeIsHarmless) {
    float vel = 3;
    // With dt = 0 a velocity found by dividing the distance moved by dt would be 0 / 0, and the
    // NaN would stick in vel for later calls.
    EXPECT_FLOAT_EQ(smoothDamp(5, 5, vel, 0.2f, kInfinity, 0), 5);
    EXPECT_FLOAT_EQ(vel, 3);
    EXPECT_FALSE(std::isnan(smoothDamp(5, 5, vel, 0.2f, kInfinity, 0)));
}

TEST(Mathf, SmoothDampAngleGoesAcrossZero) {
    float a = 350, vel = 0;
    for (int i = 0; i < 200; ++i)
        a = smoothDampAngle(a, 10, vel, 0.2f, kInfinity, 1.0f / 60.0f);
    // The angle keeps counting past 360, so the expected end is 350 + 20 = 370 and not 10.
    EXPECT_NEAR(a, 370, 1e-2f); // reached 10 degrees the short way (not back round through 180)
}

TEST(Mathf, RoundToIntSendsHalvesToEven) {
    struct Case {
        float v;
        int out;
    } cases[] = {
        {2.5f, 2},  {3.5f, 4}, {-2.5f, -2}, {0.5f, 0},   {1.5f, 2},
        {-0.5f, 0}, {2.4f, 2}, {2.6f, 3},   {-3.5f, -4},
    };
    // Ties go to the even neighbour, unlike std::round, which would turn 2.5 into 3 and 0.5 into
    // 1.
    for (const Case& c : cases)
        EXPECT_EQ(roundToInt(c.v), c.out) << c.v;
}

TEST(Mathf, TruncToIntTowardZeroAndSaturates) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float v;
        int out;
    } cases[] = {
        {-2.7f, -2},
        {2.7f, 2},
        {-0.9f, 0},
        {3e9f, std::numeric_limits<int>::max()},
        {-3e9f, std::numeric_limits<int>::min()},
        {2147483648.0f, std::numeric_limits<int>::max()},
        {-2147483648.0f, std::numeric_limits<int>::min()},
        {kInfinity, std::numeric_limits<int>::max()},
        {-kInfinity, std::numeric_limits<int>::min()},
        {nan, 0},
        {2147483520.0f, 2147483520}, // largest float below 2^31 still converts exactly
    };
    // Casting an out-of-range float or NaN to int is undefined in C++, so these inputs need
    // handling before the cast. The largest int has no exact float and rounds up to 2^31, which
    // must already saturate. Floats just below 2^31 are 128 apart, hence 2147483520.
    for (const Case& c : cases)
        EXPECT_EQ(truncToInt(c.v), c.out) << c.v;
    EXPECT_EQ(roundToInt(1e20f), std::numeric_limits<int>::max());
    EXPECT_EQ(roundToInt(nan), 0);
    // Floor and ceil differ from truncation on negatives: floor goes down to -3, where truncation
    // would give -2.
    EXPECT_EQ(floorToInt(-2.5f), -3);
    EXPECT_EQ(ceilToInt(-2.5f), -2);
}

TEST(Mathf, ClampToInt32SaturatesAtTheLimits) {
    // The limits are held in 64 bits so that max + 1 and min - 1 in the table don't overflow.
    const std::int64_t max = std::numeric_limits<std::int32_t>::max();
    const std::int64_t min = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int64_t v;
        std::int32_t out;
    } cases[] = {
        {0, 0},
        {-5, -5},
        {max, std::numeric_limits<std::int32_t>::max()},
        {max + 1, std::numeric_limits<std::int32_t>::max()},
        {min, std::numeric_limits<std::int32_t>::min()},
        {min - 1, std::numeric_limits<std::int32_t>::min()},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int32_t>::max()},
        {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int32_t>::min()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clampToInt32(c.v), c.out) << c.v;
}

TEST(Mathf, SignAndApproximately) {
    EXPECT_EQ(sign(0.0f), 1);
    // Negative zero compares equal to zero, so it counts as positive as well.
    EXPECT_EQ(sign(-0.0f), 1);
    EXPECT_EQ(sign(-3), -1);
    EXPECT_TRUE(approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(approximately(1.0f, 1.001f));
    EXPECT_TRUE(approximately(1e6f, 1e6f + 0.5f)); // relative tolerance
    EXPECT_FALSE(approximately(0.0f, 1e-6f));
}

TEST(MathfVector, MoveTowardsStopsOnTarget) {
    expectVec(moveTowards(glm::vec3(0), glm::vec3(10, 0, 0), 3), {3, 0, 0});
    expectVec(moveTowards(glm::vec3(0), glm::vec3(3, 4, 0), 10), {3, 4, 0});
    // Already on the target, the direction has zero length, and normalizing it would give NaN.
    expectVec(moveTowards(glm::vec3(1), glm::vec3(1), 1), glm::vec3(1));
    const glm::vec2 v = moveTowards(glm::vec2(0), glm::vec2(0, 10), 4);
    EXPECT_FLOAT_EQ(v.y, 4);
}

TEST(MathfVector, SmoothDampReachesTargetWithoutOvershoot) {
    glm::vec3 p(0), vel(0);
    const glm::vec3 target(4, -2, 6);
    for (int i = 0; i < 400; ++i) {
        p = smoothDamp(p, target, vel, 0.25f, kInfinity, 1.0f / 60.0f);
        // The walk starts at the origin, so this dot product turns positive once p crosses the
        // plane through the target at right angles to the route.
        ASSERT_LE(glm::dot(p - target, target), 1e-4f) << "passed the target at step " << i;
    }
    expectVec(p, target, 1e-3f);

    p = glm::vec3(0);
    vel = glm::vec3(0);
    const glm::vec3 before = p;
    // The speed limit applies to the vector's length: 1 unit per second for 0.1 s allows 0.1
    // units.
    p = smoothDamp(p, glm::vec3(100, 0, 0), vel, 1.0f, 1.0f, 0.1f);
    EXPECT_LE(glm::length(p - before) / 0.1f, 1.0001f);
}

TEST(MathfVector, SlerpTurnsByAngleAndScalesLinearly) {
    const glm::vec3 halfway = slerp(glm::vec3(1, 0, 0), glm::vec3(0, 0, 3), 0.5f);
    // Length is interpolated apart from direction: halfway between 1 and 3 is 2.
    EXPECT_NEAR(glm::length(halfway), 2.0f, 1e-5f);
    EXPECT_NEAR(angle(halfway, glm::vec3(1, 0, 0)), 45.0f, 1e-3f);
    expectVec(slerp(glm::vec3(1, 0, 0), glm::vec3(0, 0, 3), 2.0f), {0, 0, 3}); // t clamped
    expectVec(slerp(glm::vec3(1, 0, 0), glm::vec3(0, 0, 3), -1.0f), {1, 0, 0});
    // Opposite directions still turn through a perpendicular instead of collapsing to zero.
    const glm::vec3 opp = slerp(glm::vec3(0, 0, 1), glm::vec3(0, 0, -1), 0.5f);
    EXPECT_NEAR(glm::length(opp), 1.0f, 1e-5f);
    EXPECT_NEAR(opp.z, 0.0f, 1e-5f);
}

TEST(MathfVector, AnglesAndProjections) {
    EXPECT_NEAR(angle(glm::vec3(1, 0, 0), glm::vec3(0, 0, 5)), 90, 1e-4f);
    EXPECT_NEAR(angle(glm::vec3(1, 0, 0), glm::vec3(-2, 0, 0)), 180, 1e-4f);
    EXPECT_FLOAT_EQ(angle(glm::vec3(0), glm::vec3(1, 0, 0)), 0);
    // Turning +z to +x goes positive round +y (the Euler y convention).
    EXPECT_NEAR(signedAngle(glm::vec3(0, 0, 1), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)), 90, 1e-4f);
    EXPECT_NEAR(signedAngle(glm::vec3(1, 0, 0), glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)), -90, 1e-4f);
    expectVec(projectOnPlane(glm::vec3(3, 4, 5), glm::vec3(0, 2, 0)), {3, 0, 5});
    // A zero normal defines no plane, so the vector comes back unchanged.
    expectVec(projectOnPlane(glm::vec3(3, 4, 5), glm::vec3(0)), {3, 4, 5});
    // The axis needn't be unit length: dot 8 over squared length 4 gives 2, times (0, 2, 0) is (0,
    // 4, 0).
    expectVec(project(glm::vec3(3, 4, 5), glm::vec3(0, 2, 0)), {0, 4, 0});
    expectVec(clampMagnitude(glm::vec3(3, 4, 0), 2.5f), {1.5f, 2, 0});
    expectVec(clampMagnitude(glm::vec3(3, 4, 0), 10), {3, 4, 0});
}
