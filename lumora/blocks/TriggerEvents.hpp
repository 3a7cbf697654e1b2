#pragma once
// A touch button on a trigger volume: the first contact (or a click) presses it; it stays
// pressed until a collider with the compatible tag leaves or ActiveButton re-arms it.
#include <string>

#include "engine/animation.hpp"
#include "engine/engine.hpp"
#include "engine/physics.hpp"

class TriggerEvents : public engine::Behaviour {
    ENGINE_COMPONENT(TriggerEvents, engine::Behaviour)
public:
    std::string compatibleTag;
    bool triggerStay = false;
    engine::EventList<> onTriggerEnter;
    engine::EventList<> onTriggerstay;
    engine::EventList<> onTriggerExit;
    bool touched = false;
    engine::Ref<engine::Animator> animator;

    void ClicButton();
    void ActiveButton();

protected:
    void onTriggerEntered(engine::Collider& other) override;
    void onTriggerStaying(engine::Collider& other) override;
    void onTriggerExited(engine::Collider& other) override;

private:
    void Press();
    bool pressing_ = false;  // a press raised from inside its own listeners is the same press
};
