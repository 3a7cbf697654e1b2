#pragma once
// Raises one event list each time the component becomes enabled and another each time it stops.
#include "engine/engine.hpp"

class EnableEvents : public engine::Behaviour {
    ENGINE_COMPONENT(EnableEvents, engine::Behaviour)
public:
    engine::EventList<> onEnable;
    engine::EventList<> onDisable;

protected:
    void onEnabled() override;
    void onDisabled() override;
};
