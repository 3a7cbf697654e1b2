#pragma once
// Keeps one object at the position and rotation of another, every frame or on request.
#include "engine/engine.hpp"

class ObjectFollow : public engine::Behaviour {
    ENGINE_COMPONENT(ObjectFollow, engine::Behaviour)
public:
    // Scene data (registered as private).
    engine::Ref<engine::Transform> targetObject;     // moved
    engine::Ref<engine::Transform> referenceObject;  // followed
    bool perFrame = true;

    void FollowNow();

protected:
    void update() override;
};
