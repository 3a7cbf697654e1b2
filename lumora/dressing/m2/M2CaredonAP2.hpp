#pragma once
// Moment 2's manager: places the player and hides the shared document at start; enters other
// moments and leaves its own (scene index 1) through the scene loader, showing the document again.
#include "engine/engine.hpp"

class M2CaredonAP2 : public engine::Behaviour {
    ENGINE_COMPONENT(M2CaredonAP2, engine::Behaviour)
public:
    static constexpr int kOwnSceneIndex = 1;

    engine::Ref<engine::Transform> startPositionPlayer;  // scene data (registered as private)
    engine::EventList<> OnStartMoment;

    void StartMoment();
    void ExitMoment();
    void EnterMomentCustom(int index);
    void DocDesact(bool parameter);
    void SelectCharacter(int index);
    void ActivateItem(engine::SceneObject* item);

protected:
    void start() override;
};
