/*
 * Drives a scene object through showing, idling and hiding by chaining tweens with delayed calls.
 * Being enabled starts the showing chain: start pose, tweens back to the pose recorded in awake,
 * then the completion event and, if wanted, the idle loop. AnimateDisable starts the hiding chain,
 * which ends by switching the object off. Both entry points first kill the object's tweens and
 * stop the idle loop, so that new tweens do not compete with running ones. Position, rotation and
 * scale run side by side, and the step after them waits for the longest.
 */
#include "blocks/TweenStateAnimator.hpp"

#include <algorithm>

#include "engine/dispatch.hpp"

using engine::Vec3;

// The names given to op match the strings passed to invoke and cancelInvoke, so renaming a step
// means changing both places.
void TweenStateAnimator::describe(engine::TypeBuilder<TweenStateAnimator>& b) {
    using T = TweenStateAnimator;
    b.field("enableStartDelay", &T::enableStartDelay)
        .field("goToStartBeforeAnim", &T::goToStartBeforeAnim)
        .field("goToStartWait", &T::goToStartWait)
        .field("animatePositionOnEnable", &T::animatePositionOnEnable)
        .field("enableStartPos", &T::enableStartPos)
        .field("enablePosDuration", &T::enablePosDuration)
        .field("enablePosEase", &T::enablePosEase)
        .field("animateRotationOnEnable", &T::animateRotationOnEnable)
        .field("enableStartRot", &T::enableStartRot)
        .field("enableRotDuration", &T::enableRotDuration)
        .field("enableRotEase", &T::enableRotEase)
        .field("animateScaleOnEnable", &T::animateScaleOnEnable)
        .field("enableStartScale", &T::enableStartScale)
        .field("enableScaleDuration", &T::enableScaleDuration)
        .field("enableScaleEase", &T::enableScaleEase)
        .field("canBeDisabled", &T::canBeDisabled)
        .field("disableStartDelay", &T::disableStartDelay)
        .field("goToStartBeforeDisable", &T::goToStartBeforeDisable)
        .field("goToStartDisableWait", &T::goToStartDisableWait)
        .field("animatePositionOnDisable", &T::animatePositionOnDisable)
        .field("disableEndPos", &T::disableEndPos)
        .field("disablePosDuration", &T::disablePosDuration)
        .field("disablePosEase", &T::disablePosEase)
        .field("animateRotationOnDisable", &T::animateRotationOnDisable)
        .field("disableEndRot", &T::disableEndRot)
        .field("disableRotDuration", &T::disableRotDuration)
        .field("disableRotEase", &T::disableRotEase)
        .field("animateScaleOnDisable", &T::animateScaleOnDisable)
        .field("disableEndScale", &T::disableEndScale)
        .field("disableScaleDuration", &T::disableScaleDuration)
        .field("disableScaleEase", &T::disableScaleEase)
        .field("useIdle", &T::useIdle)
        .field("idleOffsetPos", &T::idleOffsetPos)
        .field("idleOffsetRot", &T::idleOffsetRot)
        .field("idleOffsetScale", &T::idleOffsetScale)
        .field("idleDuration", &T::idleDuration)
        .field("idleEase", &T::idleEase)
        .field("OnEnableAnimationComplete", &T::OnEnableAnimationComplete)
        .field("OnDisableAnimationComplete", &T::OnDisableAnimationComplete)
        .field("OnIdleAnimationStart", &T::OnIdleAnimationStart)
        .field("OnIdleAnimationStop", &T::OnIdleAnimationStop)
        .field("cascadeDisable", &T::cascadeDisable)
        .field("childAnimators", &T::childAnimators)
        .privateField("idlePosTweenId", &T::idlePosTweenId)
        .privateField("idleRotTweenId", &T::idleRotTweenId)
        .privateField("idleScaleTweenId", &T::idleScaleTweenId)
        .privateField("originalPos", &T::originalPos)
        .privateField("originalRot", &T::originalRot)
        .privateField("originalScale", &T::originalScale)
        .field("isDisabledOnStart", &T::isDisabledOnStart)
        .op("AnimateDisable", &T::AnimateDisable)
        .op("BeginActivationSequence", &T::BeginActivationSequence)
        .op("StartEnableAnimations", &T::StartEnableAnimations)
        .op("InvokeEnableComplete", &T::InvokeEnableComplete)
        .op("StartIdle", &T::StartIdle)
        .op("BeginDisableSequence", &T::BeginDisableSequence)
        .op("StartDisableAnimations", &T::StartDisableAnimations)
        .op("DeactivateObject", &T::DeactivateObject);
}

void TweenStateAnimator::awake() {
    engine::Transform& t = transform();
    // The pose is recorded before the early return and the switch-off, so an object that starts
    // hidden also knows where its enable tweens must end.
    originalPos = t.localPosition();
    originalRot = t.localEulerAngles();
    originalScale = t.localScale();
    if (!isDisabledOnStart) return;
    sceneObject().setActive(false);
    if (!cascadeDisable) return;
    // Listed children go off at once here, without running their own disable sequence.
    for (const engine::Ref<TweenStateAnimator>& child : childAnimators)
        if (TweenStateAnimator* c = child.get(); c && c->sceneObject().activeSelf()) c->sceneObject().setActive(false);
}

void TweenStateAnimator::onEnabled() {
    // Children come back with their parent, whatever cascadeDisable says. An activation sets the
    // flag before it wakes anything, so a list that leads back here stops by itself.
    for (const engine::Ref<TweenStateAnimator>& child : childAnimators)
        if (TweenStateAnimator* c = child.get(); c && !c->sceneObject().activeSelf()) c->sceneObject().setActive(true);
    // Clears what an earlier run left behind: tweens, the idle loop and the delayed steps still
    // pending. A leftover DeactivateObject, for instance, would otherwise hide the object in the
    // middle of its new enable sequence.
    engine::tween::killTweensOf(&sceneObject());
    StopIdleTweens();
    cancelInvoke();
    // During this delay the object keeps the pose it had, because the start pose is applied only
    // in BeginActivationSequence.
    if (enableStartDelay > 0.0f) invoke("BeginActivationSequence", enableStartDelay);
    else BeginActivationSequence();
}

// Raises the stop event first and kills the loop tweens afterwards. The event does not depend on a
// loop having run, so listeners also hear it when the object is enabled.
void TweenStateAnimator::StopIdleTweens() {
    // A listener that asks for a hide (AnimateDisable stops the idle loop too) is not told again
    // from inside its own call.
    if (!stoppingIdle_) {
        stoppingIdle_ = true;
        engine::guarded("idle stop event", this, [&] { OnIdleAnimationStop.raise(); });
        stoppingIdle_ = false;
    }
    // An id of -1 means that StartIdle has not started a loop for that channel.
    for (int id : {idlePosTweenId, idleRotTweenId, idleScaleTweenId})
        if (id >= 0) engine::tween::kill(id);
}

void TweenStateAnimator::BeginActivationSequence() {
    engine::Transform& t = transform();
    // The jump to the start pose happens whatever goToStartBeforeAnim says; that flag only decides
    // whether goToStartWait is spent there before the tweens begin.
    if (animatePositionOnEnable) t.setLocalPosition(enableStartPos);
    if (animateRotationOnEnable) t.setLocalEulerAngles(enableStartRot);
    if (animateScaleOnEnable) t.setLocalScale(enableStartScale);
    if (goToStartBeforeAnim && goToStartWait > 0.0f) invoke("StartEnableAnimations", goToStartWait);
    else StartEnableAnimations();
}

void TweenStateAnimator::StartEnableAnimations() {
    engine::Transform& t = transform();
    // Collects the longest duration among the channels in use. With 0.5 s for position, 0.8 s for
    // rotation and scale switched off, total ends at 0.8 and the scale duration plays no part.
    float total = 0.0f;
    if (animatePositionOnEnable) {
        engine::tween::moveLocal(t, originalPos, enablePosDuration).setEase(enablePosEase);
        total = std::max(total, enablePosDuration);
    }
    if (animateRotationOnEnable) {
        engine::tween::rotateLocal(t, originalRot, enableRotDuration).setEase(enableRotEase);
        total = std::max(total, enableRotDuration);
    }
    if (animateScaleOnEnable) {
        engine::tween::scaleLocal(t, originalScale, enableScaleDuration).setEase(enableScaleEase);
        total = std::max(total, enableScaleDuration);
    }
    // The idle loop must not begin before the longest enable tween is over, or both would move the
    // same transform.
    if (useIdle) invoke("StartIdle", total);
    // With no channel in use, or only zero durations, there is nothing to wait for and the event
    // goes out within this call.
    if (total > 0.0f) invoke("InvokeEnableComplete", total);
    else OnEnableAnimationComplete.raise();
}

void TweenStateAnimator::InvokeEnableComplete() { OnEnableAnimationComplete.raise(); }

// Starts an endless back-and-forth tween per channel between the pose the object has now and the
// rest pose plus the offset. With a rest scale of 1 and an offset of 0.05, the scale swings
// between 1 and 1.05, taking idleDuration each way.
void TweenStateAnimator::StartIdle() {
    OnIdleAnimationStart.raise();
    engine::Transform& t = transform();
    // Comparing squared lengths saves a square root. The limit of about 1e-10 corresponds to an
    // offset length of about 1e-5, and a channel below it gets no tween and keeps its old id.
    auto nonZero = [](const Vec3& v) { return glm::dot(v, v) >= kZeroOffsetSqr; };
    if (nonZero(idleOffsetPos))
        idlePosTweenId = engine::tween::moveLocal(t, originalPos + idleOffsetPos, idleDuration)
                             .setEase(idleEase)
                             .setLoops(-1, engine::LoopType::Yoyo)
                             .id();
    if (nonZero(idleOffsetRot))
        idleRotTweenId = engine::tween::rotateLocal(t, originalRot + idleOffsetRot, idleDuration)
                             .setEase(idleEase)
                             .setLoops(-1, engine::LoopType::Yoyo)
                             .id();
    if (nonZero(idleOffsetScale))
        idleScaleTweenId = engine::tween::scaleLocal(t, originalScale + idleOffsetScale, idleDuration)
                               .setEase(idleEase)
                               .setLoops(-1, engine::LoopType::Yoyo)
                               .id();
}

void TweenStateAnimator::AnimateDisable() {
    // A refusal here also spares the children, as the cascade comes later. Each child reached by
    // the cascade checks its own canBeDisabled in turn.
    if (!canBeDisabled) return;
    if (cascading_) return;  // reached again through its own child list: the outer call goes on
    if (cascadeDisable) {
        cascading_ = true;
        // The loop runs over a copy because the children raise events, and a listener that edits
        // childAnimators would otherwise invalidate the iteration.
        for (const engine::Ref<TweenStateAnimator>& child : std::vector(childAnimators))
            if (TweenStateAnimator* c = child.get(); c && c->sceneObject().activeSelf())
                engine::guarded("child animator", c, [&] { c->AnimateDisable(); });
        // If the flag stayed set, later calls would return at the check above and the object could
        // not be hidden this way again.
        cascading_ = false;
    }
    // The cascade does not wait for the children to finish; this object's own delay starts as soon
    // as theirs have been started.
    engine::tween::killTweensOf(&sceneObject());
    StopIdleTweens();
    // An idle start still pending from the enable sequence would otherwise set its loops going
    // during the hide.
    cancelInvoke("StartIdle");
    if (disableStartDelay > 0.0f) invoke("BeginDisableSequence", disableStartDelay);
    else BeginDisableSequence();
}

void TweenStateAnimator::BeginDisableSequence() {
    // Only channels that the disable sequence animates snap back to the rest pose.
    // goToStartDisableWait counts only together with this snap.
    if (goToStartBeforeDisable) {
        engine::Transform& t = transform();
        if (animatePositionOnDisable) t.setLocalPosition(originalPos);
        if (animateRotationOnDisable) t.setLocalEulerAngles(originalRot);
        if (animateScaleOnDisable) t.setLocalScale(originalScale);
        if (goToStartDisableWait > 0.0f) {
            invoke("StartDisableAnimations", goToStartDisableWait);
            // Without this return the disable tweens would start now and again after the wait.
            return;
        }
    }
    StartDisableAnimations();
}

void TweenStateAnimator::StartDisableAnimations() {
    engine::Transform& t = transform();
    float total = 0.0f;
    if (animatePositionOnDisable) {
        engine::tween::moveLocal(t, disableEndPos, disablePosDuration).setEase(disablePosEase);
        total = std::max(total, disablePosDuration);
    }
    if (animateRotationOnDisable) {
        engine::tween::rotateLocal(t, disableEndRot, disableRotDuration).setEase(disableRotEase);
        total = std::max(total, disableRotDuration);
    }
    if (animateScaleOnDisable) {
        engine::tween::scaleLocal(t, disableEndScale, disableScaleDuration).setEase(disableScaleEase);
        total = std::max(total, disableScaleDuration);
    }
    // The object has to stay active until its longest tween is done. Durations of 0.5, 0.5 and 1.2
    // s put the switch-off at 1.2 s; with no channel in use the delay is 0.
    invoke("DeactivateObject", total);
}

void TweenStateAnimator::DeactivateObject() {
    // The event precedes the switch-off, so its listeners run while the object is still active.
    OnDisableAnimationComplete.raise();
    sceneObject().setActive(false);
}
