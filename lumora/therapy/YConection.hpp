#pragma once
// Joins two conditions with a logical AND: two flags set from outside, and an event list raised
// on each check while both hold.
#include "engine/engine.hpp"

class YConection : public engine::Behaviour {
    ENGINE_COMPONENT(YConection, engine::Behaviour)
public:
    // Scene data (registered as private).
    bool conditionOne = false;
    bool conditionTwo = false;

    engine::EventList<> onConditionMet;

    void SetConditionOne(bool value);
    void SetConditionTwo(bool value);
    void CheckConditions();

private:
    bool raising_ = false;  // a listener checking again would never end
};
