#pragma once
// Seedable random numbers that give the same sequence on every platform and standard library
// (own generator and own mapping to ranges), so a seed replays a session exactly.
#include <cstdint>

#include "engine/math.hpp"

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 0);

    void seed(std::uint64_t seed);

    std::uint32_t nextUInt();             // full 32-bit range
    int range(int min, int max);          // [min, max); min when max <= min
    float range(float min, float max);    // [min, max], either order
    float value();                        // [0, 1]
    Vec3 insideUnitSphere();
    Vec3 onUnitSphere();
    Vec2 insideUnitCircle();

private:
    std::uint32_t state_[4];
};

namespace math {
// Smooth 2D gradient noise in [0, 1]; the same everywhere (fixed lattice), 0.5 on whole numbers.
float perlinNoise(float x, float y);
}  // namespace math

}  // namespace engine
