#pragma once
// What the trigger and collision zone controllers share: per-tag entries with enter, stay and
// exit lists and an execution limit. An entry type provides triggeringTag, maxTriggers,
// currentTriggerCount and enterList() / stayList() / exitList().
#include <string>
#include <vector>

#include "engine/engine.hpp"

namespace blocks {

template <class Entry>
bool zoneMatches(const Entry& e, const engine::SceneObject& other) {
    return e.triggeringTag.empty() || other.compareTag(e.triggeringTag);
}

template <class Entry>
bool zoneUsedUp(const Entry& e) {
    return e.maxTriggers != 0 && e.currentTriggerCount >= e.maxTriggers;
}

// Entries are walked by index: a listener may change the list or disable the zone (which may
// reset the counts) while it is walked.
template <class Entry>
void zoneEnter(std::vector<Entry>& entries, const engine::SceneObject& other, const engine::EventList<>& onComplete,
               const std::string& limitMessage, const engine::Object* context) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!zoneMatches(entries[i], other)) continue;
        if (entries[i].maxTriggers != 0) {
            if (entries[i].currentTriggerCount >= entries[i].maxTriggers) continue;
            ++entries[i].currentTriggerCount;  // counted before the listeners run
        }
        const std::string tag = entries[i].triggeringTag;
        entries[i].enterList().raise();
        if (i >= entries.size() || !zoneUsedUp(entries[i])) continue;
        engine::log::info(limitMessage + tag, context);
        onComplete.raise();
    }
}

template <class Entry>
void zoneStay(std::vector<Entry>& entries, const engine::SceneObject& other) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (zoneMatches(entries[i], other) && !zoneUsedUp(entries[i])) entries[i].stayList().raise();
}

template <class Entry>
void zoneExit(std::vector<Entry>& entries, const engine::SceneObject& other) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (zoneMatches(entries[i], other) && !zoneUsedUp(entries[i])) entries[i].exitList().raise();
}

template <class Entry>
void zoneResetCounts(std::vector<Entry>& entries) {
    for (Entry& e : entries) e.currentTriggerCount = 0;
}

}  // namespace blocks
