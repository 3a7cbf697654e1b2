// The colliders and the rigid body.
#include "physics_internal.hpp"

namespace engine {

void Collider::describe(TypeBuilder<Collider>& b) { b.field("isTrigger", &Collider::isTrigger).field("center", &Collider::center); }
void SphereCollider::describe(TypeBuilder<SphereCollider>& b) { b.field("radius", &SphereCollider::radius); }
void BoxCollider::describe(TypeBuilder<BoxCollider>& b) { b.field("size", &BoxCollider::size); }
void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& b) {
    b.field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}
void MeshCollider::describe(TypeBuilder<MeshCollider>& b) { b.field("sharedMesh", &MeshCollider::sharedMesh); }

void Collider::awake() { runtime().service<Physics>(); }

// mergePairs compares this counter with the value stored in a pair, so a collider switched off and
// on again between two steps counts as a new one: its overlap gives Enter, not Stay, with no Exit
// before it.
void Collider::onDisabled() { ++generation_; }

// The shape is built afresh on each call and then dropped, so a caller that needs the box
// repeatedly should keep the result.
Bounds Collider::bounds() const {
    Shape s;
    PhysicsAccess::build(*this, s);
    return s.bounds;
}

// Climbs from the collider's own object towards the root, so the nearest body wins and one on the
// same object comes before a parent's. Null means no body up to the root.
RigidBody* Collider::attachedRigidbody() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        if (RigidBody* rb = t->sceneObject().getComponent<RigidBody>()) return rb;
    return nullptr;
}

void RigidBody::describe(TypeBuilder<RigidBody>& b) {
    b.field("mass", &RigidBody::mass)
        .field("drag", &RigidBody::drag)
        .field("angularDrag", &RigidBody::angularDrag)
        .field("useGravity", &RigidBody::useGravity)
        .field("isKinematic", &RigidBody::isKinematic)
        .unique();
}

void RigidBody::awake() { runtime().service<Physics>().addBody(*this); }

// Only adds to the sum kept for that mode: two Force calls of 3 and 4 along x leave 7 in force_.
// The sums stay apart because the modes differ in whether mass and step length count, and they
// last until clearForces.
void RigidBody::addForce(const Vec3& force, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force: force_ += force; break;
        case ForceMode::Impulse: impulse_ += force; break;
        case ForceMode::Acceleration: acceleration_ += force; break;
        case ForceMode::VelocityChange: velocityChange_ += force; break;
    }
}

void RigidBody::addTorque(const Vec3& torque, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force: torque_ += torque; break;
        case ForceMode::Impulse: angularImpulse_ += torque; break;
        case ForceMode::Acceleration: angularAcceleration_ += torque; break;
        case ForceMode::VelocityChange: angularVelocityChange_ += torque; break;
    }
}

// Unlike the forces this does not add up: a second call before clearForces replaces the first
// target.
void RigidBody::movePosition(const Vec3& position) { pendingMove_ = position; }

// With no tensor set, the value follows the current mass, the same on the three axes.
Vec3 RigidBody::inertiaTensor() const { return inertia_ ? *inertia_ : Vec3(usableMass(mass)); }
void RigidBody::setInertiaTensor(const Vec3& diagonal) { inertia_ = diagonal; }
void RigidBody::resetInertiaTensor() { inertia_.reset(); }

// The diagonal belongs to the body's own axes, so the torque is turned into them, divided per axis
// and turned back. With no rotation, inertia (2, 4, 0) and torque (6, 8, 5) give (3, 2, 0).
// Without a set tensor the inertia is equal in each direction, and the turning can be skipped.
Vec3 RigidBody::inverseInertiaTimes(const Vec3& torque) const {
    if (!inertia_) return torque / usableMass(mass);
    Quat q = transform().rotation();
    Vec3 local = math::rotate(glm::inverse(q), torque);
    for (int i = 0; i < 3; ++i) local[i] = (*inertia_)[i] > 0.0f ? local[i] / (*inertia_)[i] : 0.0f;  // 0: locked axis
    return math::rotate(q, local);
}

// Also drops a pending move; a tensor set by hand stays.
void RigidBody::clearForces() {
    force_ = impulse_ = acceleration_ = velocityChange_ = Vec3(0.0f);
    torque_ = angularImpulse_ = angularAcceleration_ = angularVelocityChange_ = Vec3(0.0f);
    pendingMove_.reset();
}

}  // namespace engine
