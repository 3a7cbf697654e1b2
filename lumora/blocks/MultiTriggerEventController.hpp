#pragma once
// Per-tag event lists with execution limits for the trigger contacts of its object.
#include <vector>

#include "blocks/TriggerEvent.hpp"
#include "engine/engine.hpp"
#include "engine/physics.hpp"

class MultiTriggerEventController : public engine::Behaviour {
    ENGINE_COMPONENT(MultiTriggerEventController, engine::Behaviour)
public:
    std::vector<TriggerEvent> triggerEvents;
    bool resetTriggerCountOndisable = false;
    engine::EventList<> OnCompleteCount;  // may be absent

    static constexpr const char* kLimitMessage =
        "El evento de entrada de disparador ha alcanzado su límite de ejecuciones para el tag: ";

protected:
    void onTriggerEntered(engine::Collider& other) override;
    void onTriggerStaying(engine::Collider& other) override;
    void onTriggerExited(engine::Collider& other) override;
    void onDisabled() override;
};
