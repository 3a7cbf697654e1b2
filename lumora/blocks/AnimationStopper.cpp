/*
 * Runs a clock beside an animator and raises the event lists of entries whose time has come. start
 * plays the state and freezes it at once, so nothing advances until ResumeAnimation. From then on
 * update adds the frame time and hands due entries to fire, while SetAnimationTime moves clock and
 * animator together. The hasExecuted flags are shared by all these paths and keep update and
 * ResumeAnimation from firing an entry twice; PlayAnimation rewinds the clock but leaves them set.
 */
#include "blocks/AnimationStopper.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

void AnimationStopper::describe(engine::TypeBuilder<AnimationStopper>& b) {
    using A = AnimationStopper;
    b.field("animator", &A::animator)
        .field("animationName", &A::animationName)
        .field("animationEvents", &A::animationEvents)
        .privateField("isPaused", &A::isPaused)
        .privateField("timeElapsed", &A::timeElapsed)
        .op("PlayAnimation", &A::PlayAnimation)
        .op("PauseAnimation", &A::PauseAnimation)
        .op("ResumeAnimation", &A::ResumeAnimation)
        .op("SetAnimationTime", &A::SetAnimationTime)
        .op("LaunchCustomEvents", &A::LaunchCustomEvents);
}

namespace {
// Relative 1e-6, with an absolute floor of eight times the smallest positive float.
bool sameTime(float a, float b) {
    // At 50 seconds the tolerance is 0.00005. Near zero the relative part vanishes, and the floor
    // lets 0 still match 0 under the strict comparison below.
    const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                     std::numeric_limits<float>::denorm_min() * 8.0f);
    return std::fabs(b - a) < tolerance;
}
}  // namespace

void AnimationStopper::start() {
    // An index set by hand is kept, so one entry can raise the list of another.
    for (std::size_t i = 0; i < animationEvents.size(); ++i)
        if (animationEvents[i].eventIndex == -1) animationEvents[i].eventIndex = static_cast<int>(i);
    // The order matters: PlayAnimation clears isPaused, so pausing first would leave the clock
    // running.
    PlayAnimation(animationName);
    PauseAnimation();
}

void AnimationStopper::PlayAnimation(std::string name) {
    if (engine::Animator* a = animator.get()) a->play(name, 0, 0.0f);
    else engine::log::debug("AnimationStopper: no animator to play", this);
    isPaused = false;
    timeElapsed = 0.0f;
}

void AnimationStopper::PauseAnimation() {
    isPaused = true;
    if (engine::Animator* a = animator.get()) a->speed = 0.0f;
}

void AnimationStopper::LaunchCustomEvents(int index) {
    if (index < 0 || index >= static_cast<int>(animationEvents.size())) return;
    animationEvents[static_cast<std::size_t>(index)].onPauseEvent.raise();
}

// Marked before its listeners run, so one that resumes or jumps from inside them does not fire
// the same entry again.
void AnimationStopper::fire(std::size_t entry) {
    animationEvents[entry].hasExecuted = true;
    // Read before the listeners, which may alter the list, but applied after them: an automatic
    // pause overrides a ResumeAnimation called from a listener.
    const bool pause = animationEvents[entry].automaticPause;
    LaunchCustomEvents(animationEvents[entry].eventIndex);
    if (pause) PauseAnimation();
}

void AnimationStopper::update() {
    if (!isPaused) {
        timeElapsed += engine::Time::deltaTime();
        // The list size stands for "none found". With times 2.0 and 1.5 both due at 2.1, the 1.5
        // entry is chosen; equal times go to the lower position.
        std::size_t best = animationEvents.size();
        for (std::size_t i = 0; i < animationEvents.size(); ++i) {
            const auto& e = animationEvents[i];
            // Written as a negated comparison so that a NaN pause time is never due.
            if (e.hasExecuted || !(timeElapsed >= e.pauseTime)) continue;
            if (best == animationEvents.size() || e.pauseTime < animationEvents[best].pauseTime) best = i;
        }
        // One entry per frame; later due ones follow on the next frames, earliest first.
        if (best < animationEvents.size()) fire(best);
    }
    if (engine::Animator* a = animator.get()) engine::log::info(engine::text::general(a->currentStateInfo(0).length), this);
}

void AnimationStopper::ResumeAnimation() {
    if (engine::Animator* a = animator.get()) a->speed = 1.0f;
    isPaused = false;
    // Catches up on due entries in list order, not time order, and may fire several in one call.
    // It stops after the first automatic pause, leaving the rest for a later resume.
    for (std::size_t i = 0; i < animationEvents.size(); ++i) {
        const auto& e = animationEvents[i];
        if (e.hasExecuted || !(timeElapsed >= e.pauseTime)) continue;
        const bool pause = e.automaticPause;
        fire(i);
        if (pause) break;
    }
}

void AnimationStopper::SetAnimationTime(float time) {
    if (engine::Animator* a = animator.get()) {
        // The position is a fraction of the assumed length: a time of 25 gives 25 / 100 + 0.011 =
        // 0.261.
        a->play(animationName, 0, time / kAssumedLength + kJumpLead);
        a->update(0.0f);
    } else {
        engine::log::debug("AnimationStopper: no animator to jump", this);
    }
    timeElapsed = time;
    // Entries jumped over are marked without raising their lists; one exactly at the target time
    // is left to the loop below.
    for (auto& e : animationEvents)
        if (e.pauseTime < time) e.hasExecuted = true;
    // The first match is raised even if it has executed before, and its automaticPause is not
    // applied. Another entry at exactly this time stays unmarked and falls due on the next
    // unpaused update.
    for (std::size_t i = 0; i < animationEvents.size(); ++i) {
        if (!sameTime(animationEvents[i].pauseTime, time)) continue;
        animationEvents[i].hasExecuted = true;
        LaunchCustomEvents(animationEvents[i].eventIndex);
        break;
    }
}
