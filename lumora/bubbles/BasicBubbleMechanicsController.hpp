#pragma once
// One timed bubble quiz: a lead-in, the countdown window, then the clock, the spoken question and
// answer bubbles launched in waves of three from random spawn points. A right pop plays the
// answer's narration, shows its check-list entry and flashes a check mark in front of the user.
// The clock's end (or pause, or EndGame) clears the bubbles, raises `endGame`, writes the score
// and opens the end window. Bubbles score themselves.
#include <cstdint>

#include "bubbles/Bubble.hpp"
#include "bubbles/BubbleQuiz.hpp"
#include "bubbles/DataBubbles.hpp"

class BasicBubbleMechanicsController;
using WaveBubbleQuiz = BubbleQuiz<BasicBubbleMechanicsController, Bubble, DataBubbles>;

class BasicBubbleMechanicsController : public WaveBubbleQuiz {
    ENGINE_COMPONENT(BasicBubbleMechanicsController, WaveBubbleQuiz)
public:
    static constexpr std::int32_t kMaxWaves = 10000;  // 25 hours of waves
    // Seconds between the base times of two waves, and each launch's offset from its wave's
    // base time and its height above the spawn point. `creationDelay` divides the wave count.
    static constexpr float kWaveSpacing = 9.0f;
    struct LaunchSlot {
        float offset;
        float height;
    };
    static constexpr LaunchSlot kWaveLaunches[3] = {{-0.5f, 0.2f}, {1.0f, 0.5f}, {2.0f, 0.8f}};

private:
    friend WaveBubbleQuiz;
    void scheduleLaunches() { LaunchBubblesFromAllSpawnPoints(); }
    void cancelLaunches() { stopRoutines("CallWithOffset"); }
    void narrate(const BubbleOption& option, Bubble& bubble);

    void LaunchBubblesFromAllSpawnPoints();
    engine::Routine CallWithOffset(float delay, float yOffset);
    void LaunchBubblesWithOffset(float yOffset) { launchBubble(yOffset); }
    engine::Routine PlayAudioAndWait(engine::Asset<engine::AudioClip> clip);
    engine::Routine EndGameSequence();
};
