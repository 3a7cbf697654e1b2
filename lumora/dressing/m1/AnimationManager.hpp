#pragma once
// Plays one animator state per hand-washing step: after a delay it plays the clip whose position
// in its list equals the step manager's current index, and reports the end of each clip it started.
#include <vector>

#include "engine/animation.hpp"
#include "engine/engine.hpp"

class AnimationManager : public engine::Behaviour {
    ENGINE_COMPONENT(AnimationManager, engine::Behaviour)
public:
    // Scene data (registered as private). The clips' names are the animator's state names on layer 0.
    engine::Ref<engine::Animator> animator;
    std::vector<engine::Asset<engine::AnimationClip>> animations;
    int currentAnimationIndex = 0;  // one past the clip last started
    float animationStartDelay = 1.0f;
    engine::EventList<> onAnimationEnd;

    // The start callback, public so that event lists can clamp the step index again.
    void Start();
    void PlayNextAnimation();
    // Called by an animation event at the end of each clip.
    void OnAnimationFinished();

protected:
    void start() override { Start(); }
    void update() override;

private:
    bool isAnimationPlaying = false;
    bool isFinished = false;
    engine::Routine PlayNextAnimationWithDelay();
};
