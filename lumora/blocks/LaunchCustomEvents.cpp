#include "blocks/LaunchCustomEvents.hpp"

void LaunchCustomEvents::describe(engine::TypeBuilder<LaunchCustomEvents>& b) {
    b.field("customEventsList", &LaunchCustomEvents::customEventsList)
        .op("LaunchCustomEvent", &LaunchCustomEvents::LaunchCustomEvent);
}

void LaunchCustomEvents::LaunchCustomEvent(std::string customEventName) {
    if (nesting_ >= kMaxNesting) {
        engine::log::error("LaunchCustomEvent: '" + customEventName + "' launched from inside itself too deeply; skipped",
                           this);
        return;
    }
    for (std::size_t i = 0; i < customEventsList.size(); ++i) {
        if (customEventsList[i].eventName != customEventName) continue;
        // The list raises over its own snapshot, so listeners may change the entries.
        ++nesting_;
        customEventsList[i].customEvents.raise();
        --nesting_;
        // After the listeners, so what they log comes first.
        engine::log::info("Evento encontrado y ejecutado: " + customEventName, this);
        return;
    }
    engine::log::warning("No se encuentra el evento: " + customEventName, this);
}
