#pragma once
// The showcase's main scene: restores the stored mock-up, toggles the configuration canvas and
// the scanner button with the controller's menu button, shows the 3D interactions (hidden again
// by every popped quiz bubble), and goes to the point scene with the chosen point stored.
#include "bubbles/Bubble.hpp"
#include "engine/animation.hpp"
#include "engine/engine.hpp"
#include "shell/ChangeScene.hpp"

class ManagerPirvel : public engine::Behaviour {
    ENGINE_COMPONENT(ManagerPirvel, engine::Behaviour)
public:
    bool isActiveHandScanner = true;
    engine::Ref<ChangeScene> changeScene;
    engine::Ref<engine::Animator> interactions3D;
    engine::Ref<engine::SceneObject> buttonScanner;
    engine::Ref<engine::Transform> transformMockup;
    engine::Ref<engine::SceneObject> uiCanvasConfiguration;
    engine::Ref<engine::SceneObject> goBackBubbleTouch;

    static constexpr int kPointScene = 1;
    static constexpr int kMainScene = 0;

    void LoadTransformMockup();
    void ShowButtonScannerOrHide();
    void SetBool();
    void interactions3DShow();
    void interactions3DHide(Bubble* bubble);
    void ShowFade(int pointSelected);
    void ResetSavedPreferences();

    bool buttonsVisible() const { return areButtonsVisible; }
    bool configurationOn() const { return configurationEnabled; }
    bool scannerClicked() const { return clicButton; }

protected:
    void onEnabled() override;
    void onDisabled() override;
    void start() override;
    void update() override;

private:
    bool areButtonsVisible = false;
    bool configurationEnabled = false;
    bool clicButton = false;

    void ShowButtons();
    void HideButtons();
    // The object that carries interactions3D; null (with a debug line) when unset.
    engine::SceneObject* interactionsObject(const char* step);
    bool interactionsShown(const char* step);
    void setScanner(bool active);
};
