/*
 * Finds one material of a renderer in start and keeps it, so that the two operations only switch a
 * shader keyword on it. If start finds no renderer or a bad index, the material stays unset and
 * both operations do nothing.
 */
#include "therapy/EmissionToggle.hpp"

void EmissionToggle::describe(engine::TypeBuilder<EmissionToggle>& b) {
    using S = EmissionToggle;
    b.privateField("targetRenderer", &S::targetRenderer)
        .privateField("materialIndex", &S::materialIndex)
        .op("EnableEmission", &S::EnableEmission)
        .op("DisableEmission", &S::DisableEmission);
}

void EmissionToggle::start() {
    if (!targetRenderer) targetRenderer = getComponent<engine::Renderer>();
    engine::Renderer* renderer = targetRenderer.get();
    if (!renderer) {
        engine::log::debug("EmissionToggle skipped: no renderer", this);
        return;
    }
    // The index is checked against the shared list first, so the renderer's own materials are
    // requested only for a valid slot.
    const int count = static_cast<int>(renderer->sharedMaterials().size());
    if (materialIndex < 0 || materialIndex >= count) {
        engine::log::error("❌ El índice de material es inválido en " + sceneObject().name(), this);
        return;
    }
    materialInstance = renderer->materials().at(static_cast<std::size_t>(materialIndex));
}

void EmissionToggle::EnableEmission() {
    if (materialInstance) materialInstance->enableKeyword(kEmissionKeyword);
}

void EmissionToggle::DisableEmission() {
    if (materialInstance) materialInstance->disableKeyword(kEmissionKeyword);
}
