#pragma once
// Replaces one material slot of its renderer with another material.
#include "engine/engine.hpp"
#include "engine/render.hpp"

class ChangeMaterialByIndex : public engine::Behaviour {
    ENGINE_COMPONENT(ChangeMaterialByIndex, engine::Behaviour)
public:
    engine::Asset<engine::Material> newMaterial;
    int materialIndex = 0;  // starts at 0

    void ChangeByIndex();

protected:
    void start() override;

private:
    engine::Ref<engine::Renderer> rend;
};
