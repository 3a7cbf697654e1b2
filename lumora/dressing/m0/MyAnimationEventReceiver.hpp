#pragma once
// A target for animation events placed in clips: turns them into designer event lists. The
// operation names are part of the contract with the animation data.
#include <vector>

#include "engine/engine.hpp"

class MyAnimationEventReceiver : public engine::Behaviour {
    ENGINE_COMPONENT(MyAnimationEventReceiver, engine::Behaviour)
public:
    engine::EventList<> OnEndAnimation;
    std::vector<engine::EventList<>> AnimationEvents;

    // Raises the list at `index`; an index outside the list raises nothing.
    void AnimationEvent(int index);

private:
    void OnAnimationEnd();
};
