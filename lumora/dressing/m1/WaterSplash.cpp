/*
 * Compares each frame's downward ray with the contact remembered from the frame before, so
 * particles, shown object and event lists react to changes alone. start() finds the particle
 * system among the target and its children and puts everything in the no-contact state that
 * isColliding_ begins with.
 */
#include "dressing/m1/WaterSplash.hpp"

#include "engine/physics.hpp"

void WaterSplash::describe(engine::TypeBuilder<WaterSplash>& b) {
    using S = WaterSplash;
    b.field("rayDistance", &S::rayDistance)
        .field("targetObject", &S::targetObject)
        .field("activateObject", &S::activateObject)
        .field("onCollision", &S::onCollision)
        .field("onCollisionExit", &S::onCollisionExit)
        .field("raycastLayers", &S::raycastLayers);
}

void WaterSplash::start() {
    if (engine::Transform* target = targetObject.get()) {
        waterSplashParticles_ =
            engine::Ref<engine::ParticleSystem>(target->sceneObject().getComponentInChildren<engine::ParticleSystem>());
        if (engine::ParticleSystem* p = waterSplashParticles_.get()) p->stop();
    }
    showActivated(false);
}

void WaterSplash::showActivated(bool shown) {
    if (engine::Transform* shownObject = activateObject.get()) shownObject->sceneObject().setActive(shown);
    else engine::log::debug("WaterSplash: no object to show on impact", this);
}

void WaterSplash::update() {
    // The direction has length 1, so rayDistance is a plain height: with 10, a surface 9 units
    // below is hit and one 12 below is not.
    auto hit = runtime().service<engine::Physics>().raycast(transform().position(), engine::Vec3(0.0f, -1.0f, 0.0f),
                                                            rayDistance, raycastLayers);
    if (hit) {
        if (!isColliding_) {
            isColliding_ = true;
            if (engine::ParticleSystem* p = waterSplashParticles_.get()) p->play();
            showActivated(true);
            onCollision.raise();
        }
        // Outside the test for a new contact, so that the target keeps following a hit point that
        // moves.
        if (engine::Transform* target = targetObject.get()) target->setPosition(hit->point);
    } else if (isColliding_) {
        isColliding_ = false;
        if (engine::ParticleSystem* p = waterSplashParticles_.get()) p->stop();
        showActivated(false);
        onCollisionExit.raise();
    }
}
