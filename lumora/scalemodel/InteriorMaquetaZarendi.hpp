#pragma once
// Gives the model's interior its own sky: replaces the sky material and refreshes the ambient
// lighting, at start and on request.
#include "engine/engine.hpp"
#include "engine/render.hpp"

class InteriorMaquetaZarendi : public engine::Behaviour {
    ENGINE_COMPONENT(InteriorMaquetaZarendi, engine::Behaviour)
public:
    // Scene data (serialized, not for other components).
    engine::Asset<engine::Material> newSkybox;

    void ChangeSkybox(engine::Asset<engine::Material> newSkybox);

protected:
    void start() override;
};
