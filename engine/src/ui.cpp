/*
 * Holds the UI components and the path a pointer event takes to reach them. The free functions
 * sendPointerEnter and sendPointerClick hand an event to the current EventSystem, or dispatch it
 * themselves when there is none. Both routes end in sendToHandlers, which calls the matching
 * handlers on the target object, and Button turns such a click into its onClick event. Slider's
 * setters all pass through setValue, so constraining, storing and notifying happen in one place.
 */
#include "engine/ui.hpp"

#include <algorithm>
#include <cmath>

#include "engine/runtime.hpp"

namespace engine {

void Canvas::describe(TypeBuilder<Canvas>&) {}

void Graphic::describe(TypeBuilder<Graphic>& b) { b.field("color", &Graphic::color); }

void Text::describe(TypeBuilder<Text>& b) { b.field("text", &Text::text); }

// ---- Image ---------------------------------------------------------------------------------------

void Image::describe(TypeBuilder<Image>& b) {
    b.field("sprite", &Image::sprite).field("fillAmount", &Image::fillAmount_);
}

// The negated test also catches NaN, which is stored as 0; 1.7 is stored as 1.
void Image::setFillAmount(float v) { fillAmount_ = !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v); }

// ---- Slider --------------------------------------------------------------------------------------

void Slider::describe(TypeBuilder<Slider>& b) {
    b.field("minValue", &Slider::minValue_)
        .field("maxValue", &Slider::maxValue_)
        .field("wholeNumbers", &Slider::wholeNumbers_)
        .field("value", &Slider::value_)
        .field("onValueChanged", &Slider::onValueChanged)
        .op("SetValue", &Slider::setValue);
}

// With whole numbers on and a range of 0.5 to 2.5, 2.7 rounds to 3 and is pulled back to 2.5.
float Slider::constrain(float v) const {
    // A range given upside down still holds the value between its two ends.
    float lo = std::min(minValue_, maxValue_);
    float hi = std::max(minValue_, maxValue_);
    // Rounded first, so that the range wins over whole numbers when its ends are fractional.
    if (wholeNumbers_) v = std::round(v);
    return v < lo ? lo : (v > hi ? hi : v);
}

void Slider::setValue(float v) {
    // NaN would pass both range tests in constrain and differ from any stored value, so it would
    // be stored and announced.
    if (std::isnan(v)) {
        log::engineWrite(log::Level::Debug, "Slider value NaN ignored", this);
        return;
    }
    float next = constrain(v);
    // Compared after constraining, so pushing further past an end the slider already sits at
    // raises nothing.
    if (next == value_) return;
    // Stored before the event is raised, so a listener that sets the same value again stops at the
    // test above instead of recursing.
    value_ = next;
    onValueChanged.raise(next);
}

void Slider::setMinValue(float v) {
    if (v == minValue_) return;
    minValue_ = v;
    // Fits the held value to the new range: with a value of 2 in 0 to 10, a new minimum of 5 moves
    // it to 5 and raises the event.
    setValue(value_);
}

void Slider::setMaxValue(float v) {
    if (v == maxValue_) return;
    maxValue_ = v;
    setValue(value_);
}

void Slider::setWholeNumbers(bool v) {
    if (v == wholeNumbers_) return;
    wholeNumbers_ = v;
    setValue(value_);
}

// ---- Button --------------------------------------------------------------------------------------

void Button::describe(TypeBuilder<Button>& b) {
    b.field("interactable", &Button::interactable).field("onClick", &Button::onClick);
}

void Button::click() {
    // Repeated here because click() can also be called directly, without the checks in
    // sendToHandlers.
    if (!interactable || !awoken() || !isActiveAndEnabled()) return;
    onClick.raise();
}

void Button::onPointerClick(const PointerEventData&) { click(); }

// ---- EventSystem ---------------------------------------------------------------------------------

Static<std::vector<Ref<EventSystem>>> EventSystem::systems_;

void EventSystem::describe(TypeBuilder<EventSystem>&) {}

EventSystem* EventSystem::current() {
    auto& list = systems_.get();
    // Searched from the back, so the system enabled last wins.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (EventSystem* s = it->get(); s && s->isActiveAndEnabled()) return s;
    return nullptr;
}

void EventSystem::onEnabled() {
    // Dropping its own entry first avoids duplicates and moves a re-enabled system to the back,
    // where current() looks first.
    std::erase_if(*systems_, [this](const Ref<EventSystem>& r) { return !r || r.get() == this; });
    systems_->emplace_back(this);
}

void EventSystem::onDisabled() {
    std::erase_if(*systems_, [this](const Ref<EventSystem>& r) { return !r || r.get() == this; });
}

void EventSystem::setSelectedObject(SceneObject* obj) { selected_ = Ref<SceneObject>(obj); }

namespace {
template <class Handler, class Call>
void sendToHandlers(SceneObject* target, const char* what, Call call) {
    if (!target || !target->alive()) {
        log::engineWrite(log::Level::Debug, std::string("Skipped ") + what + ": no target");
        return;
    }
    // A snapshot: a handler may add or remove components of its object.
    std::vector<Ref<Component>> comps;
    for (auto& c : target->components()) comps.emplace_back(c.get());
    for (auto& ref : comps) {
        Component* c = ref.get();
        // Tested at each one's turn, since an earlier handler may have destroyed or disabled it.
        if (!c || !c->awoken() || !c->isActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<Handler*>(c)) guarded(what, c, [&] { call(*h); });
    }
}
}  // namespace

void EventSystem::pointerEnter(SceneObject* target) {
    PointerEventData data{this, target};
    sendToHandlers<PointerEnterHandler>(target, "pointer enter",
                                        [&](PointerEnterHandler& h) { h.onPointerEnter(data); });
}

void EventSystem::click(SceneObject* target) {
    PointerEventData data{this, target};
    sendToHandlers<PointerClickHandler>(target, "pointer click",
                                        [&](PointerClickHandler& h) { h.onPointerClick(data); });
}

void sendPointerEnter(SceneObject* target) {
    // Without an event system the handlers still run, but the event data then carries a null
    // system.
    if (EventSystem* es = EventSystem::current()) return es->pointerEnter(target);
    PointerEventData data{nullptr, target};
    sendToHandlers<PointerEnterHandler>(target, "pointer enter",
                                        [&](PointerEnterHandler& h) { h.onPointerEnter(data); });
}

void sendPointerClick(SceneObject* target) {
    if (EventSystem* es = EventSystem::current()) return es->click(target);
    PointerEventData data{nullptr, target};
    sendToHandlers<PointerClickHandler>(target, "pointer click",
                                        [&](PointerClickHandler& h) { h.onPointerClick(data); });
}

}  // namespace engine
