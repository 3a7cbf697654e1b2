/*
 * Swaps the scene-wide sky material at start and whenever ChangeSkybox is called; an empty
 * material leaves the present sky in place.
 */
#include "scalemodel/InteriorMaquetaZarendi.hpp"

void InteriorMaquetaZarendi::describe(engine::TypeBuilder<InteriorMaquetaZarendi>& b) {
    b.privateField("newSkybox", &InteriorMaquetaZarendi::newSkybox)
        .op("ChangeSkybox", &InteriorMaquetaZarendi::ChangeSkybox);
}

void InteriorMaquetaZarendi::start() { ChangeSkybox(newSkybox); }

void InteriorMaquetaZarendi::ChangeSkybox(engine::Asset<engine::Material> material) {
    if (!material) return;
    engine::RenderSettings& settings = engine::RenderSettings::current();
    settings.skybox = std::move(material);
    // Must follow the assignment, so that the lighting is refreshed from the new sky.
    settings.updateEnvironment();
}
