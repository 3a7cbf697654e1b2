/*
 * Switches objects on and off from a single stored flag, not from their own active state.
 */
#include "blocks/ObjectsToggleActivation.hpp"

void ObjectsToggleActivation::describe(engine::TypeBuilder<ObjectsToggleActivation>& b) {
    b.privateField("parameter", &ObjectsToggleActivation::parameter)
        .op("ToggleObject", &ObjectsToggleActivation::ToggleObject);
}

void ObjectsToggleActivation::ToggleObject(engine::SceneObject* objectToToggle) {
    if (!objectToToggle) {
        engine::log::debug("ObjectsToggleActivation: no object to toggle; skipped", this);
        return;
    }
    // Shared by all objects passed in: toggling A, then B, deactivates A and activates B.
    parameter = !parameter;
    objectToToggle->setActive(parameter);
}
