/*
 * Measures the pivot's signed turn each frame and raises the event list while it lies inside the
 * window around triggerAngle. One flag remembers that the window was already hit, and leaving the
 * window clears it.
 */
#include "dressing/m7/TapaM7CaredonAP2.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

void TapaM7CaredonAP2::describe(engine::TypeBuilder<TapaM7CaredonAP2>& b) {
    using S = TapaM7CaredonAP2;
    b.privateField("rotateTransformer", &S::rotateTransformer)
        .privateField("triggerAngle", &S::triggerAngle)
        .privateField("onlyOnce", &S::onlyOnce)
        .field("OnRotationReached", &S::OnRotationReached);
}

float TapaM7CaredonAP2::currentAngle() const {
    if (!rotateTransformer) return 0.0f;
    const engine::OneHandRotateTransformer& rotate = *rotateTransformer;
    const engine::Transform& pivot = rotate.pivotTransform();
    // A pivot without a parent is measured in the world's frame.
    const engine::Quat parent = pivot.parent() ? pivot.parent()->rotation() : engine::Quat(1.0f, 0.0f, 0.0f, 0.0f);
    // Removing the parent's rotation leaves only the pivot's own turn, so moving the whole object
    // does not count.
    const engine::Quat q = glm::inverse(parent) * pivot.rotation();
    const engine::Vec3 axis = rotate.axisVector();
    const engine::Vec3 f(0.0f, 0.0f, 1.0f);
    const engine::Vec3 v = q * f;
    const float d = std::sqrt(glm::dot(f, f) * glm::dot(v, v));
    float angle = 0.0f;
    if (d >= 1e-15f) angle = std::acos(std::clamp(glm::dot(f, v) / d, -1.0f, 1.0f)) * 57.29578f;
    // The arc cosine gives no direction, so the cross product supplies the sign: 90 degrees about
    // +Y takes +Z to +X, the cross product is +Y, and the angle stays +90.
    if (glm::dot(axis, glm::cross(f, v)) < 0.0f) angle = -angle;
    return angle;
}

void TapaM7CaredonAP2::update() {
    if (!rotateTransformer) return;
    const float angle = currentAngle();
    // The bound is strict: for a target of 90, 89.5 fires and 89 does not.
    if (std::fabs(angle - triggerAngle) < kWindow) {
        if (eventTriggered_ && onlyOnce) return;
        eventTriggered_ = true;
        OnRotationReached.raise();
        return;
    }
    eventTriggered_ = false;
}
