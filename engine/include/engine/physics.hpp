#pragma once
// Our own small physics: colliders, rigid bodies, overlap contacts and queries.
// There is no collision response: bodies move by their velocities and pass through each other;
// overlaps are only reported.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/assets.hpp"
#include "engine/core.hpp"
#include "engine/math.hpp"
#include "engine/runtime.hpp"

namespace engine {

class Mesh;  // engine/mesh.hpp
class RigidBody;
class Physics;

struct ContactPoint {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};  // points from the other collider towards the receiver
};

// What a collision callback receives: the other side of the pair.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    RigidBody* rigidbody = nullptr;  // its body, or null
    Transform* transform = nullptr;  // the body's transform if it has one, else the collider's
    std::vector<ContactPoint> contacts;
};

// A switchable shape on an object. Its layer is its object's layer; its sizes are scaled by
// the transform's lossy scale.
class Collider : public Behaviour {
    ENGINE_COMPONENT(Collider, Behaviour)
public:
    enum class Kind { Sphere, Box, Capsule, Mesh };

    bool isTrigger = false;
    Vec3 center{0.0f};  // local offset of the shape

    Kind kind() const { return kind_; }
    // World axis-aligned box around the shape.
    Bounds bounds() const;
    // The body on this object or the nearest one above it, or null.
    RigidBody* attachedRigidbody() const;

protected:
    explicit Collider(Kind kind) : kind_(kind) {}
    void awake() override;
    void onDisabled() override;

private:
    friend class Physics;
    friend struct PhysicsAccess;  // the service's internals
    Kind kind_;
    std::uint32_t generation_ = 0;  // bumped at each disable: ends its pairs without an exit
    std::uint64_t stamp_ = 0;       // the physics step that last saw it active
    int entry_ = -1;                // its place in that step's list
    int shapeSlot_ = -1;            // its cached world shape in the service
    mutable bool dataReported_ = false;
};

class SphereCollider final : public Collider {
    ENGINE_COMPONENT(SphereCollider, Collider)
public:
    SphereCollider() : Collider(Kind::Sphere) {}
    float radius = 0.5f;  // scaled by the largest axis of the lossy scale
};

class BoxCollider final : public Collider {
    ENGINE_COMPONENT(BoxCollider, Collider)
public:
    BoxCollider() : Collider(Kind::Box) {}
    Vec3 size{1.0f};  // local size, scaled per axis
};

class CapsuleCollider final : public Collider {
    ENGINE_COMPONENT(CapsuleCollider, Collider)
public:
    CapsuleCollider() : Collider(Kind::Capsule) {}
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included
    int direction = 1;    // local axis: 0 = X, 1 = Y, 2 = Z
};

// The triangles of a mesh (its vertices offset by `center`), as a surface: a shape wholly inside
// a closed mesh touches nothing. Rays hit front faces only (clockwise seen from the front) and
// read the mesh's texture coordinates when it has one per vertex.
class MeshCollider final : public Collider {
    ENGINE_COMPONENT(MeshCollider, Collider)
public:
    MeshCollider() : Collider(Kind::Mesh) {}
    Asset<Mesh> sharedMesh;
};

enum class ForceMode {
    Force,          // velocity changes by F / mass x dt at the next integration
    Impulse,        // by F / mass
    Acceleration,   // by F x dt
    VelocityChange  // by F
};

class RigidBody : public Component {
    ENGINE_COMPONENT(RigidBody, Component)
public:
    float mass = 1.0f;
    float drag = 0.0f;           // velocity scaled by max(0, 1 - drag x dt) each step
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;    // moved only by its transform and movePosition
    Vec3 velocity{0.0f};         // world units per second
    Vec3 angularVelocity{0.0f};  // world axis, radians per second

    // Forces and torques gather until the next integration; a kinematic body drops them.
    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    // The change is I^-1 x torque, I = mass x identity unless set.
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    // The body is placed there at the next integration, instead of moving by its velocity.
    void movePosition(const Vec3& position);

    // Diagonal of the inertia tensor in the body's own axes.
    Vec3 inertiaTensor() const;
    void setInertiaTensor(const Vec3& diagonal);
    void resetInertiaTensor();

protected:
    void awake() override;

private:
    friend class Physics;
    Vec3 inverseInertiaTimes(const Vec3& torque) const;
    void clearForces();
    // Gathered by mode until the next integration.
    Vec3 force_{0.0f}, impulse_{0.0f}, acceleration_{0.0f}, velocityChange_{0.0f};
    Vec3 torque_{0.0f}, angularImpulse_{0.0f}, angularAcceleration_{0.0f}, angularVelocityChange_{0.0f};
    std::optional<Vec3> pendingMove_;
    std::optional<Vec3> inertia_;
    bool reportedMass_ = false;  // a NaN mass was reported (once until it is a number again)
};

struct RaycastHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
    Transform* transform = nullptr;  // the body's if the collider has one, else the collider's
    Vec2 textureCoord{0.0f};         // interpolated on mesh colliders, (0, 0) on other kinds
};

// The physics service: runtime.service<engine::Physics>(). Each fixed step (after fixedUpdate)
// integrates the bodies, then finds overlapping pairs and sends their contact callbacks.
class Physics : public Service {
public:
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr int kAllLayers = ~0;
    static constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);

    explicit Physics(Runtime& rt);
    ~Physics() override;

    Vec3 gravity{0.0f, -9.81f, 0.0f};
    bool queriesHitTriggers = true;  // what queries do when they are not told

    // The closest hit along the ray. A zero direction hits nothing; a collider that contains
    // the origin is not hit.
    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction,
                                      float maxDistance = math::kInfinity,
                                      int layerMask = kDefaultRaycastLayers,
                                      std::optional<bool> hitTriggers = std::nullopt);
    // One hit per collider, nearest first.
    std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction,
                                       float maxDistance = math::kInfinity,
                                       int layerMask = kDefaultRaycastLayers,
                                       std::optional<bool> hitTriggers = std::nullopt);
    // Colliders touching the sphere, in dispatch order.
    std::vector<Collider*> overlapSphere(const Vec3& center, float radius,
                                         int layerMask = kDefaultRaycastLayers,
                                         std::optional<bool> hitTriggers = std::nullopt);

    // One physics step now; the frame runs it at step 3, after fixedUpdate.
    void fixedStep();
    void onFixedStep() override { fixedStep(); }

private:
    friend class RigidBody;
    struct Impl;
    void addBody(RigidBody& body);
    void integrate(float dt);
    void detectContacts();
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
