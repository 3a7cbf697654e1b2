#pragma once
// Fades the colour of its own sprite or renderer to a new colour or back to its default one.
// A renderer is coloured through its property block, so a shared material stays as it is.
#include "engine/engine.hpp"
#include "engine/render.hpp"

class SmoothColorChanger : public engine::Behaviour {
    ENGINE_COMPONENT(SmoothColorChanger, engine::Behaviour)
public:
    // Configuración
    float transitionDuration = 1.0f;
    // Designer-set, registered private.
    engine::Color defaultColor{1.0f, 1.0f, 1.0f, 1.0f};
    engine::Color newColor{1.0f, 0.0f, 0.0f, 1.0f};

    void ChangeColor();
    void ChangeColorDefault();
    bool transitioning() const { return isTransitioning; }

protected:
    void awake() override;
    void update() override;

private:
    void begin(const engine::Color& target);
    engine::Color GetCurrentColor();
    void ApplyColor(const engine::Color& c);

    engine::Color currentColor{0.0f, 0.0f, 0.0f, 0.0f};
    engine::Color targetColor{0.0f, 0.0f, 0.0f, 0.0f};
    float transitionTime = 0.0f;
    bool isTransitioning = false;
    engine::Ref<engine::Renderer> objRenderer;
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    engine::MaterialPropertyBlock propBlock;
};
