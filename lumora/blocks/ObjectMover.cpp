/*
 * Steps the object's height by speed times frame time and flips direction at the limits, leaving x
 * and z as they are.
 */
#include "blocks/ObjectMover.hpp"

void ObjectMover::describe(engine::TypeBuilder<ObjectMover>& b) {
    using O = ObjectMover;
    b.field("moveSpeed", &O::moveSpeed)
        .field("upperLimit", &O::upperLimit)
        .field("lowerLimit", &O::lowerLimit)
        .privateField("movingUp", &O::movingUp);
}

void ObjectMover::update() {
    const engine::Vec3 p = transform().position();
    const float step = moveSpeed * engine::Time::deltaTime();
    const float y = movingUp ? p.y + step : p.y - step;
    // From 9.95 going up with a step of 0.1, y becomes 10.05: that height is kept and the next
    // frame goes down.
    if (movingUp && upperLimit <= y) movingUp = false;
    else if (!movingUp && lowerLimit >= y) movingUp = true;
    transform().setPosition(engine::Vec3(p.x, y, p.z));
}
