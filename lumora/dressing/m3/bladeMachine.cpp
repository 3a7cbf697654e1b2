/*
 * Deactivates the whole object behind an entering collider when its tag matches; nothing here
 * reactivates it.
 */
#include "dressing/m3/bladeMachine.hpp"

void bladeMachine::describe(engine::TypeBuilder<bladeMachine>& b) {
    b.privateField("tagToDeactivate", &bladeMachine::tagToDeactivate);
}

void bladeMachine::onTriggerEntered(engine::Collider& other) {
    if (other.sceneObject().compareTag(tagToDeactivate)) other.sceneObject().setActive(false);
}
