#pragma once
// Writes the distance between two objects into a rich-text label: green inside the allowed
// range, red outside it.
#include <string>

#include "engine/engine.hpp"
#include "engine/ui.hpp"

class DistanceCalculator : public engine::Behaviour {
    ENGINE_COMPONENT(DistanceCalculator, engine::Behaviour)
public:
    // Designer-set, registered private.
    engine::Ref<engine::SceneObject> objectOne;
    engine::Ref<engine::SceneObject> objectTwo;
    float maxDistance = 10.0f;
    float minDistance = 2.0f;
    float distanceMultiplier = 1.0f;
    engine::Ref<engine::Text> textDistance;
    std::string metricSystem = "m";

    void CalculateDistance();
    void SetTargetPosition(engine::SceneObject* target);

protected:
    void update() override;
};
