#include "guidance/MultiButtonController.hpp"

#include <limits>

void MultiButtonController::describe(engine::TypeBuilder<MultiButtonController>& b) {
    using M = MultiButtonController;
    b.field("buttons", &M::buttons)
        .field("triggerKey", &M::triggerKey)
        .field("holdTimeRequired", &M::holdTimeRequired)
        .field("oneTouch", &M::oneTouch)
        .privateField("currentButtonIndex", &M::currentButtonIndex)
        .privateField("keyHoldTime", &M::keyHoldTime)
        .privateField("isButtonSelected", &M::isButtonSelected)
        .op("NextButton", &M::NextButton)
        .op("SetButtonIndex", &M::SetButtonIndex);
}

void MultiButtonController::start() {
    if (auto* own = sceneObject().getComponent<engine::Button>()) buttons.emplace_back(own);
    else engine::log::debug("MultiButtonController: no button on its own object", this);
}

void MultiButtonController::NextButton() {
    // The index is scene data and may hold any int: the step is taken in a wider type.
    if (buttons.empty()) {
        // Nothing to wrap around; the frame step ignores an empty list.
        if (currentButtonIndex < std::numeric_limits<int>::max()) ++currentButtonIndex;
        return;
    }
    currentButtonIndex =
        static_cast<int>((static_cast<long long>(currentButtonIndex) + 1) % static_cast<long long>(buttons.size()));
}

void MultiButtonController::SetButtonIndex(int index) {
    if (index >= 0 && index < static_cast<int>(buttons.size())) currentButtonIndex = index;
}

void MultiButtonController::update() {
    if (buttons.empty()) return;
    // The index may have left the list (grown on an empty list, or the list shrank): no button.
    engine::Button* btn = nullptr;
    if (currentButtonIndex >= 0 && currentButtonIndex < static_cast<int>(buttons.size()))
        btn = buttons.at(static_cast<std::size_t>(currentButtonIndex)).get();
    if (!btn) {
        if (!reported_) engine::log::debug("MultiButtonController: no current button at that index", this);
        reported_ = true;
        return;
    }
    reported_ = false;
    if (!btn->interactable) return;

    const engine::Input& input = engine::Input::current();
    const bool down = input.getKeyDown(triggerKey);
    const bool held = input.getKey(triggerKey);
    if (down && !isButtonSelected) {
        SelectButton(*btn);
        TriggerPointerEvents(*btn);
        isButtonSelected = true;
        // The pointer-click has already clicked the button once; a second, direct click in the
        // same frame would run its list twice for one press.
        if (oneTouch) isButtonSelected = false;
    }
    if (held) {
        keyHoldTime += engine::Time::deltaTime();
        if (keyHoldTime >= holdTimeRequired && !oneTouch) ClickButton(*btn);
    } else {
        keyHoldTime = 0.0f;
        isButtonSelected = false;
    }
}

void MultiButtonController::SelectButton(engine::Button& btn) {
    if (engine::EventSystem* es = engine::EventSystem::current()) es->setSelectedObject(&btn.sceneObject());
    else engine::log::debug("MultiButtonController: no event system to select the button in", this);
}

void MultiButtonController::TriggerPointerEvents(engine::Button& btn) {
    engine::EventSystem* es = engine::EventSystem::current();
    if (!es) return engine::log::debug("MultiButtonController: no event system to send the press through", this);
    es->pointerEnter(&btn.sceneObject());
    es->click(&btn.sceneObject());
}

void MultiButtonController::ClickButton(engine::Button& btn) {
    btn.onClick.raise();
    isButtonSelected = false;
}
