/*
 * Moves rigid bodies, finds which colliders overlap, tells the behaviours concerned, and answers
 * ray and sphere queries. Colliders are first turned into world-space shapes, on which both the
 * step and the queries work; the step caches them, while queries build them anew. A fixed step
 * integrates the bodies and then runs detection: colliders are gathered in dispatch order,
 * candidate pairs come from a grid, exact tests confirm them, and a merge with the previous step's
 * pairs yields enter, stay and exit events. Boxes, overlaps and events refer to colliders by their
 * index in one shared entry list, so that list must stay unchanged until delivery ends.
 */
#include "engine/physics.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "engine/events.hpp"
#include "engine/log.hpp"
#include "engine/mesh.hpp"

namespace engine {

// ---- geometry ------------------------------------------------------------------------------------

namespace {

constexpr float kTiny = 1e-12f;      // squared lengths below this are zero
constexpr float kTouching = 1e-5f;   // distances below this count as touching cores
// Stands in for a zero or negative mass, so that divisions by mass stay finite and keep their
// sign.
constexpr float kMinMass = 1e-7f;

// The axes in u must be unit length and at right angles, since dot products with them are used
// directly as distances.
struct Box {
    Vec3 c{0.0f};
    Vec3 u[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
    Vec3 e{0.0f};  // half extents along u
};

// The convex part a test works on: a point, segment, triangle or box, grown by a radius.
struct Core {
    // The kind decides which fields count: a for a point, a and b for a segment, a, b and c for a
    // triangle, and box alone for a box. The others keep their defaults and must not be read.
    enum class K { Point, Segment, Triangle, Box } k = K::Point;
    Vec3 a{0.0f}, b{0.0f}, c{0.0f};
    Box box;
    float r = 0.0f;
    bool rounded() const { return k == K::Point || k == K::Segment; }
};

// Moving the first shape by depth along the unit normal takes the two apart.
struct Contact {
    Vec3 point{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};  // from the second shape towards the first
    float depth = 0.0f;
};

Core pointCore(Vec3 p, float r) {
    Core c;
    c.k = Core::K::Point;
    c.a = p;
    c.r = r;
    return c;
}

Core triangleCore(Vec3 a, Vec3 b, Vec3 c) {
    Core t;
    t.k = Core::K::Triangle;
    t.a = a;
    t.b = b;
    t.c = c;
    return t;
}

float dot(Vec3 a, Vec3 b) { return glm::dot(a, b); }
Vec3 cross(Vec3 a, Vec3 b) { return glm::cross(a, b); }
float len2(Vec3 a) { return glm::dot(a, a); }

Vec3 axisVector(int i) {
    Vec3 v(0.0f);
    v[i] = 1.0f;
    return v;
}

// Bits 0, 1 and 2 of k choose the side along u[0], u[1] and u[2]: k = 5 is plus, minus, plus. Two
// vertices whose numbers differ in one bit therefore share an edge, which roundedDistance uses to
// list the edges.
Vec3 boxVertex(const Box& b, int k) {
    return b.c + b.u[0] * ((k & 1) ? b.e.x : -b.e.x) + b.u[1] * ((k & 2) ? b.e.y : -b.e.y) +
           b.u[2] * ((k & 4) ? b.e.z : -b.e.z);
}

// Projects p onto the line and clamps to the ends. For a = 0, b = 4 and p = 6 on the x axis, t =
// 24 / 16 = 1.5 is cut to 1, giving b. A segment of no length gives a, which avoids dividing by
// zero.
Vec3 closestOnSegment(Vec3 p, Vec3 a, Vec3 b) {
    Vec3 ab = b - a;
    float d = len2(ab);
    if (d <= kTiny) return a;
    float t = std::clamp(dot(p - a, ab) / d, 0.0f, 1.0f);
    return a + ab * t;
}

// Finds out whether p lies nearest to a corner, an edge or the inside, in that order. The order
// matters, since each edge test relies on the corners before it having been ruled out.
Vec3 closestOnTriangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
    Vec3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    Vec3 bp = p - b;
    float d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    // vc, and later vb and va, are the unscaled weights of c, b and a for the projection of p. A
    // weight of zero or less puts p on the far side of the opposite edge, here ab.
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
    Vec3 cp = p - c;
    float d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    float sum = va + vb + vc;
    // Written as a negation so that a NaN sum also takes this branch instead of reaching the
    // division below.
    if (!(sum > 0.0f)) {
        // A degenerate triangle: the nearest of its edges.
        Vec3 best = closestOnSegment(p, a, b);
        for (Vec3 q : {closestOnSegment(p, b, c), closestOnSegment(p, c, a)})
            if (len2(q - p) < len2(best - p)) best = q;
        return best;
    }
    return a + ab * (vb / sum) + ac * (vc / sum);
}

// A point inside the box comes back unchanged, so its distance is 0; coreContact then treats the
// cores as meeting.
Vec3 closestOnBox(Vec3 p, const Box& b) {
    Vec3 d = p - b.c;
    Vec3 q = b.c;
    for (int i = 0; i < 3; ++i) q += b.u[i] * std::clamp(dot(d, b.u[i]), -b.e[i], b.e[i]);
    return q;
}

// Takes the nearest points of the two infinite lines, then cuts t to the second segment and works
// out s again, because the best s changes once t is clamped. Segments of no length are handled
// first as points, so that a and e are not used as divisors when they are near zero.
void closestSegmentSegment(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2, Vec3& c1, Vec3& c2) {
    Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = len2(d1), e = len2(d2), f = dot(d2, r);
    float s = 0.0f, t = 0.0f;
    if (a <= kTiny && e <= kTiny) {
        c1 = p1;
        c2 = p2;
        return;
    }
    if (a <= kTiny) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float c = dot(d1, r);
        if (e <= kTiny) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            float b = dot(d1, d2);
            float denom = a * e - b * b;
            // Parallel segments have no single nearest pair, so s starts at 0 and t corrects it.
            // For 0..4 on the x axis against 1..3 at y = 1, t becomes -2 / 4, is cut to 0, and s
            // becomes 4 / 16, giving x = 1 on both and a distance of 1.
            s = denom > 0.0f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

// Finds where the segment meets the plane, then checks that this point is on the inner side of all
// three edges. Both steps use the same normal n, so the winding does not matter.
bool segmentCrossesTriangle(Vec3 p, Vec3 q, Vec3 a, Vec3 b, Vec3 c, Vec3& hit) {
    Vec3 n = cross(b - a, c - a);
    float denom = dot(n, q - p);
    if (std::abs(denom) <= kTiny) return false;  // parallel: the edge tests cover it
    float t = dot(n, a - p) / denom;
    if (t < 0.0f || t > 1.0f) return false;
    Vec3 x = p + (q - p) * t;
    if (dot(cross(b - a, x - a), n) < 0.0f || dot(cross(c - b, x - b), n) < 0.0f ||
        dot(cross(a - c, x - c), n) < 0.0f)
        return false;
    hit = x;
    return true;
}

// Narrows the range of t by one pair of faces at a time; an empty range means a miss. The range
// starts at 0, so a segment that begins inside the box reports its own start p.
bool segmentCrossesBox(Vec3 p, Vec3 q, const Box& b, Vec3& hit) {
    float tmin = 0.0f, tmax = 1.0f;
    Vec3 d = q - p, m = p - b.c;
    for (int i = 0; i < 3; ++i) {
        float o = dot(m, b.u[i]), v = dot(d, b.u[i]);
        // Running parallel to this pair of faces, the segment cannot cross them: it either lies
        // between them or misses the box.
        if (std::abs(v) <= kTiny) {
            if (std::abs(o) > b.e[i]) return false;
            continue;
        }
        float t1 = (-b.e[i] - o) / v, t2 = (b.e[i] - o) / v;
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    hit = p + d * tmin;
    return true;
}

// Distance between the core of a rounded shape and any core, with the closest points.
float roundedDistance(const Core& r, const Core& o, Vec3& pr, Vec3& po) {
    // r must be a point or a segment, and the radii are left out; coreContact adds them. The
    // segment branch compares squared distances and takes the root once at the end.
    if (r.k == Core::K::Point) {
        pr = r.a;
        switch (o.k) {
            case Core::K::Point: po = o.a; break;
            case Core::K::Segment: po = closestOnSegment(r.a, o.a, o.b); break;
            case Core::K::Triangle: po = closestOnTriangle(r.a, o.a, o.b, o.c); break;
            case Core::K::Box: po = closestOnBox(r.a, o.box); break;
        }
        return glm::length(pr - po);
    }
    // A segment.
    float best = std::numeric_limits<float>::infinity();
    auto keep = [&](Vec3 a, Vec3 b) {
        float d = len2(a - b);
        if (d < best) {
            best = d;
            pr = a;
            po = b;
        }
    };
    Vec3 c1(0.0f), c2(0.0f), hit(0.0f);
    switch (o.k) {
        case Core::K::Point:
            keep(closestOnSegment(o.a, r.a, r.b), o.a);
            break;
        case Core::K::Segment:
            closestSegmentSegment(r.a, r.b, o.a, o.b, c1, c2);
            keep(c1, c2);
            break;
        case Core::K::Triangle: {
            // Needs its own test: a segment through the middle of a large triangle is far from
            // every edge and its ends may be far from the face, yet the distance is 0.
            if (segmentCrossesTriangle(r.a, r.b, o.a, o.b, o.c, hit)) {
                pr = po = hit;
                return 0.0f;
            }
            keep(r.a, closestOnTriangle(r.a, o.a, o.b, o.c));
            keep(r.b, closestOnTriangle(r.b, o.a, o.b, o.c));
            const Vec3 edges[3][2] = {{o.a, o.b}, {o.b, o.c}, {o.c, o.a}};
            for (auto& e : edges) {
                closestSegmentSegment(r.a, r.b, e[0], e[1], c1, c2);
                keep(c1, c2);
            }
            break;
        }
        case Core::K::Box: {
            if (segmentCrossesBox(r.a, r.b, o.box, hit)) {
                pr = po = hit;
                return 0.0f;
            }
            // Outside the box the nearest box point lies on a face reached from an end, or on
            // an edge.
            keep(r.a, closestOnBox(r.a, o.box));
            keep(r.b, closestOnBox(r.b, o.box));
            for (int axis = 0; axis < 3; ++axis)
                for (int k = 0; k < 8; ++k) {
                    // Starts only from vertices with this axis bit clear, so each edge is taken
                    // once: four per axis, twelve in all.
                    if (k & (1 << axis)) continue;
                    closestSegmentSegment(r.a, r.b, boxVertex(o.box, k), boxVertex(o.box, k | (1 << axis)), c1, c2);
                    keep(c1, c2);
                }
            break;
        }
    }
    return std::sqrt(best);
}

// Vertices, face normals and edge directions of a core, for separating-axis tests.
struct Poly {
    // Eight vertices are enough for a box, the largest core. Edges are directions only, so the
    // three axes of a box stand for its twelve edges.
    Vec3 v[8];
    int nv = 0;
    Vec3 faces[3];
    int nf = 0;
    Vec3 edges[3];
    int ne = 0;
    float r = 0.0f;
};

Poly toPoly(const Core& c) {
    Poly p;
    p.r = c.r;
    switch (c.k) {
        case Core::K::Point:
            p.v[p.nv++] = c.a;
            break;
        case Core::K::Segment:
            p.v[p.nv++] = c.a;
            p.v[p.nv++] = c.b;
            p.edges[p.ne++] = c.b - c.a;
            break;
        case Core::K::Triangle:
            p.v[p.nv++] = c.a;
            p.v[p.nv++] = c.b;
            p.v[p.nv++] = c.c;
            // Not unit length, and zero for a triangle without area. separatingAxes scales its
            // axes itself and passes over those near zero.
            p.faces[p.nf++] = cross(c.b - c.a, c.c - c.a);
            p.edges[p.ne++] = c.b - c.a;
            p.edges[p.ne++] = c.c - c.b;
            p.edges[p.ne++] = c.a - c.c;
            break;
        case Core::K::Box:
            for (int k = 0; k < 8; ++k) p.v[p.nv++] = boxVertex(c.box, k);
            for (int i = 0; i < 3; ++i) {
                p.faces[p.nf++] = c.box.u[i];
                p.edges[p.ne++] = c.box.u[i];
            }
            break;
    }
    return p;
}

Vec3 centroid(const Poly& p) {
    Vec3 s(0.0f);
    for (int i = 0; i < p.nv; ++i) s += p.v[i];
    return s / static_cast<float>(p.nv);
}

// The interval the shape covers along n. n must be unit length, because the radius is added to the
// projections as it is.
void project(const Poly& p, Vec3 n, float& lo, float& hi) {
    lo = hi = dot(p.v[0], n);
    for (int i = 1; i < p.nv; ++i) {
        float d = dot(p.v[i], n);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    lo -= p.r;
    hi += p.r;
}

// The farthest point along the unit direction n, radius included. When several vertices are
// equally far, as on a face at right angles to n, the first one is taken.
Vec3 support(const Poly& p, Vec3 n) {
    Vec3 best = p.v[0];
    float bd = dot(best, n);
    for (int i = 1; i < p.nv; ++i) {
        float d = dot(p.v[i], n);
        if (d > bd) {
            bd = d;
            best = p.v[i];
        }
    }
    return best + n * p.r;
}

// Separating-axis test over face normals and edge cross products. On overlap gives the axis
// of least overlap, pointing from b towards a.
bool separatingAxes(const Poly& a, const Poly& b, Contact& out) {
    float best = std::numeric_limits<float>::infinity();
    Vec3 bestN(0.0f, 1.0f, 0.0f);
    bool any = false;
    Vec3 towardsA = centroid(a) - centroid(b);
    // Returns false only when the axis separates the shapes, which ends the whole search. An axis
    // near zero, such as the cross product of parallel edges, says nothing and is passed over.
    auto test = [&](Vec3 axis) {
        float l2 = len2(axis);
        if (l2 <= kTiny) return true;
        Vec3 n = axis / std::sqrt(l2);
        float loA, hiA, loB, hiB;
        project(a, n, loA, hiA);
        project(b, n, loB, hiB);
        // With a covering 0..2 and b covering 1.5..5, pushDown is 0.5 and pushUp is 5. The overlap
        // is 0.5 and the normal becomes -n, the shorter way out for a.
        float pushDown = hiA - loB;  // moving a along -n by this separates
        float pushUp = hiB - loA;    // moving a along +n by this separates
        if (pushDown < 0.0f || pushUp < 0.0f) return false;
        float o = std::min(pushDown, pushUp);
        if (o < best) {
            best = o;
            // When both ways out are equally long, as for shapes centred on each other along n,
            // rounding would pick the side at random; the centres decide instead.
            if (std::abs(pushUp - pushDown) <= kTouching) bestN = dot(towardsA, n) >= 0.0f ? n : -n;
            else bestN = pushUp < pushDown ? n : -n;
            any = true;
        }
        return true;
    };
    for (int i = 0; i < a.nf; ++i)
        if (!test(a.faces[i])) return false;
    for (int i = 0; i < b.nf; ++i)
        if (!test(b.faces[i])) return false;
    // Needed for shapes that meet edge to edge, which no face normal can separate. Two boxes give
    // 3 + 3 face axes and 9 of these.
    for (int i = 0; i < a.ne; ++i)
        for (int j = 0; j < b.ne; ++j)
            if (!test(cross(a.edges[i], b.edges[j]))) return false;
    if (!any) {
        // No usable axis (points and parallel segments): along the centres, else up.
        Vec3 n = len2(towardsA) > kTiny ? glm::normalize(towardsA) : Vec3(0.0f, 1.0f, 0.0f);
        float loA, hiA, loB, hiB;
        project(a, n, loA, hiA);
        project(b, n, loB, hiB);
        best = std::max(0.0f, hiB - loA);
        bestN = n;
    }
    out.normal = bestN;
    out.depth = best;
    return true;
}

// The normal points from b to a. The rounded shape is put first because roundedDistance expects
// that, and the normal is turned back afterwards; point and depth are the same from either side.
bool coreContact(const Core& a, const Core& b, Contact& out) {
    if (!a.rounded() && b.rounded()) {
        if (!coreContact(b, a, out)) return false;
        out.normal = -out.normal;
        return true;
    }
    if (a.rounded()) {
        Vec3 pa(0.0f), pb(0.0f);
        float d = roundedDistance(a, b, pa, pb);
        // Example: spheres of radius 1 at x = 1.2 and 0.5 at x = 0 have d = 1.2 and reach 1.5, so
        // the depth is 0.3. The contact point lies midway between the surfaces at 0.2 and 0.5, at
        // x = 0.35.
        float reach = a.r + b.r;
        if (d > reach) return false;
        // Closer than this, pa - pb is too short to give a dependable direction, so the normal
        // comes from the separating-axis test.
        if (d > kTouching) {
            Vec3 n = (pa - pb) / d;
            out.normal = n;
            out.point = ((pa - n * a.r) + (pb + n * b.r)) * 0.5f;
            out.depth = reach - d;
            return true;
        }
        // The cores themselves meet: take the shallowest way apart.
        separatingAxes(toPoly(a), toPoly(b), out);
        out.point = pa;
        return true;
    }
    Poly pa = toPoly(a), pb = toPoly(b);
    if (!separatingAxes(pa, pb, out)) return false;
    // The midpoint between the point of a that reaches deepest towards b and the point of b that
    // reaches deepest towards a.
    out.point = (support(pa, -out.normal) + support(pb, out.normal)) * 0.5f;
    return true;
}

// ---- rays ----------------------------------------------------------------------------------------

struct RayHitInfo {
    // The ray functions take a direction of unit length, so t is a distance in world units. uv is
    // filled for meshes alone.
    float t = 0.0f;
    Vec3 normal{0.0f};
    Vec2 uv{0.0f};
};

// Counts a ray that starts inside the bounds as a hit, since tmin begins at 0. That is needed
// here: an origin within the bounds can still be outside the collider.
bool rayHitsBounds(Vec3 o, Vec3 d, float maxT, const Bounds& b) {
    Vec3 lo = b.min(), hi = b.max();
    float tmin = 0.0f, tmax = maxT;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) <= kTiny) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        float inv = 1.0f / d[i];
        float t1 = (lo[i] - o[i]) * inv, t2 = (hi[i] - o[i]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    return true;
}

// Origin strictly inside: no hit.
bool raySphere(Vec3 o, Vec3 d, Vec3 c, float r, RayHitInfo& h) {
    // Solves t² + 2bt + cc = 0, which needs a unit direction. From z = -5 along +z towards a unit
    // sphere at the origin, cc = 24 and b = -5, so disc = 1 and t = 5 - 1 = 4.
    Vec3 m = o - c;
    float cc = len2(m) - r * r;
    if (cc < 0.0f) return false;
    float b = dot(m, d);
    if (b > 0.0f) return false;  // outside and moving away
    float disc = b * b - cc;
    if (disc < 0.0f) return false;
    // An origin on the surface may give a slightly negative root through rounding; it counts as a
    // hit at 0.
    h.t = std::max(0.0f, -b - std::sqrt(disc));
    Vec3 n = o + d * h.t - c;
    h.normal = len2(n) > kTiny ? glm::normalize(n) : -d;
    return true;
}

// Works in the box's own axes, which turns a rotated box into an upright one. The last face plane
// crossed on the way in gives both the distance and the normal. An origin strictly inside the box
// is no hit.
bool rayBox(Vec3 o, Vec3 d, const Box& b, RayHitInfo& h) {
    Vec3 lo, ld;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        lo[i] = dot(o - b.c, b.u[i]);
        ld[i] = dot(d, b.u[i]);
        if (std::abs(lo[i]) >= b.e[i]) inside = false;
    }
    if (inside) return false;
    // Open at both ends rather than starting at 0, so that an axis is recorded as the entry even
    // when its plane lies at or behind the origin.
    float tmin = -std::numeric_limits<float>::infinity(), tmax = std::numeric_limits<float>::infinity();
    int entry = -1;
    float entrySign = 1.0f;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(ld[i]) <= kTiny) {
            if (std::abs(lo[i]) > b.e[i]) return false;
            continue;
        }
        float t1 = (-b.e[i] - lo[i]) / ld[i], t2 = (b.e[i] - lo[i]) / ld[i];
        // Moving along +u, the ray meets the -u face first. Moving the other way, the two
        // distances come out in reverse order, and the swap below marks the +u face instead.
        float sign = -1.0f;  // entering through the -u face
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1.0f;
        }
        if (t1 > tmin) {
            tmin = t1;
            entry = i;
            entrySign = sign;
        }
        tmax = std::min(tmax, t2);
    }
    // Three ways to miss: no axis along which the ray moves, an empty range, or a box that lies
    // wholly behind the origin.
    if (entry < 0 || tmin > tmax || tmax < 0.0f) return false;
    h.t = std::max(0.0f, tmin);
    h.normal = b.u[entry] * entrySign;
    return true;
}

// Takes the nearest hit among the cylindrical side and a sphere at each end. The origin test comes
// first and covers the whole capsule, so neither end sphere can later be entered from inside. h is
// written only on a hit.
bool rayCapsule(Vec3 o, Vec3 d, Vec3 p0, Vec3 p1, float r, RayHitInfo& h) {
    if (len2(o - closestOnSegment(o, p0, p1)) < r * r) return false;
    bool found = false;
    RayHitInfo best;
    best.t = std::numeric_limits<float>::infinity();
    Vec3 axis = p1 - p0;
    float length = glm::length(axis);
    if (length > kTouching) {
        Vec3 n = axis / length;
        Vec3 m = o - p0;
        // With the part along the axis removed, the side becomes a circle in the plane across it,
        // solved like raySphere but with A, since dp is no longer unit length. A near zero means a
        // ray along the axis, which can only meet the ends.
        Vec3 dp = d - n * dot(d, n), mp = m - n * dot(m, n);
        float A = len2(dp), B = dot(mp, dp), C = len2(mp) - r * r;
        if (A > kTiny) {
            float disc = B * B - A * C;
            if (disc >= 0.0f) {
                float t = (-B - std::sqrt(disc)) / A;
                // The place of the hit along the axis. Outside 0..length it lies on the endless
                // cylinder but not on the capsule, and the end spheres take over.
                float s = dot(m + d * t, n);
                if (t >= 0.0f && s >= 0.0f && s <= length) {
                    best.t = t;
                    Vec3 radial = mp + dp * t;
                    best.normal = len2(radial) > kTiny ? glm::normalize(radial) : -d;
                    found = true;
                }
            }
        }
    }
    for (Vec3 c : {p0, p1}) {
        RayHitInfo cap;
        if (raySphere(o, d, c, r, cap) && cap.t < best.t) {
            best = cap;
            found = true;
        }
    }
    if (found) h = best;
    return found;
}

// Front faces only (clockwise seen from the front); u, v weigh b and c.
bool rayTriangle(Vec3 o, Vec3 d, Vec3 a, Vec3 b, Vec3 c, float& t, float& u, float& v) {
    // u and v are found step by step, so most misses leave early. The outputs may hold partial
    // results after a false return and must not be used then.
    Vec3 e1 = b - a, e2 = c - a;
    Vec3 p = cross(d, e2);
    float det = dot(e1, p);
    // det is positive only when the ray runs against cross(b - a, c - a), so back faces and rays
    // parallel to the triangle drop out together. The mesh normal in rayShape uses the same cross
    // product and therefore faces the ray.
    if (det <= kTiny) return false;
    float inv = 1.0f / det;
    Vec3 s = o - a;
    u = dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    Vec3 q = cross(s, e1);
    v = dot(d, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    t = dot(e2, q) * inv;
    return t >= 0.0f;
}

}  // namespace

// ---- shapes in world space -------------------------------------------------------------------------

namespace {
// A shape uses either core or mesh with verts, depending on kind. When valid is false, the overlap
// and ray tests report nothing for it.
struct Shape {
    Collider::Kind kind = Collider::Kind::Sphere;
    bool valid = false;
    Core core;                 // sphere, box, capsule
    Asset<Mesh> mesh;      // mesh: the data it was built from
    std::vector<Vec3> verts;   // mesh: world vertices
    Bounds bounds;
};

// Bounds is built from a centre and a full size, whereas its extents are half of that.
Bounds boundsOf(Vec3 lo, Vec3 hi) { return Bounds((lo + hi) * 0.5f, hi - lo); }

// i is the position of the first index and needs i + 2 < triangles.size(). False means an index
// lies outside verts, and then the outputs must not be used to read it.
bool triangleIndices(const Shape& s, std::size_t i, int& a, int& b, int& c) {
    const auto& t = s.mesh->triangles;
    a = t[i];
    b = t[i + 1];
    c = t[i + 2];
    int n = static_cast<int>(s.verts.size());
    return a >= 0 && b >= 0 && c >= 0 && a < n && b < n && c < n;
}

Bounds triangleBounds(Vec3 a, Vec3 b, Vec3 c) {
    return boundsOf(glm::min(a, glm::min(b, c)), glm::max(a, glm::max(b, c)));
}
}  // namespace

struct PhysicsAccess {
    static Vec3 worldCenter(const Transform& t, const Vec3& center) {
        return center == Vec3(0.0f) ? t.position() : t.transformPoint(center);
    }

    // Shapes are rebuilt often, so each collider reports only once. The flag is shared by all
    // messages: after the first one, a different problem on the same collider stays silent.
    static void report(const Collider& c, const std::string& text) {
        if (c.dataReported_) return;
        c.dataReported_ = true;
        log::engineWrite(log::Level::Debug, text, &c);
    }

    // Turns a collider and its pose into a world shape. s may be reused from another collider: the
    // mesh is dropped first, and each case refills what its kind uses. Sizes and scales are taken
    // by absolute value, so mirrored objects work like plain ones.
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
                // A sphere stays a sphere, so the largest scale counts: radius 0.5 at scale (1, 3,
                // 2) gives 1.5.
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
                    // Adds up how far each half axis reaches along x, y and z, giving the tightest
                    // upright box. A cube of half size 1 turned 45 degrees about z reaches 0.707 +
                    // 0.707 = 1.414 along x and still 1 along z.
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
                // The radius follows the larger scale of the two axes across the capsule; for
                // direction 1 these are z and x.
                float r = std::abs(cc.radius) * std::max(scale[(d + 1) % 3], scale[(d + 2) % 3]);
                // half includes the round ends and never falls below the radius. Radius 0.5 and
                // height 2 give half = 1 and a segment of 0.5 each way; a height of 0.8 gives half
                // = 0.5, so only a sphere is left.
                float half = std::max(std::abs(cc.height) * scale[d] * 0.5f, r);
                Vec3 axis = math::rotate(rot, axisVector(d)) * (half - r);
                // Starts as a point and becomes a segment only when some length remains. rayShape
                // looks at this kind to choose between a sphere and a capsule test.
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
                    // The centre is added before the matrix is applied, so it is scaled and
                    // rotated with the mesh.
                    Vec3 w = Vec3(m * Vec4(v + c.center, 1.0f));
                    s.verts.push_back(w);
                    lo = glm::min(lo, w);
                    hi = glm::max(hi, w);
                }
                s.bounds = boundsOf(lo, hi);
                const auto& tris = s.mesh->triangles;
                // Looks for a bad triangle only to report it, and one is enough for that. The
                // skipping itself happens in forTriangles and rayShape, which check the indices
                // again.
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
    // Must hold every value besides the pose that build reads for these kinds. A size left out
    // would let shapeFor go on using an outdated shape. The last element holds the kind, so that
    // equal numbers of different kinds do not match.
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
    // A reference, because shapeFor stores the slot it assigns in the collider itself.
    static int& shapeSlot(Collider& c) { return c.shapeSlot_; }

    static std::uint32_t generation(const Collider& c) { return c.generation_; }
    // Notes in the collider the step that saw it and its index there, which lets mergePairs get
    // from a pair of the last step to this step's entry without a search. The index has a meaning
    // only while seen is true for the current step.
    static void visit(Collider& c, std::uint64_t step, int entry) {
        c.stamp_ = step;
        c.entry_ = entry;
    }
    static bool seen(const Collider& c, std::uint64_t step) { return c.stamp_ == step; }
    static int entry(const Collider& c) { return c.entry_; }
};

namespace {

// Calls fn(a, b, c, index) for every usable triangle whose box meets `near`; fn returns false to stop.
template <class F>
void forTriangles(const Shape& s, const Bounds& near, F&& fn) {
    // Checking the upright box of each triangle first spares most of them the exact test. s must
    // be a valid mesh shape, since its mesh is read without a check.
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

// Overlap of two shapes. With wantContact false it stops at the first touching part.
bool shapeContact(const Shape& a, const Shape& b, bool wantContact, Contact& out) {
    // The normal in out points from b to a. Meshes are taken triangle by triangle as surfaces, so
    // a shape wholly inside a mesh, touching no triangle, does not overlap it.
    if (!a.valid || !b.valid) return false;
    bool aMesh = a.kind == Collider::Kind::Mesh, bMesh = b.kind == Collider::Kind::Mesh;
    if (!aMesh && !bMesh) return coreContact(a.core, b.core, out);
    bool found = false;
    // The return value says whether to go on. With wantContact all parts are tried and the deepest
    // contact is kept; without it the first touch ends the search.
    auto consider = [&](const Core& ca, const Core& cb) {
        Contact c;
        if (!coreContact(ca, cb, c)) return true;
        if (!found || c.depth > out.depth) out = c;
        found = true;
        return wantContact;
    };
    if (aMesh && bMesh) {
        // The triangles of b near a are collected once, so the loop over a compares against this
        // short list instead of walking all of b for each triangle.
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
        // The mesh part stays in first place here and in second place below, so the normal keeps
        // pointing from b to a in both cases.
        forTriangles(a, b.bounds, [&](Vec3 p, Vec3 q, Vec3 r, int) { return consider(triangleCore(p, q, r), b.core); });
    } else {
        forTriangles(b, a.bounds, [&](Vec3 p, Vec3 q, Vec3 r, int) { return consider(a.core, triangleCore(p, q, r)); });
    }
    return found;
}

bool rayShape(const Shape& s, Vec3 o, Vec3 d, float maxT, RayHitInfo& h) {
    // The cheap bounds test comes first and saves going through all triangles of a mesh that the
    // ray does not come near.
    if (!s.valid || !rayHitsBounds(o, d, maxT, s.bounds)) return false;
    bool hit = false;
    switch (s.kind) {
        case Collider::Kind::Sphere: hit = raySphere(o, d, s.core.a, s.core.r, h); break;
        case Collider::Kind::Box: hit = rayBox(o, d, s.core.box, h); break;
        case Collider::Kind::Capsule:
            hit = s.core.k == Core::K::Segment ? rayCapsule(o, d, s.core.a, s.core.b, s.core.r, h)
                                               : raySphere(o, d, s.core.a, s.core.r, h);
            break;
        case Collider::Kind::Mesh: {
            const Mesh& m = *s.mesh;
            // Texture coordinates are used only when there is one per vertex; otherwise indexing
            // them by vertex could run past the end.
            bool uvs = m.uv.size() == m.vertices.size();
            const auto& tris = m.triangles;
            // Starts at infinity so that the first triangle hit is taken; after that only strictly
            // nearer ones replace it.
            h.t = std::numeric_limits<float>::infinity();
            for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
                int ia, ib, ic;
                if (!triangleIndices(s, i, ia, ib, ic)) continue;
                auto ua = static_cast<std::size_t>(ia), ub = static_cast<std::size_t>(ib), uc = static_cast<std::size_t>(ic);
                float t, u, v;
                if (!rayTriangle(o, d, s.verts[ua], s.verts[ub], s.verts[uc], t, u, v) || t >= h.t) continue;
                hit = true;
                h.t = t;
                h.normal = glm::normalize(cross(s.verts[ub] - s.verts[ua], s.verts[uc] - s.verts[ua]));
                // u and v weigh the second and third vertex and the first gets the rest: u = 0.25
                // and v = 0.25 leave 0.5 for it.
                h.uv = uvs ? m.uv[ua] * (1.0f - u - v) + m.uv[ub] * u + m.uv[uc] * v : Vec2(0.0f);
            }
            break;
        }
    }
    // The exact tests know nothing of the ray's length, and bounds within reach can still hold a
    // surface beyond it.
    return hit && h.t <= maxT;
}

bool inMask(int layerMask, int layer) {
    // A mask of 5 takes in layers 0 and 2. The range check comes first because shifting by a
    // negative amount or by 32 and more is undefined.
    return layer >= 0 && layer < 32 && ((static_cast<std::uint32_t>(layerMask) >> layer) & 1u) != 0;
}

bool isCollider(const Behaviour& b) {
    static const TypeInfo& colliderType = Collider::staticType();
    return b.type().isA(colliderType);
}

// A collider a query may report: a live collider on a layer of the mask, a trigger only when
// queries hit triggers.
bool queryable(Behaviour& b, int layerMask, bool triggers) {
    // Has to come before the cast below, which does not check the type itself.
    if (!isCollider(b)) return false;
    auto& c = static_cast<Collider&>(b);
    if (!c.isActiveAndEnabled() || !inMask(layerMask, c.sceneObject().layer())) return false;
    return !c.isTrigger || triggers;
}

}  // namespace

// ---- components ------------------------------------------------------------------------------------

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

// Marks the end of one active life. A collider switched off and on again between two steps then
// differs from the one in the remembered pairs, so mergePairs begins a new pair for it instead of
// a stay.
void Collider::onDisabled() { ++generation_; }

// Built anew on each call, so it reflects the present pose and sizes even between steps. For a
// mesh this goes through all vertices.
Bounds Collider::bounds() const {
    Shape s;
    PhysicsAccess::build(*this, s);
    return s.bounds;
}

// The nearest body wins, beginning with the collider's own object and going up through its
// parents.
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

// Forces only add up here; integrate applies and clears them. A value of 10 on mass 2 with a step
// of 0.02 changes the velocity by 0.1 as Force, 5 as Impulse, 0.2 as Acceleration and 10 as
// VelocityChange.
void RigidBody::addForce(const Vec3& force, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force: force_ += force; break;
        case ForceMode::Impulse: impulse_ += force; break;
        case ForceMode::Acceleration: acceleration_ += force; break;
        case ForceMode::VelocityChange: velocityChange_ += force; break;
    }
}

// Collected like forces, with the inertia in place of the mass for Force and Impulse.
void RigidBody::addTorque(const Vec3& torque, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force: torque_ += torque; break;
        case ForceMode::Impulse: angularImpulse_ += torque; break;
        case ForceMode::Acceleration: angularAcceleration_ += torque; break;
        case ForceMode::VelocityChange: angularVelocityChange_ += torque; break;
    }
}

// Takes effect in the next integrate; of several calls before that, the last one counts.
void RigidBody::movePosition(const Vec3& position) { pendingMove_ = position; }

// Until a tensor is set, the mass stands in for the inertia about each axis.
Vec3 RigidBody::inertiaTensor() const { return inertia_ ? *inertia_ : Vec3(std::max(mass, kMinMass)); }
void RigidBody::setInertiaTensor(const Vec3& diagonal) { inertia_ = diagonal; }
void RigidBody::resetInertiaTensor() { inertia_.reset(); }

// Without a tensor all axes are alike, so no change of frame is needed. Otherwise the torque is
// turned into the body's frame, divided axis by axis and turned back: inertia (2, 4, 0) and torque
// (2, 2, 2) on an unrotated body give (1, 0.5, 0).
Vec3 RigidBody::inverseInertiaTimes(const Vec3& torque) const {
    if (!inertia_) return torque / std::max(mass, kMinMass);
    Quat q = transform().rotation();
    Vec3 local = math::rotate(glm::inverse(q), torque);
    for (int i = 0; i < 3; ++i) local[i] = (*inertia_)[i] > 0.0f ? local[i] / (*inertia_)[i] : 0.0f;  // 0: locked axis
    return math::rotate(q, local);
}

void RigidBody::clearForces() {
    force_ = impulse_ = acceleration_ = velocityChange_ = Vec3(0.0f);
    torque_ = angularImpulse_ = angularAcceleration_ = angularVelocityChange_ = Vec3(0.0f);
    pendingMove_.reset();
}

// ---- the service -------------------------------------------------------------------------------------

namespace {
enum class Phase { Enter, Stay, Exit };

// One collider taking part in the current step. The pointers are plain and meant for that step
// only, so deliver checks stillValid before it uses them.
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
    // A slot given to a new owner still holds the former owner's shape, key and pose; this flag
    // keeps them from being taken for a match.
    bool fresh = false;       // built for its owner at least once
    Shape shape;
};

// An overlap remembered from one step to the next. The references reveal a collider destroyed
// meanwhile, while the plain ids keep the list sortable even then.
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
    // Shares its index with the entry it was made from. level and c0 are set only for usable
    // boxes.
    Vec3 lo{0.0f}, hi{0.0f};
    int level = 0;
    int c0[3] = {0, 0, 0};
    const RigidBody* body = nullptr;
    bool usable = false;  // finite box
};

// A slot of a hash table with open addressing. The full cell key is kept, because different cells
// can end up at the same place.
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
    // Order of creation, which settles the order of two events for the same pair in one step.
    int seq = 0;
};
}  // namespace

struct Physics::Impl {
    std::vector<Ref<RigidBody>> bodies;                          // in waking order
    std::vector<std::pair<const SceneObject*, RigidBody*>> bodyOf;  // this step, sorted by object
    // Grows but does not shrink; only the first count elements belong to the current step, the
    // rest are left over.
    std::vector<Entry> entries;
    int count = 0;
    std::vector<CachedShape> shapes;
    std::vector<int> freeShapes;
    // Broad phase, rebuilt each step.
    std::vector<GridBox> boxes;
    std::vector<float> sizes;
    std::vector<CellSlot> table;
    // Two parallel lists that form a chain per cell: recordEntry holds the collider's entry index
    // and recordNext the next record, or -1 at the end.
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

    const Shape& shapeOf(const Entry& e) const { return shapes[static_cast<std::size_t>(e.shape)].shape; }
    int shapeFor(Collider& c);

    // Goes through short lists directly and uses binary search beyond eight bodies, for which
    // bodyOf must be sorted by address.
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
    // The nearest body up the parents, as in attachedRigidbody, but looked up in this step's list
    // instead of among the components of each object.
    RigidBody* attachedBody(const Collider& c) const {
        if (bodyOf.empty()) return nullptr;
        for (const Transform* t = &c.transform(); t; t = t->parent())
            if (RigidBody* rb = bodyOn(&t->sceneObject())) return rb;
        return nullptr;
    }
    // The generation catches a collider that a callback switched off and on again: it is active,
    // yet no longer in the life the event was made for.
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

// The collider's cache slot, rebuilt when its pose, its sizes or its kind changed.
int Physics::Impl::shapeFor(Collider& c) {
    int& slot = PhysicsAccess::shapeSlot(c);
    // A new slot is needed when the collider has none, when its number is out of range, or when
    // the slot was taken back and perhaps given to another collider, which the owner id shows.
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
        fresh.fresh = false;
    }
    // Taken only after emplace_back, which may move the whole list and would leave an earlier
    // reference dangling.
    CachedShape& cs = shapes[static_cast<std::size_t>(slot)];
    cs.seen = step;
    std::uint64_t pose = c.transform().poseVersion();
    if (PhysicsAccess::cacheable(c)) {
        std::array<float, 8> key = PhysicsAccess::shapeKey(c);
        // Compared bitwise, so that a NaN size does not count as a change every step.
        if (cs.fresh && cs.pose == pose && std::memcmp(key.data(), cs.key.data(), sizeof(float) * key.size()) == 0)
            return slot;
        cs.key = key;
    }
    // Reached when something changed, and each step for meshes, whose key is not compared.
    PhysicsAccess::build(c, cs.shape);
    cs.pose = pose;
    cs.fresh = true;
    return slot;
}

Physics::Physics(Runtime& rt) : Service(rt), impl_(std::make_unique<Impl>()) {}
Physics::~Physics() = default;

void Physics::addBody(RigidBody& body) { impl_->bodies.push_back(Ref<RigidBody>(&body)); }

void Physics::fixedStep() {
    if (impl_->delivering > 0) {
        // A contact callback that steps physics would rebuild the lists being delivered.
        log::engineWrite(log::Level::Error, "Physics step requested from inside a contact callback: skipped");
        return;
    }
    // Moving comes first, so that contacts are found at the positions the bodies have after this
    // step.
    integrate(rt_.fixedDeltaTime());
    detectContacts();
}

void Physics::integrate(float dt) {
    auto& bodies = impl_->bodies;
    // Drops the bodies destroyed since the last step and keeps the others in waking order.
    std::erase_if(bodies, [](const Ref<RigidBody>& r) { return !r; });
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        RigidBody* b = bodies[i].get();
        if (!b) continue;
        SceneObject& o = b->sceneObject();
        // A body skipped here keeps its collected forces and its pending move, and they are
        // applied once it is active again.
        if (!o.activeInHierarchy() || o.markedForDestruction()) continue;
        Transform& t = b->transform();
        bool moved = b->pendingMove_.has_value();
        // A requested position replaces the movement by velocity for this step; the velocity
        // itself is still updated below.
        if (moved) t.setPosition(*b->pendingMove_);
        if (b->isKinematic) {
            // Kinematic bodies ignore forces. They are cleared so that they do not pile up and
            // strike all at once when the body stops being kinematic.
            b->clearForces();
            continue;
        }
        float m = std::max(b->mass, kMinMass);
        Vec3 v = b->velocity + b->force_ / m * dt + b->acceleration_ * dt + b->impulse_ / m + b->velocityChange_;
        if (b->useGravity) v += gravity * dt;
        // The floor at 0 keeps strong drag from turning the motion around: drag 100 with a step of
        // 0.02 would give the factor -1, and the body stops instead.
        v *= std::max(0.0f, 1.0f - b->drag * dt);
        Vec3 w = b->angularVelocity + b->inverseInertiaTimes(b->torque_) * dt + b->angularAcceleration_ * dt +
                 b->inverseInertiaTimes(b->angularImpulse_) + b->angularVelocityChange_;
        w *= std::max(0.0f, 1.0f - b->angularDrag * dt);
        b->velocity = v;
        b->angularVelocity = w;
        b->clearForces();
        // Uses the velocity just updated rather than the old one. From rest, an acceleration of 10
        // with a step of 0.02 gives v = 0.2 and a move of 0.004 in the same step.
        if (!moved) t.setPosition(t.position() + v * dt);
        float speed = glm::length(w);
        // The turn is put on the left, so it is about a world axis. The check above spares
        // dividing by zero when the body does not spin.
        if (speed > 0.0f) t.setRotation(math::angleAxis(glm::degrees(speed * dt), w / speed) * t.rotation());
    }
}

void Physics::detectContacts() {
    Impl& s = *impl_;
    ++s.step;

    s.bodyOf.clear();
    for (auto& ref : s.bodies)
        if (RigidBody* b = ref.get(); b && b->sceneObject().activeInHierarchy())
            s.bodyOf.emplace_back(&b->sceneObject(), b);
    // bodyOn searches this list by address, so it has to be sorted before the first attachedBody
    // call below.
    std::sort(s.bodyOf.begin(), s.bodyOf.end(),
              [](const auto& x, const auto& y) { return std::less<const SceneObject*>()(x.first, y.first); });

    // Every collider that takes part, in dispatch order.
    s.count = 0;
    const auto& order = rt_.behaviours();
    for (std::size_t k = 0; k < order.size(); ++k) {
        Behaviour* b = order[k];
        if (!isCollider(*b)) continue;
        auto* c = static_cast<Collider*>(b);
        if (!c->isActiveAndEnabled()) continue;
        // Entries of earlier steps are overwritten in place, so each field has to be set below or
        // a value from the last step would remain.
        if (s.count == static_cast<int>(s.entries.size())) s.entries.emplace_back();
        Entry& e = s.entries[static_cast<std::size_t>(s.count)];
        e.collider = c;
        e.id = c->instanceId();
        e.generation = PhysicsAccess::generation(*c);
        // The place among all behaviours, not only colliders; only comparisons between ranks
        // matter.
        e.rank = static_cast<int>(k);
        e.body = s.attachedBody(*c);
        e.shape = s.shapeFor(*c);
        PhysicsAccess::visit(*c, s.step, s.count);
        ++s.count;
    }
    // Slots of colliders gone or switched off go back to the pool once they are many.
    if (s.shapes.size() > 2 * static_cast<std::size_t>(s.count) + 64 && 2 * s.freeShapes.size() < s.shapes.size()) {
        s.freeShapes.clear();
        for (std::size_t i = 0; i < s.shapes.size(); ++i)
            if (s.shapes[i].seen != s.step) {
                // Clearing the owner makes a collider that comes back ask for a new slot, since
                // the old one may serve another by then.
                s.shapes[i].owner = 0;
                s.shapes[i].shape.mesh.reset();
                s.freeShapes.push_back(static_cast<int>(i));
            }
    }

    s.findPairs();
    s.mergePairs();
    if (s.events.empty()) return;

    // Callbacks run in dispatch order of the first collider, then of the second. seq comes last
    // and keeps the exit before the enter when a pair changed from trigger to solid.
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
    // Swapped rather than copied, so both lists keep their memory for later steps.
    d.events.swap(s.events);
    s.events.clear();
    ++s.delivering;
    // Both sides hear of the event, the one earlier in dispatch order first. deliver checks again
    // for the second side, in case the first callback switched something off.
    for (const Event& ev : d.events) {
        s.deliver(ev, true, d);
        s.deliver(ev, false, d);
    }
    --s.delivering;
    d.events.clear();
}

// A grid of levels: cells at level 0 are twice the median box and double at each level up; a box
// is filed at the lowest level whose cell is no smaller than it, under the cell of its lower
// corner, so that a search at any level covers the cells the box spans and one more below. Only
// colliders with a body search, since two colliders without one never pair; when both sides have
// a body, the one of lower index searches. At a level whose cells it spans outnumber the boxes
// filed there, a search goes through those boxes instead.
void Physics::Impl::findPairs() {
    // Emptied before the early return below, so that a step without bodies leaves no overlaps and
    // mergePairs ends the old pairs.
    found.clear();
    const int n = count;
    boxes.resize(static_cast<std::size_t>(n));
    bool anyBody = false;
    for (int k = 0; k < n; ++k) {
        const Entry& e = entries[static_cast<std::size_t>(k)];
        const Shape& shape = shapeOf(e);
        GridBox& b = boxes[static_cast<std::size_t>(k)];
        b.lo = shape.bounds.min();
        b.hi = shape.bounds.max();
        b.body = e.body;
        // Boxes with NaN or infinity stay out altogether: they would upset the median search and
        // have no cell that an int could name.
        b.usable = shape.valid && std::isfinite(b.lo.x) && std::isfinite(b.lo.y) && std::isfinite(b.lo.z) &&
                   std::isfinite(b.hi.x) && std::isfinite(b.hi.y) && std::isfinite(b.hi.z);
        anyBody = anyBody || (b.usable && b.body);
    }
    // Past this line at least one box is usable, so sizes below is not empty and the median
    // exists.
    if (!anyBody) return;
    sizes.clear();
    for (const GridBox& b : boxes)
        if (b.usable) {
            Vec3 size = b.hi - b.lo;
            sizes.push_back(std::max(size.x, std::max(size.y, size.z)));
        }
    // Takes the upper of two middle values: sizes 1, 2, 3 and 10 give 3, hence a cell of 6. A
    // median is not drawn off by a few huge boxes, as a mean would be.
    auto mid = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
    std::nth_element(sizes.begin(), mid, sizes.end());
    // The floor keeps the cell above zero when most colliders have no size.
    const double cell0 = std::max(2.0 * static_cast<double>(*mid), 1e-3);

    constexpr double kLimit = 1 << 30;
    // Clamping keeps the cast and the later - 1 within int. Far-off boxes then share the outermost
    // cells, which costs extra tests but loses no pair, since testPair compares the real boxes.
    auto cellOf = [kLimit](float v, double cell) {
        return static_cast<int>(std::clamp(std::floor(static_cast<double>(v) / cell), -kLimit, kLimit));
    };
    levelCount.fill(0);
    std::size_t filed = 0;
    for (int k = 0; k < n; ++k) {
        GridBox& b = boxes[static_cast<std::size_t>(k)];
        if (!b.usable) continue;
        Vec3 size = b.hi - b.lo;
        double extent = std::max(size.x, std::max(size.y, size.z));
        // With a cell of 6 at level 0, an extent of 20 goes past 6 and 12 and ends at level 2,
        // whose cells are 24 wide.
        int level = 0;
        while (level < kGridLevels - 1 && extent > std::ldexp(cell0, level)) ++level;
        b.level = level;
        double cell = std::ldexp(cell0, level);
        for (int i = 0; i < 3; ++i) b.c0[i] = cellOf(b.lo[i], cell);
        ++levelCount[static_cast<std::size_t>(level)];
        ++filed;
    }
    // Running sums: counts of 3, 0 and 2 give the starts 0, 3, 3 and 5, so the members of level l
    // lie between start l and start l + 1.
    levelStart[0] = 0;
    for (int l = 0; l < kGridLevels; ++l)
        levelStart[static_cast<std::size_t>(l) + 1] = levelStart[static_cast<std::size_t>(l)] + levelCount[static_cast<std::size_t>(l)];
    levelMembers.resize(filed);
    {
        std::array<int, kGridLevels> fill{};
        for (int k = 0; k < n; ++k) {
            const GridBox& b = boxes[static_cast<std::size_t>(k)];
            if (!b.usable) continue;
            auto l = static_cast<std::size_t>(b.level);
            levelMembers[static_cast<std::size_t>(levelStart[l] + fill[l]++)] = k;
        }
    }

    // A power of two, so that mask can replace a division, and at least twice the number of boxes,
    // so that free slots remain and probing comes to an end.
    std::size_t tableSize = 16;
    while (tableSize < 2 * filed) tableSize *= 2;
    table.assign(tableSize, CellSlot{});
    recordEntry.clear();
    recordNext.clear();
    const std::size_t mask = tableSize - 1;
    // Gives the slot of the cell or, if the cell is empty, the free slot where it would go; head
    // tells which. The hash only picks the starting place, and the full key decides.
    auto slotOf = [&](int level, int x, int y, int z) -> CellSlot& {
        std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                          static_cast<std::uint32_t>(z) * 83492791u ^ static_cast<std::uint32_t>(level) * 2654435761u;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            CellSlot& slot = table[i];
            if (slot.head < 0 || (slot.level == level && slot.x == x && slot.y == y && slot.z == z)) return slot;
        }
    };
    for (int k = 0; k < n; ++k) {
        const GridBox& b = boxes[static_cast<std::size_t>(k)];
        if (!b.usable) continue;
        CellSlot& slot = slotOf(b.level, b.c0[0], b.c0[1], b.c0[2]);
        // The first box in a cell claims the slot by writing its key. Later ones only go to the
        // front of the chain.
        if (slot.head < 0) {
            slot.level = b.level;
            slot.x = b.c0[0];
            slot.y = b.c0[1];
            slot.z = b.c0[2];
        }
        recordEntry.push_back(k);
        recordNext.push_back(slot.head);
        slot.head = static_cast<int>(recordEntry.size()) - 1;
    }

    // Keeps a pair from being tested twice. If b has a body too, b searches for itself, so only
    // the lower index goes on; if b has none, this is the only chance to find the pair.
    auto consider = [&](int a, int b) {
        if (b == a || (boxes[static_cast<std::size_t>(b)].body && b < a)) return;
        testPair(a, b);
    };
    for (int a = 0; a < n; ++a) {
        const GridBox& ba = boxes[static_cast<std::size_t>(a)];
        if (!ba.usable || !ba.body) continue;
        for (int level = 0; level < kGridLevels; ++level) {
            const int members = levelCount[static_cast<std::size_t>(level)];
            if (members == 0) continue;
            double cell = std::ldexp(cell0, level);
            int lo[3], hi[3];
            double cells = 1.0;
            for (int i = 0; i < 3; ++i) {
                // One cell lower, because a box of up to one cell in size may start there and
                // still reach in. With a cell of 6, a box from 7 to 9 lies in cell 1; one from 4
                // to 8 is filed in cell 0 and would be missed otherwise.
                lo[i] = cellOf(ba.lo[i], cell) - 1;
                hi[i] = cellOf(ba.hi[i], cell);
                // Counted in double, since a huge box on a fine level can span more cells than an
                // int can hold.
                cells *= static_cast<double>(hi[i]) - lo[i] + 1.0;
            }
            // A box spanning 3 x 3 x 3 = 27 cells on a level with 4 boxes compares those 4
            // directly.
            if (cells > members) {
                for (int m = levelStart[static_cast<std::size_t>(level)]; m < levelStart[static_cast<std::size_t>(level) + 1]; ++m)
                    consider(a, levelMembers[static_cast<std::size_t>(m)]);
                continue;
            }
            for (int x = lo[0]; x <= hi[0]; ++x)
                for (int y = lo[1]; y <= hi[1]; ++y)
                    for (int z = lo[2]; z <= hi[2]; ++z) {
                        // For an empty cell this is a free slot with head -1, so the loop below
                        // does not run. Nothing is added to the table.
                        const CellSlot& slot = slotOf(level, x, y, z);
                        for (int r = slot.head; r >= 0; r = recordNext[static_cast<std::size_t>(r)])
                            consider(a, recordEntry[static_cast<std::size_t>(r)]);
                    }
        }
    }

    // mergePairs walks this list side by side with the old pairs, so both must be in the same
    // order of lower id, then higher id.
    std::sort(found.begin(), found.end(), [&](const Found& x, const Found& y) {
        std::uint64_t xi = entries[static_cast<std::size_t>(x.i)].id, yi = entries[static_cast<std::size_t>(y.i)].id;
        if (xi != yi) return xi < yi;
        return entries[static_cast<std::size_t>(x.j)].id < entries[static_cast<std::size_t>(y.j)].id;
    });
}

void Physics::Impl::testPair(int a, int b) {
    const GridBox &ba = boxes[static_cast<std::size_t>(a)], &bb = boxes[static_cast<std::size_t>(b)];
    if (ba.body == bb.body) return;  // parts of one body (or two without one)
    // Boxes that only touch still pass, which leaves the decision to the exact test.
    if (ba.lo.x > bb.hi.x || bb.lo.x > ba.hi.x || ba.lo.y > bb.hi.y || bb.lo.y > ba.hi.y || ba.lo.z > bb.hi.z ||
        bb.lo.z > ba.hi.z)
        return;
    // Always the lower id first, so that a pair's contact does not depend on who found it.
    if (entries[static_cast<std::size_t>(a)].id > entries[static_cast<std::size_t>(b)].id) std::swap(a, b);
    const Entry &ea = entries[static_cast<std::size_t>(a)], &eb = entries[static_cast<std::size_t>(b)];
    Found f;
    f.i = a;
    f.j = b;
    f.trigger = ea.collider->isTrigger || eb.collider->isTrigger;
    // Trigger events carry no contact point, so a trigger pair stops at the first touching part
    // instead of looking for the deepest.
    if (!shapeContact(shapeOf(ea), shapeOf(eb), !f.trigger, f.contact)) return;
    found.push_back(f);
}

// i and j come in order of id, whereas an event is kept in dispatch order. When the two orders
// differ, the sides are exchanged and the normal is turned with them.
void Physics::Impl::addEvent(Phase phase, bool trigger, int i, int j, const Contact& c) {
    Event ev;
    ev.phase = phase;
    ev.trigger = trigger;
    ev.contact = c;
    ev.seq = static_cast<int>(events.size());
    if (entries[static_cast<std::size_t>(i)].rank <= entries[static_cast<std::size_t>(j)].rank) {
        ev.first = i;
        ev.second = j;
    } else {
        ev.first = j;
        ev.second = i;
        ev.contact.normal = -c.normal;
    }
    events.push_back(ev);
}

// Compares this step's overlaps with the pairs of the last step: enter, stay, exit, or a quiet
// end for a pair whose collider went away in between.
void Physics::Impl::mergePairs() {
    events.clear();
    nextPairs.clear();
    // The generations are stored with the pair, so that the next step can tell whether both
    // colliders stayed on all the time.
    auto startPair = [&](const Found& f) {
        const Entry &a = entries[static_cast<std::size_t>(f.i)], &b = entries[static_cast<std::size_t>(f.j)];
        Pair p;
        p.lo = a.id;
        p.hi = b.id;
        p.a = Ref<Collider>(a.collider);
        p.b = Ref<Collider>(b.collider);
        p.genA = a.generation;
        p.genB = b.generation;
        p.trigger = f.trigger;
        nextPairs.push_back(std::move(p));
        addEvent(Phase::Enter, f.trigger, f.i, f.j, f.contact);
    };
    auto endPair = [&](const Pair& p) {
        Collider* a = p.a.get();
        Collider* b = p.b.get();
        // seen has to hold before entry is used further down, because an index from an older step
        // would point at another collider.
        if (!a || !b || !PhysicsAccess::seen(*a, step) || !PhysicsAccess::seen(*b, step) ||
            PhysicsAccess::generation(*a) != p.genA || PhysicsAccess::generation(*b) != p.genB)
            return;  // disabled, deactivated or destroyed: no exit
        Contact none;
        addEvent(Phase::Exit, p.trigger, PhysicsAccess::entry(*a), PhysicsAccess::entry(*b), none);
    };
    // Both lists are sorted by the same ids, so one pass is enough. Old pairs (1,2) and (3,4)
    // against found (1,2) and (2,5) give a stay for (1,2), an enter for (2,5) and an exit for
    // (3,4).
    std::size_t ia = 0, ib = 0;
    while (ia < pairs.size() || ib < found.size()) {
        if (ib == found.size()) {
            endPair(pairs[ia++]);
            continue;
        }
        const Found& f = found[ib];
        std::uint64_t lo = entries[static_cast<std::size_t>(f.i)].id, hi = entries[static_cast<std::size_t>(f.j)].id;
        if (ia == pairs.size() || lo < pairs[ia].lo || (lo == pairs[ia].lo && hi < pairs[ia].hi)) {
            startPair(f);
            ++ib;
            continue;
        }
        const Pair& p = pairs[ia];
        if (p.lo < lo || (p.lo == lo && p.hi < hi)) {
            endPair(p);
            ++ia;
            continue;
        }
        // The same two colliders overlapped last step too.
        bool sameLife = p.genA == entries[static_cast<std::size_t>(f.i)].generation &&
                        p.genB == entries[static_cast<std::size_t>(f.j)].generation;
        // A stay requires the same life of both colliders and the same kind of contact. Otherwise
        // the pair starts anew, with an exit of the old kind first only if neither collider was
        // switched off in between.
        if (sameLife && p.trigger == f.trigger) {
            nextPairs.push_back(p);
            addEvent(Phase::Stay, f.trigger, f.i, f.j, f.contact);
        } else {
            if (sameLife) endPair(p);  // turned from trigger to solid or back
            startPair(f);
        }
        ++ia;
        ++ib;
    }
    // This step's pairs become the ones to compare with next time; the old list is emptied at the
    // next merge.
    pairs.swap(nextPairs);
}

// Tells the behaviours on one side about the other: those on the collider's object and those on
// its body's object. Objects between the two in the tree are not told.
void Physics::Impl::deliver(const Event& ev, bool firstSide, Delivery& d) {
    const Entry& me = entries[static_cast<std::size_t>(firstSide ? ev.first : ev.second)];
    const Entry& other = entries[static_cast<std::size_t>(firstSide ? ev.second : ev.first)];
    // A callback of this step may have switched either side off.
    if (!stillValid(me) || !stillValid(other)) return;

    std::vector<Ref<Behaviour>>& recipients = d.recipients;
    recipients.clear();
    // Collected as references before the first call, because a callback may change the component
    // list or destroy a later recipient, which then reads as null and is passed over.
    auto gather = [&](const SceneObject& o) {
        for (auto& comp : o.components())
            if (auto* b = dynamic_cast<Behaviour*>(comp.get()); b && !isCollider(*b)) recipients.emplace_back(b);
    };
    gather(me.collider->sceneObject());
    // Without the comparison, behaviours on an object that holds both the collider and its body
    // would be called twice.
    if (me.body && &me.body->sceneObject() != &me.collider->sceneObject()) gather(me.body->sceneObject());

    using C = Behaviour::Contact;
    if (ev.trigger) {
        C kind = ev.phase == Phase::Enter ? C::TriggerEnter : ev.phase == Phase::Stay ? C::TriggerStay : C::TriggerExit;
        for (auto& r : recipients)
            if (Behaviour* b = r.get()) b->deliverContact(kind, other.collider, nullptr);
        return;
    }
    C kind = ev.phase == Phase::Enter ? C::CollisionEnter : ev.phase == Phase::Stay ? C::CollisionStay : C::CollisionExit;
    // One buffer serves all events at this depth and is refilled for the next, so its contents
    // hold only during the callback.
    Collision& col = d.collision;
    col.contacts.clear();
    col.collider = other.collider;
    col.rigidbody = other.body;
    col.transform = other.body ? &other.body->transform() : &other.collider->transform();
    // An exit has no contact, so its list stays empty. For the others the normal is turned as
    // needed to point from the other collider towards the one being told.
    if (ev.phase != Phase::Exit)
        col.contacts.push_back(ContactPoint{ev.contact.point, firstSide ? ev.contact.normal : -ev.contact.normal});
    for (auto& r : recipients)
        if (Behaviour* b = r.get()) b->deliverContact(kind, other.collider, &col);
}

// ---- queries -----------------------------------------------------------------------------------------

namespace {
// Reports the body's transform when there is one, so that hits on different parts of a compound
// body lead to the same object.
Transform* hitTransform(Collider& c) {
    RigidBody* rb = c.attachedRigidbody();
    return rb ? &rb->transform() : &c.transform();
}
}  // namespace

// Tests each eligible collider without the grid and builds its shape on the spot, so poses changed
// since the last step count. Hits come back nearest first, one per collider.
std::vector<RaycastHit> Physics::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            int layerMask, std::optional<bool> hitTriggers) {
    std::vector<RaycastHit> hits;
    float l2 = len2(direction);
    // The negated comparisons also turn away NaN. An infinite maxDistance is accepted.
    if (!(l2 > kTiny) || !(maxDistance >= 0.0f)) return hits;
    Vec3 d = direction / std::sqrt(l2);
    bool triggers = hitTriggers.value_or(queriesHitTriggers);
    // Shared by all colliders of the loop, so that the vertex list of one mesh leaves its memory
    // to the next.
    Shape shape;
    for (Behaviour* b : rt_.behaviours()) {
        if (!queryable(*b, layerMask, triggers)) continue;
        auto* c = static_cast<Collider*>(b);
        PhysicsAccess::build(*c, shape);
        RayHitInfo h;
        if (!rayShape(shape, origin, d, maxDistance, h)) continue;
        RaycastHit hit;
        hit.point = origin + d * h.t;
        hit.normal = h.normal;
        hit.distance = h.t;
        hit.collider = c;
        hit.transform = hitTransform(*c);
        hit.textureCoord = h.uv;
        hits.push_back(hit);
    }
    // Stable, so colliders at equal distance stay in dispatch order and raycast gives the same one
    // each time.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

// Costs as much as raycastAll, since the nearest hit is known only after all colliders were tried.
std::optional<RaycastHit> Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                           int layerMask, std::optional<bool> hitTriggers) {
    auto hits = raycastAll(origin, direction, maxDistance, layerMask, hitTriggers);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

// The sphere is made into a shape like any collider and run through the same overlap test as the
// step. Results are in dispatch order, not by distance. A radius of 0 asks about a single point; a
// negative or NaN radius finds nothing.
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
    for (Behaviour* b : rt_.behaviours()) {
        if (!queryable(*b, layerMask, triggers)) continue;
        auto* c = static_cast<Collider*>(b);
        PhysicsAccess::build(*c, shape);
        // Spares the exact test, which matters most for meshes with many triangles.
        if (!shape.bounds.intersects(probe.bounds)) continue;
        Contact unused;
        // Only whether they overlap is of interest, so false lets a mesh stop at its first
        // touching triangle.
        if (shapeContact(probe, shape, false, unused)) out.push_back(c);
    }
    return out;
}

}  // namespace engine
