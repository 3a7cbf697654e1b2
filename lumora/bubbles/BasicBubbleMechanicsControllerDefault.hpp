#pragma once
// The interval quiz: the timed bubble quiz for flying bubbles, one launch every `creationDelay`
// seconds for as long as the game lasts. The narration of right answers plays one clip after
// another through a first-in-first-out queue, and the end sequence is short (2.5 s).
#include <deque>

#include "bubbles/Bubble.hpp"
#include "bubbles/BubbleQuiz.hpp"
#include "bubbles/DataBubblesDefault.hpp"

class BasicBubbleMechanicsControllerDefault;
using IntervalBubbleQuiz = BubbleQuiz<BasicBubbleMechanicsControllerDefault, BubbleDefault, DataBubblesDefault>;

class BasicBubbleMechanicsControllerDefault : public IntervalBubbleQuiz {
    ENGINE_COMPONENT(BasicBubbleMechanicsControllerDefault, IntervalBubbleQuiz)
public:
    // Launches closer together than this would flood the scene within a frame.
    static constexpr float kMinLaunchInterval = 0.01f;

    // Run-time state, read-only.
    const std::deque<engine::Asset<engine::AudioClip>>& audioQueue() const { return audioQueue_; }
    bool isAudioPlaying() const { return isAudioPlaying_; }

private:
    friend IntervalBubbleQuiz;
    void scheduleLaunches();
    void cancelLaunches() { cancelInvoke("LaunchBubbles"); }
    void noteValidation(BubbleDefault& bubble);
    void narrate(const BubbleOptionDefault& option, BubbleDefault& bubble);

    void LaunchBubbles() { launchBubble(0.0f); }
    engine::Routine ProcessAudioQueue();
    engine::Routine PlayAudioAndWait(engine::Asset<engine::AudioClip> clip);
    engine::Routine EndGameSequence();
    void resetNarration();

    std::deque<engine::Asset<engine::AudioClip>> audioQueue_;
    bool isAudioPlaying_ = false;
    engine::RoutineHandle processor_;
};
