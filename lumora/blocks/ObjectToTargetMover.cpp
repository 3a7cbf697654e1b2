/*
 * Moves the object by a share of the remaining gap each frame while isMoving is set, so it slows
 * as it nears the goal. MoveToTarget sets the flag, and update clears it on arrival.
 */
#include "blocks/ObjectToTargetMover.hpp"

#include <algorithm>

void ObjectToTargetMover::describe(engine::TypeBuilder<ObjectToTargetMover>& b) {
    using O = ObjectToTargetMover;
    b.field("target", &O::target)
        .field("speed", &O::speed)
        .field("stoppingDistance", &O::stoppingDistance)
        .privateField("isMoving", &O::isMoving)
        .field("OnStartMovement", &O::OnStartMovement)
        .field("OnStopMovement", &O::OnStopMovement)
        .field("OnChangeTatget", &O::OnChangeTatget)
        .op("MoveToTarget", &O::MoveToTarget)
        .op("SetTarget", &O::SetTarget);
}

void ObjectToTargetMover::MoveToTarget() {
    if (!target) return;
    isMoving = true;
    OnStartMovement.raise();
}

void ObjectToTargetMover::SetTarget(engine::Transform* newTarget) {
    // isMoving is untouched, so a glide under way turns to the new target; with a null one it
    // waits and resumes once a target is set.
    target = engine::Ref<engine::Transform>(newTarget);
    OnChangeTatget.raise();
}

void ObjectToTargetMover::update() {
    engine::Transform* t = target.get();
    if (!isMoving || !t) return;
    // A rate that is not a number moves nothing rather than writing NaN into the position.
    const float f = speed * engine::Time::deltaTime();
    // Speed 5 at 0.02 s gives 0.1, so a gap of 10 shrinks to 9. The cap at 1 prevents overshooting
    // the goal.
    const float fraction = f > 0.0f ? std::min(f, 1.0f) : 0.0f;
    const engine::Vec3 p = transform().position();
    const engine::Vec3 goal = t->position();
    transform().setPosition(p + (goal - p) * fraction);
    if (glm::distance(transform().position(), goal) < stoppingDistance) {
        // Cleared before raising, so a listener may call MoveToTarget again.
        isMoving = false;
        OnStopMovement.raise();
    }
}
