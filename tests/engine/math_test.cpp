/*
 * Checks the rotation, vector and scalar helpers of engine::math against values worked out by
 * hand, with angles in degrees and +Z forward, +Y up and +X right. Many tests walk a table of
 * cases that mixes ordinary input with edge cases such as gimbal lock, zero vectors and NaN.
 * Vectors are compared through vecNear and rotations through sameRotation, which looks at the
 * angle between them and not at their components. The tests share nothing but constants, so they
 * can run in any order.
 */
#include "engine/math.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace {

using engine::Quat;
using engine::Vec3;
namespace math = engine::math;

// The scalar part comes first, followed by x, y and z.
const Quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);
const Vec3 kForward(0.0f, 0.0f, 1.0f);
const Vec3 kUp(0.0f, 1.0f, 0.0f);
const Vec3 kRight(1.0f, 0.0f, 0.0f);

::testing::AssertionResult vecNear(Vec3 actual, Vec3 expected, float tol = 1e-5f) {
    // The tolerance applies to the length of the difference. A NaN makes the comparison false, so
    // it counts as a failure.
    if (glm::length(actual - expected) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                         << ") vs (" << expected.x << ", " << expected.y << ", "
                                         << expected.z << ")";
}

::testing::AssertionResult sameRotation(Quat a, Quat b, float tolDeg = 1e-3f) {
    // Measuring the angle in between lets q and -q pass as equal, as they describe the same
    // rotation.
    const float d = math::angle(a, b);
    if (d <= tolDeg) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ by " << d << " degrees";
}

TEST(MathEuler, AxesFollowTheEngineConventions) {
    // Also pins the order: Z is applied first, then X, then Y.
    struct Case {
        Vec3 euler;
        Vec3 input;
        Vec3 expected;
    };
    // The single-axis rows fix the sense of turning: 90 degrees takes +Z to +X about Y, +Z to -Y
    // about X, and +X to +Y about Z. The rows with two angles fix the order, and 450 must act like
    // 90.
    const Case cases[] = {
        {{0, 90, 0}, kForward, kRight},
        {{90, 0, 0}, kForward, -kUp},
        {{0, 0, 90}, kRight, kUp},
        {{90, 90, 0}, kForward, -kUp},    // X before Y would give +X
        {{0, 90, 90}, kRight, kUp},       // Y before Z would give -Z
        {{90, 0, 90}, kRight, kForward},  // X before Z would give +Y
        {{0, -90, 0}, kForward, -kRight},
        {{0, 450, 0}, kForward, kRight},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(vecNear(math::rotate(math::fromEuler(c.euler), c.input), c.expected))
            << "euler (" << c.euler.x << ", " << c.euler.y << ", " << c.euler.z << ")";
    }
}

TEST(MathEuler, ReadsBackInZeroTo360) {
    struct Case {
        Vec3 euler;
        Vec3 expected;
    };
    // The expected angles are the inputs brought into the range from 0 up to but not including
    // 360: -10 becomes 350 and 720.5 becomes 0.5. For the row with -1e-7, adding 360 would round
    // to exactly 360 in float, so it has to read as 0.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, 0, 0}, {350, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{0, 0, -45}, {0, 0, 315}},
        {{0, 450, 0}, {0, 90, 0}},
        {{0, 0, 720.5f}, {0, 0, 0.5f}},
        {{360, 360, 360}, {0, 0, 0}},
        {{-30, -60, -120}, {330, 300, 240}},
        {{45, 180, 0}, {45, 180, 0}},
        {{-0.0000001f, 0, 0}, {0, 0, 0}},
        {{90, 30, 0}, {90, 30, 0}},   // gimbal lock: roll reads back as 0
        {{-90, 45, 0}, {270, 45, 0}},
    };
    for (const auto& c : cases) {
        const Vec3 e = math::toEuler(math::fromEuler(c.euler));
        for (int i = 0; i < 3; ++i) {
            // The range is checked separately because the tolerance below would let a slightly
            // negative angle such as -0.0005 pass for 0.
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
            EXPECT_NEAR(e[i], c.expected[i], 1e-3f)
                << "component " << i << " of (" << c.euler.x << ", " << c.euler.y << ", "
                << c.euler.z << ")";
        }
    }
}

TEST(MathEuler, RoundTripKeepsTheRotation) {
    // Where the angles are ambiguous (pitch past 90, gimbal lock) only the rotation must survive.
    const Vec3 cases[] = {
        {100, 20, 30},  {-100, 20, 30}, {90, 30, 20},   {-90, 30, 20},  {89.99f, 10, 70},
        {270, 15, 5},   {180, 0, 0},    {0, 180, 180},  {-45, -135, 200}, {725, -725, 1080.25f},
        {1e-7f, 0, 0},  {60, 359.5f, 0.25f},
    };
    for (const Vec3& euler : cases) {
        // The angles go to a rotation, back to angles and to a rotation again, and the two
        // rotations are compared. For example, (100, 20, 30) and (80, 200, 210) are the same
        // rotation, so comparing angles would reject a correct answer.
        const Quat q = math::fromEuler(euler);
        const Vec3 back = math::toEuler(q);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        EXPECT_TRUE(sameRotation(math::fromEuler(back), q))
            << "(" << euler.x << ", " << euler.y << ", " << euler.z << ") read back as ("
            << back.x << ", " << back.y << ", " << back.z << ")";
    }
}

TEST(MathEuler, NearlyNoRotationReadsAsZeroNot360) {
    // Each product is "no rotation" up to float noise, which may lean to either side of 0.
    const Vec3 angles[] = {{0, 10, 0}, {0, 0, 7}, {33, 0, 0}, {12, 34, 56}, {-80, 200, -13}};
    for (const Vec3& a : angles) {
        const Quat q = math::fromEuler(a);
        const Vec3 e = math::toEuler(q * glm::inverse(q));
        // The comparison is exact on purpose: noise just below 0 that was wrapped by adding 360
        // would read as a full turn.
        EXPECT_EQ(e, Vec3(0.0f)) << e.x << ", " << e.y << ", " << e.z;
    }
    // Turns of about -1e-5 degrees about each axis.
    const Quat tiny[] = {{1, -1e-7f, 0, 0}, {1, 0, -1e-7f, 0}, {1, 0, 0, -1e-7f}};
    // A vector part of -1e-7 is half the angle in radians, so the turn is -2e-7 radians, or about
    // -1.15e-5 degrees.
    for (const Quat& q : tiny) {
        const Vec3 e = math::toEuler(q);
        EXPECT_EQ(e, Vec3(0.0f)) << e.x << ", " << e.y << ", " << e.z;
    }
}

TEST(MathRotation, AngleAxisTakesDegreesAndAnyAxisLength) {
    // An axis of length 2 must give the same turn as a unit axis.
    EXPECT_TRUE(sameRotation(math::angleAxis(90.0f, {0, 2, 0}), math::fromEuler({0, 90, 0})));
    EXPECT_TRUE(sameRotation(math::angleAxis(-30.0f, kRight), math::fromEuler({-30, 0, 0})));
    // A zero axis names no direction, so the 45 degrees are dropped and no rotation remains.
    EXPECT_TRUE(sameRotation(math::angleAxis(45.0f, Vec3(0.0f)), kIdentity));
}

TEST(MathRotation, LookRotationPointsForwardAndKeepsUp) {
    struct Case {
        Vec3 forward;
        Vec3 up;
    };
    // No row has forward parallel to up. Otherwise the expected up below would be a zero vector,
    // which cannot be normalized.
    const Case cases[] = {
        {kForward, kUp},           {kRight, kUp},       {-kForward, kUp},
        {{0, 0, 5}, kUp},          {{1, 1, 1}, kUp},    {{-3, -1, 2}, kUp},
        {kForward, kRight},        {kRight, {0, 0, 1}}, {{0, -1, 1}, kUp},
    };
    for (const auto& c : cases) {
        const Quat q = math::lookRotation(c.forward, c.up);
        // For forward (0, -1, 1), f is about (0, -0.707, 0.707). Taking the forward part out of +Y
        // leaves (0, 0.5, 0.5), so the expected up is about (0, 0.707, 0.707).
        const Vec3 f = glm::normalize(c.forward);
        EXPECT_TRUE(vecNear(math::rotate(q, kForward), f)) << "forward";
        // The rotated up is the given up with its forward part removed.
        const Vec3 expectedUp = glm::normalize(c.up - glm::dot(c.up, f) * f);
        EXPECT_TRUE(vecNear(math::rotate(q, kUp), expectedUp)) << "up";
    }
    EXPECT_TRUE(sameRotation(math::lookRotation(kForward), kIdentity));
    EXPECT_TRUE(sameRotation(math::lookRotation(kRight), math::fromEuler({0, 90, 0})));
}

TEST(MathRotation, LookRotationDegenerateInputs) {
    EXPECT_TRUE(sameRotation(math::lookRotation(Vec3(0.0f)), kIdentity));
    // A forward or up that is not finite has no direction to honour either: no NaN comes out.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(sameRotation(math::lookRotation(Vec3(inf, 0, 0)), kIdentity));
    EXPECT_TRUE(sameRotation(math::lookRotation(Vec3(nan, 0, 0)), kIdentity));
    // An unusable up costs only the choice of roll; the forward direction must still be reached.
    EXPECT_TRUE(vecNear(math::rotate(math::lookRotation(kRight, Vec3(nan)), kForward), kRight));
    // The square of 1e30 overflows a float, so a plain length would be infinite, yet the direction
    // is clear and must be kept.
    EXPECT_TRUE(vecNear(math::rotate(math::lookRotation(Vec3(1e30f, 0, 0)), kForward), kRight));
    EXPECT_TRUE(sameRotation(math::fromToRotation(Vec3(inf, 0, 0), kUp), kIdentity));
    EXPECT_TRUE(sameRotation(math::angleAxis(nan, kUp), kIdentity));
    EXPECT_TRUE(sameRotation(math::angleAxis(inf, kUp), kIdentity));
    EXPECT_TRUE(sameRotation(math::angleAxis(30.0f, Vec3(inf, 0, 0)), kIdentity));
    // Forward along up: any roll will do, but the forward must still be reached.
    for (const Vec3 f : {kUp, -kUp, Vec3(0, 3, 0)}) {
        // Only the forward direction is compared, which leaves the roll open.
        const Vec3 got = math::rotate(math::lookRotation(f, kUp), kForward);
        EXPECT_TRUE(vecNear(got, glm::normalize(f)));
    }
    EXPECT_TRUE(vecNear(math::rotate(math::lookRotation(kRight, Vec3(0.0f)), kForward), kRight));
}

TEST(MathRotation, SlerpClampsAndTakesTheShortWay) {
    const Quat a = kIdentity;
    const Quat b = math::fromEuler({0, 90, 0});
    EXPECT_TRUE(sameRotation(math::slerp(a, b, 0.5f), math::fromEuler({0, 45, 0})));
    EXPECT_TRUE(sameRotation(math::slerp(a, b, 2.0f), b));
    EXPECT_TRUE(sameRotation(math::slerp(a, b, -1.0f), a));
    // Without the clamp, t = 2 carries on past the 90 degree target for the same distance again
    // and ends at 180.
    EXPECT_TRUE(sameRotation(math::slerpUnclamped(a, b, 2.0f), math::fromEuler({0, 180, 0})));
    // -b is the same rotation as b; the halfway point must still be 45 degrees, not 135.
    EXPECT_TRUE(sameRotation(math::slerp(a, -b, 0.5f), math::fromEuler({0, 45, 0})));
    // Nearly equal rotations must not blow up.
    const Quat c = math::fromEuler({0, 0.0001f, 0});
    // The usual slerp formula divides by the sine of the angle between the rotations, which is
    // almost zero here.
    EXPECT_TRUE(sameRotation(math::slerp(a, c, 0.5f), a, 0.001f));
}

TEST(MathRotation, AnglesBetweenRotationsAndVectors) {
    EXPECT_NEAR(math::angle(kIdentity, math::fromEuler({0, 90, 0})), 90.0f, 1e-4f);
    // The short way from 10 to 350 passes through 0 and takes 20 degrees, not 340.
    EXPECT_NEAR(math::angle(math::fromEuler({0, 10, 0}), math::fromEuler({0, 350, 0})), 20.0f, 1e-3f);
    const Quat q = math::fromEuler({20, 30, 40});
    EXPECT_NEAR(math::angle(q, -q), 0.0f, 1e-4f);

    struct Case {
        Vec3 from, to;
        float expected;
    };
    const Case cases[] = {
        {kRight, kUp, 90.0f},
        {kRight, -kRight, 180.0f},
        {kRight, kRight, 0.0f},
        {{2, 0, 0}, {0, 0, 5}, 90.0f},
        {{1, 1, 0}, kRight, 45.0f},
        {{1, 1e-4f, 0}, kRight, 0.0057295f},  // small angles stay accurate
        {Vec3(0.0f), kRight, 0.0f},
    };
    // The row with 1e-4 expects 1e-4 radians, or 0.0057 degrees. Its cosine differs from 1 by
    // about 5e-9, which a float cannot hold, so an arc cosine would return 0 and miss the
    // tolerance.
    for (const auto& c : cases) EXPECT_NEAR(math::angle(c.from, c.to), c.expected, 1e-5f);
}

TEST(MathRotation, RotateTowardsStepsByAtMostMaxDegrees) {
    const Quat target = math::fromEuler({0, 90, 0});
    const Quat step = math::rotateTowards(kIdentity, target, 30.0f);
    EXPECT_NEAR(math::angle(kIdentity, step), 30.0f, 1e-3f);
    EXPECT_NEAR(math::angle(step, target), 60.0f, 1e-3f);
    // A step longer than the 90 degrees left lands on the target and does not turn past it.
    EXPECT_TRUE(sameRotation(math::rotateTowards(kIdentity, target, 200.0f), target));
    // With no turn left there is no direction to step in, and the target has to come back
    // unchanged.
    EXPECT_TRUE(sameRotation(math::rotateTowards(target, target, 5.0f), target));
}

TEST(MathRotation, TrsScalesThenRotatesThenTranslates) {
    const engine::Mat4 m = math::trs({1, 2, 3}, math::fromEuler({0, 90, 0}), {2, 3, 4});
    const engine::Vec4 p = m * engine::Vec4(0, 0, 1, 1);  // scaled to (0,0,4), turned to (4,0,0)
    // Adding the position (1, 2, 3) to (4, 0, 0) gives (5, 2, 3). Turning before scaling would
    // have used the x scale of 2 and given x = 3.
    EXPECT_TRUE(vecNear(Vec3(p), {5, 2, 3}));
    // With w = 0 the translation drops out. The Y scale makes the length 3, and a turn about Y
    // leaves it in place.
    const engine::Vec4 d = m * engine::Vec4(0, 1, 0, 0);  // a direction ignores the position
    EXPECT_TRUE(vecNear(Vec3(d), {0, 3, 0}));
}

TEST(MathScalar, LerpsClampUnlessUnclamped) {
    EXPECT_FLOAT_EQ(math::lerp(0.0f, 10.0f, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(math::lerp(0.0f, 10.0f, 1.5f), 10.0f);
    EXPECT_FLOAT_EQ(math::lerp(0.0f, 10.0f, -0.5f), 0.0f);
    EXPECT_FLOAT_EQ(math::lerpUnclamped(0.0f, 10.0f, 1.5f), 15.0f);
    EXPECT_TRUE(vecNear(math::lerp(Vec3(0.0f), {2, 4, 6}, 2.0f), {2, 4, 6}));
    EXPECT_TRUE(vecNear(math::lerpUnclamped(Vec3(0.0f), {2, 4, 6}, -1.0f), {-2, -4, -6}));
    EXPECT_FLOAT_EQ(math::inverseLerp(10.0f, 20.0f, 15.0f), 0.5f);
    // The range may run downwards: (12.5 - 20) / (10 - 20) is 0.75.
    EXPECT_FLOAT_EQ(math::inverseLerp(20.0f, 10.0f, 12.5f), 0.75f);
    EXPECT_FLOAT_EQ(math::inverseLerp(10.0f, 20.0f, 30.0f), 1.0f);
    // An empty range would mean 0 / 0; the result has to be 0.
    EXPECT_FLOAT_EQ(math::inverseLerp(10.0f, 10.0f, 10.0f), 0.0f);

    const engine::Color from{0.0f, 0.0f, 0.0f, 0.0f}, to{1.0f, 0.5f, 0.25f, 1.0f};
    // Exact equality works because these halves have exact float values. Alpha is blended like the
    // other channels.
    EXPECT_EQ(engine::Color::lerp(from, to, 0.5f), (engine::Color{0.5f, 0.25f, 0.125f, 0.5f}));
    EXPECT_EQ(engine::Color::lerp(from, to, 3.0f), to);
}

TEST(MathScalar, MoveTowardsNeverOvershoots) {
    EXPECT_FLOAT_EQ(math::moveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_FLOAT_EQ(math::moveTowards(10.0f, 0.0f, 3.0f), 7.0f);
    EXPECT_FLOAT_EQ(math::moveTowards(0.0f, 10.0f, 20.0f), 10.0f);
    // The target is 5 away, so a step of 1 covers a fifth of (3, 4, 0).
    EXPECT_TRUE(vecNear(math::moveTowards(Vec3(0.0f), {3, 4, 0}, 1.0f), {0.6f, 0.8f, 0}));
    EXPECT_TRUE(vecNear(math::moveTowards(Vec3(0.0f), {3, 4, 0}, 6.0f), {3, 4, 0}));
    // Start and target coincide, so there is no direction to normalize, and the point must come
    // back without NaN.
    EXPECT_TRUE(vecNear(math::moveTowards(Vec3(1.0f), Vec3(1.0f), 1.0f), Vec3(1.0f)));
}

TEST(MathScalar, SmoothDampIsCriticallyDamped) {
    // A critically damped follow covers 1 - 3/e^2 (about 59.4%) of the way in one smooth time.
    const float dt = 1.0f / 64.0f;
    // The velocity is the follower's memory: smoothDamp reads and updates it, so the caller must
    // pass the same variable in each step.
    float x = 0.0f, velocity = 0.0f;
    // 64 steps of 1/64 second make up one smooth time, which should bring x to about 5.94. The
    // tolerance leaves room for the error of stepping.
    for (int i = 0; i < 64; ++i) x = math::smoothDamp(x, 10.0f, velocity, 1.0f, dt);
    EXPECT_NEAR(x, 10.0f * (1.0f - 3.0f * std::exp(-2.0f)), 0.05f);
    EXPECT_GT(velocity, 0.0f);

    float last = x;
    // For 20 more smooth times the value may neither pass 10 nor move back, which rules out any
    // swing round the target.
    for (int i = 0; i < 64 * 20; ++i) {
        x = math::smoothDamp(x, 10.0f, velocity, 1.0f, dt);
        ASSERT_LE(x, 10.0f) << "overshoot at step " << i;
        ASSERT_GE(x, last);
        last = x;
    }
    EXPECT_NEAR(x, 10.0f, 1e-3f);

    // Zero delta time changes nothing.
    float v = 2.0f;
    EXPECT_EQ(math::smoothDamp(1.0f, 5.0f, v, 0.3f, 0.0f), 1.0f);
    // The velocity must survive a step of zero length too, so that the motion can resume at the
    // same speed.
    EXPECT_EQ(v, 2.0f);
}

TEST(MathScalar, SmoothDampRespectsMaxSpeed) {
    const float dt = 1.0f / 64.0f, maxSpeed = 2.0f;
    float x = 0.0f, velocity = 0.0f;
    Vec3 p(0.0f), pv(0.0f);
    const Vec3 target(30.0f, 40.0f, 0.0f);
    for (int i = 0; i < 64; ++i) {
        const float nx = math::smoothDamp(x, 100.0f, velocity, 0.5f, dt, maxSpeed);
        // The limit allows 2/64, or 0.03125, in one step; the factor 1.001 leaves room for
        // rounding.
        ASSERT_LE(nx - x, maxSpeed * dt * 1.001f);
        x = nx;
        const Vec3 np = math::smoothDamp(p, target, pv, 0.5f, dt, maxSpeed);
        // The limit holds for the length of the step. Limiting x and y separately would bend the
        // path away from the direction (0.6, 0.8) that is checked at the end.
        ASSERT_LE(glm::length(np - p), maxSpeed * dt * 1.001f);
        p = np;
    }
    // Still heading straight at the target.
    EXPECT_TRUE(vecNear(glm::normalize(p), glm::normalize(target)));
}

TEST(MathScalar, SmoothDampVectorSettlesOnTarget) {
    Vec3 p(0.0f), velocity(0.0f);
    const Vec3 target(1.0f, -2.0f, 3.0f);
    for (int i = 0; i < 64; ++i) p = math::smoothDamp(p, target, velocity, 1.0f, 1.0f / 64.0f);
    // The start is the origin, so the ratio of lengths is the share of the way covered, the same
    // 59.4% as for a single number.
    EXPECT_NEAR(glm::length(p) / glm::length(target), 1.0f - 3.0f * std::exp(-2.0f), 0.01f);
    for (int i = 0; i < 64 * 20; ++i) p = math::smoothDamp(p, target, velocity, 1.0f, 1.0f / 64.0f);
    EXPECT_TRUE(vecNear(p, target, 1e-3f));
}

TEST(MathScalar, DeltaAngleIsShortestSignedTurn) {
    struct Case {
        float from, to, expected;
    };
    // Results lie above -180 and up to 180, so half a turn reads as +180 in either direction. From
    // 0 to 181 the shorter way is -179, and whole turns such as 1080 drop out.
    const Case cases[] = {
        {0, 90, 90},    {90, 0, -90},   {10, 350, -20}, {350, 10, 20},   {0, 180, 180},
        {180, 0, 180},  {0, -180, 180}, {0, 540, 180},  {0, 181, -179},  {1080, 90, 90},
        {-720, -30, -30}, {45, 45, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(math::deltaAngle(c.from, c.to), c.expected, 1e-4f) << c.from << " -> " << c.to;
}

TEST(MathScalar, RepeatAndPingPong) {
    struct Case {
        float t, length, repeat, pingPong;
    };
    // repeat never returns the length itself, while pingPong does: at t = 2 they give 0 and 2.
    // pingPong has a period of twice the length, so -0.5 becomes 3.5 within 4 and folds back to
    // 0.5, whereas repeat gives 1.5.
    const Case cases[] = {
        {0, 2, 0, 0},       {1, 2, 1, 1},       {2, 2, 0, 2},       {3, 2, 1, 1},
        {4, 2, 0, 0},       {5.5f, 2, 1.5f, 1.5f}, {-1, 2, 1, 1},   {-0.5f, 2, 1.5f, 0.5f},
        {-4, 2, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(math::repeat(c.t, c.length), c.repeat, 1e-5f) << "repeat " << c.t;
        EXPECT_NEAR(math::pingPong(c.t, c.length), c.pingPong, 1e-5f) << "pingPong " << c.t;
    }
    // A hair below zero rounds onto the length itself; it must wrap to 0.
    const float r = math::repeat(-1e-8f, 360.0f);
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, 360.0f);
}

// Times far beyond the length, or that are no number at all, still land inside the length: a
// clock that ran for ever must not turn NaN or fall outside the range it promises.
TEST(MathScalar, RepeatStaysInsideTheLengthForDegenerateTimes) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::pair<float, float> cases[] = {{1e30f, 1e-30f}, {-1e30f, 1e-30f}, {1e30f, 3.0f}, {inf, 1.0f},
                                             {-inf, 1.0f},    {nan, 1.0f}};
    for (auto [t, length] : cases) {
        const float r = math::repeat(t, length);
        // Both comparisons are false for NaN, so this rejects NaN as well as values out of range.
        EXPECT_TRUE(r >= 0.0f && r < length) << t << " over " << length << " gave " << r;
        const float p = math::pingPong(t, length);
        EXPECT_TRUE(p >= 0.0f && p <= length) << t << " over " << length << " gave " << p;
    }
    EXPECT_TRUE(std::isfinite(math::deltaAngle(nan, 10.0f)));
    // 1e9 + 90 rounds to 1e9 + 64, so the turn left to measure is -64, which lies within the
    // tolerance round -90.
    EXPECT_NEAR(math::deltaAngle(1e9f + 90.0f, 1e9f), -90.0f, 64.0f) << "float spacing at 1e9 is 64";
}

TEST(MathScalar, ApproximatelyIsRelativeWithAnAbsoluteFloor) {
    struct Case {
        float a, b;
        bool expected;
    };
    // Rows sit on either side of the limit: at 1e6 a gap of 0.5 (5e-7 of the value) passes and a
    // gap of 2 (2e-6) does not. Next to 0 a purely relative limit would shrink away, so the floor
    // is what lets 5e-7 through.
    const Case cases[] = {
        {1.0f, 1.0f + 1e-7f, true},
        {1.0f, 1.00001f, false},
        {0.0f, 5e-7f, true},
        {0.0f, 1e-5f, false},
        {1e6f, 1e6f + 0.5f, true},
        {1e6f, 1e6f + 2.0f, false},
        {-1.0f, 1.0f, false},
        {0.1f * 3.0f, 0.3f, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(math::approximately(c.a, c.b), c.expected) << c.a << " ~ " << c.b;
}

}  // namespace
