#pragma once
// A keyboard key that presses user-interface buttons: the press selects the current button and
// sends it pointer-enter and pointer-click; holding the key repeats the click.
#include <vector>

#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/ui.hpp"

class MultiButtonController : public engine::Behaviour {
    ENGINE_COMPONENT(MultiButtonController, engine::Behaviour)
public:
    std::vector<engine::Ref<engine::Button>> buttons;  // the own object's button is appended at start
    engine::KeyCode triggerKey = engine::KeyCode::Space;
    float holdTimeRequired = 1.0f;
    bool oneTouch = false;  // a press clicks once at once; holding does not repeat

private:
    int currentButtonIndex = 0;
    float keyHoldTime = 0.0f;
    bool isButtonSelected = false;

public:
    void NextButton();
    void SetButtonIndex(int index);

    int buttonIndex() const { return currentButtonIndex; }

protected:
    void start() override;
    void update() override;

private:
    void SelectButton(engine::Button& btn);
    void TriggerPointerEvents(engine::Button& btn);
    void ClickButton(engine::Button& btn);
    bool reported_ = false;
};
