#pragma once
// Named event lists: a designer-bound call raises the first entry of the given name.
#include <string>
#include <vector>

#include "engine/engine.hpp"

struct CustomEvents {
    std::string eventName;
    engine::EventList<> customEvents;  // may be absent (empty)

    void remapRefs(const engine::Remap& remap) { engine::remapRefs(customEvents, remap); }
};

class LaunchCustomEvents : public engine::Behaviour {
    ENGINE_COMPONENT(LaunchCustomEvents, engine::Behaviour)
public:
    std::vector<CustomEvents> customEventsList;

    void LaunchCustomEvent(std::string customEventName);
};
