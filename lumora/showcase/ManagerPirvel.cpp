/*
 * Drives the main scene from three flags that the menu button and the scene's operations share.
 * start restores the mock-up and then either reopens the 3D interactions or sets up the scanner
 * button. After that, each menu press first switches the canvas through ShowButtons or HideButtons
 * and then lets ShowButtonScannerOrHide derive the scanner from the flags just written, so that
 * order matters. References that are unset are skipped, and the flags still change in most of
 * those cases.
 */
#include "showcase/ManagerPirvel.hpp"

#include <string>

#include "engine/input.hpp"
#include "engine/prefs.hpp"
#include "showcase/MockupPreferences.hpp"

using engine::log::debug;

void ManagerPirvel::describe(engine::TypeBuilder<ManagerPirvel>& b) {
    b.field("isActiveHandScanner", &ManagerPirvel::isActiveHandScanner)
        .field("changeScene", &ManagerPirvel::changeScene)
        .field("interactions3D", &ManagerPirvel::interactions3D)
        .field("buttonScanner", &ManagerPirvel::buttonScanner)
        .field("transformMockup", &ManagerPirvel::transformMockup)
        .field("uiCanvasConfiguration", &ManagerPirvel::uiCanvasConfiguration)
        .field("goBackBubbleTouch", &ManagerPirvel::goBackBubbleTouch)
        .privateField("areButtonsVisible", &ManagerPirvel::areButtonsVisible)
        .privateField("configurationEnabled", &ManagerPirvel::configurationEnabled)
        .privateField("clicButton", &ManagerPirvel::clicButton)
        .op("LoadTransformMockup", &ManagerPirvel::LoadTransformMockup)
        .op("ShowButtonScannerOrHide", &ManagerPirvel::ShowButtonScannerOrHide)
        .op("SetBool", &ManagerPirvel::SetBool)
        .op("interactions3DShow", &ManagerPirvel::interactions3DShow)
        .op("ShowFade", &ManagerPirvel::ShowFade)
        .op("ResetSavedPreferences", &ManagerPirvel::ResetSavedPreferences);
}

// The signal is reached through the Bubble class, not one bubble, so a single registration covers
// whichever bubble raises it. It must be paired with the removal in onDisabled, using the same
// object and method.
void ManagerPirvel::onEnabled() { Bubble::OnValidateAnswer->add(this, &ManagerPirvel::interactions3DHide); }

void ManagerPirvel::onDisabled() { Bubble::OnValidateAnswer->remove(this, &ManagerPirvel::interactions3DHide); }

void ManagerPirvel::start() {
    LoadTransformMockup();
    // ManagerPirvelMoment1::ResetGame stores 1 before it loads this scene. A missing key reads 0
    // and takes the ordinary path below; on the way back the scanner button is left as the scene
    // has it.
    if (engine::preferences().getInt(showcase::kGoback, 0) == 1) {
        if (engine::SceneObject* interactions = interactionsObject("coming back")) interactions->setActive(true);
        if (engine::SceneObject* back = goBackBubbleTouch.get()) back->setActive(true);
        else debug("ManagerPirvel: no goBackBubbleTouch, skipped", this);
        return;
    }
    ShowButtonScannerOrHide();
}

void ManagerPirvel::update() {
    if (!engine::Input::current().getButtonDown(engine::ControllerButton::Menu)) return;
    engine::log::info("Menu button pressed", this);
    // From the initial flags, the first press shows the canvas and hides the scanner, leaving
    // isActiveHandScanner false. The second press finds both flags true, hides the canvas and
    // shows the scanner again, which restores the starting state. While the 3D interactions are
    // shown, ShowButtons returns early and the canvas stays as it was.
    if (areButtonsVisible && configurationEnabled) HideButtons();
    else ShowButtons();
    ShowButtonScannerOrHide();
}

void ManagerPirvel::LoadTransformMockup() {
    engine::Transform* mockup = transformMockup.get();
    if (!mockup) {
        debug("ManagerPirvel: no transformMockup, load skipped", this);
        return;
    }
    showcase::loadMockup(*mockup, this);
}

engine::SceneObject* ManagerPirvel::interactionsObject(const char* step) {
    if (engine::Animator* animator = interactions3D.get()) return &animator->sceneObject();
    debug(std::string("ManagerPirvel: no interactions3D, ") + step + " skipped", this);
    return nullptr;
}

// Without the 3D interactions they count as hidden, so the menu still works.
bool ManagerPirvel::interactionsShown(const char* step) {
    engine::SceneObject* interactions = interactionsObject(step);
    return interactions && interactions->activeInHierarchy();
}

void ManagerPirvel::setScanner(bool active) {
    if (engine::SceneObject* scanner = buttonScanner.get()) scanner->setActive(active);
    else debug("ManagerPirvel: no buttonScanner, skipped", this);
}

void ManagerPirvel::ShowButtons() {
    if (interactionsShown("its test")) return;
    if (engine::SceneObject* canvas = uiCanvasConfiguration.get()) canvas->setActive(true);
    else debug("ManagerPirvel: no uiCanvasConfiguration, skipped", this);
    areButtonsVisible = true;
    configurationEnabled = true;
}

void ManagerPirvel::HideButtons() {
    if (engine::SceneObject* canvas = uiCanvasConfiguration.get()) canvas->setActive(false);
    else debug("ManagerPirvel: no uiCanvasConfiguration, skipped", this);
    areButtonsVisible = false;
    configurationEnabled = false;
}

// Picks one of three cases: scanner already clicked, canvas just opened, or everything else. The
// tests of buttonScanner before setScanner keep an unset reference from writing a debug line on
// every menu press.
void ManagerPirvel::ShowButtonScannerOrHide() {
    if (clicButton) {
        if (buttonScanner) setScanner(false);
        return;
    }
    // True right after ShowButtons opened the canvas. Returning here keeps configurationEnabled
    // true, which the next press needs in order to choose HideButtons.
    if (isActiveHandScanner && areButtonsVisible) {
        if (buttonScanner) setScanner(false);
        isActiveHandScanner = false;
        return;
    }
    if (!interactionsShown("its test") && buttonScanner) setScanner(true);
    configurationEnabled = false;
    isActiveHandScanner = true;
}

// Once clicButton is set, ShowButtonScannerOrHide can only hide the scanner, while the menu button
// still toggles the canvas.
void ManagerPirvel::SetBool() {
    clicButton = true;
    setScanner(false);
}

void ManagerPirvel::interactions3DShow() {
    if (engine::SceneObject* interactions = interactionsObject("show")) interactions->setActive(true);
    configurationEnabled = false;
    isActiveHandScanner = true;
    // Clears areButtonsVisible as well, so the first menu press after the interactions are gone
    // opens the canvas again.
    HideButtons();
}

// Plays a state and leaves the object's active flag alone, so interactionsShown goes on answering
// true until something deactivates the object.
void ManagerPirvel::interactions3DHide(Bubble*) {
    if (engine::Animator* animator = interactions3D.get()) animator->play("hide");
    else debug("ManagerPirvel: no interactions3D, \"hide\" skipped", this);
}

void ManagerPirvel::ShowFade(int pointSelected) {
    ChangeScene* change = changeScene.get();
    if (!change) {
        debug("ManagerPirvel: no changeScene, ShowFade skipped", this);
        return;
    }
    change->LoadScene(kPointScene);
    // Both managers in ManagerPirvelMoment.cpp read this number in awake as an index into their
    // lists, so it counts from 0.
    engine::preferences().setInt(showcase::kPointSelected, pointSelected);
}

// Removes only the return flag and the chosen point; the mock-up's position and scale stay stored.
// The reloaded scene then reads 0 for the return flag and starts with the scanner path.
void ManagerPirvel::ResetSavedPreferences() {
    engine::Preferences& prefs = engine::preferences();
    prefs.remove(showcase::kGoback);
    prefs.remove(showcase::kPointSelected);
    runtime().loadScene(kMainScene, engine::LoadMode::Single);
}
