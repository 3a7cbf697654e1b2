#pragma once
// The mock-up's configuration panel: four sliders (scale, X, Y, Z) place and scale the mock-up,
// four labels show their values, and every change is stored and written to disk at once.
#include "engine/engine.hpp"
#include "engine/ui.hpp"

class TransformManager : public engine::Behaviour {
    ENGINE_COMPONENT(TransformManager, engine::Behaviour)
public:
    engine::Ref<engine::Slider> scaleSlider;
    engine::Ref<engine::Slider> posXSlider;
    engine::Ref<engine::Slider> posYSlider;
    engine::Ref<engine::Slider> posZSlider;
    engine::Ref<engine::Text> scaleText;
    engine::Ref<engine::Text> posXText;
    engine::Ref<engine::Text> posYText;
    engine::Ref<engine::Text> posZText;
    engine::Ref<engine::Transform> objectToTransform;

    static constexpr float kMinScale = 0.3f;

    void SaveTransformMockup();
    void LoadTransformMockup();

protected:
    void start() override;

private:
    void UpdateTextAndTransform();
    void OnSliderValueChanged();
};
