/*
 * One cursor, currentIndex, is shared by manual and timed reveals: ActivateNext moves it forward,
 * DeactivatePrevious back, and ResetAll puts it before the first criterion. The timed routine
 * calls ActivateNext at intervals, so calls made by hand in between shift where it goes on. A held
 * autoRoutine handle means a timed reveal is under way and blocks a second one.
 */
#include "therapy/MedicalCriteriesBehaviour.hpp"

#include <algorithm>
#include <string>

void MedicalCriteriesBehaviour::describe(engine::TypeBuilder<MedicalCriteriesBehaviour>& b) {
    using S = MedicalCriteriesBehaviour;
    b.field("steps", &S::steps)
        .field("autoStart", &S::autoStart)
        .field("delayBetweenSteps", &S::delayBetweenSteps)
        .privateField("audioSource", &S::audioSource)
        .op("ActivateNext", &S::ActivateNext)
        .op("DeactivatePrevious", &S::DeactivatePrevious)
        .op("ResetAll", &S::ResetAll)
        .op("StartAutoActivate", &S::StartAutoActivate)
        .op("StopAutoActivate", &S::StopAutoActivate);
}

void MedicalCriteriesBehaviour::start() {
    ResetAll();
    if (autoStart) StartAutoActivate(1.0f);
}

// A timed reveal is not stopped here; if one is running, it goes on from the first criterion.
void MedicalCriteriesBehaviour::ResetAll() {
    for (const MedicalStep& step : steps)
        if (engine::SceneObject* o = step.stepObject.get()) o->setActive(false);
    currentIndex = -1;
}

void MedicalCriteriesBehaviour::ActivateNext() {
    const int i = currentIndex + 1;
    // The index may have been left beyond the list when the list shrank.
    if (i < 0 || i >= static_cast<int>(steps.size())) return;
    // This happens when a listener steps back and forward again: while criterion 2 raises its
    // list, DeactivatePrevious sets the index to 1 and ActivateNext then asks for 2 once more.
    if (std::find(raising_.begin(), raising_.end(), i) != raising_.end()) {
        engine::log::warning("ActivateNext ignored: criterion " + std::to_string(i) +
                                 " was asked for while its own event list is being raised",
                             this);
        return;
    }
    if (raising_.size() >= kMaxNesting) {
        engine::log::warning("ActivateNext ignored: criterion lists revealing criteria nest deeper than " +
                                 std::to_string(kMaxNesting),
                             this);
        return;
    }
    // The index moves before the list is raised, so a listener that calls ActivateNext gets the
    // following criterion, not this one.
    currentIndex = i;
    // Copies: the list may change while the criterion's listeners run.
    const MedicalStep step = steps.at(static_cast<std::size_t>(i));
    if (engine::SceneObject* o = step.stepObject.get()) o->setActive(true);
    raising_.push_back(i);
    step.onActivate.raise();
    raising_.pop_back();
}

void MedicalCriteriesBehaviour::DeactivatePrevious() {
    if (currentIndex < 0) return;
    if (currentIndex < static_cast<int>(steps.size()))
        if (engine::SceneObject* o = steps.at(static_cast<std::size_t>(currentIndex)).stepObject.get())
            o->setActive(false);
    currentIndex -= 1;
}

void MedicalCriteriesBehaviour::StartAutoActivate(float initilaDelay) {
    if (autoRoutine) return;
    autoRoutine = startRoutine(AutoActivate(initilaDelay));
}

void MedicalCriteriesBehaviour::StopAutoActivate() {
    if (!autoRoutine) return;
    stopRoutine(autoRoutine);
    autoRoutine.reset();
}

engine::Routine MedicalCriteriesBehaviour::AutoActivate(float initilaDelay) {
    co_await engine::waitSeconds(initilaDelay);
    while (true) {
        // With three criteria and both delays at 1 second, reveals come at about 1, 2 and 3
        // seconds and the routine ends at 4. Dropping the handle there lets StartAutoActivate run
        // again.
        if (currentIndex + 1 >= static_cast<int>(steps.size())) {
            autoRoutine.reset();
            co_return;
        }
        ActivateNext();
        if (engine::AudioSource* source = audioSource.get()) source->play();
        co_await engine::waitSeconds(delayBetweenSteps);
    }
}
