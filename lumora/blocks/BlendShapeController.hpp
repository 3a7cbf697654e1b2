#pragma once
// Moves one blend-shape weight to a requested value in a straight line over a fixed duration;
// a new request replaces the running transition from the weight it reached.
#include "engine/animation.hpp"
#include "engine/engine.hpp"

class BlendShapeController : public engine::Behaviour {
    ENGINE_COMPONENT(BlendShapeController, engine::Behaviour)
public:
    engine::Ref<engine::SkinnedMeshRenderer> skinnedMeshRenderer;
    int blendShapeIndex = 0;
    float transitionDuration = 1.0f;

    void SetBlendShapeSmooth(float targetValue);
    bool transitioning() const { return currentRoutine.running(); }

private:
    engine::Routine BlendShapeTransition(float targetValue);
    engine::RoutineHandle currentRoutine;
};
