/*
 * Runs the game around the ride: score, bubbles, ride speed and the panels of the car display.
 * CoasterManager passes speed and rebuild requests to the ride controller and panel requests to
 * DisplayCarManager, which raises or lowers the display through one animator flag and keeps one
 * panel active. After start the ride runs briefly and is then held at speed 0 until StartGame sets
 * it to 1. ReseGame returns everything to that held state. A missing ride or display throws;
 * missing panels, labels or sounds are only logged.
 */
#include "coaster/CoasterManager.hpp"

#include <string>

using engine::Ref;
using engine::SceneObject;

// ---- DisplayCarManager ---------------------------------------------------------------------------

void DisplayCarManager::describe(engine::TypeBuilder<DisplayCarManager>& b) {
    using D = DisplayCarManager;
    b.privateField("animator", &D::animator)
        .privateField("listOfPanels", &D::listOfPanels)
        .privateField("listOfMenssage", &D::listOfMenssage)
        .privateField("audioSource", &D::audioSource)
        .op("ShowPanel", &D::ShowPanel)
        .op("ShowPanelNotClose", &D::ShowPanelNotClose)
        .op("ShowMessage", &D::ShowMessage)
        .op("HidePanel", &D::HidePanel);
}

// Raises the display without choosing a panel, so whichever panels the scene has active are the
// ones seen.
void DisplayCarManager::start() { setShown(true); }

// Drives only the animator flag; which panel is active is settled separately by showOnly() and
// HideAfterDelay().
void DisplayCarManager::setShown(bool shown) {
    if (engine::Animator* a = animator.get()) a->setBool("ShowPanel", shown);
    else engine::log::debug("DisplayCarManager: no animator", this);
}

// Leaves only the panel at the index active; false (with the error) for an index outside the list.
bool DisplayCarManager::showOnly(int panelIndex) {
    if (panelIndex < 0 || static_cast<std::size_t>(panelIndex) >= listOfPanels.size()) {
        engine::log::error("Panel index out of range: " + std::to_string(panelIndex), this);
        return false;
    }
    // Iterates over a copy, because switching an object can run its own code, and that code may
    // change the list.
    const std::vector<Ref<SceneObject>> panels = listOfPanels;
    for (const Ref<SceneObject>& p : panels)
        if (SceneObject* panel = p.get()) panel->setActive(false);
    if (SceneObject* panel = panels.at(static_cast<std::size_t>(panelIndex)).get()) panel->setActive(true);
    else engine::log::debug("DisplayCarManager: panel " + std::to_string(panelIndex) + " is missing", this);
    return true;
}

// The index is checked first, so a bad one changes nothing: no panel switch, no sound and no timed
// hide.
void DisplayCarManager::ShowPanel(int panelIndex) {
    if (!showOnly(panelIndex)) return;
    setShown(true);
    if (engine::AudioSource* s = audioSource.get()) s->play();
    else engine::log::debug("DisplayCarManager: no audio source", this);
    // Each call has its own hide; none is ever cancelled.
    startRoutine(HideAfterDelay());
}

// Same as ShowPanel but starts no timer of its own, for a panel meant to stay up.
void DisplayCarManager::ShowPanelNotClose(int panelIndex) {
    if (!showOnly(panelIndex)) return;
    setShown(true);
    if (engine::AudioSource* s = audioSource.get()) s->play();
    else engine::log::debug("DisplayCarManager: no audio source", this);
}

// Messages are a list of their own: showing one leaves the panels, the animator flag and the sound
// alone, and no timer hides it.
void DisplayCarManager::ShowMessage(int messageIndex) {
    if (messageIndex < 0 || static_cast<std::size_t>(messageIndex) >= listOfMenssage.size()) {
        engine::log::error("Message index out of range: " + std::to_string(messageIndex), this);
        return;
    }
    const std::vector<Ref<SceneObject>> messages = listOfMenssage;
    for (const Ref<SceneObject>& m : messages)
        if (SceneObject* message = m.get()) message->setActive(false);
    if (SceneObject* message = messages.at(static_cast<std::size_t>(messageIndex)).get()) message->setActive(true);
    else engine::log::debug("DisplayCarManager: message " + std::to_string(messageIndex) + " is missing", this);
}

// Lowers the display only; the chosen panel stays active and is seen again if the flag is raised
// without a new choice.
void DisplayCarManager::HidePanel() { setShown(false); }

// Lowers the display after the wait, then makes the first panel the active one whichever was
// shown, so panel 0 acts as the resting panel.
engine::Routine DisplayCarManager::HideAfterDelay() {
    co_await engine::waitSeconds(kPanelSeconds);
    setShown(false);
    const std::vector<Ref<SceneObject>> panels = listOfPanels;
    for (const Ref<SceneObject>& p : panels)
        if (SceneObject* panel = p.get()) panel->setActive(false);
    // front() on an empty vector is undefined, hence the test before it.
    SceneObject* resting = panels.empty() ? nullptr : panels.front().get();
    if (resting) resting->setActive(true);
    else engine::log::debug("DisplayCarManager: no resting panel to show", this);
}

// ---- CoasterManager ------------------------------------------------------------------------------

void CoasterManager::describe(engine::TypeBuilder<CoasterManager>& b) {
    using C = CoasterManager;
    b.privateField("coasterController", &C::coasterController)
        .privateField("displayCarManager", &C::displayCarManager)
        .privateField("currentScore", &C::currentScore)
        .privateField("scoreTexts", &C::scoreTexts)
        .privateField("listOfBubbles", &C::listOfBubbles)
        .op("StartGame", &C::StartGame)
        .op("ReseGame", &C::ReseGame)
        .op("AddScore", &C::AddScore)
        .op("ResetScore", &C::ResetScore)
        .op("SetSpeed", &C::SetSpeed)
        .op("ActivateBubbles", &C::ActivateBubbles);
}

// Gives callers a reference they need not test; a missing controller ends the calling operation
// with an exception, and the steps done before it stand.
CoasterControllerOrvask& CoasterManager::ride() {
    if (CoasterControllerOrvask* c = coasterController.get()) return *c;
    throw engine::MissingReference("CoasterManager: no ride controller");
}

DisplayCarManager& CoasterManager::display() {
    if (DisplayCarManager* d = displayCarManager.get()) return *d;
    throw engine::MissingReference("CoasterManager: no car display");
}

void CoasterManager::start() {
    currentScore = 0.0f;
    // Adding nothing still redraws, which puts 0 on the labels in place of their scene text.
    AddScore(0.0f);
    startRoutine(HoldRide());
}

// The wait gives the ride controller time to build: SetSpeed does nothing while no carts are
// registered, so a hold set too early would be lost.
engine::Routine CoasterManager::HoldRide() {
    co_await engine::waitSeconds(kHoldAfterStart);
    ride().SetSpeed(0.0f);
}

// The speed is set before the panel is shown, so a missing ride throws before the display changes.
void CoasterManager::StartGame() {
    engine::log::info("Game Started", this);
    ride().SetSpeed(1.0f);
    display().ShowPanel(0);
}

void CoasterManager::ReseGame() {
    ResetScore();
    ActivateBubbles(true);
    display().ShowPanelNotClose(1);
    // Reset must come before the speed: its rebuild sets the carts to animationSpeed, which would
    // undo a stop made earlier. The 0 then holds the rewound trains until StartGame.
    ride().Reset();
    ride().SetSpeed(0.0f);
}

// The score is a running total, so a negative value takes points away; no lower limit is kept.
void CoasterManager::AddScore(float score) {
    currentScore += score;
    drawScore();
}

void CoasterManager::ResetScore() {
    currentScore = 0.0f;
    drawScore();
}

void CoasterManager::drawScore() {
    // Only the shown text loses its decimals; currentScore keeps them. Adding 0.4 three times
    // shows 0, 1, 1 while the total goes 0.4, 0.8, 1.2.
    const std::string shown = engine::text::fixed(currentScore, 0);
    const std::vector<Ref<engine::Text>> labels = scoreTexts;
    for (const Ref<engine::Text>& l : labels) {
        if (engine::Text* label = l.get()) label->text = shown;
        else engine::log::debug("CoasterManager: a score label is missing", this);
    }
}

// Goes straight to the registered carts and lasts until the next speed change or rebuild.
void CoasterManager::SetSpeed(float speed) { ride().SetSpeed(speed); }

// Switches all listed bubbles alike; ReseGame passes true to bring back those turned off during a
// run.
void CoasterManager::ActivateBubbles(bool activeStade) {
    const std::vector<Ref<SceneObject>> bubbles = listOfBubbles;
    for (const Ref<SceneObject>& b : bubbles) {
        if (SceneObject* bubble = b.get()) bubble->setActive(activeStade);
        else engine::log::debug("CoasterManager: a bubble object is missing", this);
    }
}
