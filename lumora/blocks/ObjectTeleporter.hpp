#pragma once
// Moves its object to a transform's position; the rotation stays.
#include "engine/engine.hpp"

class ObjectTeleporter : public engine::Behaviour {
    ENGINE_COMPONENT(ObjectTeleporter, engine::Behaviour)
public:
    void Teleport(engine::Transform* tp);
};
