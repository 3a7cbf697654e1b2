#include "timerscore/Timer.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Lumora::TimerScore {

engine::Static<engine::Ref<Timer>> Timer::instance;

namespace {

// Float-to-integer conversions saturate; NaN and infinities carry no value and count as 0.
std::int32_t saturateToInt32(double v) {
    if (!std::isfinite(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

long long saturateToInt64(double v) {
    if (!std::isfinite(v)) return 0;
    // 2^63 is the first double past the range; everything below it converts exactly.
    if (v >= 9223372036854775808.0) return std::numeric_limits<long long>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<long long>::min();
    return static_cast<long long>(v);
}

}  // namespace

void Timer::describe(engine::TypeBuilder<Timer>& b) {
    b.field("timerType", &Timer::timerType)
        .field("isPlaying", &Timer::isPlaying)
        .field("timeInSeconds", &Timer::timeInSeconds)
        .field("timeElapsed", &Timer::timeElapsed)
        .field("timerAsScore", &Timer::timerAsScore)
        .field("forceScoreToInt", &Timer::forceScoreToInt)
        .field("multiplyTimeBy", &Timer::multiplyTimeBy)
        .op("Play", &Timer::Play)
        .op("Pause", &Timer::Pause)
        .op("Stop", &Timer::Stop)
        .unique();
}

void Timer::awake() {
    instance = engine::Ref<Timer>(this);
    if (timerType == TimerType::Countdown) timeElapsed = timeInSeconds;
}

void Timer::update() {
    if (!isPlaying || paused) return;
    const float dt = engine::Time::deltaTime();
    switch (timerType) {
        case TimerType::Chronometer:
            timeElapsed += dt;
            break;
        case TimerType::Countdown:
            // The end is seen one frame after the count reaches zero, so the last frame may
            // leave it slightly negative.
            if (timeElapsed > 0.0f) {
                timeElapsed -= dt;
            } else {
                timeElapsed = 0.0f;
                isPlaying = false;
                OnEnd.raise();
            }
            break;
    }
}

void Timer::Play() {
    if (!isPlaying) {
        if (timerType == TimerType::Countdown) timeElapsed = timeInSeconds;
        // Listeners see the reset count while the clock is not yet running.
        OnPlay.raise();
        isPlaying = true;
    } else if (paused) {
        paused = false;
        OnRelease.raise();
    }
}

void Timer::Pause() {
    if (!isPlaying) return;
    paused = true;
    OnPaused.raise();
}

void Timer::Stop() {
    if (!isPlaying) return;
    isPlaying = false;
    paused = false;
    timeElapsed = 0.0f;
    OnStop.raise();
}

float Timer::GetTimerAsScore() const {
    float v = timeElapsed * multiplyTimeBy;
    if (forceScoreToInt) v = static_cast<float>(saturateToInt32(std::floor(static_cast<double>(v))));
    return v;
}

std::string Timer::GetTimeText(bool ignoreScoreType) {
    if (timerAsScore && !ignoreScoreType) {
        if (multiplyTimeBy < 1.0f) multiplyTimeBy = 1.0f;  // stays raised
        return engine::text::general(GetTimerAsScore());
    }
    // Whole milliseconds of the float product, halves away from zero; whole hours are dropped.
    const float scaled = timeElapsed * 1000.0f;
    const long long ms = saturateToInt64(static_cast<double>(std::round(scaled)));
    const long long minutes = ms / 60000 % 60;
    const long long seconds = ms / 1000 % 60;
    const long long millis = ms % 1000;
    std::string text;
    if (minutes > 0) text = engine::text::digits(minutes, 2) + ":";
    text += engine::text::digits(seconds, 2) + ":" + engine::text::digits(millis / 10, 2);
    return text;
}

float Timer::GetFill() const {
    const float f = timeElapsed / timeInSeconds;
    if (std::isnan(f)) return 0.0f;  // 0 / 0: no full scale to measure against
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

}  // namespace Lumora::TimerScore
