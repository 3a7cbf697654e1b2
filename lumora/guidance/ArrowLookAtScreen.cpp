#include "guidance/ArrowLookAtScreen.hpp"

#include <algorithm>
#include <cmath>

#include "shell/Singleton.hpp"

engine::Static<engine::Ref<ArrowLookAtScreen>> ArrowLookAtScreen::Instance;

void ArrowLookAtScreen::describe(engine::TypeBuilder<ArrowLookAtScreen>& b) {
    using A = ArrowLookAtScreen;
    b.field("target", &A::target)
        .field("arrow", &A::arrow)
        .field("cam", &A::cam)
        .field("objRenderer", &A::objRenderer)
        .field("minAlpha", &A::minAlpha)
        .field("maxAlpha", &A::maxAlpha)
        .op("SetTarget", &A::SetTarget);
}

void ArrowLookAtScreen::awake() { shell::claimPersistentSingleton(*this, Instance.get()); }

void ArrowLookAtScreen::SetTarget(engine::Transform* _target) { target = engine::Ref<engine::Transform>(_target); }

void ArrowLookAtScreen::update() {
    engine::Transform* to = target.get();
    // The camera of the first scene goes with it; the arrow lives on, so it turns to the main
    // camera of whatever scene is there now.
    engine::Camera* camera = cam ? cam.get() : engine::Camera::main();
    const bool missingPiece = to && (!camera || !arrow);
    if (missingPiece && !reported_) engine::log::debug("ArrowLookAtScreen: no camera or arrow graphic to point with", this);
    reported_ = missingPiece;

    if (to && camera && arrow) turn(*to, *camera);
    if (!objRenderer) return;
    if (!to) return setAlpha(0.0f);
    if (!camera) return;
    engine::Vec3 d = to->position() - camera->transform().position();
    const float length = glm::length(d);
    d = length > 0.00001f ? d / length : engine::Vec3(0.0f);
    const float facing = std::clamp((glm::dot(d, camera->transform().forward()) + 1.0f) * 0.5f, 0.0f, 1.0f);
    setAlpha(maxAlpha + (minAlpha - maxAlpha) * facing);
}

void ArrowLookAtScreen::turn(const engine::Transform& to, const engine::Camera& camera) {
    const engine::Vec3 t = camera.worldToScreenPoint(to.position());
    const engine::Vec3 a = camera.worldToScreenPoint(arrow->position());
    float dx = t.x - a.x;
    float dy = t.y - a.y;
    // In front the arrow points toward the target's screen position; behind the camera the
    // projection is mirrored, so the arrow points away from it, toward the side the target is on.
    if (!(t.z < 0.0f)) {
        dx = -dx;
        dy = -dy;
    }
    const float angle = std::atan2(dy, dx) * 57.29578f + 180.0f;
    arrow->setLocalEulerAngles(engine::Vec3(0.0f, 0.0f, angle));
}

void ArrowLookAtScreen::setAlpha(float alpha) {
    engine::Asset<engine::Material> material = objRenderer->material();
    if (!material) return engine::log::debug("ArrowLookAtScreen: the arrow's renderer has no material", this);
    engine::Color c = material->color();
    c.a = alpha;
    material->setColor(c);
}

void SetTargetArrowLookAt::describe(engine::TypeBuilder<SetTargetArrowLookAt>& b) {
    b.op("SetTarget", &SetTargetArrowLookAt::SetTarget);
}

void SetTargetArrowLookAt::SetTarget(engine::Transform* target) {
    ArrowLookAtScreen* arrow = ArrowLookAtScreen::Instance.get().get();
    if (!arrow) return engine::log::debug("SetTargetArrowLookAt: no screen arrow to point", this);
    arrow->SetTarget(target);
}
