#pragma once
// Plays one animator state and keeps its own clock of the seconds played: marked times raise
// event lists, some of them freezing the animation until ResumeAnimation.
#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/engine.hpp"

class AnimationStopper : public engine::Behaviour {
    ENGINE_COMPONENT(AnimationStopper, engine::Behaviour)
public:
    struct TimedPauseEvent {
        float pauseTime = 0.0f;
        engine::EventList<> onPauseEvent;
        bool automaticPause = false;
        bool hasExecuted = false;
        int eventIndex = -1;  // -1: its own position, set at start

        void remapRefs(const engine::Remap& remap) { engine::remapRefs(onPauseEvent, remap); }
    };

    engine::Ref<engine::Animator> animator;
    std::string animationName;
    std::vector<TimedPauseEvent> animationEvents;

    // SetAnimationTime takes the state to be this long, plus this much of it.
    static constexpr float kAssumedLength = 100.0f;
    static constexpr float kJumpLead = 0.011f;

    void PlayAnimation(std::string name);
    void PauseAnimation();
    void ResumeAnimation();
    void SetAnimationTime(float time);
    void LaunchCustomEvents(int index);

    bool paused() const { return isPaused; }
    float clock() const { return timeElapsed; }

protected:
    void start() override;
    void update() override;

private:
    void fire(std::size_t entry);
    bool isPaused = false;
    float timeElapsed = 0.0f;
};
