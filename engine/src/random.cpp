/*
 * Produces repeatable pseudo-random numbers from four 32-bit words of state, plus a smooth 2D
 * noise that never touches that state. A 64-bit seed is expanded into the words, and nextUInt is
 * the single step that advances them. Integer ranges, floats and points in or on a sphere or
 * circle are built on that step, and some loop until a candidate is accepted, so the steps used
 * per call vary. The noise hashes lattice corners through a table fixed at compile time and blends
 * their gradients.
 */
#include "engine/random.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {
namespace {

constexpr std::uint64_t splitMix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

constexpr std::uint32_t rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

}  // namespace

Random::Random(std::uint64_t seedValue) : state_{} { seed(seedValue); }

void Random::seed(std::uint64_t seedValue) {
    // Spread the seed so that nearby seeds (0, 1, 2...) give unrelated sequences.
    std::uint64_t x = seedValue;
    const std::uint64_t a = splitMix64(x);
    const std::uint64_t b = splitMix64(x);
    state_[0] = static_cast<std::uint32_t>(a);
    state_[1] = static_cast<std::uint32_t>(a >> 32);
    state_[2] = static_cast<std::uint32_t>(b);
    state_[3] = static_cast<std::uint32_t>(b >> 32);
    if ((state_[0] | state_[1] | state_[2] | state_[3]) == 0) state_[0] = 1;  // all-zero is a fixed point
}

std::uint32_t Random::nextUInt() {
    std::uint32_t* s = state_;
    // The result comes from s[1] before the state is stirred, and t keeps its old value for later.
    // The updates below read each other's results, so their order is part of the sequence.
    const std::uint32_t result = rotl(s[1] * 5u, 7) * 9u;
    const std::uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 11);
    return result;
}

int Random::range(int min, int max) {
    // An empty or reversed range returns min without advancing the state. max is exclusive:
    // range(0, 6) gives 0 to 5.
    if (max <= min) return min;
    // Widening first keeps max - min from overflowing int; the largest span, 2^32 - 1, still fits.
    const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
    // Multiply-and-reject: unbiased, and the same draws on every platform.
    std::uint64_t m = static_cast<std::uint64_t>(nextUInt()) * span;
    auto low = static_cast<std::uint32_t>(m);
    if (low < span) {
        // This is 2^32 mod span. For span 6 it is 4, so a low half below 4 is redrawn and each
        // result keeps the same number of accepted draws. It is always below span, so the check
        // above can skip this division.
        const std::uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = static_cast<std::uint64_t>(nextUInt()) * span;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(m >> 32));
}

float Random::value() {
    // 24 bits, so both 0 and 1 are reachable and every step is exact in a float.
    return static_cast<float>(nextUInt() >> 8) / 16777215.0f;
}

float Random::range(float min, float max) {
    const float lo = std::min(min, max), hi = std::max(min, max);
    const double t = value();
    // In double, hi - lo can't overflow even for bounds near the float limits.
    const auto r = static_cast<float>(static_cast<double>(lo) + (static_cast<double>(hi) - lo) * t);
    return std::clamp(r, lo, hi);
}

Vec3 Random::insideUnitSphere() {
    for (;;) {
        const Vec3 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vec3 Random::onUnitSphere() {
    for (;;) {
        const Vec3 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        const float len2 = glm::dot(p, p);
        // Points outside the ball would favour the cube's corners, and points near the centre
        // would mean dividing by almost zero.
        if (len2 <= 1.0f && len2 > 1e-6f) return p / std::sqrt(len2);
    }
}

Vec2 Random::insideUnitCircle() {
    for (;;) {
        const Vec2 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

namespace math {
namespace {

// Lattice permutation, shuffled once from a fixed seed at compile time.
constexpr std::array<std::uint8_t, 512> makePermutation() {
    std::array<std::uint8_t, 256> p{};
    for (int i = 0; i < 256; ++i) p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    std::uint64_t x = 0x5EEDF00DULL;
    for (int i = 255; i > 0; --i) {
        const auto j = static_cast<std::size_t>(splitMix64(x) % static_cast<std::uint64_t>(i + 1));
        std::swap(p[static_cast<std::size_t>(i)], p[j]);
    }
    // The second half repeats the first, so the noise can index up to 255 + 256 without wrapping
    // the sum.
    std::array<std::uint8_t, 512> doubled{};
    for (std::size_t i = 0; i < 512; ++i) doubled[i] = p[i & 255];
    return doubled;
}

constexpr std::array<std::uint8_t, 512> kPerm = makePermutation();

// The slope is zero at 0 and 1, so neighbouring cells join without creases.
float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

float gradient(std::uint8_t hash, float x, float y) {
    switch (hash & 7) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x;
        case 5: return -x;
        case 6: return y;
        default: return -y;
    }
}

// Lattice cell in [0, 256) and the position inside it, safe for any finite input.
int cellOf(float v, float& frac) {
    // The reduction stays in double because a huge float doesn't fit an int. For v = -0.25 the
    // floor is -1, frac is 0.75 and the cell is 255.
    const double f = std::floor(static_cast<double>(v));
    frac = static_cast<float>(static_cast<double>(v) - f);
    return static_cast<int>(f - 256.0 * std::floor(f / 256.0)) & 255;
}

}  // namespace

float perlinNoise(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    float fx = 0.0f, fy = 0.0f;
    const int ix = cellOf(x, fx);
    const int iy = cellOf(y, fy);
    auto hash = [](int i, int j) {
        return kPerm[static_cast<std::size_t>(kPerm[static_cast<std::size_t>(i)] + j)];
    };
    // Each gradient takes the offset from its own corner, hence the minus 1 on the far sides.
    const float n00 = gradient(hash(ix, iy), fx, fy);
    const float n10 = gradient(hash(ix + 1, iy), fx - 1.0f, fy);
    const float n01 = gradient(hash(ix, iy + 1), fx, fy - 1.0f);
    const float n11 = gradient(hash(ix + 1, iy + 1), fx - 1.0f, fy - 1.0f);
    const float u = fade(fx), v = fade(fy);
    const float nx0 = n00 + (n10 - n00) * u;
    const float nx1 = n01 + (n11 - n01) * u;
    const float n = nx0 + (nx1 - nx0) * v;  // about [-1, 1]
    return std::clamp((n + 1.0f) * 0.5f, 0.0f, 1.0f);
}

}  // namespace math
}  // namespace engine
