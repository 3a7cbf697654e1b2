#pragma once
// Switches the emission of one material of a renderer on and off (lighting up a part). The
// renderer's own copy of the material is switched, so other renderers keep theirs.
#include "engine/engine.hpp"
#include "engine/render.hpp"

class EmissionToggle : public engine::Behaviour {
    ENGINE_COMPONENT(EmissionToggle, engine::Behaviour)
public:
    // Scene data (registered as private).
    engine::Ref<engine::Renderer> targetRenderer;  // unset: the renderer on this object
    int materialIndex = 0;

    static constexpr const char* kEmissionKeyword = "_EMISSION";

    void EnableEmission();
    void DisableEmission();

protected:
    void start() override;

private:
    engine::Asset<engine::Material> materialInstance;
};
