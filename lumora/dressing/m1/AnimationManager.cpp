/*
 * Turns a play request into a delayed start of the clip at the step manager's index, and a finish
 * report into one raised event. PlayNextAnimation and the N key run the same routine, which reads
 * the shared index once its wait is over. A started clip sets the playing flag and
 * OnAnimationFinished sets the finished flag; the next update that sees both clears them and
 * raises the end list.
 */
#include "dressing/m1/AnimationManager.hpp"

#include <algorithm>
#include <string>

#include "dressing/m1/StepManager.hpp"
#include "engine/input.hpp"

void AnimationManager::describe(engine::TypeBuilder<AnimationManager>& b) {
    using S = AnimationManager;
    b.privateField("animator", &S::animator)
        .privateField("animations", &S::animations)
        .privateField("currentAnimationIndex", &S::currentAnimationIndex)
        .privateField("animationStartDelay", &S::animationStartDelay)
        .field("onAnimationEnd", &S::onAnimationEnd)
        .op("Start", &S::Start)
        .op("PlayNextAnimation", &S::PlayNextAnimation)
        .op("OnAnimationFinished", &S::OnAnimationFinished);
}

// Keeps the shared step index within the clip list: with 5 clips, 7 becomes 4 and -2 becomes 0.
void AnimationManager::Start() {
    StepManager* steps = StepManager::Instance();
    if (!steps) {
        engine::log::debug("AnimationManager.Start: no step manager to clamp", this);
        return;
    }
    int last = static_cast<int>(animations.size()) - 1;
    // With no clips every index from 0 up becomes -1.
    steps->currentStepIndex = steps->currentStepIndex < 0 ? 0 : std::min(steps->currentStepIndex, last);
}

void AnimationManager::update() {
    // A started clip leaves the index one past itself, hence at least 1. Both flags drop before
    // the raise, so a listener meets a manager that is already idle.
    if (isAnimationPlaying && currentAnimationIndex >= 1 && isFinished) {
        isAnimationPlaying = false;
        isFinished = false;
        onAnimationEnd.raise();
        // The index is serialized and the list public: either may have changed since the play.
        auto ended = static_cast<std::size_t>(currentAnimationIndex - 1);
        // With an index of 3, the clip that ended sits at position 2.
        if (ended < animations.size() && animations[ended])
            engine::log::info("Animación " + animations[ended]->name + " terminada.", this);
        else
            engine::log::debug("The ended animation " + std::to_string(ended) + " is not in the list", this);
    }
    if (engine::Input::current().getKeyUp(engine::KeyCode::N))
        startRoutine(PlayNextAnimationWithDelay(), "PlayNextAnimationWithDelay");
}

void AnimationManager::PlayNextAnimation() {
    startRoutine(PlayNextAnimationWithDelay(), "PlayNextAnimationWithDelay");
}

void AnimationManager::OnAnimationFinished() { isFinished = true; }

engine::Routine AnimationManager::PlayNextAnimationWithDelay() {
    co_await engine::waitSeconds(animationStartDelay);
    StepManager* steps = StepManager::Instance();
    if (!steps) {
        engine::log::warning("PlayNextAnimationWithDelay skipped, there is no step manager", this);
        co_return;
    }
    // Read after the wait, so a jump made on the same key press is already counted.
    int i = steps->currentStepIndex;
    // Holds the plain index until the clip really starts: for step 2 it stays 2 when a check below
    // ends the routine, and becomes 3 once the clip plays.
    currentAnimationIndex = i;
    if (i < 0 || i >= static_cast<int>(animations.size())) {
        engine::log::info("No hay más animaciones para reproducir.", this);
        co_return;
    }
    const auto& clip = animations.at(static_cast<std::size_t>(i));
    if (!clip) {
        engine::log::debug("PlayNextAnimationWithDelay skipped: clip " + std::to_string(i) + " is missing", this);
        co_return;
    }
    if (!animator) {
        engine::log::debug("PlayNextAnimationWithDelay skipped: no animator", this);
        co_return;
    }
    const std::string& n = clip->name;
    // The clip's name doubles as the state name, so a clip without such a state on layer 0 is
    // logged and leaves the playing flag as it was.
    if (animator->hasState(0, engine::Animator::nameHash(n))) {
        animator->play(n);
        engine::log::info("Reproduciendo: " + n, this);
        isAnimationPlaying = true;
        currentAnimationIndex = i + 1;
    } else {
        engine::log::error("La animación " + n + " no existe en el Animator.", this);
    }
}
