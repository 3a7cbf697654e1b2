#include "blocks/MeasureDistanceEvent.hpp"

void MeasureDistanceEvent::describe(engine::TypeBuilder<MeasureDistanceEvent>& b) {
    using M = MeasureDistanceEvent;
    b.field("objectA", &M::objectA)
        .field("objectB", &M::objectB)
        .field("triggerDistance", &M::triggerDistance)
        .field("onDistanceReached", &M::onDistanceReached)
        .field("onDistanceLost", &M::onDistanceLost)
        .privateField("isWithinDistance", &M::isWithinDistance);
}

void MeasureDistanceEvent::update() {
    engine::Transform* a = objectA.get();
    engine::Transform* b = objectB.get();
    if (!a || !b) return;
    const bool within = glm::distance(a->position(), b->position()) <= triggerDistance;
    // The state is taken before the listeners run, so one that moves the objects is seen next frame.
    const bool was = isWithinDistance;
    isWithinDistance = within;
    if (within && !was) onDistanceReached.raise();
    else if (!within && was) onDistanceLost.raise();
}
