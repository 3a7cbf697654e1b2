#pragma once
// The hub's guided sequence: named designer event lists raised one after the other by a button
// (or, during development, the Space key).
#include <string>
#include <vector>

#include "engine/engine.hpp"

struct StepsAPM {
    std::string stepName;  // a label; rewritten by validate(), never read at run time
    engine::EventList<> stepEvents;

    void remapRefs(const engine::Remap& remap) { engine::remapRefs(stepEvents, remap); }
};

class ApositosCaredon2NextStep : public engine::Behaviour {
    ENGINE_COMPONENT(ApositosCaredon2NextStep, engine::Behaviour)
public:
    std::vector<StepsAPM> events;
    int currentEvent = 0;
    int maxEvents = 0;  // frozen at start

    void NextSteps();
    void SetCurrentStep(int step);
    // Editing hook: names every entry "step" + its position from 1.
    void validate();

protected:
    void start() override;
    void update() override;

private:
    bool raising_ = false;  // a step's own event list calling NextSteps again would never end
    bool movedWhileRaising_ = false;  // SetCurrentStep ran inside the raise of a step
};
