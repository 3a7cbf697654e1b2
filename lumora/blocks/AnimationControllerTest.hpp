#pragma once
// Development keys for the animator of its object: P pauses and unpauses, A and D step the
// current state back and forth by a fraction of its length (and leave it frozen).
#include "engine/animation.hpp"
#include "engine/engine.hpp"

class AnimationControllerTest : public engine::Behaviour {
    ENGINE_COMPONENT(AnimationControllerTest, engine::Behaviour)
public:
    float animationStep = 0.1f;

protected:
    void start() override;
    void update() override;

private:
    void TogglePause();
    void AdjustAnimationTime(float step);
    engine::Ref<engine::Animator> animator;
    bool isPaused = false;
};
