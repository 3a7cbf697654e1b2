#pragma once
// Raises an event list and removes its own object a moment (0.1 s) later; the object works
// normally until then.
#include "engine/engine.hpp"

class DestroyObject : public engine::Behaviour {
    ENGINE_COMPONENT(DestroyObject, engine::Behaviour)
public:
    // Scene data (registered as private).
    engine::EventList<> onDestroy;

    static constexpr double kDelay = 0.1;

    void DestroyThisObject();

private:
    bool raising_ = false;  // a listener asking again would never end
};
