#pragma once
// One timed bubble quiz: a lead-in, the countdown window, then the clock, the spoken question and
// answer bubbles launched in waves of three from random spawn points. A right pop plays the
// answer's narration, shows its check-list entry and flashes a check mark in front of the user.
// The clock's end (or pause, or EndGame) clears the bubbles, raises `endGame`, writes the score
// and opens the end window. Bubbles score themselves.
#include <optional>
#include <vector>

#include "bubbles/Bubble.hpp"
#include "bubbles/DataBubbles.hpp"
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/ui.hpp"
#include "timerscore/BaseGameManager.hpp"

class BasicBubbleMechanicsController
    : public Lumora::TimerScore::BaseGameManager<BasicBubbleMechanicsController> {
    ENGINE_COMPONENT(BasicBubbleMechanicsController,
                     Lumora::TimerScore::BaseGameManager<BasicBubbleMechanicsController>)
public:
    std::vector<DataBubbles> dataBubbles;
    std::vector<engine::Ref<engine::Image>> iconsList;
    bool isRandomAnswers = false;
    // Bubbles Game Setup
    float countdown = 0.0f;
    float bubbleScale = 0.0f;
    float startAfter = 1.0f;
    float creationDelay = 1.0f;  // divides the wave count
    engine::Ref<engine::Text> TextScore;
    std::vector<engine::Ref<engine::Transform>> bubbleSpawnPoints;
    std::vector<engine::Ref<engine::Transform>> bubblesDestructionPoints;
    engine::Ref<engine::SceneObject> countdownPanel;
    engine::Ref<engine::SceneObject> bubbleTemplate;
    engine::Ref<engine::SceneObject> checkTemplate;
    engine::Ref<engine::SceneObject> EndPanel;
    engine::Ref<engine::AudioSource> audioSourceBackground;
    engine::Ref<engine::AudioSource> audioSourceBubbleOption;
    engine::EventList<> startGame;
    engine::EventList<> endGame;
    bool changeDataBubble = false;
    bool questionsRandom = false;
    int correct_answers_count = 0;

private:
    int currentAnswer = 0;
    std::vector<engine::Asset<engine::Sprite>> answerRecord;

public:
    static constexpr std::int32_t kMaxWaves = 10000;  // 25 hours of waves
    // Seconds between the base times of two waves, and each launch's offset from its wave's
    // base time and its height above the spawn point.
    static constexpr float kWaveSpacing = 9.0f;
    struct LaunchSlot {
        float offset;
        float height;
    };
    static constexpr LaunchSlot kWaveLaunches[3] = {{-0.5f, 0.2f}, {1.0f, 0.5f}, {2.0f, 0.8f}};
    static constexpr const char* kCheckTag = "check";

    void StartMechanic();
    void StartGame() override;
    void EndGame();
    void StopGame();
    void ClearTheBubblesFromTheScene();
    void AutoCompleteLevel();
    // The pop listener of Bubble::OnValidateAnswer.
    void ValidateAnswer(Bubble* bubble);

    // Run-time state, read-only.
    const std::optional<DataBubbles>& currBubble() const { return currBubble_; }
    int bubbleIndex() const { return bubbleIndex_; }
    bool isAnswerBeingValidated() const { return isAnswerBeingValidated_; }
    const std::vector<engine::Ref<engine::SceneObject>>& bubblePool() const { return bubblePool_; }

protected:
    void onEnabled() override;
    void onDisabled() override;
    void update() override;
    void OnPausedTimer() override;
    void OnEndTimer() override;

private:
    void CoundownEnd();
    void LaunchBubblesFromAllSpawnPoints();
    engine::Routine CallWithOffset(float delay, float yOffset);
    void LaunchBubblesWithOffset(float yOffset);
    engine::Routine PlayAudioAndWait(engine::Asset<engine::AudioClip> clip);
    void ShowObject(const engine::Ref<engine::SceneObject>& tmpl);
    engine::Routine StartGameDelay();
    engine::Routine EndGameSequence();
    void missing(const char* what) const;

    std::optional<DataBubbles> currBubble_;
    int bubbleIndex_ = 0;
    bool isAnswerBeingValidated_ = false;
    std::vector<engine::Ref<engine::SceneObject>> bubblePool_;
};
