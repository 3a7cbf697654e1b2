#pragma once
// Makes a thin mesh hug the surface beneath it: once at start (and on request) every vertex is
// projected along a direction onto the colliders it meets and lifted off them by a tiny offset.
#include <vector>

#include "engine/engine.hpp"
#include "engine/physics.hpp"
#include "engine/render.hpp"

class MeshSticker : public engine::Behaviour {
    ENGINE_COMPONENT(MeshSticker, engine::Behaviour)
public:
    engine::Ref<engine::Transform> target;  // only for the editor's drawing
    int layerMask = engine::Physics::kDefaultRaycastLayers;
    float rayDistance = 2.0f;  // the ray runs from half of it behind the vertex to half in front
    engine::Vec3 rayDirection{0.0f, 0.0f, 1.0f};  // in the object's own axes
    float offset = 0.001f;                          // along the hit surface's normal

    // Projects the mesh again from its start vertices.
    void ApplySticker();

protected:
    void start() override;

private:
    std::shared_ptr<engine::Mesh> deformMesh;
    std::vector<engine::Vec3> originalVertices;
    std::vector<engine::Vec3> modifiedVertices;
};
