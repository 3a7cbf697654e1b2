#include "dressing/m8/LockPositionOnCollision.hpp"

void LockPositionOnCollision::describe(engine::TypeBuilder<LockPositionOnCollision>&) {}

// A contact can come before the first frame's update; the object must then stay where it
// started, not jump to the origin.
void LockPositionOnCollision::start() { lastPosition_ = transform().position(); }

void LockPositionOnCollision::update() {
    if (isColliding_) transform().setPosition(lastPosition_);
    else lastPosition_ = transform().position();
}
