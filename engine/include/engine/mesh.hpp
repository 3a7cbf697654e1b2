#pragma once
// Triangle meshes: shared by the renderers and the mesh colliders, so neither needs the other.
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/math.hpp"

namespace engine {

class Mesh {
public:
    std::string name = "Mesh";
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<int> triangles;  // three vertex indices per triangle
    std::vector<Vec2> uv;
    std::vector<std::string> blendShapeNames;
    Bounds bounds;  // local space; refreshed by recalculateBounds()

    int vertexCount() const { return static_cast<int>(vertices.size()); }
    int blendShapeCount() const { return static_cast<int>(blendShapeNames.size()); }
    int getBlendShapeIndex(const std::string& shapeName) const;  // -1 when absent

    // Area-weighted vertex normals; triangles with an index out of range are skipped.
    void recalculateNormals();
    void recalculateBounds();
};

}  // namespace engine
