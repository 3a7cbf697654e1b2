/*
 * Turns calls made by name from animation clips into designer event lists, one for the end of a
 * clip and others chosen by index.
 */
#include "dressing/m0/MyAnimationEventReceiver.hpp"

void MyAnimationEventReceiver::describe(engine::TypeBuilder<MyAnimationEventReceiver>& b) {
    using S = MyAnimationEventReceiver;
    b.field("OnEndAnimation", &S::OnEndAnimation)
        .field("AnimationEvents", &S::AnimationEvents)
        .op("OnAnimationEnd", &S::OnAnimationEnd)
        .op("AnimationEvent", &S::AnimationEvent);
}

void MyAnimationEventReceiver::OnAnimationEnd() { OnEndAnimation.raise(); }

// The index comes from clip data and may not match the list, so it is checked before use.
void MyAnimationEventReceiver::AnimationEvent(int index) {
    if (index < 0 || index >= static_cast<int>(AnimationEvents.size())) {
        engine::log::debug("AnimationEvent: no event list at " + std::to_string(index), this);
        return;
    }
    AnimationEvents.at(static_cast<std::size_t>(index)).raise();
}
