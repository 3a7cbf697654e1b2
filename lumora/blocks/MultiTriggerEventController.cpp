/*
 * Routes trigger contacts to the same zone functions that collisions use, but over a list of
 * TriggerEvent entries. Enter, stay and exit all act on that one list, and enter alone carries the
 * completion list and the limit text.
 */
#include "blocks/MultiTriggerEventController.hpp"

#include "blocks/ContactZone.hpp"

void MultiTriggerEventController::describe(engine::TypeBuilder<MultiTriggerEventController>& b) {
    using C = MultiTriggerEventController;
    b.field("triggerEvents", &C::triggerEvents)
        .field("resetTriggerCountOndisable", &C::resetTriggerCountOndisable)
        .field("OnCompleteCount", &C::OnCompleteCount);
}

// The collider comes by reference, so no null test is needed here.
void MultiTriggerEventController::onTriggerEntered(engine::Collider& other) {
    blocks::zoneEnter(triggerEvents, other.sceneObject(), OnCompleteCount, kLimitMessage, this);
}

void MultiTriggerEventController::onTriggerStaying(engine::Collider& other) {
    blocks::zoneStay(triggerEvents, other.sceneObject());
}

void MultiTriggerEventController::onTriggerExited(engine::Collider& other) {
    blocks::zoneExit(triggerEvents, other.sceneObject());
}

void MultiTriggerEventController::onDisabled() {
    // Without the flag, the counts carry over to the next enable.
    if (resetTriggerCountOndisable) blocks::zoneResetCounts(triggerEvents);
}

