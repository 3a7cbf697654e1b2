/*
 * Hands each collision callback, with the other collider's object, to the shared zone functions,
 * which work on this component's collisionEvents list. Enter also passes the completion list and
 * the limit text; stay and exit need only the list and the object. The entries are the shared
 * state between the three callbacks and the optional reset on disable.
 */
#include "blocks/MultiCollisionEventController.hpp"

#include "blocks/ContactZone.hpp"

void MultiCollisionEventController::describe(engine::TypeBuilder<MultiCollisionEventController>& b) {
    using C = MultiCollisionEventController;
    b.field("collisionEvents", &C::collisionEvents)
        .field("resetTriggerCountOndisable", &C::resetTriggerCountOndisable)
        .field("OnCompleteCount", &C::OnCompleteCount);
}

// The tag is the other collider's: a child collider of a body carries its own tag.
void MultiCollisionEventController::onCollisionEntered(const engine::Collision& collision) {
    // A contact may arrive without a collider; it is ignored, since there is no object to pass on.
    if (!collision.collider) return;
    blocks::zoneEnter(collisionEvents, collision.collider->sceneObject(), OnCompleteCount, kLimitMessage, this);
}

void MultiCollisionEventController::onCollisionStaying(const engine::Collision& collision) {
    if (collision.collider) blocks::zoneStay(collisionEvents, collision.collider->sceneObject());
}

void MultiCollisionEventController::onCollisionExited(const engine::Collision& collision) {
    if (collision.collider) blocks::zoneExit(collisionEvents, collision.collider->sceneObject());
}

void MultiCollisionEventController::onDisabled() {
    if (resetTriggerCountOndisable) blocks::zoneResetCounts(collisionEvents);
}
