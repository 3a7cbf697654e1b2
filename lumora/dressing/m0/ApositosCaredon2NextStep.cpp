#include "dressing/m0/ApositosCaredon2NextStep.hpp"

#include "engine/input.hpp"

void ApositosCaredon2NextStep::describe(engine::TypeBuilder<ApositosCaredon2NextStep>& b) {
    using S = ApositosCaredon2NextStep;
    b.field("events", &S::events)
        .field("currentEvent", &S::currentEvent)
        .field("maxEvents", &S::maxEvents)
        .op("NextSteps", &S::NextSteps)
        .op("SetCurrentStep", &S::SetCurrentStep);
}

void ApositosCaredon2NextStep::start() {
    currentEvent = 0;
    maxEvents = static_cast<int>(events.size());
}

void ApositosCaredon2NextStep::update() {
    if (engine::Input::current().getKeyDown(engine::KeyCode::Space)) NextSteps();
}

void ApositosCaredon2NextStep::NextSteps() {
    if (currentEvent >= maxEvents) return;
    if (raising_) {
        engine::log::debug("NextSteps ignored: step " + std::to_string(currentEvent + 1) +
                               " called it again while it was being raised",
                           this);
        return;
    }
    // The list is public and may have shrunk since start, or the position been set from outside.
    if (currentEvent < 0 || currentEvent >= static_cast<int>(events.size())) {
        engine::log::debug("NextSteps skipped: step " + std::to_string(currentEvent) + " is not in the list", this);
        return;
    }
    // The advance is from the step raised; a step whose own list chose the next step with
    // SetCurrentStep (a loop back, a jump) keeps that choice.
    const int raised = currentEvent;
    raising_ = true;
    movedWhileRaising_ = false;
    events.at(static_cast<std::size_t>(raised)).stepEvents.raise();
    raising_ = false;
    if (!movedWhileRaising_) currentEvent = raised + 1;
}

void ApositosCaredon2NextStep::SetCurrentStep(int step) {
    if (step < 0 || step >= static_cast<int>(events.size())) {
        engine::log::error("Índice de paso fuera de rango.", this);
        return;
    }
    currentEvent = step;
    if (raising_) movedWhileRaising_ = true;
}

void ApositosCaredon2NextStep::validate() {
    for (std::size_t i = 0; i < events.size(); ++i) events[i].stepName = "step" + std::to_string(i + 1);
}
