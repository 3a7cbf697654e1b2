#include "bubbles/BubbleBehaviour.hpp"

#include "engine/call.hpp"

void BubbleBehaviour::describe(engine::TypeBuilder<BubbleBehaviour>& b) {
    using B = BubbleBehaviour;
    b.field("OnTouch", &B::OnTouch)
        .field("OnRelease", &B::OnRelease)
        .field("bubbleImage", &B::bubbleImage)
        .field("Hover", &B::Hover)
        .field("bubbleSound", &B::bubbleSound)
        .field("popSound", &B::popSound)
        .field("isTouched", &B::isTouched)
        .op("Touch", &B::Touch)
        .op("Release", &B::Release)
        .op("Toggle", &B::Toggle);
}

void BubbleBehaviour::Touch() {
    if (isTouched) return;
    if (engine::AudioSource* source = bubbleSound.get(); source && popSound) source->playOneShot(popSound);
    isTouched = true;
    OnTouch.raise();
    // A list that released the button again has already hidden the hover object.
    if (!isTouched) return;
    if (engine::SceneObject* hover = Hover.get()) hover->setActive(true);
}

void BubbleBehaviour::Release() {
    if (!isTouched) return;
    isTouched = false;
    OnRelease.raise();
    if (isTouched) return;  // touched again from the list: the hover object stays
    if (engine::SceneObject* hover = Hover.get()) hideHover(*hover);
}

void BubbleBehaviour::Toggle() {
    if (isTouched) Release();
    else Touch();
}

void BubbleBehaviour::onDisabled() { Release(); }

// The animator is found by its registered kind and asked by operation name, as designers bind
// it; its hide ends with the object deactivated (or does nothing when it may not hide).
void BubbleBehaviour::hideHover(engine::SceneObject& hover) {
    for (const auto& c : hover.components()) {
        for (const engine::TypeInfo* t = &c->type(); t; t = t->base) {
            if (t->name != kStateAnimator) continue;
            // Its own dispatch boundary; returns at once after, as the list may change inside.
            if (engine::callByName(c.get(), kAnimatedHide, engine::Arg::none(), "animated hide").found()) return;
        }
    }
    hover.setActive(false);
}
