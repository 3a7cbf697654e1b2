/*
 * Plays an entrance by setting start poses and tweening local scale, position and rotation to
 * their targets, and an exit that deactivates the object when a tween completes. Enabling drives
 * the entrance: it stops old tweens, captures the default pose once, picks starts and targets,
 * then calls PlayAnimation. AnimateAndDisable drives the exit and leads to DeactivateObject
 * through completion callbacks. The isDeactivating flag links the two paths, so an enable calls
 * off a pending exit.
 */
#include "blocks/ObjectAnimator.hpp"

#include <algorithm>
#include <cmath>

using engine::Vec3;

void ObjectAnimator::describe(engine::TypeBuilder<ObjectAnimator>& b) {
    using A = ObjectAnimator;
    b.field("animationType", &A::animationType)
        .field("animationDuration", &A::animationDuration)
        .field("useDefaultPosition", &A::useDefaultPosition)
        .field("useDefaultRotation", &A::useDefaultRotation)
        .field("useDefaultScale", &A::useDefaultScale)
        .field("startScale", &A::startScale)
        .field("targetScale", &A::targetScale)
        .field("scaleEaseType", &A::scaleEaseType)
        .field("startPosition", &A::startPosition)
        .field("targetPosition", &A::targetPosition)
        .field("positionEaseType", &A::positionEaseType)
        .field("startRotation", &A::startRotation)
        .field("targetRotation", &A::targetRotation)
        .field("rotationEaseType", &A::rotationEaseType)
        .field("deactivationAnimationType", &A::deactivationAnimationType)
        .field("finalScale", &A::finalScale)
        .field("deactivationEaseType", &A::deactivationEaseType)
        .privateField("isDeactivating", &A::isDeactivating)
        .privateField("defaultPosition", &A::defaultPosition)
        .privateField("defaultRotation", &A::defaultRotation)
        .privateField("defaultScale", &A::defaultScale)
        .privateField("isFirstActivate", &A::isFirstActivate)
        .op("PlayAnimation", &A::PlayAnimation)
        .op("AnimateAndDisable", &A::AnimateAndDisable)
        .op("InjectCustomProperties", &A::InjectCustomProperties);
}

// Subtracts whole turns: 725 has floor(725 / 360) = 2, giving 725 - 720 = 5. The clamp keeps float
// rounding from leaving the range.
Vec3 ObjectAnimator::wrapAngles(Vec3 angles) {
    for (int i = 0; i < 3; ++i) angles[i] = std::clamp(angles[i] - 360.0f * std::floor(angles[i] / 360.0f), 0.0f, 360.0f);
    return angles;
}

namespace {
// Tests one bit, so flags combine: Scale | Rotation is 5, which contains 4 (Rotation) but not 2
// (Position).
bool has(ObjectAnimator::AnimationType set, ObjectAnimator::AnimationType flag) { return (set & flag) != 0; }
}  // namespace

void ObjectAnimator::onEnabled() {
    // Must come first, or a tween left from an earlier run would keep overwriting the start pose
    // set below.
    engine::tween::killTweensOf(&sceneObject());
    engine::Transform& t = transform();
    // Despite its name, the flag is false until the first enable has run. Capturing only once
    // keeps a later enable, which may find the object in its exit pose, from taking that pose as
    // the default.
    if (!isFirstActivate) {
        isFirstActivate = true;
        defaultPosition = t.localPosition();
        defaultRotation = t.localEulerAngles();
        defaultScale = t.localScale();
    }
    isDeactivating = false;
    if (useDefaultPosition && has(animationType, Position)) {
        t.setLocalPosition(startPosition);
        // Overwrites the designer's target, so the entrance ends at the captured or injected
        // default pose.
        targetPosition = defaultPosition;
    }
    if (useDefaultRotation && has(animationType, Rotation)) {
        t.setLocalEulerAngles(startRotation);
        targetRotation = defaultRotation;
    }
    if (useDefaultScale && has(animationType, Scale)) {
        t.setLocalScale(startScale);
        targetScale = defaultScale;
    }
    // With no default flag set, every chosen channel gets its start pose here. If at least one is
    // set, a chosen channel without its own default flag tweens from its current pose.
    if (!useDefaultPosition && !useDefaultRotation && !useDefaultScale) {
        if (has(animationType, Scale)) t.setLocalScale(startScale);
        if (has(animationType, Position)) t.setLocalPosition(startPosition);
        if (has(animationType, Rotation)) t.setLocalEulerAngles(startRotation);
    }
    PlayAnimation();
}

// Sets no start pose, so a direct call tweens from wherever the object is now; onEnabled sets the
// start first.
void ObjectAnimator::PlayAnimation() {
    engine::Transform& t = transform();
    if (has(animationType, Scale)) engine::tween::scaleLocal(t, targetScale, animationDuration).setEase(scaleEaseType);
    if (has(animationType, Position))
        engine::tween::moveLocal(t, targetPosition, animationDuration).setEase(positionEaseType);
    if (has(animationType, Rotation))
        engine::tween::rotateLocal(t, wrapAngles(targetRotation), animationDuration).setEase(rotationEaseType);
}

void ObjectAnimator::AnimateAndDisable() {
    engine::tween::killTweensOf(&sceneObject());
    isDeactivating = true;
    engine::Transform& t = transform();
    // The callback can run after this component is gone, so it holds a Ref and checks it rather
    // than using a raw pointer.
    engine::Ref<ObjectAnimator> self(this);
    auto deactivate = [self] {
        if (self) self->DeactivateObject();
    };
    // Only scale has its own exit value; position and rotation use the entrance targets. Each
    // chosen channel carries the callback, and as all share one duration, any of them can finish
    // the exit.
    if (has(deactivationAnimationType, Scale))
        engine::tween::scaleLocal(t, finalScale, animationDuration).setEase(deactivationEaseType).onComplete(deactivate);
    if (has(deactivationAnimationType, Position))
        engine::tween::moveLocal(t, targetPosition, animationDuration).setEase(deactivationEaseType).onComplete(deactivate);
    if (has(deactivationAnimationType, Rotation))
        engine::tween::rotateLocal(t, wrapAngles(targetRotation), animationDuration)
            .setEase(deactivationEaseType)
            .onComplete(deactivate);
    // Tied to the object, so an enable (which kills the object's tweens) cancels it too.
    if (deactivationAnimationType == None) engine::tween::delayedCall(animationDuration, deactivate, &sceneObject());
}

void ObjectAnimator::DeactivateObject() {
    // onEnabled clears the flag, so a callback that arrives after a new enable does nothing.
    if (isDeactivating) sceneObject().setActive(false);
}

void ObjectAnimator::InjectCustomProperties(engine::Transform* parameter) {
    if (!parameter) {
        engine::log::debug("ObjectAnimator.InjectCustomProperties: no transform; skipped", this);
        return;
    }
    // Copies the local pose by value; later changes to the given transform have no effect. The
    // values reach the targets at the next enable, and a call made before the first enable is
    // overwritten by the capture there.
    defaultPosition = parameter->localPosition();
    defaultRotation = parameter->localEulerAngles();
    defaultScale = parameter->localScale();
}
