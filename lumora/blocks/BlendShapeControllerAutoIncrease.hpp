#pragma once
// One blend-shape weight that sinks at a steady rate and is pushed up on each request; every
// frame reports whether it is high (90 or more) or not.
#include "engine/animation.hpp"
#include "engine/engine.hpp"

class BlendShapeControllerAutoIncrease : public engine::Behaviour {
    ENGINE_COMPONENT(BlendShapeControllerAutoIncrease, engine::Behaviour)
public:
    engine::Ref<engine::SkinnedMeshRenderer> skinnedMeshRenderer;
    int blendShapeIndex = 0;
    float decaySpeed = 5.0f;
    float increaseAmount = 20.0f;
    engine::EventList<> onMaxBlendShape;  // may be absent
    engine::EventList<> onMinBlendShape;  // may be absent

    static constexpr float kHigh = 90.0f;

    void IncreaseBlendShape();
    float value() const { return currentValue; }

protected:
    void update() override;

private:
    void setValue(float v);
    float currentValue = 100.0f;
};
