#pragma once
// Moment 6's manager: places the player at start, shows the shared document when the moment
// begins, and leaves by unloading the scene index it is given.
#include "engine/engine.hpp"

class M6CaredonAP2 : public engine::Behaviour {
    ENGINE_COMPONENT(M6CaredonAP2, engine::Behaviour)
public:
    // Scene data (registered as private).
    engine::Ref<engine::Transform> startPositionPlayer;
    engine::EventList<> OnStartMoment;

    void StartMoment();
    void ExitMoment(int index);

protected:
    void start() override;
};
