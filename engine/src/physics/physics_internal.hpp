#pragma once
// The physics service's own parts, shared by the files of engine/src/physics/: geometry on
// convex cores, world shapes, the access the service has to the components, and its state.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/events.hpp"
#include "engine/log.hpp"
#include "engine/mesh.hpp"
#include "engine/physics.hpp"

namespace engine {

namespace physics_detail {

// ---- geometry (geometry.cpp) ----------------------------------------------------------------------

constexpr float kTiny = 1e-12f;      // squared lengths below this are zero
constexpr float kTouching = 1e-5f;   // distances below this count as touching cores
constexpr float kMinMass = 1e-7f;
// The mass a step works with: a NaN mass counts as 1 (the default), anything else at least kMinMass.
inline float usableMass(float mass) { return std::isnan(mass) ? 1.0f : std::max(mass, kMinMass); }

struct Box {
    Vec3 c{0.0f};
    Vec3 u[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
    Vec3 e{0.0f};  // half extents along u
};

// The convex part a test works on: a point, segment, triangle or box, grown by a radius.
struct Core {
    enum class K { Point, Segment, Triangle, Box } k = K::Point;
    Vec3 a{0.0f}, b{0.0f}, c{0.0f};
    Box box;
    float r = 0.0f;
    bool rounded() const { return k == K::Point || k == K::Segment; }
};

struct Contact {
    Vec3 point{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};  // from the second shape towards the first
    float depth = 0.0f;
};

inline float dot(Vec3 a, Vec3 b) { return glm::dot(a, b); }
inline Vec3 cross(Vec3 a, Vec3 b) { return glm::cross(a, b); }
inline float len2(Vec3 a) { return glm::dot(a, a); }

inline Vec3 axisVector(int i) {
    Vec3 v(0.0f);
    v[i] = 1.0f;
    return v;
}

Core pointCore(Vec3 p, float r);
Core triangleCore(Vec3 a, Vec3 b, Vec3 c);
// Overlap of two cores; the contact's normal points from b towards a.
bool coreContact(const Core& a, const Core& b, Contact& out);

struct RayHitInfo {
    float t = 0.0f;
    Vec3 normal{0.0f};
    Vec2 uv{0.0f};
};

bool rayHitsBounds(Vec3 o, Vec3 d, float maxT, const Bounds& b);
bool raySphere(Vec3 o, Vec3 d, Vec3 c, float r, RayHitInfo& h);
bool rayBox(Vec3 o, Vec3 d, const Box& b, RayHitInfo& h);
bool rayCapsule(Vec3 o, Vec3 d, Vec3 p0, Vec3 p1, float r, RayHitInfo& h);
bool rayTriangle(Vec3 o, Vec3 d, Vec3 a, Vec3 b, Vec3 c, float& t, float& u, float& v);

// ---- shapes in world space (shapes.cpp) -----------------------------------------------------------

struct Shape {
    Collider::Kind kind = Collider::Kind::Sphere;
    bool valid = false;
    Core core;                 // sphere, box, capsule
    Asset<Mesh> mesh;      // mesh: the data it was built from
    std::vector<Vec3> verts;   // mesh: world vertices
    Bounds bounds;
};

inline Bounds boundsOf(Vec3 lo, Vec3 hi) { return Bounds((lo + hi) * 0.5f, hi - lo); }

inline bool triangleIndices(const Shape& s, std::size_t i, int& a, int& b, int& c) {
    const auto& t = s.mesh->triangles;
    a = t[i];
    b = t[i + 1];
    c = t[i + 2];
    int n = static_cast<int>(s.verts.size());
    return a >= 0 && b >= 0 && c >= 0 && a < n && b < n && c < n;
}

inline Bounds triangleBounds(Vec3 a, Vec3 b, Vec3 c) {
    return boundsOf(glm::min(a, glm::min(b, c)), glm::max(a, glm::max(b, c)));
}

// Calls fn(a, b, c, index) for every usable triangle whose box meets `near`; fn returns false to stop.
template <class F>
void forTriangles(const Shape& s, const Bounds& near, F&& fn) {
    const auto& tris = s.mesh->triangles;
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        int ia, ib, ic;
        if (!triangleIndices(s, i, ia, ib, ic)) continue;
        Vec3 a = s.verts[static_cast<std::size_t>(ia)], b = s.verts[static_cast<std::size_t>(ib)],
             c = s.verts[static_cast<std::size_t>(ic)];
        if (!triangleBounds(a, b, c).intersects(near)) continue;
        if (!fn(a, b, c, static_cast<int>(i / 3))) return;
    }
}

bool shapeContact(const Shape& a, const Shape& b, bool wantContact, Contact& out);
bool rayShape(const Shape& s, Vec3 o, Vec3 d, float maxT, RayHitInfo& h);
bool inMask(int layerMask, int layer);
bool isCollider(const Behaviour& b);
bool queryable(Behaviour& b, int layerMask, bool triggers);

// ---- the service's state (world.cpp, broadphase.cpp, contacts.cpp) --------------------------------

enum class Phase { Enter, Stay, Exit };

struct Entry {
    Collider* collider = nullptr;
    RigidBody* body = nullptr;
    std::uint64_t id = 0;
    std::uint32_t generation = 0;
    int rank = 0;      // place in the dispatch order
    int shape = -1;    // slot in the shape cache
};

// A collider's world shape, kept while neither its pose nor its sizes change.
struct CachedShape {
    std::uint64_t owner = 0;  // instance id of the collider, 0 when the slot is free
    std::uint64_t pose = 0;   // pose version it was built at
    std::uint64_t seen = 0;   // last step that used it
    std::array<float, 8> key{};
    bool fresh = false;       // built for its owner at least once
    Shape shape;
};

struct Pair {
    std::uint64_t lo = 0, hi = 0;  // instance ids, lo < hi
    Ref<Collider> a, b;            // a has id lo
    std::uint32_t genA = 0, genB = 0;
    bool trigger = false;
};

struct Found {
    int i = 0, j = 0;  // entries; i has the lower id
    bool trigger = false;
    Contact contact;   // normal from j towards i
};

// A collider's box, its grid level and the cell of its lower corner there.
struct GridBox {
    Vec3 lo{0.0f}, hi{0.0f};
    int level = 0;
    int c0[3] = {0, 0, 0};
    const RigidBody* body = nullptr;
    bool usable = false;  // finite box
};

struct CellSlot {
    int level = 0, x = 0, y = 0, z = 0;
    int head = -1;  // first record in the cell, -1 when the slot is free
};

constexpr int kGridLevels = 24;  // cells double per level; bigger boxes share the top level

struct Event {
    Phase phase = Phase::Enter;
    bool trigger = false;
    int first = 0, second = 0;  // entries; first comes earlier in dispatch order
    Contact contact;            // normal from second towards first
    int seq = 0;
};

}  // namespace physics_detail

using namespace physics_detail;

// ---- the service's access to the colliders' own state, and its world ------------------------------

// World shapes built from colliders, and the per-step marks kept on them.
struct PhysicsAccess {
    static Vec3 worldCenter(const Transform& t, const Vec3& center) {
        return center == Vec3(0.0f) ? t.position() : t.transformPoint(center);
    }

    static void report(const Collider& c, const std::string& text) {
        if (c.dataReported_) return;
        c.dataReported_ = true;
        log::engineWrite(log::Level::Debug, text, &c);
    }

    static void build(const Collider& c, Shape& s) {
        const Transform& t = c.transform();
        Vec3 scale = glm::abs(t.lossyScale());
        Quat rot = t.rotation();
        s.kind = c.kind();
        s.valid = true;
        s.mesh.reset();
        switch (c.kind()) {
            case Collider::Kind::Sphere: {
                auto& sc = static_cast<const SphereCollider&>(c);
                Vec3 w = worldCenter(t, c.center);
                float r = std::abs(sc.radius) * std::max(scale.x, std::max(scale.y, scale.z));
                s.core = pointCore(w, r);
                s.bounds = Bounds(w, Vec3(2.0f * r));
                break;
            }
            case Collider::Kind::Box: {
                auto& bc = static_cast<const BoxCollider&>(c);
                Core core;
                core.k = Core::K::Box;
                core.box.c = worldCenter(t, c.center);
                core.box.e = glm::abs(bc.size) * scale * 0.5f;
                glm::mat3 axes = glm::mat3_cast(rot);
                Vec3 ext(0.0f);
                for (int i = 0; i < 3; ++i) {
                    core.box.u[i] = axes[i];
                    ext += glm::abs(core.box.u[i]) * core.box.e[i];
                }
                s.core = core;
                s.bounds.center = core.box.c;
                s.bounds.extents = ext;
                break;
            }
            case Collider::Kind::Capsule: {
                auto& cc = static_cast<const CapsuleCollider&>(c);
                int d = cc.direction;
                if (d < 0 || d > 2) {
                    report(c, "CapsuleCollider on '" + c.objectName() + "' has direction " +
                                  std::to_string(d) + ", outside 0..2: the Y axis is used");
                    d = 1;
                }
                Vec3 w = worldCenter(t, c.center);
                float r = std::abs(cc.radius) * std::max(scale[(d + 1) % 3], scale[(d + 2) % 3]);
                float half = std::max(std::abs(cc.height) * scale[d] * 0.5f, r);
                Vec3 axis = math::rotate(rot, axisVector(d)) * (half - r);
                Core core = pointCore(w, r);
                if (half - r > 0.0f) {
                    core.k = Core::K::Segment;
                    core.a = w - axis;
                    core.b = w + axis;
                }
                s.core = core;
                Vec3 lo = glm::min(w - axis, w + axis) - Vec3(r), hi = glm::max(w - axis, w + axis) + Vec3(r);
                s.bounds = boundsOf(lo, hi);
                break;
            }
            case Collider::Kind::Mesh: {
                auto& mc = static_cast<const MeshCollider&>(c);
                s.verts.clear();
                if (!mc.sharedMesh || mc.sharedMesh->vertices.empty()) {
                    report(c, "MeshCollider on '" + c.objectName() + "' has no mesh");
                    s.valid = false;
                    s.bounds = Bounds(t.position(), Vec3(0.0f));
                    break;
                }
                s.mesh = mc.sharedMesh;
                Mat4 m = t.localToWorldMatrix();
                Vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
                for (const Vec3& v : s.mesh->vertices) {
                    Vec3 w = Vec3(m * Vec4(v + c.center, 1.0f));
                    s.verts.push_back(w);
                    lo = glm::min(lo, w);
                    hi = glm::max(hi, w);
                }
                s.bounds = boundsOf(lo, hi);
                const auto& tris = s.mesh->triangles;
                for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
                    int a, b, cc;
                    if (!triangleIndices(s, i, a, b, cc)) {
                        report(c, "MeshCollider on '" + c.objectName() + "': triangle " +
                                      std::to_string(i / 3) + " has a vertex index out of range and is skipped");
                        break;
                    }
                }
                if (tris.size() % 3 != 0)
                    report(c, "MeshCollider on '" + c.objectName() + "': " + std::to_string(tris.size()) +
                                  " triangle indices is not a multiple of 3; the rest is skipped");
                break;
            }
        }
    }

    // What a world shape is built from besides the pose; a mesh is never cached, since its data
    // may be edited in place.
    static bool cacheable(const Collider& c) { return c.kind() != Collider::Kind::Mesh; }
    static std::array<float, 8> shapeKey(const Collider& c) {
        std::array<float, 8> k{c.center.x, c.center.y, c.center.z, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        switch (c.kind()) {
            case Collider::Kind::Sphere: k[3] = static_cast<const SphereCollider&>(c).radius; break;
            case Collider::Kind::Box: {
                Vec3 size = static_cast<const BoxCollider&>(c).size;
                k[3] = size.x;
                k[4] = size.y;
                k[5] = size.z;
                break;
            }
            case Collider::Kind::Capsule: {
                auto& cc = static_cast<const CapsuleCollider&>(c);
                k[3] = cc.radius;
                k[4] = cc.height;
                k[5] = static_cast<float>(cc.direction);
                break;
            }
            case Collider::Kind::Mesh: break;
        }
        k[7] = static_cast<float>(static_cast<int>(c.kind()));
        return k;
    }
    static int& shapeSlot(Collider& c) { return c.shapeSlot_; }

    static std::uint32_t generation(const Collider& c) { return c.generation_; }
    static void visit(Collider& c, std::uint64_t step, int entry) {
        c.stamp_ = step;
        c.entry_ = entry;
    }
    static bool seen(const Collider& c, std::uint64_t step) { return c.stamp_ == step; }
    static int entry(const Collider& c) { return c.entry_; }
};

struct Physics::Impl {
    std::vector<Ref<RigidBody>> bodies;                          // in waking order
    std::vector<std::pair<const SceneObject*, RigidBody*>> bodyOf;  // this step, sorted by object
    std::vector<Entry> entries;
    int count = 0;
    std::vector<CachedShape> shapes;
    std::vector<int> freeShapes;
    // Broad phase, rebuilt each step.
    std::vector<GridBox> boxes;
    std::vector<float> sizes;
    std::vector<CellSlot> table;
    std::vector<int> recordEntry, recordNext;
    std::array<int, kGridLevels> levelCount{};
    std::array<int, kGridLevels + 1> levelStart{};
    std::vector<int> levelMembers;  // entries grouped by level
    std::vector<Pair> pairs;  // sorted by (lo, hi)
    std::vector<Pair> nextPairs;
    std::vector<Found> found;
    std::vector<Event> events;
    // Delivery buffers, one set per nesting depth, kept so that a step allocates nothing.
    struct Delivery {
        std::vector<Event> events;
        std::vector<Ref<Behaviour>> recipients;
        Collision collision;
    };
    std::vector<std::unique_ptr<Delivery>> deliveries;
    int delivering = 0;
    std::uint64_t step = 0;

    // The colliders among the runtime's behaviours, with their place in that list; drawn again
    // only when the list is rebuilt, so a step or query does not look at every behaviour.
    struct Listed {
        Collider* collider;
        int rank;
    };
    std::vector<Listed> listed;
    std::uint64_t listedVersion = ~std::uint64_t{0};
    const std::vector<Listed>& colliders(Runtime& rt);

    const Shape& shapeOf(const Entry& e) const { return shapes[static_cast<std::size_t>(e.shape)].shape; }
    int shapeFor(Collider& c);

    RigidBody* bodyOn(const SceneObject* o) const {
        if (bodyOf.size() <= 8) {
            for (auto& [obj, rb] : bodyOf)
                if (obj == o) return rb;
            return nullptr;
        }
        auto it = std::lower_bound(bodyOf.begin(), bodyOf.end(), o, [](const auto& e, const SceneObject* key) {
            return std::less<const SceneObject*>()(e.first, key);
        });
        return it != bodyOf.end() && it->first == o ? it->second : nullptr;
    }
    RigidBody* attachedBody(const Collider& c) const {
        if (bodyOf.empty()) return nullptr;
        for (const Transform* t = &c.transform(); t; t = t->parent())
            if (RigidBody* rb = bodyOn(&t->sceneObject())) return rb;
        return nullptr;
    }
    bool stillValid(const Entry& e) const {
        return e.collider->alive() && e.collider->isActiveAndEnabled() &&
               PhysicsAccess::generation(*e.collider) == e.generation;
    }
    void testPair(int a, int b);
    void findPairs();
    void addEvent(Phase phase, bool trigger, int i, int j, const Contact& c);
    void mergePairs();
    void deliver(const Event& ev, bool firstSide, Delivery& d);
};

}  // namespace engine
