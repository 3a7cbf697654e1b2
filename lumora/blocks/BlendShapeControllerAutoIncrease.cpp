/*
 * Keeps a value of its own and copies it to the renderer through setValue, the one path used by
 * both the decay in update and the push in IncreaseBlendShape. After each decay step update raises
 * one of the two lists, so listeners are called every frame, not just when the threshold is
 * crossed.
 */
#include "blocks/BlendShapeControllerAutoIncrease.hpp"

#include <algorithm>
#include <cmath>

void BlendShapeControllerAutoIncrease::describe(engine::TypeBuilder<BlendShapeControllerAutoIncrease>& b) {
    using B = BlendShapeControllerAutoIncrease;
    b.field("skinnedMeshRenderer", &B::skinnedMeshRenderer)
        .field("blendShapeIndex", &B::blendShapeIndex)
        .field("decaySpeed", &B::decaySpeed)
        .field("increaseAmount", &B::increaseAmount)
        .privateField("currentValue", &B::currentValue)
        .field("onMaxBlendShape", &B::onMaxBlendShape)
        .field("onMinBlendShape", &B::onMinBlendShape)
        .op("IncreaseBlendShape", &B::IncreaseBlendShape);
}

// Kept within [0, 100]; a value that is not a number (from a NaN rate) leaves it where it is.
void BlendShapeControllerAutoIncrease::setValue(float v) {
    if (!std::isnan(v)) currentValue = std::clamp(v, 0.0f, 100.0f);
    if (engine::SkinnedMeshRenderer* r = skinnedMeshRenderer.get()) r->setBlendShapeWeight(blendShapeIndex, currentValue);
}

void BlendShapeControllerAutoIncrease::update() {
    // At a speed of 5 a 0.02 second frame takes off 0.1, so 100 sinks to 90 in about two seconds.
    setValue(currentValue - decaySpeed * engine::Time::deltaTime());
    if (currentValue >= kHigh) onMaxBlendShape.raise();
    else onMinBlendShape.raise();
}

// A push from 95 by 20 stops at 100; the lists are raised only by the next update.
void BlendShapeControllerAutoIncrease::IncreaseBlendShape() { setValue(currentValue + increaseAmount); }
