/*
 * Each frame the hinge's angle is compared with both limits, and one latch per limit turns the
 * whole time spent near it into a single raise. The handle to the private angle is resolved in
 * start from the hinge's type, so update does nothing without it.
 */
#include "therapy/HingeJointLimitEvent.hpp"

#include <cmath>

void RotationLimitHingeWatcher::describe(engine::TypeBuilder<RotationLimitHingeWatcher>& b) {
    using S = RotationLimitHingeWatcher;
    b.field("hinge", &S::hinge)
        .field("onMinLimitReached", &S::onMinLimitReached)
        .field("onMaxLimitReached", &S::onMaxLimitReached)
        .field("tolerance", &S::tolerance);
}

void RotationLimitHingeWatcher::start() {
    if (!hinge) hinge = getComponent<engine::HingeRotationLimit>();
    if (engine::HingeRotationLimit* h = hinge.get())
        lastAngleField = engine::FieldHandle<float>::nonPublic(h->type(), "lastAngle");
}

void RotationLimitHingeWatcher::update() {
    engine::HingeRotationLimit* h = hinge.get();
    if (!h || !lastAngleField) return;
    const std::optional<float> angle = lastAngleField.get(*h);
    if (!angle) return;  // the hinge was swapped for one of another kind
    const float a = *angle;
    // Both limits are read before either list runs: a listener may move or change the hinge.
    const float lower = h->lowerLimit;
    const float upper = h->upperLimit;
    // With a lower limit of -45 and a tolerance of 0.5, angles from -45.5 to -44.5 count as
    // reached; leaving that band rearms the event.
    if (std::abs(a - lower) <= tolerance) {
        if (!minTriggered) {
            onMinLimitReached.raise();
            minTriggered = true;
        }
    } else {
        minTriggered = false;
    }
    if (std::abs(a - upper) <= tolerance) {
        if (!maxTriggered) {
            onMaxLimitReached.raise();
            maxTriggered = true;
        }
    } else {
        maxTriggered = false;
    }
}
