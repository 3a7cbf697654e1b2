/*
 * Records the world pose at start and checks the height every frame, restoring that pose when it
 * falls below the minimum.
 */
#include "blocks/ResetPosition.hpp"

#include "engine/physics.hpp"

void ResetPosition::describe(engine::TypeBuilder<ResetPosition>& b) {
    using R = ResetPosition;
    b.field("minHeight", &R::minHeight)
        .privateField("startPosition", &R::startPosition)
        .privateField("startRotation", &R::startRotation)
        .field("onReset", &R::onReset);
}

void ResetPosition::start() {
    startPosition = transform().position();
    startRotation = transform().rotation();
}

void ResetPosition::update() {
    // Strictly below: an object exactly at minHeight stays.
    if (transform().position().y < minHeight) ResetToStart();
}

void ResetPosition::ResetToStart() {
    transform().setPosition(startPosition);
    transform().setRotation(startRotation);
    // Listeners see the restored pose, but run before the velocities are cleared.
    onReset.raise();
    // The body is optional; without one, only the pose is reset.
    if (auto* body = getComponent<engine::RigidBody>()) {
        body->velocity = engine::Vec3(0.0f);
        body->angularVelocity = engine::Vec3(0.0f);
    }
}
