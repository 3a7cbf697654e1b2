#pragma once
// Follows the player's position and heading every frame, keeping its own pitch and roll, so that
// whatever hangs under it travels and turns with the player.
#include "engine/engine.hpp"

class RotationOfPlayer : public engine::Behaviour {
    ENGINE_COMPONENT(RotationOfPlayer, engine::Behaviour)
public:
    engine::Ref<engine::SceneObject> player;

protected:
    void update() override;
};
