#pragma once
// The showcase's point scene and the scenes entered after the choice: the point manager places
// the player at the chosen point, shows its content and loads moment scenes by number; the
// panel placer puts the scene's panel at the chosen point. Both read "pointSelected".
#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/engine.hpp"

class ManagerPirvelMoment1 : public engine::Behaviour {
    ENGINE_COMPONENT(ManagerPirvelMoment1, engine::Behaviour)
public:
    int selectedPoint = -1;
    std::vector<engine::Ref<engine::Transform>> pointsReference;

private:
    engine::Ref<engine::Transform> playerPositionNew;

public:
    std::vector<engine::Ref<engine::SceneObject>> moments;
    std::vector<engine::Ref<engine::Animator>> animators;
    // Raised with the moment number by LoadMoment; nothing in the system listens.
    static engine::Static<engine::Signal<int>> OnMomentChange;

    static constexpr const char* kPlayerTag = "Player";
    static constexpr int kMainScene = 0;
    static std::string momentSceneName(int moment);

    void PositionPlayerInPointSelected(int pointSelected);
    void LoadMoment(int moment);
    void UnloadMoment(int moment);
    void ResetGame();

protected:
    void awake() override;

private:
    void playState(std::size_t entry, const char* state);
};

class ManagerPirvelMoment2 : public engine::Behaviour {
    ENGINE_COMPONENT(ManagerPirvelMoment2, engine::Behaviour)
public:
    int selectedPoint = -1;
    std::vector<engine::Ref<engine::Transform>> positionPanelReferences;

    static constexpr const char* kPanelTag = "UIGame";
    static constexpr double kDelay = 0.5;
    static constexpr int kMainScene = 0;

    void PositionPanelInPointSelected(int pointSelected);
    void goToMainScene();

protected:
    void awake() override;

private:
    engine::Ref<engine::Transform> positionPanelNew;
    engine::Routine DelayedSceneLoad();
};
