/*
 * Counts a float down by frame time, shows it in an optional label and raises an event list at the
 * end. Enabling restarts it from the full time; update() then subtracts until the value is no
 * longer above zero. The second class only forwards a call to its own event list.
 */
#include "shell/CountdownTimer.hpp"

#include <cmath>

void CountdownTimer::describe(engine::TypeBuilder<CountdownTimer>& b) {
    using C = CountdownTimer;
    b.field("countdownTime", &C::countdownTime)
        .field("countdownText", &C::countdownText)
        .field("OnEnabledEvent", &C::OnEnabledEvent)
        .field("countdownEndEvent", &C::countdownEndEvent)
        .privateField("currentTime", &C::currentTime)
        .privateField("isRunning", &C::isRunning)
        .op("StartCountdown", &C::StartCountdown)
        .op("ExecuteCountdownEndEvent", &C::ExecuteCountdownEndEvent);
}

void CountdownTimer::onEnabled() {
    // Started before the list is raised, so listeners find running() true and timeLeft() at the
    // full time.
    StartCountdown();
    OnEnabledEvent.raise();
}

void CountdownTimer::StartCountdown() {
    currentTime = countdownTime;
    isRunning = true;
    UpdateText();
}

void CountdownTimer::update() {
    if (!isRunning) return;
    // The end takes a frame of its own: with 0.01 s left and a 0.02 s frame the time becomes
    // -0.01, and the next update sets it to zero and raises the end list.
    if (currentTime > 0.0f) {
        currentTime -= engine::Time::deltaTime();
        UpdateText();
        return;
    }
    currentTime = 0.0f;
    UpdateText();
    // Cleared before the list runs, so a listener that starts the countdown again keeps it running.
    isRunning = false;
    countdownEndEvent.raise();
}

// Leaves the time and isRunning alone, so a running countdown still raises the list again at its
// own end.
void CountdownTimer::ExecuteCountdownEndEvent() { countdownEndEvent.raise(); }

void CountdownTimer::UpdateText() {
    engine::Text* label = countdownText.get();
    if (!label) return;
    // Whole seconds rounded up; the last fraction below zero shows 0, not -0.
    label->text = engine::text::fixed(std::ceil(currentTime), 0);
}

void CountdownThreeToOne::describe(engine::TypeBuilder<CountdownThreeToOne>& b) {
    b.field("countdownFinished", &CountdownThreeToOne::countdownFinished)
        .op("CountdownFinished", &CountdownThreeToOne::CountdownFinished);
}

void CountdownThreeToOne::CountdownFinished() { countdownFinished.raise(); }
