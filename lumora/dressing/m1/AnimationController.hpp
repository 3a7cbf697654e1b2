#pragma once
// A small wrapper of one animator state: play it, ask whether it still plays, and raise an end
// list once it has run through.
#include <string>

#include "engine/animation.hpp"
#include "engine/engine.hpp"

class AnimationController : public engine::Behaviour {
    ENGINE_COMPONENT(AnimationController, engine::Behaviour)
public:
    // Stands in for construction with an animator and a state name (components are created
    // without arguments): stores both.
    void initialize(engine::Animator* animator, std::string animationName);

    const std::string& AnimationName() const { return animationName_; }
    engine::EventList<>& OnAnimationEnd() { return onAnimationEnd_; }

    void Play();
    bool IsPlaying() const;
    void CheckIfFinished();

private:
    engine::Ref<engine::Animator> animator;
    std::string animationName_;
    engine::EventList<> onAnimationEnd_;
    // The layer-0 state is ours; its normalized time goes to `out`.
    bool currentIsOurs(float& out) const;
};
