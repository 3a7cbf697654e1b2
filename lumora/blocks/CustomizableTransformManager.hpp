#pragma once
// Places a scale model with five sliders (three axes, a heading and a uniform scale). Each
// change is applied as the difference from the slider's previous value on top of a pose the
// component keeps; every change raises the change notification.
#include "engine/engine.hpp"
#include "engine/ui.hpp"

class CustomizableTransformManager : public engine::Behaviour {
    ENGINE_COMPONENT(CustomizableTransformManager, engine::Behaviour)
public:
    // Target Object
    engine::Ref<engine::SceneObject> targetObject;
    // Sliders
    engine::Ref<engine::Slider> positionXSlider;
    engine::Ref<engine::Slider> positionYSlider;
    engine::Ref<engine::Slider> positionZSlider;
    engine::Ref<engine::Slider> rotationYSlider;
    engine::Ref<engine::Slider> scaleSlider;
    // Scale Limits
    float minScale = 0.5f;
    float maxScale = 2.0f;
    engine::Vec3 defaultLocalPosition{0.0f};
    float defaultRotationY = 0.0f;
    engine::Vec3 defaultScale{0.0f};
    engine::EventList<> OnValuesChange;

    // Raised after each applied change and at the end of a reset.
    engine::Signal<> OnMaquetaPropertiesChanged;

    static constexpr float kRest = 0.5f;
    static constexpr float kScaleRest = 0.015f;
    static constexpr float kTurnFactor = 360.0f;
    static constexpr float kScaleFactor = 2.0f;

    void ResetToDefaults();

protected:
    void start() override;

private:
    void OnPositionXChanged(float value);
    void OnPositionYChanged(float value);
    void OnPositionZChanged(float value);
    void OnRotationYChanged(float value);
    void OnScaleChanged(float value);
    void ExecuteCustomActions();
    void positionChanged(int axis, float value, float& last);
    void setHeading(engine::Transform& t, float heading);
    float clampScale(float s) const;

    engine::Vec3 currentLocalPosition{0.0f};
    float currentRotationY = 0.0f;
    engine::Vec3 currentScale{0.0f};
    float lastPosX = 0.0f;
    float lastPosY = 0.0f;
    float lastPosZ = 0.0f;
    float lastRotY = 0.0f;
    float lastScale = 0.0f;
};
