/*
 * Holds the tag filter, limit, running count and three event lists that the zone templates read
 * through the accessors below.
 */
#pragma once
// One per-tag entry of a collision zone controller.
#include <string>

#include "engine/engine.hpp"

class CollisionEvent {
public:
    std::string triggeringTag = "Player";  // empty: every collider
    int maxTriggers = 1;                   // 0: no limit
    engine::EventList<> onCollisionEnterEvent;
    engine::EventList<> onCollisionStayEvent;
    engine::EventList<> onCollisionExitEvent;
    // Raised by zoneEnter only while a limit is set; stay and exit events stop too once it reaches
    // maxTriggers.
    int currentTriggerCount = 0;

    engine::EventList<>& enterList() { return onCollisionEnterEvent; }
    engine::EventList<>& stayList() { return onCollisionStayEvent; }
    engine::EventList<>& exitList() { return onCollisionExitEvent; }
    // Each list needs its own call here, including any list added later.
    void remapRefs(const engine::Remap& remap) {
        engine::remapRefs(onCollisionEnterEvent, remap);
        engine::remapRefs(onCollisionStayEvent, remap);
        engine::remapRefs(onCollisionExitEvent, remap);
    }
};
