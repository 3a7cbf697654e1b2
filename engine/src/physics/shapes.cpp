// World shapes against each other and against rays, and what a query may report.
#include "physics_internal.hpp"

namespace engine::physics_detail {

// Overlap of two shapes. With wantContact false it stops at the first touching part.
bool shapeContact(const Shape& a, const Shape& b, bool wantContact, Contact& out) {
    // An invalid shape touches nothing; its other fields are not looked at.
    if (!a.valid || !b.valid) return false;
    bool aMesh = a.kind == Collider::Kind::Mesh, bMesh = b.kind == Collider::Kind::Mesh;
    if (!aMesh && !bMesh) return coreContact(a.core, b.core, out);
    bool found = false;
    // Tests one pair of convex parts and keeps the deepest contact so far: depths 0.1, 0.3, 0.2
    // leave 0.3 in out. The return value tells the triangle walk whether to go on, so without
    // wantContact the first touching pair ends it and out need not be the deepest.
    auto consider = [&](const Core& ca, const Core& cb) {
        Contact c;
        if (!coreContact(ca, cb, c)) return true;
        if (!found || c.depth > out.depth) out = c;
        found = true;
        return wantContact;
    };
    if (aMesh && bMesh) {
        // Triangles of b that reach a's bounds are gathered once, so the walk over a below need
        // not search b again for each of its triangles.
        std::vector<Core> near;
        forTriangles(b, a.bounds, [&](Vec3 p, Vec3 q, Vec3 r, int) {
            near.push_back(triangleCore(p, q, r));
            return true;
        });
        if (near.empty()) return false;
        forTriangles(a, b.bounds, [&](Vec3 p, Vec3 q, Vec3 r, int) {
            Core ta = triangleCore(p, q, r);
            Bounds tb = triangleBounds(p, q, r);
            for (const Core& tbCore : near)
                if (triangleBounds(tbCore.a, tbCore.b, tbCore.c).intersects(tb) && !consider(ta, tbCore)) return false;
            return true;
        });
    } else if (aMesh) {
        forTriangles(a, b.bounds, [&](Vec3 p, Vec3 q, Vec3 r, int) { return consider(triangleCore(p, q, r), b.core); });
    } else {
        // The walk is over b, yet a's part is still passed first, so the contact keeps the same
        // a-to-b order in every branch.
        forTriangles(b, a.bounds, [&](Vec3 p, Vec3 q, Vec3 r, int) { return consider(a.core, triangleCore(p, q, r)); });
    }
    return found;
}

bool rayShape(const Shape& s, Vec3 o, Vec3 d, float maxT, RayHitInfo& h) {
    // The bounds test comes first because a mesh below is searched triangle by triangle.
    if (!s.valid || !rayHitsBounds(o, d, maxT, s.bounds)) return false;
    bool hit = false;
    switch (s.kind) {
        case Collider::Kind::Sphere: hit = raySphere(o, d, s.core.a, s.core.r, h); break;
        case Collider::Kind::Box: hit = rayBox(o, d, s.core.box, h); break;
        case Collider::Kind::Capsule:
            // A capsule whose core is not a segment is treated as a sphere around its point a.
            hit = s.core.k == Core::K::Segment ? rayCapsule(o, d, s.core.a, s.core.b, s.core.r, h)
                                               : raySphere(o, d, s.core.a, s.core.r, h);
            break;
        case Collider::Kind::Mesh: {
            const Mesh& m = *s.mesh;
            bool uvs = m.uv.size() == m.vertices.size();
            const auto& tris = m.triangles;
            // Starts at infinity so that the first triangle hit is accepted and later ones must be
            // strictly nearer; of two at equal distance the earlier in the index list wins.
            h.t = std::numeric_limits<float>::infinity();
            for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
                int ia, ib, ic;
                if (!triangleIndices(s, i, ia, ib, ic)) continue;
                auto ua = static_cast<std::size_t>(ia), ub = static_cast<std::size_t>(ib), uc = static_cast<std::size_t>(ic);
                float t, u, v;
                if (!rayTriangle(o, d, s.verts[ua], s.verts[ub], s.verts[uc], t, u, v) || t >= h.t) continue;
                hit = true;
                h.t = t;
                // The normal follows the winding of the triangle and is not turned towards the
                // ray.
                h.normal = glm::normalize(cross(s.verts[ub] - s.verts[ua], s.verts[uc] - s.verts[ua]));
                // The weights sum to 1: u = 0.25 and v = 0.5 leave 0.25 for the first corner. A
                // mesh without one uv per vertex reports zero.
                h.uv = uvs ? m.uv[ua] * (1.0f - u - v) + m.uv[ub] * u + m.uv[uc] * v : Vec2(0.0f);
            }
            break;
        }
    }
    // The range is checked here for all kinds, so a surface beyond maxT is no hit even when the
    // bounds were reached.
    return hit && h.t <= maxT;
}

// The layer is range-checked before the shift, as shifting by 32 or more is undefined. Mask 5 has
// bits 0 and 2 set, so it accepts layers 0 and 2 only.
bool inMask(int layerMask, int layer) {
    return layer >= 0 && layer < 32 && ((static_cast<std::uint32_t>(layerMask) >> layer) & 1u) != 0;
}

bool isCollider(const Behaviour& b) {
    static const TypeInfo& colliderType = Collider::staticType();
    return b.type().isA(colliderType);
}

// A collider a query may report: a live collider on a layer of the mask, a trigger only when
// queries hit triggers.
bool queryable(Behaviour& b, int layerMask, bool triggers) {
    // The type test must precede the cast, which does no check of its own.
    if (!isCollider(b)) return false;
    auto& c = static_cast<Collider&>(b);
    if (!c.isActiveAndEnabled() || !inMask(layerMask, c.sceneObject().layer())) return false;
    return !c.isTrigger || triggers;
}

}  // namespace engine::physics_detail
