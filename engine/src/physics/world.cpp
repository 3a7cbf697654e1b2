// The step: the shape cache, integration of the bodies and the detection of contacts.
#include "physics_internal.hpp"

namespace engine {

// The collider's cache slot, rebuilt when its pose, its sizes or its kind changed.
int Physics::Impl::shapeFor(Collider& c) {
    // The slot number is kept with the collider, but the slot may have been handed to another
    // since; it counts only while the owner stored there is still this collider.
    int& slot = PhysicsAccess::shapeSlot(c);
    if (slot < 0 || slot >= static_cast<int>(shapes.size()) ||
        shapes[static_cast<std::size_t>(slot)].owner != c.instanceId()) {
        if (freeShapes.empty()) {
            slot = static_cast<int>(shapes.size());
            shapes.emplace_back();
        } else {
            slot = freeShapes.back();
            freeShapes.pop_back();
        }
        CachedShape& fresh = shapes[static_cast<std::size_t>(slot)];
        fresh.owner = c.instanceId();
        // Marks the recycled contents as stale, so the build below cannot be skipped on a chance
        // match of pose and key.
        fresh.fresh = false;
    }
    CachedShape& cs = shapes[static_cast<std::size_t>(slot)];
    // Stamped on a cache hit too: detectContacts takes slots without the current step's stamp as
    // free.
    cs.seen = step;
    std::uint64_t pose = c.transform().poseVersion();
    // A collider that is not cacheable skips the comparison and is rebuilt at each call.
    if (PhysicsAccess::cacheable(c)) {
        std::array<float, 8> key = PhysicsAccess::shapeKey(c);
        // Compared bitwise, so that a NaN size does not count as a change every step.
        if (cs.fresh && cs.pose == pose && std::memcmp(key.data(), cs.key.data(), sizeof(float) * key.size()) == 0)
            return slot;
        cs.key = key;
    }
    PhysicsAccess::build(c, cs.shape);
    cs.pose = pose;
    cs.fresh = true;
    return slot;
}

// The colliders among the runtime's behaviours, filtered again only when the order version
// changes. The rank is the index in the full behaviour list, so it gives dispatch order. Inactive
// colliders are listed as well; callers test for that.
const std::vector<Physics::Impl::Listed>& Physics::Impl::colliders(Runtime& rt) {
    const auto& order = rt.behaviours();  // rebuilds a stale list first
    if (listedVersion != rt.orderVersion()) {
        listed.clear();
        for (std::size_t k = 0; k < order.size(); ++k)
            if (isCollider(*order[k])) listed.push_back({static_cast<Collider*>(order[k]), static_cast<int>(k)});
        listedVersion = rt.orderVersion();
    }
    return listed;
}

Physics::Physics(Runtime& rt) : Service(rt, Slot::Physics), impl_(std::make_unique<Impl>()) {}
Physics::~Physics() = default;

// Held through a Ref, so a body may die without telling physics; integrate drops the empty
// entries.
void Physics::addBody(RigidBody& body) { impl_->bodies.push_back(Ref<RigidBody>(&body)); }

void Physics::fixedStep() {
    if (impl_->delivering > 0) {
        // A contact callback that steps physics would rebuild the lists being delivered.
        log::engineWrite(log::Level::Error, "Physics step requested from inside a contact callback: skipped");
        return;
    }
    // Bodies move first, so contacts are found at the poses this step ends with.
    integrate(rt_.fixedDeltaTime());
    detectContacts();
}

void Physics::integrate(float dt) {
    auto& bodies = impl_->bodies;
    std::erase_if(bodies, [](const Ref<RigidBody>& r) { return !r; });
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        RigidBody* b = bodies[i].get();
        if (!b) continue;
        SceneObject& o = b->sceneObject();
        // Skipped before clearForces, so forces gathered on an inactive object are not used up
        // here.
        if (!o.activeInHierarchy() || o.markedForDestruction()) continue;
        Transform& t = b->transform();
        bool moved = b->pendingMove_.has_value();
        // A requested move replaces the translation by velocity for this step; velocity and
        // rotation of a dynamic body are still updated below.
        if (moved) t.setPosition(*b->pendingMove_);
        if (b->isKinematic) {
            b->clearForces();
            continue;
        }
        // Compares with what was last reported, so the warning comes once when the mass turns NaN
        // and again only after it has been a number in between.
        if (std::isnan(b->mass) != b->reportedMass_) {
            b->reportedMass_ = std::isnan(b->mass);
            if (b->reportedMass_)
                log::engineWrite(log::Level::Warning,
                                 "RigidBody on '" + o.name() + "': mass is not finite; it counts as 1", b);
        }
        float m = usableMass(b->mass);
        // Force and acceleration act over the step, impulse and velocity change at once. With mass
        // 2 and dt 0.02, a force of 10 adds 0.1 to the velocity and an impulse of 10 adds 5.
        Vec3 v = b->velocity + b->force_ / m * dt + b->acceleration_ * dt + b->impulse_ / m + b->velocityChange_;
        if (b->useGravity) v += gravity * dt;
        // Clamped at zero so that strong drag stops the body instead of reversing it: drag 100 at
        // dt 0.02 would give a factor of -1.
        v *= std::max(0.0f, 1.0f - b->drag * dt);
        Vec3 w = b->angularVelocity + b->inverseInertiaTimes(b->torque_) * dt + b->angularAcceleration_ * dt +
                 b->inverseInertiaTimes(b->angularImpulse_) + b->angularVelocityChange_;
        w *= std::max(0.0f, 1.0f - b->angularDrag * dt);
        auto finite = [](const Vec3& x) { return std::isfinite(x.x) && std::isfinite(x.y) && std::isfinite(x.z); };
        if (!finite(v) || !finite(w)) {
            // NaN or infinity would stay in the pose for good: the body stops where it is.
            log::engineWrite(log::Level::Warning,
                             "RigidBody on '" + o.name() + "': velocity is not finite; the body stops", b);
            v = w = Vec3(0.0f);
        }
        b->velocity = v;
        b->angularVelocity = w;
        b->clearForces();
        // Uses the velocity just computed, not the one the step began with.
        if (!moved) t.setPosition(t.position() + v * dt);
        float speed = glm::length(w);
        // The test for zero guards the division that makes the axis. A spin of pi radians per
        // second about y at dt 0.02 turns the body by 3.6 degrees; the turn is applied on the
        // left, about the world axes.
        if (speed > 0.0f) t.setRotation(math::angleAxis(glm::degrees(speed * dt), w / speed) * t.rotation());
    }
}

void Physics::detectContacts() {
    Impl& s = *impl_;
    // Raised before any shape is fetched, since shapeFor and visit stamp with this number.
    ++s.step;

    s.bodyOf.clear();
    for (auto& ref : s.bodies)
        if (RigidBody* b = ref.get(); b && b->sceneObject().activeInHierarchy())
            s.bodyOf.emplace_back(&b->sceneObject(), b);
    // Ordered by address; std::less gives a total order even for pointers to unrelated objects,
    // which a plain < does not promise.
    std::sort(s.bodyOf.begin(), s.bodyOf.end(),
              [](const auto& x, const auto& y) { return std::less<const SceneObject*>()(x.first, y.first); });

    // Every collider that takes part, in dispatch order.
    s.count = 0;
    for (const Impl::Listed& l : s.colliders(rt_)) {
        Collider* c = l.collider;
        if (!c->isActiveAndEnabled()) continue;
        // Entries are reused between steps and never shrink here; only the first s.count of them
        // belong to this step.
        if (s.count == static_cast<int>(s.entries.size())) s.entries.emplace_back();
        Entry& e = s.entries[static_cast<std::size_t>(s.count)];
        e.collider = c;
        e.id = c->instanceId();
        e.generation = PhysicsAccess::generation(*c);
        e.rank = l.rank;
        e.body = s.attachedBody(*c);
        e.shape = s.shapeFor(*c);
        PhysicsAccess::visit(*c, s.step, s.count);
        ++s.count;
    }
    // Slots of colliders gone or switched off go back to the pool once they are many.
    if (s.shapes.size() > 2 * static_cast<std::size_t>(s.count) + 64 && 2 * s.freeShapes.size() < s.shapes.size()) {
        // With 100 colliders this needs more than 264 slots, fewer than half of them free. The
        // list is rebuilt from nothing because slots already free also lack this step's stamp and
        // would otherwise be entered twice.
        s.freeShapes.clear();
        for (std::size_t i = 0; i < s.shapes.size(); ++i)
            if (s.shapes[i].seen != s.step) {
                // Without its owner the slot no longer matches a collider that comes back, which
                // then takes a new one. This relies on 0 not being an instance id.
                s.shapes[i].owner = 0;
                s.shapes[i].shape.mesh.reset();
                s.freeShapes.push_back(static_cast<int>(i));
            }
    }

    s.findPairs();
    s.mergePairs();
    if (s.events.empty()) return;

    // Events go out by the rank of the first collider, then of the second, then by sequence
    // number, so the order does not hang on how the pairs were found.
    std::sort(s.events.begin(), s.events.end(), [&](const Event& x, const Event& y) {
        const Entry &x1 = s.entries[static_cast<std::size_t>(x.first)], &y1 = s.entries[static_cast<std::size_t>(y.first)];
        if (x1.rank != y1.rank) return x1.rank < y1.rank;
        const Entry &x2 = s.entries[static_cast<std::size_t>(x.second)], &y2 = s.entries[static_cast<std::size_t>(y.second)];
        if (x2.rank != y2.rank) return x2.rank < y2.rank;
        return x.seq < y.seq;
    });
    // Callbacks may add colliders and bodies; they take part from the next step on.
    if (s.deliveries.size() <= static_cast<std::size_t>(s.delivering))
        s.deliveries.push_back(std::make_unique<Impl::Delivery>());
    Impl::Delivery& d = *s.deliveries[static_cast<std::size_t>(s.delivering)];
    // The events move to a buffer of their own for this delivery depth, so the loop does not walk
    // a list that a callback could cause to be refilled. The swap also hands the old buffer's
    // storage back for reuse.
    d.events.swap(s.events);
    s.events.clear();
    ++s.delivering;
    for (const Event& ev : d.events) {
        // Each event is delivered twice, once for each value of the flag, before the next one
        // starts.
        s.deliver(ev, true, d);
        s.deliver(ev, false, d);
    }
    --s.delivering;
    d.events.clear();
}

}  // namespace engine
