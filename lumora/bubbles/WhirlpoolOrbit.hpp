#pragma once
// A decoration that circles its target on a horizontal circle at a steady angular speed, keeping
// its own height, and follows the target wherever it goes.
#include "engine/engine.hpp"

class WhirlpoolOrbit : public engine::Behaviour {
    ENGINE_COMPONENT(WhirlpoolOrbit, engine::Behaviour)
public:
    engine::Ref<engine::Transform> target;
    float orbitDistance = 5.0f;
    float orbitSpeed = 10.0f;  // degrees per second, from +X toward +Z

    static constexpr const char* kNoTarget = "El objeto objetivo no ha sido asignado.";

    float angle() const { return currentAngle; }

protected:
    void start() override;
    void update() override;

private:
    float currentAngle = 0.0f;
    engine::Vec3 initialRelativePosition{0.0f};
    void stopWithoutTarget();
};
