/*
 * Start hides both branch objects, shows the one matching the recorded choice, then selects the
 * character. The three registered operations keep no state: they pass a scene or character index
 * to the shared moment actions.
 */
#include "dressing/m6/M6AP2StepSelector.hpp"

#include "dressing/MomentActions.hpp"

void M6AP2StepSelector::describe(engine::TypeBuilder<M6AP2StepSelector>& b) {
    using S = M6AP2StepSelector;
    b.privateField("M6_1", &S::M6_1)
        .privateField("M6_2", &S::M6_2)
        .op("ExitMoment", &S::ExitMoment)
        .op("EnterMomentCustom", &S::EnterMomentCustom)
        .op("SelectCharacter", &S::SelectCharacter);
}

// A missing reference is only logged, so one unassigned branch does not keep the other from being
// switched.
void M6AP2StepSelector::setShown(const engine::Ref<engine::SceneObject>& content, bool shown, const char* which) {
    if (content) content->setActive(shown);
    else engine::log::debug(std::string("M6AP2StepSelector: no content for branch ") + which, this);
}

void M6AP2StepSelector::start() {
    // Hiding both first means that without a choice neither stays visible, whatever the scene had
    // active.
    setShown(M6_1, false, "M6_1");
    setShown(M6_2, false, "M6_2");
    dressing::Branch branch = dressing::chosenBranch();
    // If both flags were set, M6_1 would win.
    if (branch.m6_1) {
        setShown(M6_1, true, "M6_1");
        setShown(M6_2, false, "M6_2");
    } else if (branch.m6_2) {
        setShown(M6_2, true, "M6_2");
        setShown(M6_1, false, "M6_1");
    }
    dressing::selectCharacter(kCharacter, this, "M6AP2StepSelector.start");
}

void M6AP2StepSelector::ExitMoment() { dressing::unloadSceneIndex(kOwnSceneIndex, this, "ExitMoment"); }

void M6AP2StepSelector::EnterMomentCustom(int index) { dressing::loadSceneIndex(index, this, "EnterMomentCustom"); }

void M6AP2StepSelector::SelectCharacter(int index) { dressing::selectCharacter(index, this, "SelectCharacter"); }
