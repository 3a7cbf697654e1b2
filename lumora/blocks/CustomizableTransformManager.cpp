/*
 * Turns slider movements into changes of a target's local position, heading and scale. Each
 * handler adds the difference from the last slider value to the kept pose, writes that pose to the
 * target and raises OnMaquetaPropertiesChanged, which ExecuteCustomActions passes on to
 * OnValuesChange. The last-seen values and the kept pose must therefore change together, and start
 * has to set both before it attaches the handlers.
 */
#include "blocks/CustomizableTransformManager.hpp"

#include <algorithm>

using engine::Ref;
using engine::Slider;
using engine::Vec3;

void CustomizableTransformManager::describe(engine::TypeBuilder<CustomizableTransformManager>& b) {
    using C = CustomizableTransformManager;
    b.field("targetObject", &C::targetObject)
        .field("positionXSlider", &C::positionXSlider)
        .field("positionYSlider", &C::positionYSlider)
        .field("positionZSlider", &C::positionZSlider)
        .field("rotationYSlider", &C::rotationYSlider)
        .field("scaleSlider", &C::scaleSlider)
        .field("minScale", &C::minScale)
        .field("maxScale", &C::maxScale)
        .field("defaultLocalPosition", &C::defaultLocalPosition)
        .field("defaultRotationY", &C::defaultRotationY)
        .field("defaultScale", &C::defaultScale)
        .field("OnValuesChange", &C::OnValuesChange)
        .privateField("currentLocalPosition", &C::currentLocalPosition)
        .privateField("currentRotationY", &C::currentRotationY)
        .privateField("currentScale", &C::currentScale)
        .privateField("lastPosX", &C::lastPosX)
        .privateField("lastPosY", &C::lastPosY)
        .privateField("lastPosZ", &C::lastPosZ)
        .privateField("lastRotY", &C::lastRotY)
        .privateField("lastScale", &C::lastScale)
        .op("ResetToDefaults", &C::ResetToDefaults)
        .op("OnPositionXChanged", &C::OnPositionXChanged)
        .op("OnPositionYChanged", &C::OnPositionYChanged)
        .op("OnPositionZChanged", &C::OnPositionZChanged)
        .op("OnRotationYChanged", &C::OnRotationYChanged)
        .op("OnScaleChanged", &C::OnScaleChanged);
}

namespace {
void setSlider(const Ref<Slider>& slider, float value, const engine::Object* context) {
    if (Slider* s = slider.get()) s->setValue(value);
    else engine::log::debug("CustomizableTransformManager: a slider is missing", context);
}
}  // namespace

void CustomizableTransformManager::start() {
    // Without a target at this point no handlers are attached by this method, even if a target is
    // assigned later.
    if (!targetObject) return;
    // Only the kept pose is set here; the target's own transform stays as it is until the first
    // change or reset.
    currentLocalPosition = defaultLocalPosition;
    currentRotationY = defaultRotationY;
    currentScale = defaultScale;
    // Before the handlers are attached, so these settings reach none of them.
    setSlider(positionXSlider, kRest, this);
    setSlider(positionYSlider, kRest, this);
    setSlider(positionZSlider, kRest, this);
    setSlider(rotationYSlider, kRest, this);
    setSlider(scaleSlider, kScaleRest, this);
    // The first movement is measured from the rest position: X going from 0.5 to 0.7 adds 0.2.
    lastPosX = lastPosY = lastPosZ = lastRotY = kRest;
    lastScale = kScaleRest;
    // The strings are the operation names registered in describe, so a renamed handler must be
    // changed in both places.
    const std::pair<const Ref<Slider>*, const char*> handlers[] = {{&positionXSlider, "OnPositionXChanged"},
                                                                   {&positionYSlider, "OnPositionYChanged"},
                                                                   {&positionZSlider, "OnPositionZChanged"},
                                                                   {&rotationYSlider, "OnRotationYChanged"},
                                                                   {&scaleSlider, "OnScaleChanged"}};
    for (auto [slider, op] : handlers)
        if (Slider* s = slider->get()) s->onValueChanged.bind(this, op);
    OnMaquetaPropertiesChanged.add(this, &CustomizableTransformManager::ExecuteCustomActions);
}

// Never std::clamp: limits set the wrong way round must not be undefined.
float CustomizableTransformManager::clampScale(float s) const { return std::min(std::max(s, minScale), maxScale); }

// Keeps the target's x and z angles and replaces only the turn about y.
void CustomizableTransformManager::setHeading(engine::Transform& t, float heading) {
    const Vec3 e = t.localEulerAngles();
    t.setLocalEulerAngles(Vec3(e.x, heading, e.z));
}

void CustomizableTransformManager::positionChanged(int axis, float value, float& last) {
    engine::SceneObject* target = targetObject.get();
    if (!target) return;
    // Adding the difference keeps the offset from the default position: with a default of 3, a
    // move from 0.5 to 0.7 gives 3.2. The handlers pass their own last-seen field as the
    // reference, so each axis is tracked separately.
    currentLocalPosition[axis] += value - last;
    last = value;
    target->transform().setLocalPosition(currentLocalPosition);
    OnMaquetaPropertiesChanged.raise();
}

void CustomizableTransformManager::OnPositionXChanged(float value) { positionChanged(0, value, lastPosX); }
void CustomizableTransformManager::OnPositionYChanged(float value) { positionChanged(1, value, lastPosY); }
void CustomizableTransformManager::OnPositionZChanged(float value) { positionChanged(2, value, lastPosZ); }

void CustomizableTransformManager::OnRotationYChanged(float value) {
    engine::SceneObject* target = targetObject.get();
    if (!target) return;
    // The factor makes the full 0 to 1 travel one turn: moving from 0.5 to 0.75 adds 90 degrees.
    currentRotationY += (value - lastRotY) * kTurnFactor;
    lastRotY = value;
    setHeading(target->transform(), currentRotationY);
    OnMaquetaPropertiesChanged.raise();
}

void CustomizableTransformManager::OnScaleChanged(float value) {
    engine::SceneObject* target = targetObject.get();
    if (!target) return;
    const float d = (value - lastScale) * kScaleFactor;
    // Updated even when the limits cut the change short, so moving the slider back takes effect
    // from the limit at once rather than first undoing the excess.
    lastScale = value;
    // Only x is read, so the result is uniform even if the default scale was not. From 1.0, a
    // slider move of 0.25 gives 1.5; a move of 0.75 would give 2.5 and is held at the default
    // maximum of 2.0. If the limits are swapped, maxScale wins.
    const float s = clampScale(currentScale.x + d);
    currentScale = Vec3(s);
    target->transform().setLocalScale(currentScale);
    OnMaquetaPropertiesChanged.raise();
}

void CustomizableTransformManager::ExecuteCustomActions() {
    engine::log::info("Propiedades de la maqueta configuradas. Ejecutando acciones personalizadas...", this);
    OnValuesChange.raise();
}

void CustomizableTransformManager::ResetToDefaults() {
    engine::SceneObject* target = targetObject.get();
    if (!target) return;
    engine::Transform& t = target->transform();
    t.setLocalPosition(defaultLocalPosition);
    setHeading(t, defaultRotationY);
    t.setLocalScale(defaultScale);
    // The kept pose has to be restored before the sliders move: their handlers write it to the
    // target even for a zero difference, and a stale one would undo the reset.
    currentLocalPosition = defaultLocalPosition;
    currentRotationY = defaultRotationY;
    currentScale = defaultScale;
    // Each last-seen value first, so a slider away from its rest notifies a zero difference.
    lastPosX = kRest;
    setSlider(positionXSlider, kRest, this);
    lastPosY = kRest;
    setSlider(positionYSlider, kRest, this);
    lastPosZ = kRest;
    setSlider(positionZSlider, kRest, this);
    lastRotY = kRest;
    setSlider(rotationYSlider, kRest, this);
    lastScale = kScaleRest;
    setSlider(scaleSlider, kScaleRest, this);
    // Reports the reset even if no slider had to move. Handlers called along the way raise the
    // same signal, so listeners may hear one reset several times and should tolerate that.
    OnMaquetaPropertiesChanged.raise();
}
