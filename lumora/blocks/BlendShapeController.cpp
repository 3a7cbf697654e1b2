/*
 * Fades a blend-shape weight with a routine that takes one step per frame. SetBlendShapeSmooth
 * stops the routine in progress before starting another, so two fades never write the same weight
 * in turn.
 */
#include "blocks/BlendShapeController.hpp"

#include <algorithm>

void BlendShapeController::describe(engine::TypeBuilder<BlendShapeController>& b) {
    using B = BlendShapeController;
    b.field("skinnedMeshRenderer", &B::skinnedMeshRenderer)
        .field("blendShapeIndex", &B::blendShapeIndex)
        .field("transitionDuration", &B::transitionDuration)
        .op("SetBlendShapeSmooth", &B::SetBlendShapeSmooth);
}

void BlendShapeController::SetBlendShapeSmooth(float targetValue) {
    if (!skinnedMeshRenderer) {
        engine::log::debug("BlendShapeController: no skinned mesh renderer; skipped", this);
        return;
    }
    if (currentRoutine) stopRoutine(currentRoutine);
    currentRoutine = startRoutine(BlendShapeTransition(targetValue), "BlendShapeTransition");
}

engine::Routine BlendShapeController::BlendShapeTransition(float targetValue) {
    const float start = skinnedMeshRenderer->getBlendShapeWeight(blendShapeIndex);
    float elapsed = 0.0f;
    // The first step runs inside the request, so the weight moves in that frame already.
    while (elapsed < transitionDuration) {
        elapsed += engine::Time::deltaTime();
        // From 20 to 80 over 1 second, an elapsed 0.25 gives 20 + 60 * 0.25 = 35. A duration of
        // zero or less skips the loop, so it never divides here.
        const float t = std::clamp(elapsed / transitionDuration, 0.0f, 1.0f);
        // Checked on each pass because the renderer may have gone while the routine was suspended.
        if (!skinnedMeshRenderer) co_return;
        skinnedMeshRenderer->setBlendShapeWeight(blendShapeIndex, start + (targetValue - start) * t);
        co_await engine::nextFrame();
    }
    // Lands on the exact target, free of rounding, and is the only write when the duration is
    // zero.
    if (skinnedMeshRenderer) skinnedMeshRenderer->setBlendShapeWeight(blendShapeIndex, targetValue);
}
