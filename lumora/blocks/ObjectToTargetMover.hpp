#pragma once
// Glides its object toward a target, each frame covering a fraction of the remaining distance,
// until it is closer than the stopping distance.
#include "engine/engine.hpp"

class ObjectToTargetMover : public engine::Behaviour {
    ENGINE_COMPONENT(ObjectToTargetMover, engine::Behaviour)
public:
    engine::Ref<engine::Transform> target;
    float speed = 5.0f;
    float stoppingDistance = 0.1f;
    engine::EventList<> OnStartMovement;  // may be absent
    engine::EventList<> OnStopMovement;   // may be absent
    engine::EventList<> OnChangeTatget;   // may be absent

    void MoveToTarget();
    void SetTarget(engine::Transform* newTarget);
    bool moving() const { return isMoving; }

protected:
    void update() override;

private:
    bool isMoving = false;
};
