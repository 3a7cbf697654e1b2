#pragma once
// Teleports the player between the model's viewpoints: a request raises its event list at once
// and moves the player one second later.
#include <vector>

#include "engine/engine.hpp"

class PositionSelectorMaquetaZarendi : public engine::Behaviour {
    ENGINE_COMPONENT(PositionSelectorMaquetaZarendi, engine::Behaviour)
public:
    engine::Ref<engine::SceneObject> player;
    std::vector<engine::Ref<engine::Transform>> posiciones;
    engine::EventList<> onPositionSelected;

    static constexpr double kMoveDelay = 1.0;

    void MoverA(int index);

private:
    engine::Routine MoveAfterDelay(int index);
};
