#pragma once
// A test aid: writes the hover and grab transitions of an interactable to the log.
#include "engine/engine.hpp"
#include "engine/input.hpp"

class positiontest : public engine::Behaviour {
    ENGINE_COMPONENT(positiontest, engine::Behaviour)
public:
    // Scene data (registered as private): any object; watched only when it is an interactable view.
    engine::Ref<engine::Component> _interactableView;

    engine::InteractableView* view() const { return InteractableView.get(); }

protected:
    void onEnabled() override;
    void onDisabled() override;
    void awake() override;

private:
    void HandleStateChanged(engine::InteractableState previous, engine::InteractableState current);
    engine::Ref<engine::InteractableView> InteractableView;
};
