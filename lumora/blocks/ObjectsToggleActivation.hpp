#pragma once
// Flips one flag per call and applies it to the object passed in (the first call deactivates).
#include "engine/engine.hpp"

class ObjectsToggleActivation : public engine::Behaviour {
    ENGINE_COMPONENT(ObjectsToggleActivation, engine::Behaviour)
public:
    void ToggleObject(engine::SceneObject* objectToToggle);

private:
    bool parameter = true;
};
