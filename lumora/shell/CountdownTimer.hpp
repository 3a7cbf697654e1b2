#pragma once
// Countdowns of the shell's windows: a whole-second countdown in a label, started on every
// enable, and the end point of a three-two-one animation.
#include "engine/engine.hpp"
#include "engine/ui.hpp"

class CountdownTimer : public engine::Behaviour {
    ENGINE_COMPONENT(CountdownTimer, engine::Behaviour)
public:
    float countdownTime = 10.0f;
    engine::Ref<engine::Text> countdownText;  // optional
    engine::EventList<> OnEnabledEvent;
    engine::EventList<> countdownEndEvent;

private:
    float currentTime = 0.0f;
    bool isRunning = false;

public:
    // (Re)starts from the full time.
    void StartCountdown();

    float timeLeft() const { return currentTime; }
    bool running() const { return isRunning; }

protected:
    void onEnabled() override;
    void update() override;

private:
    void ExecuteCountdownEndEvent();
    void UpdateText();
};

class CountdownThreeToOne : public engine::Behaviour {
    ENGINE_COMPONENT(CountdownThreeToOne, engine::Behaviour)
public:
    engine::EventList<> countdownFinished;

    // Called by the scene's three-two-one animation when it ends.
    void CountdownFinished();
};
