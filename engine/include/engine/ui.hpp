#pragma once
// User-interface state: canvases, labels, images, sliders, buttons and the event system that
// sends pointer events to an object's handler components.
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/core.hpp"
#include "engine/events.hpp"

namespace engine {

class EventSystem;

struct PointerEventData {
    EventSystem* eventSystem = nullptr;
    SceneObject* target = nullptr;
};

// Components that want pointer events implement these next to their component base.
class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void onPointerEnter(const PointerEventData& data) = 0;
};

class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void onPointerClick(const PointerEventData& data) = 0;
};

// The root of a user-interface tree (world-space in this system).
class Canvas : public Behaviour {
    ENGINE_COMPONENT(Canvas, Behaviour)
};

// Anything drawn with a colour.
class Graphic : public Behaviour {
    ENGINE_COMPONENT(Graphic, Behaviour)
public:
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
};

// A label. Rich-text tags are part of the string and kept as written.
class Text : public Graphic {
    ENGINE_COMPONENT(Text, Graphic)
public:
    std::string text;
};

class Image : public Graphic {
    ENGINE_COMPONENT(Image, Graphic)
public:
    Asset<Sprite> sprite;
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float v);  // clamped to [0, 1]

private:
    float fillAmount_ = 1.0f;
};

class Slider : public Behaviour {
    ENGINE_COMPONENT(Slider, Behaviour)
public:
    // Raised synchronously with the new value on every change, from code too; never when the
    // value is set to what it already is.
    EventList<float> onValueChanged;

    float value() const { return value_; }
    void setValue(float v);
    float minValue() const { return minValue_; }
    void setMinValue(float v);
    float maxValue() const { return maxValue_; }
    void setMaxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void setWholeNumbers(bool v);

    // What the slider would hold for v: clamped to its range, rounded when whole numbers.
    float constrain(float v) const;

private:
    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    bool wholeNumbers_ = false;
    float value_ = 0.0f;
};

class Button : public Behaviour, public PointerClickHandler {
    ENGINE_COMPONENT(Button, Behaviour)
public:
    bool interactable = true;
    EventList<> onClick;

    // Raises onClick when the button is interactable and active and enabled.
    void click();
    void onPointerClick(const PointerEventData& data) override;
};

class EventSystem : public Behaviour {
    ENGINE_COMPONENT(EventSystem, Behaviour)
public:
    // The most recently enabled event system that is still enabled; null when none.
    static EventSystem* current();

    SceneObject* selectedObject() const { return selected_.get(); }
    void setSelectedObject(SceneObject* obj);

    // Sent to the target's own active and enabled handler components, in component order;
    // each handler is its own dispatch boundary. A missing target is skipped.
    void pointerEnter(SceneObject* target);
    void click(SceneObject* target);

protected:
    void onEnabled() override;
    void onDisabled() override;

private:
    Ref<SceneObject> selected_;
    static Static<std::vector<Ref<EventSystem>>> systems_;  // in enabling order
};

// Pointer events for the scripted pointer: through the current event system, or, when there is
// none, to the target's handlers in the same way (a snapshot, each handler its own boundary).
void sendPointerEnter(SceneObject* target);
void sendPointerClick(SceneObject* target);

}  // namespace engine
