#pragma once
// Feeds a deforming material with a target sphere's world position, a radius and a strength,
// so that its shader can bend the sticker around the sphere. The material itself is written,
// so every renderer that uses it sees the same values.
#include "engine/engine.hpp"
#include "engine/render.hpp"

class StickerProjector : public engine::Behaviour {
    ENGINE_COMPONENT(StickerProjector, engine::Behaviour)
public:
    engine::Ref<engine::Transform> targetSphere;
    engine::Asset<engine::Material> stickerMaterial;
    float stickRadius = 0.5f;
    float deformStrength = 1.0f;

    // The properties the deforming shader reads.
    static constexpr const char* kTargetPosition = "_TargetPosition";
    static constexpr const char* kStickRadius = "_StickRadius";
    static constexpr const char* kDeformStrength = "_DeformStrength";

protected:
    void update() override;
};
