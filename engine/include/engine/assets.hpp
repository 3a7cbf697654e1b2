/*
 * Stores a box as center and half size; corners are derived on each call, so tests and growth work
 * on corners.
 */
#pragma once
// Small shared asset and geometry types used by several engine services.
#include <string>

#include "engine/math.hpp"

namespace engine {

struct Sprite {
    std::string name;
};

// Axis-aligned box.
struct Bounds {
    Vec3 center{0.0f};
    Vec3 extents{0.0f};  // half the size

    Bounds() = default;
    // A negative size puts min() above max(), so contains() fails for every point.
    Bounds(Vec3 c, Vec3 size) : center(c), extents(size * 0.5f) {}
    Vec3 size() const { return extents * 2.0f; }
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    bool contains(const Vec3& p) const {
        Vec3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    // Touching faces count: spans 0..1 and 1..2 intersect.
    bool intersects(const Bounds& o) const {
        Vec3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
        return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
    }
    // A default box is a point at the origin, which stays included: adding (4, 0, 0) gives
    // center.x 2, extents.x 2.
    void encapsulate(const Vec3& p) {
        Vec3 lo = glm::min(min(), p), hi = glm::max(max(), p);
        center = (lo + hi) * 0.5f;
        extents = (hi - lo) * 0.5f;
    }
};

}  // namespace engine
