/*
 * Checks the seeded random generator and the Perlin noise function. Exact expectations pin the
 * sequence to its seed, while the statistical tests draw many samples and compare ranges, counts
 * and averages with tolerances. Generators here use fixed seeds, so a result does not vary from
 * run to run. The noise tests need no generator: they sample a grid for range and spread, then
 * walk straight lines in tiny steps to look for jumps.
 */
#include "engine/random.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace {

using engine::Random;
using engine::Vec2;
using engine::Vec3;

std::vector<std::uint32_t> draws(Random& r, int n) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(r.nextUInt());
    return out;
}

TEST(Random, SeedDeterminesTheSequence) {
    Random a(42), b(42), c(43);
    const auto first = draws(a, 64);
    EXPECT_EQ(first, draws(b, 64));
    EXPECT_NE(first, draws(c, 64));

    // b took its 64 draws from its own state, so a stands 64 draws in when it is reseeded.
    a.seed(42);  // reseeding restarts the sequence
    EXPECT_EQ(draws(a, 64), first);

    // A default-constructed generator must behave as if seeded with 0, not with something that
    // differs per run.
    Random byDefault, zero(0);
    EXPECT_EQ(draws(byDefault, 16), draws(zero, 16));
}

TEST(Random, SequenceIsTheSameOnEveryBuild) {
    // Sessions are replayed from a seed; these values must not depend on the platform or the
    // standard library, so they are written down here.
    Random r(12345);
    std::vector<int> ints;
    for (int i = 0; i < 8; ++i) ints.push_back(r.range(0, 1000));
    EXPECT_EQ(ints, (std::vector<int>{538, 581, 478, 941, 295, 117, 336, 802}));
    // Both float results continue the stream left by the eight integer calls, so adding, removing
    // or reordering a call above changes them.
    EXPECT_FLOAT_EQ(r.value(), 0.667812824f);
    EXPECT_FLOAT_EQ(r.range(-5.0f, 5.0f), 0.697020292f);
}

TEST(Random, IntRangeIsHalfOpen) {
    struct Case {
        int min, max;
    };
    const Case cases[] = {{0, 2}, {-3, 3}, {5, 6}, {-10, -7}, {0, 10}};
    Random r(7);
    for (const auto& c : cases) {
        // One counter per possible value, indexed by its offset from min: for [-3, 3) the value -3
        // counts in slot 0 and 2 in slot 5.
        std::vector<int> seen(static_cast<std::size_t>(c.max - c.min), 0);
        for (int i = 0; i < 2000; ++i) {
            const int v = r.range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max) << "[" << c.min << ", " << c.max << ")";
            ++seen[static_cast<std::size_t>(v - c.min)];
        }
        // The widest case has ten values, so each is expected about 200 times in 2000 draws.
        for (int n : seen) EXPECT_GT(n, 0) << "a value in [" << c.min << ", " << c.max << ") never came";
    }
    // An empty or reversed range yields min instead of failing.
    EXPECT_EQ(r.range(5, 5), 5);
    EXPECT_EQ(r.range(5, 3), 5);
    for (int i = 0; i < 1000; ++i) {
        // The width here is 4294967295, which does not fit in an int, so computing max - min in
        // int would overflow.
        const int v = r.range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
    }
}

TEST(Random, IntRangeIsUniform) {
    Random r(99);
    int counts[4] = {};
    for (int i = 0; i < 40000; ++i) ++counts[r.range(0, 4)];
    // Each bucket expects 40000 / 4 = 10000 with a standard deviation near 87, so 500 leaves ample
    // room for chance but still exposes a bias.
    for (int n : counts) EXPECT_NEAR(n, 10000, 500);
}

TEST(Random, FloatRangeStaysWithinBothBounds) {
    struct Case {
        float min, max;
    };
    // Unlike the integer version, reversed bounds such as {5, 1} span the interval between them,
    // and max itself may be returned.
    const Case cases[] = {{0.0f, 1.0f}, {-2.5f, 7.0f}, {100.0f, 100.5f}, {5.0f, 1.0f}, {3.0f, 3.0f}};
    Random r(3);
    for (const auto& c : cases) {
        const float lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
        // The extremes start at the opposite ends so that the first draw moves both inwards.
        float seenLo = hi, seenHi = lo;
        for (int i = 0; i < 5000; ++i) {
            const float v = r.range(c.min, c.max);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            seenLo = std::min(seenLo, v);
            seenHi = std::max(seenHi, v);
        }
        // The whole interval is used, not a corner of it.
        EXPECT_LE(seenLo, lo + (hi - lo) * 0.01f);
        // For {-2.5, 7} the width is 9.5, so the largest draw must reach at least 6.905.
        EXPECT_GE(seenHi, hi - (hi - lo) * 0.01f);
    }
    double sum = 0.0;
    for (int i = 0; i < 20000; ++i) {
        const float v = r.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
    }
    EXPECT_NEAR(sum / 20000.0, 0.5, 0.01);
}

TEST(Random, PointsInAndOnTheUnitShapes) {
    Random r(11);
    Vec3 inSum(0.0f), onSum(0.0f);
    Vec2 circleSum(0.0f);
    const int n = 5000;
    for (int i = 0; i < n; ++i) {
        const Vec3 in = r.insideUnitSphere();
        ASSERT_LE(glm::length(in), 1.0f + 1e-6f);
        inSum += in;
        const Vec3 on = r.onUnitSphere();
        ASSERT_NEAR(glm::length(on), 1.0f, 1e-5f);
        onSum += on;
        const Vec2 c = r.insideUnitCircle();
        ASSERT_LE(glm::length(c), 1.0f + 1e-6f);
        circleSum += c;
    }
    // Centred: no axis or sign is favoured.
    EXPECT_LT(glm::length(inSum / float(n)), 0.05f);
    // The mean of 5000 independent unit vectors typically has a length near 0.014, well under the
    // limit.
    EXPECT_LT(glm::length(onSum / float(n)), 0.05f);
    EXPECT_LT(glm::length(circleSum / float(n)), 0.05f);
}

TEST(PerlinNoise, StaysInUnitRangeAndVaries) {
    float lo = 1.0f, hi = 0.0f;
    for (int i = -200; i < 200; ++i) {
        for (int j = -200; j < 200; ++j) {
            const float n = engine::math::perlinNoise(i * 0.173f, j * 0.219f);
            ASSERT_GE(n, 0.0f);
            ASSERT_LE(n, 1.0f);
            lo = std::min(lo, n);
            hi = std::max(hi, n);
        }
    }
    // With lo starting at 1 and hi at 0, a constant noise value could not meet both limits.
    EXPECT_LT(lo, 0.2f);
    EXPECT_GT(hi, 0.8f);
    // Far from the origin it is still defined and in range.
    const float far = engine::math::perlinNoise(1e9f + 0.5f, -3e7f + 0.25f);
    EXPECT_GE(far, 0.0f);
    EXPECT_LE(far, 1.0f);
}

TEST(PerlinNoise, IsContinuousAcrossCells) {
    // Small steps give small changes everywhere, including across lattice lines.
    struct Line {
        float x0, y0, dx, dy;
    };
    const Line lines[] = {{-3.0f, 0.37f, 1.0f, 0.0f}, {0.61f, -3.0f, 0.0f, 1.0f},
                          {-2.5f, -2.0f, 0.6f, 0.8f}, {250.0f, 3.3f, 1.0f, 0.0f}};
    const float h = 1e-3f;
    for (const auto& l : lines) {
        float prev = engine::math::perlinNoise(l.x0, l.y0);
        float maxStep = 0.0f;
        for (int i = 1; i <= 7000; ++i) {
            // Each position is computed from the start of the line, so rounding does not pile up
            // over the 7000 steps, which cover 7 units.
            const float n = engine::math::perlinNoise(l.x0 + l.dx * h * i, l.y0 + l.dy * h * i);
            maxStep = std::max(maxStep, std::abs(n - prev));
            prev = n;
        }
        // A limit of 0.005 per step of 0.001 allows a slope of about 5, while a break at a cell
        // edge would show as one large step.
        EXPECT_LT(maxStep, 0.005f) << "line from (" << l.x0 << ", " << l.y0 << ")";
    }
}

}  // namespace
