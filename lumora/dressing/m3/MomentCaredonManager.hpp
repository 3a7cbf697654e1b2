#pragma once
// Moment 3's manager: places the player at start and shows the shared document when the moment
// begins; enters and leaves moments through the scene loader (its own exit is scene index 2).
#include "engine/engine.hpp"

class MomentCaredonManager : public engine::Behaviour {
    ENGINE_COMPONENT(MomentCaredonManager, engine::Behaviour)
public:
    static constexpr int kOwnSceneIndex = 2;

    // Scene data (registered as private).
    engine::Ref<engine::Transform> startPositionPlayer;
    engine::EventList<> OnStartMoment;

    void StartMoment();
    void ExitMoment();
    void ExitMomentCustom(int index);
    void EnterMomentCustom(int index);
    void DocDesact(bool parameter);
    void SelectCharacter(int index);
    void DesactHuman();
    void AutoDestroy(engine::SceneObject* go);

protected:
    void start() override;
};
