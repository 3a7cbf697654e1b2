/*
 * Resolves the scene reference to an interactable view on waking, subscribes to its state changes
 * while enabled, and logs four transitions between neighbouring states.
 */
#include "dressing/m8/positiontest.hpp"

void positiontest::describe(engine::TypeBuilder<positiontest>& b) {
    b.privateField("_interactableView", &positiontest::_interactableView);
}

// This must come before onEnabled, which subscribes through the resolved reference.
void positiontest::awake() { InteractableView = _interactableView.as<engine::InteractableView>(); }

void positiontest::onEnabled() {
    if (engine::InteractableView* v = InteractableView.get()) v->stateChanged.add(this, &positiontest::HandleStateChanged);
    else engine::log::debug("positiontest: nothing to watch", this);
}

void positiontest::onDisabled() {
    // Removes the same object and method pair that onEnabled added, so a disabled component is no
    // longer notified.
    if (engine::InteractableView* v = InteractableView.get())
        v->stateChanged.remove(this, &positiontest::HandleStateChanged);
}

void positiontest::HandleStateChanged(engine::InteractableState previous, engine::InteractableState current) {
    using S = engine::InteractableState;
    // Other transitions, such as Normal straight to Select, log nothing.
    if (current == S::Select && previous == S::Hover) engine::log::info("Agarrado", this);
    else if (current == S::Hover && previous == S::Select) engine::log::info("No Agarrado", this);
    else if (current == S::Hover && previous == S::Normal) engine::log::info("Hover", this);
    else if (current == S::Normal && previous == S::Hover) engine::log::info("No Hover", this);
}
