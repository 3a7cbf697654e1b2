#pragma once
// A trigger volume that switches off the objects of one tag that touch it.
#include <string>

#include "engine/engine.hpp"
#include "engine/physics.hpp"

class bladeMachine : public engine::Behaviour {
    ENGINE_COMPONENT(bladeMachine, engine::Behaviour)
public:
    // Scene data (registered as private).
    std::string tagToDeactivate;

protected:
    void onTriggerEntered(engine::Collider& other) override;
};
