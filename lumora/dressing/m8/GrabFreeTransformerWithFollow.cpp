/*
 * Copies the follow target's position and rotation onto the transform stored by initialize; the
 * frame update and the toolkit's callback share this one step.
 */
#include "dressing/m8/GrabFreeTransformerWithFollow.hpp"

void GrabFreeTransformerWithFollow::describe(engine::TypeBuilder<GrabFreeTransformerWithFollow>& b) {
    b.privateField("_followTarget", &GrabFreeTransformerWithFollow::_followTarget);
}

void GrabFreeTransformerWithFollow::initialize(engine::Grabbable& grabbable) {
    _grabbableTransform = engine::Ref<engine::Transform>(&grabbable.transform());
}

void GrabFreeTransformerWithFollow::updateTransform() {
    engine::Transform* target = _followTarget.get();
    engine::Transform* grabbed = _grabbableTransform.get();
    // Nothing moves until initialize has run and a target is set.
    if (!target || !grabbed) return;
    grabbed->setPosition(target->position());
    grabbed->setRotation(target->rotation());
}
