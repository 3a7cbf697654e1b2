#pragma once
// Raises its event list 2.5 s of game time after each request; requests overlap freely.
#include "engine/engine.hpp"

class onDelayFinished : public engine::Behaviour {
    ENGINE_COMPONENT(onDelayFinished, engine::Behaviour)
public:
    static constexpr double kDelay = 2.5;

    engine::EventList<> onDelayFinishedEvent;  // designer-set, registered private; may be absent

    void DelayFinished();

private:
    engine::Routine Delay();
};
