#pragma once
// The ride's flow: held still until the user starts it, started, reset for another ride, a
// score shown on any number of labels, and the ride's bubble objects switched together. The
// cart's display shows one panel at a time (an animator flag and a sound cue), a panel that
// hides itself after 6.8 s, and one message at a time.
#include <vector>

#include "coaster/CoasterControllerOrvask.hpp"
#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/ui.hpp"

class DisplayCarManager : public engine::Behaviour {
    ENGINE_COMPONENT(DisplayCarManager, engine::Behaviour)
public:
    static constexpr float kPanelSeconds = 6.8f;

    // Scene data (registered as private).
    engine::Ref<engine::Animator> animator;
    std::vector<engine::Ref<engine::SceneObject>> listOfPanels;
    std::vector<engine::Ref<engine::SceneObject>> listOfMenssage;
    engine::Ref<engine::AudioSource> audioSource;

    void ShowPanel(int panelIndex);
    void ShowPanelNotClose(int panelIndex);
    void ShowMessage(int messageIndex);
    void HidePanel();

protected:
    void start() override;

private:
    bool showOnly(int panelIndex);
    void setShown(bool shown);
    engine::Routine HideAfterDelay();
};

class CoasterManager : public engine::Behaviour {
    ENGINE_COMPONENT(CoasterManager, engine::Behaviour)
public:
    static constexpr float kHoldAfterStart = 0.5f;

    // Scene data (registered as private).
    engine::Ref<CoasterControllerOrvask> coasterController;
    engine::Ref<DisplayCarManager> displayCarManager;
    float currentScore = 0.0f;
    std::vector<engine::Ref<engine::Text>> scoreTexts;
    std::vector<engine::Ref<engine::SceneObject>> listOfBubbles;

    void StartGame();
    void ReseGame();
    void AddScore(float score);
    void ResetScore();
    void SetSpeed(float speed);
    void ActivateBubbles(bool activeStade);

protected:
    void start() override;

private:
    engine::Routine HoldRide();
    void drawScore();
    CoasterControllerOrvask& ride();
    DisplayCarManager& display();
};
