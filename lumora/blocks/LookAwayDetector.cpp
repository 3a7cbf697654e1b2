/*
 * Projects the object's position through the camera taken at start and compares the result with a
 * stored flag each frame, raising an event only when the flag flips. The test uses the object's
 * single position point, not its size. The flag begins true, so an object that starts out of view
 * raises OnLookAway on its first checked frame, while one in view raises nothing.
 */
#include "blocks/LookAwayDetector.hpp"

void LookAwayDetector::describe(engine::TypeBuilder<LookAwayDetector>& b) {
    using L = LookAwayDetector;
    b.field("OnLookAway", &L::OnLookAway)
        .field("OnLookStart", &L::OnLookStart)
        .privateField("observingCamera", &L::observingCamera)
        .privateField("isBeingLookedAt", &L::isBeingLookedAt);
}

bool LookAwayDetector::inView(const engine::Vec3& v) {
    // The depth test is needed because a point behind the camera can still project to x and y
    // within 0..1.
    return v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f && v.z > 0.0f;
}

void LookAwayDetector::start() {
    observingCamera = engine::Ref<engine::Camera>(engine::Camera::main());
    if (!observingCamera) engine::log::warning("No se encontró la cámara principal.", this);
}

void LookAwayDetector::update() {
    engine::Camera* camera = observingCamera.get();
    if (!camera) return;
    const bool visible = inView(camera->worldToViewportPoint(transform().position()));
    if (isBeingLookedAt && !visible) {
        // Set before raising, so listeners that call beingLookedAt() read the new state.
        isBeingLookedAt = false;
        OnLookAway.raise();
    } else if (!isBeingLookedAt && visible) {
        isBeingLookedAt = true;
        OnLookStart.raise();
    }
}
