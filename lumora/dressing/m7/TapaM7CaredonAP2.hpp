#pragma once
// Watches a lid turned by hand through a one-hand rotate transformer and raises its event list
// when the lid's turn, measured in the pivot's parent frame, comes within 1 degree of a target.
#include "engine/engine.hpp"
#include "engine/input.hpp"

class TapaM7CaredonAP2 : public engine::Behaviour {
    ENGINE_COMPONENT(TapaM7CaredonAP2, engine::Behaviour)
public:
    static constexpr float kWindow = 1.0f;

    // Scene data (registered as private).
    engine::Ref<engine::OneHandRotateTransformer> rotateTransformer;
    float triggerAngle = 90.0f;
    bool onlyOnce = true;  // once per entry into the window, not every frame inside it
    engine::EventList<> OnRotationReached;

    // The signed turn of the pivot about the transformer's axis, in [-180, 180] degrees; 0 without
    // a transformer.
    float currentAngle() const;
    bool eventTriggered() const { return eventTriggered_; }

protected:
    void update() override;

private:
    bool eventTriggered_ = false;
};
