#pragma once
// Skin getting wet: raises the alpha of a shared material's main colour step by step, and puts
// it back at start and whenever the component is disabled.
#include "engine/engine.hpp"
#include "engine/render.hpp"

class WetEffect : public engine::Behaviour {
    ENGINE_COMPONENT(WetEffect, engine::Behaviour)
public:
    engine::Asset<engine::Material> material;  // shared: every renderer using it changes with it
    float initialAlpha = 0.0f;
    float summonFactor = 0.05f;  // the step when AddValueWet receives 0

    // Adds to the alpha, unclamped.
    void AddValueWet(float summonValue);

protected:
    void start() override;
    void onDisabled() override;

private:
    void resetAlpha();
};
