// Queries: rays and spheres against the colliders.
#include "physics_internal.hpp"

namespace engine {

namespace {
// A collider with an attached body reports the body's transform, so the caller gets the object
// that moves as a whole; without one it reports its own.
Transform* hitTransform(Collider& c) {
    RigidBody* rb = c.attachedRigidbody();
    return rb ? &rb->transform() : &c.transform();
}
}  // namespace

std::vector<RaycastHit> Physics::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            int layerMask, std::optional<bool> hitTriggers) {
    std::vector<RaycastHit> hits;
    float l2 = len2(direction);
    // Both tests are negated so that NaN fails them too: a direction too short to normalise or a
    // negative distance gives an empty list. An infinite distance passes.
    if (!(l2 > kTiny) || !(maxDistance >= 0.0f)) return hits;
    Vec3 d = direction / std::sqrt(l2);
    bool triggers = hitTriggers.value_or(queriesHitTriggers);
    Shape shape;
    for (const Impl::Listed& l : impl_->colliders(rt_)) {
        Collider* c = l.collider;
        if (!queryable(*c, layerMask, triggers)) continue;
        // Built afresh rather than taken from the step's cache, so the query needs no step to have
        // run before it.
        PhysicsAccess::build(*c, shape);
        RayHitInfo h;
        if (!rayShape(shape, origin, d, maxDistance, h)) continue;
        RaycastHit hit;
        // Since d has length 1, h.t is a distance: direction (0, 0, 5) from the zero point meeting
        // a surface at z = 3 gives 3, not 0.6.
        hit.point = origin + d * h.t;
        hit.normal = h.normal;
        hit.distance = h.t;
        hit.collider = c;
        hit.transform = hitTransform(*c);
        hit.textureCoord = h.uv;
        hits.push_back(hit);
    }
    // Stable, so hits at equal distance stay in the order of the collider list and repeated
    // queries agree.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

// The nearest hit is the front of the sorted list, so this costs as much as raycastAll.
std::optional<RaycastHit> Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                           int layerMask, std::optional<bool> hitTriggers) {
    auto hits = raycastAll(origin, direction, maxDistance, layerMask, hitTriggers);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

std::vector<Collider*> Physics::overlapSphere(const Vec3& center, float radius, int layerMask,
                                              std::optional<bool> hitTriggers) {
    std::vector<Collider*> out;
    if (!(radius >= 0.0f)) return out;
    bool triggers = hitTriggers.value_or(queriesHitTriggers);
    Shape probe;
    probe.kind = Collider::Kind::Sphere;
    probe.valid = true;
    probe.core = pointCore(center, radius);
    probe.bounds = Bounds(center, Vec3(2.0f * radius));
    Shape shape;
    for (const Impl::Listed& l : impl_->colliders(rt_)) {
        Collider* c = l.collider;
        if (!queryable(*c, layerMask, triggers)) continue;
        PhysicsAccess::build(*c, shape);
        // The cheap box test spares most distant colliders the exact one, which for a mesh goes
        // through triangles.
        if (!shape.bounds.intersects(probe.bounds)) continue;
        Contact unused;
        if (shapeContact(probe, shape, false, unused)) out.push_back(c);
    }
    return out;
}

}  // namespace engine
