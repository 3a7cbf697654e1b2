/*
 * The sphere's position and both settings are written again every frame, so changes show without
 * any notification. While the sphere or the material is unset nothing is written, and the material
 * keeps its last values.
 */
#include "therapy/StickerProjector.hpp"

void StickerProjector::describe(engine::TypeBuilder<StickerProjector>& b) {
    using S = StickerProjector;
    b.field("targetSphere", &S::targetSphere)
        .field("stickerMaterial", &S::stickerMaterial)
        .field("stickRadius", &S::stickRadius)
        .field("deformStrength", &S::deformStrength);
}

void StickerProjector::update() {
    engine::Transform* sphere = targetSphere.get();
    if (!stickerMaterial || !sphere) return;
    stickerMaterial->setVector(kTargetPosition, engine::Vec4(sphere->position(), 0.0f));
    stickerMaterial->setFloat(kStickRadius, stickRadius);
    stickerMaterial->setFloat(kDeformStrength, deformStrength);
}
