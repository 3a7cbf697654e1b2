/*
 * Walks through a list of steps, each with an event list that is raised on entry. Arrow keys and
 * the public operations all choose an index and pass it to enter, the one place that checks it,
 * records it and raises the events. Listeners may call back into these operations, so enter tracks
 * the steps being raised in raising_.
 */
#include "therapy/ExperienceStepsManager.hpp"

#include <algorithm>

#include "engine/input.hpp"

void ExperienceStepsManager::describe(engine::TypeBuilder<ExperienceStepsManager>& b) {
    using S = ExperienceStepsManager;
    b.field("steps", &S::steps)
        .field("currentStepIndex", &S::currentStepIndex)
        .field("autoStart", &S::autoStart)
        .op("NextStep", &S::NextStep)
        .op("PreviousStep", &S::PreviousStep)
        .op("ResetSteps", &S::ResetSteps)
        .op("SetCurrentStep", &S::SetCurrentStep)
        .op("Reload", &S::Reload);
}

void ExperienceStepsManager::start() {
    if (!steps.empty() && autoStart) enter(0, "start");
}

void ExperienceStepsManager::update() {
    engine::Input& input = engine::Input::current();
    if (input.getKeyDown(engine::KeyCode::RightArrow))
        NextStep();
    else if (input.getKeyDown(engine::KeyCode::LeftArrow))
        PreviousStep();
}

void ExperienceStepsManager::NextStep() {
    // The size is cast before 1 is subtracted, so an empty list gives -1 and the test fails
    // instead of wrapping to a huge unsigned number.
    if (currentStepIndex < static_cast<int>(steps.size()) - 1) enter(currentStepIndex + 1, "NextStep");
}

void ExperienceStepsManager::PreviousStep() {
    if (currentStepIndex > 0) enter(currentStepIndex - 1, "PreviousStep");
}

void ExperienceStepsManager::ResetSteps() {
    if (steps.empty()) {
        currentStepIndex = 0;
        return;
    }
    // Raises the first step's events even when that step is already current.
    enter(0, "ResetSteps");
}

void ExperienceStepsManager::SetCurrentStep(int index) {
    if (index >= 0 && index < static_cast<int>(steps.size())) enter(index, "SetCurrentStep");
}

void ExperienceStepsManager::Reload() {
    engine::Scene* active = runtime().activeScene();
    if (!active) {
        engine::log::debug("Reload skipped: there is no active scene", this);
        return;
    }
    runtime().loadScene(active->name(), engine::LoadMode::Single);
}

void ExperienceStepsManager::enter(int index, const char* op) {
    // The index is public scene data: one set outside the list leads nowhere.
    if (index < 0 || index >= static_cast<int>(steps.size())) {
        engine::log::debug(std::string(op) + " skipped: there is no step " + std::to_string(index), this);
        return;
    }
    // If step 0's events call NextStep, step 1 is entered inside that raise. Should step 1's
    // events then call PreviousStep, index 0 is still in raising_, so the call is ignored and step
    // 1 stays current.
    if (std::find(raising_.begin(), raising_.end(), index) != raising_.end()) {
        engine::log::warning(std::string(op) + " ignored: step " + std::to_string(index) +
                                 " was asked for while its own event list is being raised",
                             this);
        return;
    }
    if (raising_.size() >= kMaxNesting) {
        engine::log::warning(std::string(op) + " ignored: step lists entering steps nest deeper than " +
                                 std::to_string(kMaxNesting),
                             this);
        return;
    }
    // Set before the raise, so a listener calling NextStep moves on from this step and not from
    // the one before.
    currentStepIndex = index;
    // A copy: a listener may change the step list while it is raised.
    const engine::EventList<> events = steps.at(static_cast<std::size_t>(index)).stepEvents;
    raising_.push_back(index);
    events.raise();
    // Nested entries have removed their own index by now, so the last element is this one.
    // currentStepIndex is not restored and keeps the step a listener moved to.
    raising_.pop_back();
}
