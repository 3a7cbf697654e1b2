/*
 * Drives the step sequence from one public index, which AnimationManager also reads to choose its
 * clip. OnCompleteStep moves the index forward and StartStepNext acts on wherever it then stands,
 * so a normal advance calls them in that order, as JumpStep does. Either one ends the moment
 * through finish() when the index is past the last step. A routine lifts the block on jumping once
 * the cooldown has passed.
 */
#include "dressing/m1/StepManager.hpp"

#include <limits>
#include <string>

#include "dressing/MomentActions.hpp"
#include "dressing/m1/AnimationManager.hpp"
#include "engine/input.hpp"
#include "shell/Singleton.hpp"

engine::Static<engine::Ref<StepManager>> StepManager::instance_;

void StepManager::describe(engine::TypeBuilder<StepManager>& b) {
    using S = StepManager;
    b.privateField("onStartForMoment1", &S::onStartForMoment1)
        .privateField("onStepComplete", &S::onStepComplete)
        .privateField("onFinishedMoment", &S::onFinishedMoment)
        .field("playerStartPosition", &S::playerStartPosition)
        .privateField("animationManager", &S::animationManager)
        .privateField("steps", &S::steps)
        .privateField("audioSource", &S::audioSource)
        .field("currentStepIndex", &S::currentStepIndex)
        .privateField("jumpStepCooldown", &S::jumpStepCooldown)
        .op("JumpStep", &S::JumpStep)
        .op("OnCompleteStep", &S::OnCompleteStep)
        .op("StartStepNext", &S::StartStepNext)
        .op("ExitMoment", &S::ExitMoment);
}

// Can be null, for example before any step manager has woken, which is why AnimationManager tests
// the result.
StepManager* StepManager::Instance() { return instance_.get().get(); }

void StepManager::awake() { shell::claimSceneSingleton(*this, instance_.get()); }

void StepManager::onEnabled() {
    // A duplicate that removed itself at wake-up must not move the player.
    if (markedForDestruction()) return;
    dressing::placePlayer(playerStartPosition.get(), this, "StepManager.onEnable");
}

void StepManager::start() {
    dressing::showDocument(false, this, "StepManager.start");
    // This only starts a routine that waits for the animation manager's own delay, so with the
    // default delay the start list below is raised before the first clip plays.
    if (!steps.empty() && animationManager) animationManager->PlayNextAnimation();
    onStartForMoment1.raise();
}

void StepManager::update() {
    if (engine::Input::current().getKeyUp(engine::KeyCode::N)) JumpStep();
}

void StepManager::finish() {
    onFinishedMoment.raise();
    engine::log::info("Todos los pasos se han completado.", this);
}

// With 3 steps, completing the one at index 2 moves the index to 3 and finishes the moment;
// onStepComplete is not raised for that last step.
void StepManager::OnCompleteStep() {
    // The index is public scene data: at the largest int it stays there (past every step).
    if (currentStepIndex < std::numeric_limits<int>::max()) currentStepIndex = currentStepIndex + 1;
    if (currentStepIndex >= static_cast<int>(steps.size())) {
        finish();
        return;
    }
    onStepComplete.raise();
    engine::log::info("Paso " + std::to_string(currentStepIndex) + " completado.", this);
}

void StepManager::setStepActive(std::size_t index, bool active) {
    const Step& step = steps.at(index);
    for (std::size_t k = 0; k < step.elementsToActivate.size(); ++k) {
        const auto& element = step.elementsToActivate[k];
        if (element) element->setActive(active);
        else engine::log::debug("Step " + std::to_string(index) + ": element " + std::to_string(k) + " is missing", this);
    }
}

void StepManager::StartStepNext() {
    int i = currentStepIndex;
    // An empty clip list clamps the index to -1: there is no step to start yet.
    if (i < 0) {
        engine::log::debug("StartStepNext skipped: step index " + std::to_string(i), this);
        return;
    }
    if (i >= static_cast<int>(steps.size())) {
        finish();
        return;
    }
    auto index = static_cast<std::size_t>(i);
    // At index 2 the flag of step 1 decides. Old objects go off before new ones come on, so an
    // object listed in both steps ends up active. The test for i > 0 keeps index - 1 from wrapping
    // round at step 0.
    if (i > 0 && steps.at(index - 1).shouldDeactivatePreviousStep) setStepActive(index - 1, false);
    engine::log::info("Pasando al siguiente paso...", this);
    setStepActive(index, true);
}

void StepManager::JumpStep() {
    if (!canJumpStep) return;
    if (!audioSource) {
        engine::log::debug("JumpStep skipped: no narration source", this);
        return;
    }
    if (audioSource->isPlaying()) return;
    // Completion comes first because StartStepNext reads the index it has just moved.
    OnCompleteStep();
    // A jump past the last step finishes the moment once: the completion has already done it.
    if (currentStepIndex < static_cast<int>(steps.size())) StartStepNext();
    // A refused jump returns above and costs no cooldown; after an accepted one the default wait
    // is 6 seconds.
    canJumpStep = false;
    startRoutine(ResetJumpStepCooldown(), "ResetJumpStepCooldown");
}

engine::Routine StepManager::ResetJumpStepCooldown() {
    co_await engine::waitSeconds(jumpStepCooldown);
    canJumpStep = true;
}

void StepManager::ExitMoment() {
    dressing::unloadSceneIndex(kOwnSceneIndex, this, "ExitMoment");
    dressing::showDocument(true, this, "ExitMoment");
}
