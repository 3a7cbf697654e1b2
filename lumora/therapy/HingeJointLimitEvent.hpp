#pragma once
// Watches an inverse-kinematics hinge limit and raises one event list when the hinge reaches its
// lower limit and another at its upper limit, each once per approach. The hinge's current angle
// is a private field of the outside component, read by name.
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/reflection.hpp"

class RotationLimitHingeWatcher : public engine::Behaviour {
    ENGINE_COMPONENT(RotationLimitHingeWatcher, engine::Behaviour)
public:
    engine::Ref<engine::HingeRotationLimit> hinge;  // unset: the one on this object
    engine::EventList<> onMinLimitReached;
    engine::EventList<> onMaxLimitReached;
    float tolerance = 0.5f;  // degrees

protected:
    void start() override;
    void update() override;

private:
    bool minTriggered = false;
    bool maxTriggered = false;
    engine::FieldHandle<float> lastAngleField;
};
