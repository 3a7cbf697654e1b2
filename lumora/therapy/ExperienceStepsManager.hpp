#pragma once
// The therapy training as a numbered list of steps: entering a step raises its designer event
// list, which does the visible work. Buttons, event lists and two development keys (right and
// left arrow) move through the list; Reload starts the whole scene again.
#include <string>
#include <vector>

#include "engine/engine.hpp"

struct Steps {
    Steps() = default;
    Steps(std::string name, std::string description, int index)
        : stepName(std::move(name)), stepDescription(std::move(description)), stepIndex(index) {}

    // Labels for the designers; only stepEvents is read.
    std::string stepName;
    std::string stepDescription;
    int stepIndex = 0;
    engine::EventList<> stepEvents;

    void remapRefs(const engine::Remap& remap) { engine::remapRefs(stepEvents, remap); }
};

class ExperienceStepsManager : public engine::Behaviour {
    ENGINE_COMPONENT(ExperienceStepsManager, engine::Behaviour)
public:
    std::vector<Steps> steps;
    int currentStepIndex = 0;
    bool autoStart = true;

    // Step lists that enter further steps nest; chains deeper than this are refused.
    static constexpr std::size_t kMaxNesting = 64;

    void NextStep();
    void PreviousStep();
    void ResetSteps();
    void SetCurrentStep(int index);
    void Reload();

protected:
    void start() override;
    void update() override;

private:
    // Sets the index and raises the step's list. A step whose list is still being raised (its
    // own list, or one it led to, entering it again) is not entered again: that would never end.
    void enter(int index, const char* op);
    std::vector<int> raising_;
};
