/*
 * Finds blend shapes by name and derives a mesh's normals and bounds from its vertices and
 * triangles.
 */
#include "engine/mesh.hpp"

#include <cmath>

#include <glm/geometric.hpp>

namespace engine {

int Mesh::getBlendShapeIndex(const std::string& shapeName) const {
    for (std::size_t i = 0; i < blendShapeNames.size(); ++i)
        if (blendShapeNames[i] == shapeName) return static_cast<int>(i);
    return -1;
}

void Mesh::recalculateNormals() {
    std::vector<Vec3> sum(vertices.size(), Vec3(0.0f));
    const auto n = static_cast<int>(vertices.size());
    // A trailing one or two indices that form no whole triangle are ignored.
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        // A triangle with an index outside the vertex list adds nothing, which also keeps the
        // reads below in range.
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        const Vec3& pa = vertices[static_cast<std::size_t>(a)];
        // Clockwise winding seen from the front; the cross product's length weights by area.
        Vec3 face = glm::cross(vertices[static_cast<std::size_t>(b)] - pa, vertices[static_cast<std::size_t>(c)] - pa);
        sum[static_cast<std::size_t>(a)] += face;
        sum[static_cast<std::size_t>(b)] += face;
        sum[static_cast<std::size_t>(c)] += face;
    }
    normals.assign(vertices.size(), Vec3(0.0f));
    for (std::size_t i = 0; i < sum.size(); ++i) {
        float len = glm::length(sum[i]);
        // Vertices used by no valid triangle, or whose faces cancel out, keep a zero normal
        // instead of dividing by zero.
        if (len > 0.0f) normals[i] = sum[i] / len;
    }
}

void Mesh::recalculateBounds() {
    if (vertices.empty()) {
        bounds = Bounds();
        return;
    }
    Vec3 lo = vertices.front(), hi = vertices.front();
    for (const Vec3& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    // Corners (0,0,0) and (2,4,6) give the middle (1,2,3) and the full size (2,4,6).
    bounds = Bounds((lo + hi) * 0.5f, hi - lo);
}

}  // namespace engine
