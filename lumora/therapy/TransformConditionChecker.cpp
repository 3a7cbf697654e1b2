/*
 * Every frame each condition reads one component of the transform and compares its wrapped
 * distance from the target with the tolerance. alreadyTriggered holds back further raises until
 * the value leaves the band.
 */
#include "therapy/TransformConditionChecker.hpp"

#include <algorithm>
#include <cmath>

void TransformConditionChecker::describe(engine::TypeBuilder<TransformConditionChecker>& b) {
    b.field("conditions", &TransformConditionChecker::conditions);
}

float TransformConditionChecker::wrappedDifference(float targetValue, float value) {
    const float d = targetValue - value;
    // Target 350 and value 10 differ by 340, which becomes -20 below; target 10 and value 350 give
    // -340, lifted to 20 here. The clamp catches rounding just outside the range.
    float w = std::clamp(d - 360.0f * std::floor(d / 360.0f), 0.0f, 360.0f);
    if (w > 180.0f) w -= 360.0f;
    return w;
}

float TransformConditionChecker::read(const TransformCondition& c) const {
    const engine::Transform& t = transform();
    engine::Vec3 v(0.0f);
    if (c.type == ConditionType::Position)
        v = c.space == SpaceMode::Global ? t.position() : t.localPosition();
    else if (c.type == ConditionType::Rotation)
        v = c.space == SpaceMode::Global ? t.eulerAngles() : t.localEulerAngles();
    switch (c.axis) {
        case Axis::X: return v.x;
        case Axis::Y: return v.y;
        case Axis::Z: return v.z;
    }
    return 0.0f;
}

void TransformConditionChecker::update() {
    // By index and checked each turn: a listener may change the list while it runs.
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        TransformCondition& c = conditions[i];
        const float w = wrappedDifference(c.targetValue, read(c));
        if (std::abs(w) <= c.tolerance) {
            if (c.alreadyTriggered) continue;
            // The list is copied because a listener may resize conditions, leaving c dangling; the
            // latch is therefore set through a fresh, checked index.
            const engine::EventList<> met = c.onConditionMet;
            met.raise();
            if (i < conditions.size()) conditions[i].alreadyTriggered = true;
        } else {
            c.alreadyTriggered = false;
        }
    }
}
