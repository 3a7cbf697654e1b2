#pragma once
// Props that hang in the air: a smooth-noise drift and spin around their origin, a spring back
// to it, damping, pushes from force-field zones, and a glide home once the way is clear. A zone
// pushes the props inside it away from its centre at every physics step while they are still
// near their origins.
#include <vector>

#include "engine/engine.hpp"
#include "engine/physics.hpp"

class FloatingForceObject : public engine::Behaviour {
    ENGINE_COMPONENT(FloatingForceObject, engine::Behaviour)
public:
    // Retorno
    float returnSpeed = 1.0f;  // fraction of the remaining distance per second of frame time
    float returnDelay = 2.0f;
    float detectionRadius = 1.5f;
    int triggerLayer = 0;  // layer mask of the colliders that hold the glide back
    // Repulsión
    float maxPushDistance = 3.0f;
    float dampingFactor = 0.98f;
    // Flotación - Movimiento
    float floatAmplitude = 0.5f;
    float floatFrequency = 0.5f;
    float floatStrength = 0.5f;
    // Flotación - Rotación
    float rotationSpeed = 15.0f;
    float rotationFrequency = 0.3f;

    // Scene data (registered as private); may be left empty.
    engine::EventList<> onReturnComplete;
    engine::EventList<> onRepulsionApplied;

    const engine::Vec3& OriginalPosition() const { return originalPosition; }
    bool returning() const { return isReturning; }

    void ApplyRepulsionFrom(engine::Vec3 sourcePosition, float forceAmount);

protected:
    void start() override;
    void fixedUpdate() override;

private:
    engine::Routine ReturnToOrigin(int generation);
    engine::RigidBody* body();

    engine::Vec3 originalPosition{0.0f};
    engine::Ref<engine::RigidBody> rb;
    bool isReturning = false;
    engine::RoutineHandle returnRoutine;
    float floatTimeOffset = 0.0f;
    float rotationTimeOffset = 0.0f;
    int returnGeneration_ = 0;  // the return routine that is current
};

class ForceFieldZone : public engine::Behaviour {
    ENGINE_COMPONENT(ForceFieldZone, engine::Behaviour)
public:
    float forceStrength = 10.0f;

    const std::vector<engine::Ref<FloatingForceObject>>& affected() const { return affectedObjects; }

protected:
    void fixedUpdate() override;
    void onTriggerEntered(engine::Collider& other) override;
    void onTriggerExited(engine::Collider& other) override;

private:
    std::vector<engine::Ref<FloatingForceObject>> affectedObjects;
};
