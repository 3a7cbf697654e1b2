#pragma once
// Raises one event list when two objects come within a distance of each other and another when
// they move apart again.
#include "engine/engine.hpp"

class MeasureDistanceEvent : public engine::Behaviour {
    ENGINE_COMPONENT(MeasureDistanceEvent, engine::Behaviour)
public:
    engine::Ref<engine::Transform> objectA;
    engine::Ref<engine::Transform> objectB;
    float triggerDistance = 5.0f;
    engine::EventList<> onDistanceReached;
    engine::EventList<> onDistanceLost;

    bool withinDistance() const { return isWithinDistance; }

protected:
    void update() override;

private:
    bool isWithinDistance = false;
};
