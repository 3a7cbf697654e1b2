/*
 * Clicks and trigger contacts meet in Press, which acts once and then ignores further calls while
 * touched is set. A matching exit or ActiveButton clears that flag.
 */
#include "blocks/TriggerEvents.hpp"

void TriggerEvents::describe(engine::TypeBuilder<TriggerEvents>& b) {
    using T = TriggerEvents;
    b.field("compatibleTag", &T::compatibleTag)
        .field("triggerStay", &T::triggerStay)
        .field("onTriggerEnter", &T::onTriggerEnter)
        .field("onTriggerstay", &T::onTriggerstay)
        .field("onTriggerExit", &T::onTriggerExit)
        .field("touched", &T::touched)
        .field("animator", &T::animator)
        .op("ClicButton", &T::ClicButton)
        .op("ActiveButton", &T::ActiveButton);
}

void TriggerEvents::Press() {
    // touched is set only after the listeners have run, so during the raise it is pressing_ that
    // turns a nested press away.
    if (touched || pressing_) return;
    pressing_ = true;
    onTriggerEnter.raise();
    pressing_ = false;
    touched = true;
    engine::log::info("toco el objeto", this);
    // A missing animator costs only the animation: the event has gone out and the press already
    // counts.
    if (engine::Animator* a = animator.get()) a->play("Clic", 0, 0.0f);
    else engine::log::error("TriggerEvents: no animator to play \"Clic\"", this);
}

void TriggerEvents::ClicButton() { Press(); }

void TriggerEvents::onTriggerEntered(engine::Collider&) { Press(); }

void TriggerEvents::onTriggerStaying(engine::Collider& other) {
    if (triggerStay && other.sceneObject().tag() == compatibleTag) onTriggerstay.raise();
}

void TriggerEvents::onTriggerExited(engine::Collider& other) {
    if (other.sceneObject().tag() != compatibleTag) return;
    // Exit listeners still see touched as true, because it is cleared after the raise.
    onTriggerExit.raise();
    touched = false;
}

void TriggerEvents::ActiveButton() {
    touched = false;
    engine::log::info("Touched se restableció, listo para tocar de nuevo", this);
}
