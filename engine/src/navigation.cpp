/*
 * Turns the polygons of enabled surfaces into one walkable mesh, answers nearest-point and path
 * queries on it, and steers agents along the results. Enabling, disabling or rebuilding a surface
 * only marks the mesh dirty and raises a version number; the next query rebuilds it. A path search
 * picks a chain of shared edges and then pulls it tight into corners. Each update moves the agents
 * in turn, and an agent on the mesh whose path comes from an older version searches again before
 * it steps.
 */
#include "engine/navigation.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include <queue>
#include <string>

#include "engine/events.hpp"

namespace engine {

namespace {

constexpr float kCornerEpsilon = 1e-4f;  // corners closer than this are the same corner
constexpr float kInsideEpsilon = 1e-4f;  // a point this far outside an edge still counts as inside

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Twice the signed area of the triangle (a, b, c) seen from above (x and z).
float triarea2(const Vec3& a, const Vec3& b, const Vec3& c) {
    // The sign is the opposite of cross2(b - a, c - a): with a at the origin, b at x = 1 and c at
    // z = 1 this gives -1 where cross2 gives +1. The left and right tests in findPath depend on
    // it.
    const float ax = b.x - a.x, az = b.z - a.z;
    const float bx = c.x - a.x, bz = c.z - a.z;
    return bx * az - ax * bz;
}

float cross2(const Vec3& u, const Vec3& v) { return u.x * v.z - u.z * v.x; }

Vec3 closestOnSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // Both ends coincide, so dividing by len2 below would not give a usable t.
    if (len2 <= 0.0f) return a;
    const float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

// Area n is bit n of the mask, so mask 5 accepts areas 0 and 2. The shift needs an area from 0 to
// 31, which preparePolygon enforces.
bool areaInMask(int area, int mask) { return mask == NavMesh::kAllAreas || ((mask >> area) & 1) != 0; }

}  // namespace

// ---- the baked mesh ------------------------------------------------------------------------------

struct Navigation::Mesh {
    // A convex polygon with its plane and the values derived from its corners. preparePolygon
    // fills the geometry; portals and component are set later, in Navigation::mesh.
    struct Poly {
        std::vector<Vec3> v;  // counter-clockwise seen from above
        Vec3 normal{0.0f, 1.0f, 0.0f};
        float d = 0.0f;  // plane: dot(normal, p) == d
        int area = 0;
        Vec3 centroid{0.0f};
        Vec2 lo{0.0f}, hi{0.0f};  // box seen from above
        // Indices into Mesh::portals, one for each connection to a neighbour.
        std::vector<int> portals;
        // Polygons with the same number can reach each other through portals; -1 means the flood
        // fill has not come here yet.
        int component = -1;
    };
    // An edge shared by polygons a and b. The ends p0 and p1 bound the funnel in findPath, and mid
    // is where path costs are measured.
    struct Portal {
        int a = -1, b = -1;
        Vec3 p0{0.0f}, p1{0.0f}, mid{0.0f};
        int other(int poly) const { return poly == a ? b : a; }
    };
    std::vector<Poly> polys;
    std::vector<Portal> portals;

    bool containsXZ(const Poly& poly, const Vec3& p) const {
        if (p.x < poly.lo.x - kInsideEpsilon || p.x > poly.hi.x + kInsideEpsilon || p.z < poly.lo.y - kInsideEpsilon ||
            p.z > poly.hi.y + kInsideEpsilon)
            return false;
        const std::size_t n = poly.v.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Vec3& a = poly.v[i];
            const Vec3& b = poly.v[(i + 1) % n];
            const Vec3 e = b - a;
            const float len = std::sqrt(e.x * e.x + e.z * e.z);
            // For a counter-clockwise outline the cross product is the edge length times the
            // distance inside the edge, so the tolerance is scaled by the length too. On an edge 2
            // long, a point 0.00005 outside gives -0.0001, which is above -0.0002 and still counts
            // as inside.
            if (cross2(e, p - a) < -kInsideEpsilon * len) return false;
        }
        return true;
    }
    // Solves the plane equation for y. preparePolygon refuses normals with y below 1e-3, so the
    // division stays bounded.
    float heightAt(const Poly& poly, float x, float z) const {
        return (poly.d - poly.normal.x * x - poly.normal.z * z) / poly.normal.y;
    }
    // Drops p onto the plane first; if the foot lies within the outline it is the nearest point.
    // Otherwise the nearest point is on the boundary, so every edge is tried against p itself.
    Vec3 closestPoint(const Poly& poly, const Vec3& p) const {
        const Vec3 q = p - poly.normal * (glm::dot(poly.normal, p) - poly.d);
        if (containsXZ(poly, q)) return q;
        Vec3 best = poly.v.front();
        float bestD = math::kInfinity;
        const std::size_t n = poly.v.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Vec3 c = closestOnSegment(p, poly.v[i], poly.v[(i + 1) % n]);
            const float d = glm::dot(c - p, c - p);
            if (d < bestD) {
                bestD = d;
                best = c;
            }
        }
        return best;
    }
    // A uniform grid over the polygons' boxes seen from above, so that queries near a point test
    // only the polygons around it.
    Vec2 gridOrigin{0.0f};
    float cellSize = 1.0f;
    int nx = 0, nz = 0;
    std::vector<std::vector<int>> cells;
    mutable std::vector<std::uint32_t> seen;  // per polygon: the query that last tested it
    // Const queries change this counter and the marks in seen, so one mesh must not serve two
    // threads at once.
    mutable std::uint32_t query = 0;

    void buildGrid() {
        cells.clear();
        nx = nz = 0;
        if (polys.empty()) return;
        Vec2 lo = polys.front().lo, hi = polys.front().hi;
        double sizes = 0.0;
        for (const Poly& q : polys) {
            lo = glm::min(lo, q.lo);
            hi = glm::max(hi, q.hi);
            sizes += static_cast<double>(std::max(q.hi.x - q.lo.x, q.hi.y - q.lo.y));
        }
        // A cell is as wide as the average polygon's longer side, with a floor so that it cannot
        // be zero.
        cellSize = std::max(1e-3f, static_cast<float>(sizes / static_cast<double>(polys.size())));
        // At most a few cells per polygon, however spread out the mesh is.
        const double limit = 4.0 * static_cast<double>(polys.size()) + 16.0;
        // Doubles the cell size until the grid fits the limit. Two polygons of size 1 in a joint
        // box of 100 by 100 have a limit of 24: cell size 1 would need 101 x 101 cells, and size
        // 32 is the first that fits, with 4 x 4. Counting in double keeps the product from
        // overflowing before it is checked.
        for (;;) {
            const double cx = std::floor((hi.x - lo.x) / cellSize) + 1.0;
            const double cz = std::floor((hi.y - lo.y) / cellSize) + 1.0;
            if (cx * cz <= limit) {
                nx = static_cast<int>(cx);
                nz = static_cast<int>(cz);
                break;
            }
            cellSize *= 2.0f;
        }
        gridOrigin = lo;
        cells.assign(static_cast<std::size_t>(nx) * static_cast<std::size_t>(nz), {});
        for (std::size_t i = 0; i < polys.size(); ++i) {
            int x0, z0, x1, z1;
            // Widened by the tolerance of containsXZ, so a point accepted just outside a box still
            // finds that polygon in its own cell.
            cellRange(polys[i].lo - Vec2(kInsideEpsilon), polys[i].hi + Vec2(kInsideEpsilon), x0, z0, x1, z1);
            for (int x = x0; x <= x1; ++x)
                for (int z = z0; z <= z1; ++z) cells[cellIndex(x, z)].push_back(static_cast<int>(i));
        }
        seen.assign(polys.size(), 0);
    }
    std::size_t cellIndex(int x, int z) const {
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(nz) + static_cast<std::size_t>(z);
    }
    int cellOf(float v, float origin, int count) const {
        const float c = std::floor((v - origin) / cellSize);
        // The negated test also sends NaN to cell 0. Values past either end are clamped to the
        // border cells, and the upper check comes before the cast so that a huge value never
        // overflows the int.
        if (!(c >= 0.0f)) return 0;
        return c >= static_cast<float>(count - 1) ? count - 1 : static_cast<int>(c);
    }
    void cellRange(Vec2 lo, Vec2 hi, int& x0, int& z0, int& x1, int& z1) const {
        x0 = cellOf(lo.x, gridOrigin.x, nx);
        z0 = cellOf(lo.y, gridOrigin.y, nz);
        x1 = cellOf(hi.x, gridOrigin.x, nx);
        z1 = cellOf(hi.y, gridOrigin.y, nz);
    }
    // Calls fn(index) once for each polygon whose cells meet the box; all of them when the box
    // covers more cells than there are polygons.
    template <class F>
    void eachNear(Vec2 lo, Vec2 hi, F&& fn) const {
        if (polys.empty()) return;
        int x0, z0, x1, z1;
        cellRange(lo, hi, x0, z0, x1, z1);
        const double span = (static_cast<double>(x1 - x0) + 1.0) * (static_cast<double>(z1 - z0) + 1.0);
        if (span >= static_cast<double>(polys.size())) {
            for (std::size_t i = 0; i < polys.size(); ++i) fn(static_cast<int>(i));
            return;
        }
        // A polygon listed in several cells is recognised by its mark, which spares clearing seen
        // for every query. When the counter wraps to 0, old marks could match again, so they are
        // cleared and counting restarts at 1, since 0 stands for untested. For the same reason fn
        // must not start another eachNear on this mesh.
        if (++query == 0) {
            std::fill(seen.begin(), seen.end(), 0u);
            query = 1;
        }
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z)
                for (int i : cells[cellIndex(x, z)]) {
                    auto& mark = seen[static_cast<std::size_t>(i)];
                    if (mark == query) continue;
                    mark = query;
                    fn(i);
                }
    }

    // The nearest polygon (and its point) to p within maxDistance among those that pass
    // `accept`; -1 when none.
    template <class F>
    int nearest(const Vec3& p, Vec3& point, float& distance, F&& accept,
                float maxDistance = math::kInfinity) const {
        int best = -1;
        float bestD2 = math::kInfinity;
        auto test = [&](int i) {
            const Poly& poly = polys[static_cast<std::size_t>(i)];
            if (!accept(poly)) return;
            // A lower bound from the box seen from above skips far polygons.
            const float dx = std::max({poly.lo.x - p.x, 0.0f, p.x - poly.hi.x});
            const float dz = std::max({poly.lo.y - p.z, 0.0f, p.z - poly.hi.y});
            // The box ignores height, so this can only underestimate the distance. Equal values go
            // on to the full test, where the index decides.
            if (dx * dx + dz * dz > bestD2) return;
            const Vec3 c = closestPoint(poly, p);
            const float d2 = glm::dot(c - p, c - p);
            // On a tie the lower index wins, which makes the result independent of the order in
            // which cells are visited.
            if (d2 < bestD2 || (d2 == bestD2 && i < best)) {
                bestD2 = d2;
                best = i;
                point = c;
            }
        };
        if (std::isfinite(maxDistance))
            eachNear(Vec2(p.x, p.z) - Vec2(maxDistance), Vec2(p.x, p.z) + Vec2(maxDistance), test);
        else
            for (std::size_t i = 0; i < polys.size(); ++i) test(static_cast<int>(i));
        distance = best < 0 ? math::kInfinity : std::sqrt(bestD2);
        // The searched square reaches further than the radius at its corners, and height is not
        // part of it, so a candidate can still be too far. point and distance then hold that
        // candidate, and callers must go by the returned index.
        if (best >= 0 && distance > maxDistance) return -1;
        return best;
    }
    // The polygon an agent at p stands on: one whose outline holds p, nearest in height; else the
    // nearest polygon within maxDistance. The point is p put onto that polygon's surface.
    int locate(const Vec3& p, Vec3& point, float& distance, float maxDistance = math::kInfinity) const {
        int best = -1;
        float bestDy = math::kInfinity;
        // A box of zero size meets a single cell, which lists each polygon that could hold p. With
        // floors at heights 0 and 3 and p at 2.8, the gaps are 2.8 and 0.2 and the upper floor
        // wins.
        eachNear(Vec2(p.x, p.z), Vec2(p.x, p.z), [&](int i) {
            const Poly& poly = polys[static_cast<std::size_t>(i)];
            if (!containsXZ(poly, p)) return;
            const float dy = std::abs(heightAt(poly, p.x, p.z) - p.y);
            if (dy < bestDy || (dy == bestDy && i < best)) {
                bestDy = dy;
                best = i;
            }
        });
        if (best >= 0) {
            point = Vec3(p.x, heightAt(polys[static_cast<std::size_t>(best)], p.x, p.z), p.z);
            // This is the vertical gap alone and it is not held to maxDistance, so findPath and
            // the start of NavAgent::move compare it themselves.
            distance = bestDy;
            return best;
        }
        return nearest(p, point, distance, [](const Poly&) { return true; }, maxDistance);
    }
};

namespace {

// Checks one polygon from scene data and brings it into the mesh's form; false (with the reason)
// when it cannot be walked on.
bool preparePolygon(const NavMeshPolygon& in, Navigation::Mesh::Poly& out, std::string& why) {
    if (in.vertices.size() < 3) {
        why = "fewer than 3 corners";
        return false;
    }
    for (const Vec3& v : in.vertices)
        if (!finite(v)) {
            why = "a corner that is not a finite number";
            return false;
        }
    if (in.area < 0 || in.area > 31) {
        why = "area " + std::to_string(in.area) + " outside 0 to 31";
        return false;
    }
    std::vector<Vec3> v = in.vertices;
    const std::size_t n = v.size();
    float area2 = 0.0f;
    // Sums twice the signed area in x and z. The unit square (0,0), (1,0), (1,1), (0,1) gives 2;
    // listed the other way round it gives -2.
    for (std::size_t i = 0; i < n; ++i) area2 += cross2(v[i], v[(i + 1) % n]);
    if (std::abs(area2) < 1e-8f) {
        why = "no area seen from above";
        return false;
    }
    // The inside test and the convexity check below both expect the positive winding, so corners
    // given in the other order are turned round rather than refused.
    if (area2 < 0.0f) std::reverse(v.begin(), v.end());
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 e0 = v[(i + 1) % n] - v[i];
        const Vec3 e1 = v[(i + 2) % n] - v[(i + 1) % n];
        // With positive winding a negative turn is an inward corner. The small tolerance lets
        // corners in the middle of a straight edge pass.
        if (cross2(e0, e1) < -1e-6f) {
            why = "not convex";
            return false;
        }
    }
    // Newell's normal, pointing up.
    Vec3 normal(0.0f);
    Vec3 centroid(0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3& a = v[i];
        const Vec3& b = v[(i + 1) % n];
        // Summing over all edges gives a usable average normal even when the corners are not quite
        // in one plane.
        normal.x += (a.y - b.y) * (a.z + b.z);
        normal.y += (a.z - b.z) * (a.x + b.x);
        normal.z += (a.x - b.x) * (a.y + b.y);
        centroid += a;
    }
    centroid /= static_cast<float>(n);
    const float len = glm::length(normal);
    if (!(len > 0.0f) || !std::isfinite(len)) {
        why = "no area";
        return false;
    }
    normal /= len;
    // With the winding set above the sum points down: the flat unit square gives y = -2 before
    // scaling. It is turned up here, so that normal.y is positive when heightAt divides by it.
    if (normal.y < 0.0f) normal = -normal;
    if (normal.y < 1e-3f) {
        why = "a vertical face";
        return false;
    }
    out.v = std::move(v);
    out.normal = normal;
    // The plane goes through the mean corner, which spreads any unevenness instead of favouring
    // one corner.
    out.d = glm::dot(normal, centroid);
    out.area = in.area;
    out.centroid = centroid;
    out.lo = Vec2(out.v.front().x, out.v.front().z);
    out.hi = out.lo;
    for (const Vec3& c : out.v) {
        out.lo = glm::min(out.lo, Vec2(c.x, c.z));
        out.hi = glm::max(out.hi, Vec2(c.x, c.z));
    }
    return true;
}

bool sameCorner(const Vec3& a, const Vec3& b) { return glm::dot(a - b, a - b) <= kCornerEpsilon * kCornerEpsilon; }

}  // namespace

Navigation::Navigation(Runtime& rt) : Service(rt, Slot::Navigation) {}
Navigation::~Navigation() = default;

Navigation& Navigation::current() { return runtime().service<Navigation>(); }

void Navigation::surfaceChanged(NavMeshSurface& surface, bool enabled) {
    Ref<NavMeshSurface> ref(&surface);
    // Removes the surface's earlier entry along with references that have become null, so calling
    // this again for an enabled surface, as rebuild does, never lists its polygons twice.
    std::erase_if(surfaces_, [&](const Ref<NavMeshSurface>& r) { return !r || r == ref; });
    if (enabled) surfaces_.push_back(ref);
    dirty_ = true;
    // Lets agents see that their path belongs to an older mesh, even after dirty_ has been cleared
    // by another query.
    ++version_;
}

// Builds the mesh on first use after a change and otherwise returns the kept one. A rebuild
// replaces the old mesh, so a reference must not be held across a surface change.
const Navigation::Mesh& Navigation::mesh() const {
    if (!dirty_ && mesh_) return *mesh_;
    auto m = std::make_unique<Mesh>();
    for (const Ref<NavMeshSurface>& r : surfaces_) {
        const NavMeshSurface* s = r.get();
        if (!s) continue;
        for (std::size_t i = 0; i < s->polygons.size(); ++i) {
            Mesh::Poly poly;
            std::string why;
            if (preparePolygon(s->polygons[i], poly, why)) {
                m->polys.push_back(std::move(poly));
            } else {
                // One bad polygon is reported and left out while the rest are still used. The
                // number logged is the index within the surface, which can differ from the index
                // in the mesh.
                log::engineWrite(log::Level::Error,
                                 "Navigation polygon " + std::to_string(i) + " of '" + s->objectName() +
                                     "' refused: " + why,
                                 s);
            }
        }
    }
    // Polygons that share an edge are connected through it: edges are matched by their corners
    // put on a 1e-4 grid.
    struct EdgeRef {
        int poly;
        Vec3 a, b;
    };
    auto key = [](const Vec3& v) {
        // 1.00004 divided by 1e-4 is about 10000.4 and rounds to 10000, the same value that 1.0
        // gets, so the two corners match.
        auto q = [](float f) { return static_cast<long long>(std::llround(static_cast<double>(f) / kCornerEpsilon)); };
        return std::array<long long, 3>{q(v.x), q(v.y), q(v.z)};
    };
    std::map<std::pair<std::array<long long, 3>, std::array<long long, 3>>, std::vector<EdgeRef>> edges;
    for (std::size_t p = 0; p < m->polys.size(); ++p) {
        const auto& v = m->polys[p].v;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const Vec3& a = v[i];
            const Vec3& b = v[(i + 1) % v.size()];
            auto ka = key(a), kb = key(b);
            // An edge whose ends fall on the same grid point is too short to pass through and
            // makes no portal.
            if (ka == kb) continue;
            // Neighbours run along their common edge in opposite directions, so the two ends are
            // sorted to give both the same key.
            auto k = ka < kb ? std::make_pair(ka, kb) : std::make_pair(kb, ka);
            auto& list = edges[k];
            // Each earlier polygon on this edge gets its own portal to this one; three polygons on
            // one edge make three portals. The edge itself is added after the loop, so it is not
            // compared with itself.
            for (const EdgeRef& other : list) {
                if (other.poly == static_cast<int>(p)) continue;
                Mesh::Portal portal;
                portal.a = other.poly;
                portal.b = static_cast<int>(p);
                portal.p0 = other.a;
                portal.p1 = other.b;
                portal.mid = (other.a + other.b) * 0.5f;
                const int id = static_cast<int>(m->portals.size());
                m->portals.push_back(portal);
                m->polys[static_cast<std::size_t>(other.poly)].portals.push_back(id);
                m->polys[p].portals.push_back(id);
            }
            list.push_back({static_cast<int>(p), a, b});
        }
    }
    // Numbers the connected islands by flood fill, with an explicit stack so that a large mesh
    // does not recurse deeply. findPath uses the number to pick a goal that can be reached.
    int component = 0;
    for (std::size_t i = 0; i < m->polys.size(); ++i) {
        if (m->polys[i].component >= 0) continue;
        std::vector<int> stack{static_cast<int>(i)};
        m->polys[i].component = component;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            for (int id : m->polys[static_cast<std::size_t>(p)].portals) {
                const int q = m->portals[static_cast<std::size_t>(id)].other(p);
                auto& poly = m->polys[static_cast<std::size_t>(q)];
                if (poly.component < 0) {
                    poly.component = component;
                    stack.push_back(q);
                }
            }
        }
        ++component;
    }
    // Must follow the last change to polys, because the cells hold their indices and seen has one
    // mark for each.
    m->buildGrid();
    mesh_ = std::move(m);
    dirty_ = false;
    return *mesh_;
}

int Navigation::polygonCount() const { return static_cast<int>(mesh().polys.size()); }

bool Navigation::samplePosition(const Vec3& point, NavMeshHit& hit, float maxDistance, int areaMask) const {
    // Cleared first, so a refused or failed query does not leave an older result behind.
    hit = NavMeshHit{};
    // Written as a negation so that a NaN distance is refused along with negative ones; infinity
    // is allowed.
    if (!finite(point) || !(maxDistance >= 0.0f)) return false;
    const Mesh& m = mesh();
    Vec3 p(0.0f);
    float d = 0.0f;
    const int poly = m.nearest(point, p, d, [&](const Mesh::Poly& q) { return areaInMask(q.area, areaMask); },
                               maxDistance);
    if (poly < 0 || d > maxDistance) return false;
    hit.hit = true;
    hit.position = p;
    hit.distance = d;
    hit.area = m.polys[static_cast<std::size_t>(poly)].area;
    return true;
}

// Returns the corners from the start point on the mesh to the goal, both included. The result is
// empty when either input is not finite or when from is too far from the mesh.
std::vector<Vec3> Navigation::findPath(const Vec3& from, const Vec3& to) const {
    const Mesh& m = mesh();
    if (!finite(from) || !finite(to)) return {};
    Vec3 start(0.0f);
    float startD = 0.0f;
    const int startPoly = m.locate(from, start, startD, NavAgent::kPlacementDistance);
    if (startPoly < 0 || startD > NavAgent::kPlacementDistance) return {};
    const int component = m.polys[static_cast<std::size_t>(startPoly)].component;
    Vec3 goal(0.0f);
    float goalD = 0.0f;
    // Only polygons connected to the start are considered, so a target on another island becomes
    // the nearest point that can be walked to.
    int goalPoly = m.nearest(to, goal, goalD, [&](const Mesh::Poly& q) { return q.component == component; });
    if (goalPoly < 0) return {start};
    // Polygons are convex, so the straight line between two points of the same one stays inside
    // it.
    if (goalPoly == startPoly) return {start, goal};

    // Cheapest chain of portals over (portal, polygon entered) states, costs between portal midpoints.
    const std::size_t states = m.portals.size() * 2;
    std::vector<float> cost(states, math::kInfinity);
    std::vector<int> prev(states, -1);
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    // Each portal has two states, one for each direction of crossing: an even number enters a and
    // an odd one enters b. Portal 3 entered into b is state 7, and entered() turns 7 back into
    // portal 3, side b.
    auto stateOf = [&](int portal, int entered) {
        return portal * 2 + (m.portals[static_cast<std::size_t>(portal)].b == entered ? 1 : 0);
    };
    auto entered = [&](int state) {
        const auto& p = m.portals[static_cast<std::size_t>(state / 2)];
        return (state & 1) ? p.b : p.a;
    };
    for (int id : m.polys[static_cast<std::size_t>(startPoly)].portals) {
        const auto& p = m.portals[static_cast<std::size_t>(id)];
        const int s = stateOf(id, p.other(startPoly));
        const float c = glm::distance(start, p.mid);
        if (c < cost[static_cast<std::size_t>(s)]) {
            cost[static_cast<std::size_t>(s)] = c;
            open.push({c, s});
        }
    }
    float best = math::kInfinity;
    int bestState = -1;
    while (!open.empty()) {
        auto [c, s] = open.top();
        open.pop();
        // The queue cannot lower the cost of an entry, so a cheaper state is pushed again and its
        // outdated copy is dropped here. Lengths are never negative, so a state already at or
        // above the best total cannot improve it.
        if (c > cost[static_cast<std::size_t>(s)] || c >= best) continue;
        const int poly = entered(s);
        const Vec3& mid = m.portals[static_cast<std::size_t>(s / 2)].mid;
        // The first arrival need not be the best, because the last leg still counts: cost 5 with 4
        // left makes 9, while cost 6 with 1 left makes 7. The search goes on until nothing cheaper
        // is open.
        if (poly == goalPoly) {
            const float total = c + glm::distance(mid, goal);
            if (total < best) {
                best = total;
                bestState = s;
            }
            continue;
        }
        for (int id : m.polys[static_cast<std::size_t>(poly)].portals) {
            if (id == s / 2) continue;
            const auto& p = m.portals[static_cast<std::size_t>(id)];
            const int next = stateOf(id, p.other(poly));
            const float nc = c + glm::distance(mid, p.mid);
            if (nc < cost[static_cast<std::size_t>(next)]) {
                cost[static_cast<std::size_t>(next)] = nc;
                prev[static_cast<std::size_t>(next)] = s;
                open.push({nc, next});
            }
        }
    }
    if (bestState < 0) return {start, goal};  // the same component, so this does not happen
    std::vector<int> chain;
    // States seeded from the start polygon have no predecessor, so the -1 in prev ends the walk.
    for (int s = bestState; s >= 0; s = prev[static_cast<std::size_t>(s)]) chain.push_back(s);
    std::reverse(chain.begin(), chain.end());

    // Portals as (left, right) seen from the polygon being left, then the funnel pulls the path tight.
    std::vector<Vec3> left{start}, right{start};
    int leaving = startPoly;
    for (int s : chain) {
        const auto& p = m.portals[static_cast<std::size_t>(s / 2)];
        const Vec3& c = m.polys[static_cast<std::size_t>(leaving)].centroid;
        // The centroid lies inside the convex polygon being left, so seen from there a positive
        // area means p0 is on the left.
        if (triarea2(c, p.p0, p.p1) > 0.0f) {
            left.push_back(p.p0);
            right.push_back(p.p1);
        } else {
            left.push_back(p.p1);
            right.push_back(p.p0);
        }
        leaving = entered(s);
    }
    left.push_back(goal);
    right.push_back(goal);

    std::vector<Vec3> path{start};
    Vec3 apex = start, portalLeft = left[0], portalRight = right[0];
    std::size_t apexIndex = 0, leftIndex = 0, rightIndex = 0;
    for (std::size_t i = 1; i < left.size(); ++i) {
        const Vec3& l = left[i];
        const Vec3& r = right[i];
        // Zero or less means r does not widen the funnel on the right. With the apex at the origin
        // and portalRight at (1,1) in x and z, r at (0.5,1) gives -0.5 and narrows it.
        if (triarea2(apex, portalRight, r) <= 0.0f) {
            // After a restart both sides sit on the apex and areas against them are zero, so the
            // new corner is taken as it is. Otherwise r must still lie to the right of the left
            // side.
            if (sameCorner(apex, portalRight) || triarea2(apex, portalLeft, r) > 0.0f) {
                portalRight = r;
                rightIndex = i;
            } else {
                // The right side has crossed the left one, so the path has to bend round the left
                // corner. That corner becomes the new apex.
                apex = portalLeft;
                apexIndex = leftIndex;
                if (!sameCorner(path.back(), apex)) path.push_back(apex);
                portalLeft = portalRight = apex;
                leftIndex = rightIndex = apexIndex;
                // The loop's increment then goes on with the portal after the corner, so the
                // portals behind it are measured again from the new apex.
                i = apexIndex;
                continue;
            }
        }
        // The same step for the left side, with the signs reversed.
        if (triarea2(apex, portalLeft, l) >= 0.0f) {
            if (sameCorner(apex, portalLeft) || triarea2(apex, portalRight, l) < 0.0f) {
                portalLeft = l;
                leftIndex = i;
            } else {
                apex = portalRight;
                apexIndex = rightIndex;
                if (!sameCorner(path.back(), apex)) path.push_back(apex);
                portalLeft = portalRight = apex;
                leftIndex = rightIndex = apexIndex;
                i = apexIndex;
                continue;
            }
        }
    }
    // A path has at least two points even when the goal coincides with the start, which keeps the
    // goal when computePath drops the first one.
    if (!sameCorner(path.back(), goal) || path.size() == 1) path.push_back(goal);
    return path;
}

void Navigation::afterAnimation() {
    // Collected before moving anything, so the runtime's list is not walked while agents run. An
    // agent whose reference has become null by its turn is skipped.
    std::vector<Ref<NavAgent>> agents;
    for (Behaviour* b : rt_.behaviours())
        if (auto* a = dynamic_cast<NavAgent*>(b)) agents.emplace_back(a);
    const float dt = rt_.deltaTime();
    for (auto& ref : agents) {
        NavAgent* a = ref.get();
        if (!a || !a->awoken() || !a->isActiveAndEnabled()) continue;
        guarded("navigation agent", a, [&] { a->move(dt); });
    }
}

// ---- surfaces ------------------------------------------------------------------------------------

void NavMeshSurface::describe(TypeBuilder<NavMeshSurface>& b) { b.field("polygons", &NavMeshSurface::polygons); }

void NavMeshSurface::onEnabled() { runtime().service<Navigation>().surfaceChanged(*this, true); }
void NavMeshSurface::onDisabled() { runtime().service<Navigation>().surfaceChanged(*this, false); }

// Changes to polygons reach the mesh only once it is marked dirty, which this does for an active
// surface. An inactive one is not listed, and its polygons are read after it is enabled.
void NavMeshSurface::rebuild() {
    if (isActiveAndEnabled() && awoken()) runtime().service<Navigation>().surfaceChanged(*this, true);
}

bool NavMesh::samplePosition(const Vec3& point, NavMeshHit& hit, float maxDistance, int areaMask) {
    return Navigation::current().samplePosition(point, hit, maxDistance, areaMask);
}

// ---- agents --------------------------------------------------------------------------------------

void NavAgent::describe(TypeBuilder<NavAgent>& b) {
    b.field("speed", &NavAgent::speed)
        .field("acceleration", &NavAgent::acceleration)
        .field("angularSpeed", &NavAgent::angularSpeed)
        .field("stoppingDistance", &NavAgent::stoppingDistance)
        .field("autoBraking", &NavAgent::autoBraking)
        .field("updateRotation", &NavAgent::updateRotation);
}

bool NavAgent::isOnNavMesh() const {
    NavMeshHit hit;
    return Navigation::current().samplePosition(transform().position(), hit, kPlacementDistance, NavMesh::kAllAreas);
}

bool NavAgent::setDestination(const Vec3& target) {
    if (!finite(target)) {
        log::engineWrite(log::Level::Error, "NavAgent.setDestination refused: the target is not a finite point", this);
        return false;
    }
    if (!isActiveAndEnabled() || !isOnNavMesh()) {
        // Once per stay off the mesh: a caller that retries every frame does not flood the log.
        if (!reportedOff_)
            log::engineWrite(log::Level::Error,
                             "NavAgent.setDestination refused: '" + objectName() +
                                 "' is not an active agent placed on the navigation mesh",
                             this);
        reportedOff_ = true;
        return false;
    }
    reportedOff_ = false;
    // No search happens here. move sees pending_ and calls computePath, so several targets set
    // within one frame cost a single search. The old path stays in place until then.
    destination_ = target;
    pending_ = true;
    return true;
}

void NavAgent::resetPath() {
    pending_ = false;
    path_.clear();
    // Infinity rather than 0, so that having no path does not read as having arrived.
    remaining_ = std::numeric_limits<float>::infinity();
    currentSpeed_ = 0.0f;
    velocity_ = Vec3(0.0f);
}

bool NavAgent::warp(const Vec3& position) {
    NavMeshHit hit;
    // On failure nothing changes: the agent keeps its position and its current path.
    if (!Navigation::current().samplePosition(position, hit, kPlacementDistance, NavMesh::kAllAreas)) return false;
    transform().setPosition(hit.position);
    resetPath();
    return true;
}

void NavAgent::computePath() {
    Navigation& nav = Navigation::current();
    std::vector<Vec3> corners = nav.findPath(transform().position(), destination_);
    pending_ = false;
    // Read after findPath, which may have rebuilt the mesh, so that it names the mesh the path was
    // made on.
    meshVersion_ = nav.version();
    path_.clear();
    // The first corner is the agent's own place on the mesh and would be a step of no length. An
    // empty result leaves path_ empty, and move then stands still.
    if (corners.size() > 1) path_.assign(corners.begin() + 1, corners.end());
    else if (corners.size() == 1) path_ = corners;
}

void NavAgent::move(float dt) {
    Navigation& nav = Navigation::current();
    const Navigation::Mesh& m = nav.mesh();
    Vec3 pos = transform().position();
    Vec3 onMesh(0.0f);
    float off = 0.0f;
    // Off the mesh the agent stops but keeps its path, so it can carry on once it is back.
    if (!finite(pos) || m.locate(pos, onMesh, off, kPlacementDistance) < 0 || off > kPlacementDistance) {
        velocity_ = Vec3(0.0f);
        return;
    }
    // Whatever moved the agent, it stands on the mesh.
    if (off > 0.0f) transform().setPosition(onMesh);
    pos = onMesh;
    if (hasPath() && meshVersion_ != nav.version()) pending_ = true;
    if (pending_) computePath();
    if (path_.empty()) {
        velocity_ = Vec3(0.0f);
        return;
    }
    auto pathLength = [&](const Vec3& from) {
        float total = 0.0f;
        Vec3 at = from;
        for (const Vec3& c : path_) {
            total += glm::distance(at, c);
            at = c;
        }
        return total;
    };
    const float remaining = pathLength(pos);
    // Settings that are negative or not finite read as 0, so an infinite speed means standing
    // still and not the absence of a limit.
    const float stopAt = std::isfinite(stoppingDistance) ? std::max(0.0f, stoppingDistance) : 0.0f;
    const float top = std::isfinite(speed) ? std::max(0.0f, speed) : 0.0f;
    const float accel = std::isfinite(acceleration) ? std::max(0.0f, acceleration) : 0.0f;
    // The agent has arrived, or no time has passed. With dt at 0 the division for the velocity
    // below must be avoided; currentSpeed_ is kept in that case, so movement resumes at the same
    // pace.
    if (remaining <= stopAt + 1e-6f || !(dt > 0.0f)) {
        if (remaining <= stopAt + 1e-6f) currentSpeed_ = 0.0f;
        velocity_ = Vec3(0.0f);
        remaining_ = remaining;
        return;
    }
    float wanted = top;
    // The highest speed from which the agent can still stop in the distance left, from v squared =
    // 2 * a * s. An acceleration of 8 with 4 units left allows 8 units per second.
    if (autoBraking) wanted = std::min(top, std::sqrt(2.0f * accel * (remaining - stopAt)));
    currentSpeed_ = math::moveTowards(currentSpeed_, wanted, accel * dt);
    // Capped so that a long frame cannot carry the agent past its stopping distance.
    float step = std::min(currentSpeed_ * dt, remaining - stopAt);
    Vec3 next = pos;
    // One step may pass several corners. With step 3 and corners 1 and 4 units along the path, it
    // uses 1 to reach the first and 2 of the next 3.
    while (step > 0.0f && !path_.empty()) {
        const Vec3 seg = path_.front() - next;
        const float len = glm::length(seg);
        if (len <= step) {
            next = path_.front();
            step -= len;
            // The last corner is kept, so path_ is not emptied by arriving and the length left
            // still comes out as 0.
            if (path_.size() == 1) break;
            path_.erase(path_.begin());
        } else {
            next += seg * (step / len);
            step = 0.0f;
        }
    }
    // Heights follow the surface under the agent.
    Vec3 ground(0.0f);
    float dy = 0.0f;
    // The straight line between corners can cut across slopes, so the height is taken from the
    // polygon below. When none is found, the computed point stands.
    if (m.locate(next, ground, dy, kPlacementDistance) >= 0) next = ground;
    transform().setPosition(next);
    // Measured from the real displacement, including the height correction, so it can differ from
    // currentSpeed_.
    velocity_ = (next - pos) / dt;
    if (updateRotation) {
        // Height is left out so that the agent stays upright on slopes. A step that is almost
        // purely vertical has no usable heading and leaves the rotation alone.
        const Vec3 flat(next.x - pos.x, 0.0f, next.z - pos.z);
        if (glm::dot(flat, flat) > 1e-12f) {
            // Degrees allowed in this frame: an angularSpeed of 120 with dt 0.05 turns by at most
            // 6.
            const float turn = std::isfinite(angularSpeed) ? std::max(0.0f, angularSpeed) * dt : 0.0f;
            transform().setRotation(math::rotateTowards(transform().rotation(), math::lookRotation(flat), turn));
        }
    }
    remaining_ = pathLength(next);
}

}  // namespace engine
