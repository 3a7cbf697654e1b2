/*
 * Swaps a single slot by copying the renderer's material list, changing the copy and handing it
 * back. It needs start to have found the renderer on this object; until then, or without a new
 * material, a call is skipped.
 */
#include "therapy/ChangeMaterialByIndex.hpp"

void ChangeMaterialByIndex::describe(engine::TypeBuilder<ChangeMaterialByIndex>& b) {
    using S = ChangeMaterialByIndex;
    b.field("newMaterial", &S::newMaterial)
        .field("materialIndex", &S::materialIndex)
        .op("ChangeByIndex", &S::ChangeByIndex);
}

void ChangeMaterialByIndex::start() { rend = getComponent<engine::Renderer>(); }

void ChangeMaterialByIndex::ChangeByIndex() {
    engine::Renderer* renderer = rend.get();
    if (!renderer || !newMaterial) {
        engine::log::debug("ChangeByIndex skipped: no renderer or no new material", this);
        return;
    }
    // The slots as they are: the other slots keep the materials they share with other renderers.
    std::vector<engine::Asset<engine::Material>> list = renderer->sharedMaterials();
    if (materialIndex < 0 || materialIndex >= static_cast<int>(list.size())) {
        engine::log::warning("The index is out of range of the materials array.", this);
        return;
    }
    list.at(static_cast<std::size_t>(materialIndex)) = newMaterial;
    // The list is a local copy, so the renderer sees the change only through this call.
    renderer->setSharedMaterials(std::move(list));
}
