/*
 * The mesh's vertices are copied once in start, and ApplySticker casts one ray per vertex from
 * those copies, so repeated calls do not pile up displacement. Results gather in modifiedVertices,
 * which is not refilled between calls: a vertex whose ray misses keeps the place of its last
 * accepted hit.
 */
#include "therapy/MeshSticker.hpp"

#include <cmath>

#include <glm/geometric.hpp>

void MeshSticker::describe(engine::TypeBuilder<MeshSticker>& b) {
    using S = MeshSticker;
    b.requires_<engine::MeshFilter>()
        .field("target", &S::target)
        .field("layerMask", &S::layerMask)
        .field("rayDistance", &S::rayDistance)
        .field("rayDirection", &S::rayDirection)
        .field("offset", &S::offset)
        .op("ApplySticker", &S::ApplySticker);
}

void MeshSticker::start() {
    engine::MeshFilter* filter = getComponent<engine::MeshFilter>();
    deformMesh = filter ? filter->mesh() : nullptr;
    if (!deformMesh) {
        engine::log::debug("MeshSticker skipped: no mesh to deform", this);
        return;
    }
    originalVertices = deformMesh->vertices;
    modifiedVertices = originalVertices;
    ApplySticker();
}

void MeshSticker::ApplySticker() {
    if (!deformMesh) {
        engine::log::debug("ApplySticker skipped: no mesh to deform", this);
        return;
    }
    engine::Physics& physics = runtime().service<engine::Physics>();
    const engine::Transform& t = transform();
    const engine::Vec3 d = engine::math::rotate(t.rotation(), rayDirection);
    const float length = glm::length(d);
    // A direction too short to normalise becomes zero, which avoids dividing by almost nothing.
    const engine::Vec3 direction = length < 1e-5f ? engine::Vec3(0.0f) : d / length;
    auto finite = [](const engine::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    for (std::size_t i = 0; i < originalVertices.size() && i < modifiedVertices.size(); ++i) {
        const engine::Vec3 p = t.transformPoint(originalVertices[i]);
        // With a unit rayDirection and a rayDistance of 2, the ray starts 1 unit behind the vertex
        // and ends 1 in front, so a surface the vertex has already sunk into can still be met.
        const engine::Vec3 origin = p - d * (rayDistance * 0.5f);
        // A ray from no finite point (an endless length, say) is not cast, and a hit that would
        // put a vertex nowhere keeps the vertex: the mesh never takes NaN or infinite vertices.
        if (!finite(origin)) continue;
        if (auto hit = physics.raycast(origin, direction, rayDistance, layerMask)) {
            // The hit is in world space, while mesh vertices are stored in the object's own space.
            const engine::Vec3 moved = t.inverseTransformPoint(hit->point + hit->normal * offset);
            if (finite(moved)) modifiedVertices[i] = moved;
        }
    }
    deformMesh->vertices = modifiedVertices;
    deformMesh->recalculateNormals();
    deformMesh->recalculateBounds();
}
