#pragma once
// The scene clock of a timed mini-game: a countdown or a stopwatch with five notifications.
#include <cstdint>
#include <string>

#include "engine/engine.hpp"

namespace Lumora::TimerScore {

enum class TimerType : std::int32_t { Countdown = 0, Chronometer = 1 };

// A clock listener: an operation of the listening object, no arguments, no result.
template <class Listener>
using TimerCallback = void (Listener::*)();

class Timer : public engine::Behaviour {
    ENGINE_COMPONENT(Timer, engine::Behaviour)
public:
    // Listeners are added and removed with add(this, &L::Op) / remove(this, &L::Op); only the
    // clock raises them.
    engine::Notification<Timer> OnPlay;
    engine::Notification<Timer> OnPaused;
    engine::Notification<Timer> OnRelease;
    engine::Notification<Timer> OnEnd;
    engine::Notification<Timer> OnStop;

    TimerType timerType = TimerType::Countdown;
    // The clock that woke last.
    static engine::Static<engine::Ref<Timer>> instance;
    bool isPlaying = false;
    float timeInSeconds = 90.0f;

private:
    bool paused = false;

public:
    float timeElapsed = 0.0f;
    bool timerAsScore = false;
    bool forceScoreToInt = true;
    float multiplyTimeBy = 100.0f;

    void Play();
    void Pause();
    void Stop();

    float GetTimerAsScore() const;
    // Score form when timerAsScore (unless ignoreScoreType), clock form "MM:SS:CC" otherwise.
    std::string GetTimeText(bool ignoreScoreType);
    float GetFill() const;

protected:
    void awake() override;
    void update() override;
};

}  // namespace Lumora::TimerScore
