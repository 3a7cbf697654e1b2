/*
 * Holds the settings, event lists and running count of one tag entry; the class itself neither
 * matches tags nor compares the count with maxTriggers.
 */
#pragma once
// One per-tag entry of a trigger zone controller.
#include <string>

#include "engine/engine.hpp"

class TriggerEvent {
public:
    std::string triggeringTag = "Player";  // empty: every collider
    int maxTriggers = 1;                   // 0: no limit
    engine::EventList<> onTriggerEnterEvent;
    engine::EventList<> onTriggerStayEvent;
    engine::EventList<> onTriggerExitEvent;
    int currentTriggerCount = 0;

    engine::EventList<>& enterList() { return onTriggerEnterEvent; }
    engine::EventList<>& stayList() { return onTriggerStayEvent; }
    engine::EventList<>& exitList() { return onTriggerExitEvent; }
    // Each of the three lists has to be passed on, since one left out would keep its old
    // references.
    void remapRefs(const engine::Remap& remap) {
        engine::remapRefs(onTriggerEnterEvent, remap);
        engine::remapRefs(onTriggerStayEvent, remap);
        engine::remapRefs(onTriggerExitEvent, remap);
    }
};
