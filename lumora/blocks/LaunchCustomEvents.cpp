#include "blocks/LaunchCustomEvents.hpp"

void LaunchCustomEvents::describe(engine::TypeBuilder<LaunchCustomEvents>& b) {
    b.field("customEventsList", &LaunchCustomEvents::customEventsList)
        .op("LaunchCustomEvent", &LaunchCustomEvents::LaunchCustomEvent);
}

void LaunchCustomEvents::LaunchCustomEvent(std::string customEventName) {
    for (std::size_t i = 0; i < customEventsList.size(); ++i) {
        if (customEventsList[i].eventName != customEventName) continue;
        // The list raises over its own snapshot, so listeners may change the entries; an entry
        // that launches itself is cut by the list's own nesting limit.
        customEventsList[i].customEvents.raise();
        // After the listeners, so what they log comes first.
        engine::log::info("Evento encontrado y ejecutado: " + customEventName, this);
        return;
    }
    engine::log::warning("No se encuentra el evento: " + customEventName, this);
}
