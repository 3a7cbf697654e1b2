/*
 * Passes the engine's enabled and disabled callbacks straight on to the two event lists, keeping
 * no state.
 */
#include "blocks/EnableEvents.hpp"

void EnableEvents::describe(engine::TypeBuilder<EnableEvents>& b) {
    b.field("onEnable", &EnableEvents::onEnable).field("onDisable", &EnableEvents::onDisable);
}

void EnableEvents::onEnabled() { onEnable.raise(); }

void EnableEvents::onDisabled() { onDisable.raise(); }
