// Geometry on convex cores (points, segments, triangles, boxes grown by a radius) and rays.
#include "physics_internal.hpp"

namespace engine::physics_detail {

Core pointCore(Vec3 p, float r) {
    Core c;
    c.k = Core::K::Point;
    c.a = p;
    c.r = r;
    return c;
}

// The radius stays at its default of 0, so a triangle adds nothing to the reach in coreContact.
Core triangleCore(Vec3 a, Vec3 b, Vec3 c) {
    Core t;
    t.k = Core::K::Triangle;
    t.a = a;
    t.b = b;
    t.c = c;
    return t;
}

// Bits 0, 1 and 2 of k pick the sign along u[0], u[1] and u[2]: k = 5 gives +x, -y, +z. Two
// indices that differ in one bit are the ends of one box edge, which roundedDistance relies on.
Vec3 boxVertex(const Box& b, int k) {
    return b.c + b.u[0] * ((k & 1) ? b.e.x : -b.e.x) + b.u[1] * ((k & 2) ? b.e.y : -b.e.y) +
           b.u[2] * ((k & 4) ? b.e.z : -b.e.z);
}

Vec3 closestOnSegment(Vec3 p, Vec3 a, Vec3 b) {
    Vec3 ab = b - a;
    float d = len2(ab);
    // A segment of almost no length counts as its first point, which also keeps the division below
    // away from zero.
    if (d <= kTiny) return a;
    float t = std::clamp(dot(p - a, ab) / d, 0.0f, 1.0f);
    return a + ab * t;
}

// Finds which part of the triangle p lies over: the corners and edges are ruled out one by one,
// and what remains projects onto the inside. The order matters, since each edge test relies on the
// corner tests before it having failed.
Vec3 closestOnTriangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
    Vec3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    Vec3 bp = p - b;
    float d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    // vc, vb and va are the unscaled weights of c, b and a at p's projection; one that is not
    // positive puts p on or beyond the opposite edge. With a = (0,0,0), b = (1,0,0), c = (0,1,0)
    // and p = (0.5,-1,0), vc is -1 and the result is (0.5,0,0).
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
    // The negated comparison also catches a NaN sum, and keeps a zero sum out of the division
    // below.
    if (!(sum > 0.0f)) {
        // A degenerate triangle: the nearest of its edges.
        Vec3 best = closestOnSegment(p, a, b);
        for (Vec3 q : {closestOnSegment(p, b, c), closestOnSegment(p, c, a)})
            if (len2(q - p) < len2(best - p)) best = q;
        return best;
    }
    return a + ab * (vb / sum) + ac * (vc / sum);
}

// Clamps p's offset along each box axis to the half extent. A point inside is clamped nowhere and
// comes back as itself, so its distance is 0. The axes must be orthonormal.
Vec3 closestOnBox(Vec3 p, const Box& b) {
    Vec3 d = p - b.c;
    Vec3 q = b.c;
    for (int i = 0; i < 3; ++i) q += b.u[i] * std::clamp(dot(d, b.u[i]), -b.e[i], b.e[i]);
    return q;
}

// Minimises the distance over s on the first segment and t on the second, both kept in 0..1.
// Segments of almost no length are treated as points first, because a and e are divisors further
// down.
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
            // denom is zero for parallel segments, where many pairs are equally near, so s starts
            // at 0 and t follows from it.
            s = denom > 0.0f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // Clamping t makes the earlier s stale, so s is solved again for that end. For
            // (0,0,0)-(4,0,0) against (3,1,0)-(4,2,0), s = 0.5 gives t = -1; with t set to 0, s
            // becomes 0.75, the point right below (3,1,0).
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

bool segmentCrossesTriangle(Vec3 p, Vec3 q, Vec3 a, Vec3 b, Vec3 c, Vec3& hit) {
    Vec3 n = cross(b - a, c - a);
    float denom = dot(n, q - p);
    if (std::abs(denom) <= kTiny) return false;  // parallel: the edge tests cover it
    float t = dot(n, a - p) / denom;
    if (t < 0.0f || t > 1.0f) return false;
    Vec3 x = p + (q - p) * t;
    // The crossing point must lie on the inner side of all three edges. Zero passes, so a hit
    // exactly on an edge or corner counts.
    if (dot(cross(b - a, x - a), n) < 0.0f || dot(cross(c - b, x - b), n) < 0.0f ||
        dot(cross(a - c, x - c), n) < 0.0f)
        return false;
    hit = x;
    return true;
}

bool segmentCrossesBox(Vec3 p, Vec3 q, const Box& b, Vec3& hit) {
    // The range starts as the segment itself and is cut down by each pair of faces. When p is
    // already inside the box tmin stays 0, so the reported hit is p.
    float tmin = 0.0f, tmax = 1.0f;
    Vec3 d = q - p, m = p - b.c;
    for (int i = 0; i < 3; ++i) {
        float o = dot(m, b.u[i]), v = dot(d, b.u[i]);
        // Running parallel to this pair of faces, the segment either stays between them or misses
        // the box altogether; dividing by v would be meaningless.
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
    // r must be a point or segment core, as anything that is not a point is handled as a segment
    // below. The result is measured between the cores, so the caller has to account for both
    // radii.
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
    // Keeps the nearest pair offered so far. It compares squared lengths, and the root is taken
    // once at the end.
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
            // This has to come before the candidates below, which cover only segment ends and
            // triangle edges: a segment piercing the middle of the triangle would get a positive
            // distance from all of them.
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
                    // Taking only the k whose axis bit is clear visits each edge once, four per
                    // axis. For axis 0 these are the pairs 0-1, 2-3, 4-5 and 6-7.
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
    // Eight is the largest count, needed by a box; only the first nv entries are set.
    Vec3 v[8];
    int nv = 0;
    Vec3 faces[3];
    int nf = 0;
    Vec3 edges[3];
    int ne = 0;
    float r = 0.0f;
};

// Faces and edges are left unnormalised, as separatingAxes scales each axis itself. Opposite box
// faces share a direction, so three normals are enough. A point has no faces or edges and offers
// no axes of its own.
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

// n must have unit length, since the radius is added to the interval as it stands.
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
    auto test = [&](Vec3 axis) {
        float l2 = len2(axis);
        // Parallel edges give a cross product near zero. Such an axis proves nothing, so it is
        // skipped by reporting no separation.
        if (l2 <= kTiny) return true;
        Vec3 n = axis / std::sqrt(l2);
        float loA, hiA, loB, hiB;
        project(a, n, loA, hiA);
        project(b, n, loB, hiB);
        float pushDown = hiA - loB;  // moving a along -n by this separates
        float pushUp = hiB - loA;    // moving a along +n by this separates
        if (pushDown < 0.0f || pushUp < 0.0f) return false;
        // With a over 0..2 and b over 1.5..4, pushDown is 0.5 and pushUp is 4, so the overlap is
        // 0.5 and the normal becomes -n, moving a down.
        float o = std::min(pushDown, pushUp);
        if (o < best) {
            best = o;
            // When both ways out cost about the same, rounding could flip the normal, so the
            // centres decide.
            if (std::abs(pushUp - pushDown) <= kTouching) bestN = dot(towardsA, n) >= 0.0f ? n : -n;
            else bestN = pushUp < pushDown ? n : -n;
            any = true;
        }
        return true;
    };
    // Faces go first, and a later axis wins only with a strictly smaller overlap, so an edge axis
    // that merely ties does not replace a face normal.
    for (int i = 0; i < a.nf; ++i)
        if (!test(a.faces[i])) return false;
    for (int i = 0; i < b.nf; ++i)
        if (!test(b.faces[i])) return false;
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

bool coreContact(const Core& a, const Core& b, Contact& out) {
    // Puts the rounded core first, as roundedDistance needs. The inner call cannot swap again, and
    // the normal is turned round to match the caller's order.
    if (!a.rounded() && b.rounded()) {
        if (!coreContact(b, a, out)) return false;
        out.normal = -out.normal;
        return true;
    }
    if (a.rounded()) {
        Vec3 pa(0.0f), pb(0.0f);
        float d = roundedDistance(a, b, pa, pb);
        float reach = a.r + b.r;
        // Surfaces that just touch, with d equal to reach, still count as a contact of depth 0.
        if (d > reach) return false;
        if (d > kTouching) {
            Vec3 n = (pa - pb) / d;
            out.normal = n;
            // Halfway between the two surfaces along n. With radii of 1 and cores at 1.5 and 0,
            // the surfaces lie at 0.5 and 1, giving a point at 0.75 and a depth of 0.5.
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
    // Averages a's deepest point towards b and b's deepest towards a. It reads out.normal, so
    // separatingAxes must have filled it in first.
    out.point = (support(pa, -out.normal) + support(pb, out.normal)) * 0.5f;
    return true;
}

// ---- rays ----------------------------------------------------------------------------------------

bool rayHitsBounds(Vec3 o, Vec3 d, float maxT, const Bounds& b) {
    Vec3 lo = b.min(), hi = b.max();
    // Starting at 0 rejects boxes behind the origin, while an origin inside counts as a hit. maxT
    // is measured in lengths of d.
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
    // d must have unit length, because the quadratic is solved with a leading coefficient of 1.
    // From 5 units away straight at a sphere of radius 2, cc = 21, b = -5 and disc = 4, so t = 3.
    Vec3 m = o - c;
    float cc = len2(m) - r * r;
    if (cc < 0.0f) return false;
    float b = dot(m, d);
    if (b > 0.0f) return false;  // outside and moving away
    float disc = b * b - cc;
    if (disc < 0.0f) return false;
    h.t = std::max(0.0f, -b - std::sqrt(disc));
    Vec3 n = o + d * h.t - c;
    h.normal = len2(n) > kTiny ? glm::normalize(n) : -d;
    return true;
}

bool rayBox(Vec3 o, Vec3 d, const Box& b, RayHitInfo& h) {
    Vec3 lo, ld;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        lo[i] = dot(o - b.c, b.u[i]);
        ld[i] = dot(d, b.u[i]);
        // Reaching any face plane already counts as outside, so a ray starting on the surface can
        // still hit.
        if (std::abs(lo[i]) >= b.e[i]) inside = false;
    }
    if (inside) return false;
    // Unlike rayHitsBounds this starts at minus infinity, so that some face is recorded as the
    // entry even when the ray starts on the surface and tmin is not positive.
    float tmin = -std::numeric_limits<float>::infinity(), tmax = std::numeric_limits<float>::infinity();
    int entry = -1;
    float entrySign = 1.0f;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(ld[i]) <= kTiny) {
            if (std::abs(lo[i]) > b.e[i]) return false;
            continue;
        }
        float t1 = (-b.e[i] - lo[i]) / ld[i], t2 = (b.e[i] - lo[i]) / ld[i];
        float sign = -1.0f;  // entering through the -u face
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1.0f;
        }
        // The last slab to be entered is where the ray meets the box, and its face gives the
        // normal. From +5 towards a half extent of 1, the times 6 and 4 are swapped, so tmin is 4
        // and the normal is +u.
        if (t1 > tmin) {
            tmin = t1;
            entry = i;
            entrySign = sign;
        }
        tmax = std::min(tmax, t2);
    }
    if (entry < 0 || tmin > tmax || tmax < 0.0f) return false;
    h.t = std::max(0.0f, tmin);
    h.normal = b.u[entry] * entrySign;
    return true;
}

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
        // Removing the part along the axis turns the side wall into a circle problem. dp is
        // generally shorter than d, so A stays in the quadratic, unlike in raySphere.
        Vec3 dp = d - n * dot(d, n), mp = m - n * dot(m, n);
        float A = len2(dp), B = dot(mp, dp), C = len2(mp) - r * r;
        if (A > kTiny) {
            float disc = B * B - A * C;
            if (disc >= 0.0f) {
                float t = (-B - std::sqrt(disc)) / A;
                float s = dot(m + d * t, n);
                // The wall counts only between the two ends; past them the end spheres take over.
                if (t >= 0.0f && s >= 0.0f && s <= length) {
                    best.t = t;
                    Vec3 radial = mp + dp * t;
                    best.normal = len2(radial) > kTiny ? glm::normalize(radial) : -d;
                    found = true;
                }
            }
        }
    }
    // Whole spheres are tested, not half ones. Their inner halves lie within the capsule, so a ray
    // from outside cannot reach them before the true surface, and the smallest t is right.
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
    Vec3 e1 = b - a, e2 = c - a;
    Vec3 p = cross(d, e2);
    float det = dot(e1, p);
    // det is positive only when d runs against cross(e1, e2). This drops back faces, rays in the
    // triangle's plane and triangles without area, and keeps the division below sound.
    if (det <= kTiny) return false;
    float inv = 1.0f / det;
    Vec3 s = o - a;
    u = dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    Vec3 q = cross(s, e1);
    v = dot(d, q) * inv;
    // The weight of a is 1 - u - v, so a sum above 1 lies beyond the edge from b to c.
    if (v < 0.0f || u + v > 1.0f) return false;
    t = dot(e2, q) * inv;
    // There is no upper limit on t here, and t, u and v may have been written even when the result
    // is false.
    return t >= 0.0f;
}

}  // namespace engine::physics_detail
