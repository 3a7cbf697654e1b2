#include "dressing/m1/HandWashingManager.hpp"

void HandWashingManager::describe(engine::TypeBuilder<HandWashingManager>& b) {
    using S = HandWashingManager;
    b.field("DescripcionDelPaso", &S::DescripcionDelPaso)
        .field("armsAnchor", &S::armsAnchor)
        .field("OnAllAnchorsActivated", &S::OnAllAnchorsActivated)
        .field("OnAllAnchorsDeactivated", &S::OnAllAnchorsDeactivated)
        .privateField("isReady", &S::isReady)
        .privateField("starOnAwake", &S::starOnAwake)
        .op("ActivateAnchors", &S::ActivateAnchors)
        .op("CheckAnchorsDeactivation", &S::CheckAnchorsDeactivation)
        .op("OnCompletedWashing", &S::OnCompletedWashing)
        .op("AutoDesactAnchors", &S::AutoDesactAnchors);
}

void HandWashingManager::start() {
    for (ArmAnchor* anchor : runtime().findObjectsOfType<ArmAnchor>(true)) anchorsInScene_.emplace_back(anchor);
    if (starOnAwake) ActivateAnchors();
}

void HandWashingManager::update() {
    if (isReady) CheckAnchorsDeactivation();
}

void HandWashingManager::deactivateAllAnchors() {
    // Anchors of a scene unloaded since start are gone: skipped.
    for (const auto& ref : anchorsInScene_)
        if (ArmAnchor* anchor = ref.get()) anchor->sceneObject().setActive(false);
}

void HandWashingManager::ActivateAnchors() {
    deactivateAllAnchors();
    for (std::size_t i = 0; i < armsAnchor.size(); ++i) {
        if (engine::SceneObject* o = armsAnchor[i].get()) o->setActive(true);
        else engine::log::debug("ActivateAnchors: anchor object " + std::to_string(i) + " is missing", this);
    }
    eventTriggered_ = false;
    isReady = true;
    // A listener that starts the cycle again would otherwise raise this list without end.
    if (activating_) {
        engine::log::debug("ActivateAnchors: called again while its activation event runs; not raised twice", this);
        return;
    }
    activating_ = true;
    OnAllAnchorsActivated.raise();
    activating_ = false;
}

void HandWashingManager::CheckAnchorsDeactivation() {
    if (eventTriggered_) return;
    for (const auto& ref : armsAnchor) {
        // A destroyed anchor object can never be switched on again: it counts as off.
        const engine::SceneObject* o = ref.get();
        if (o && o->activeSelf()) return;
    }
    eventTriggered_ = true;
    // Idle before raising, so that a listener may start a new cycle at once.
    isReady = false;
    OnAllAnchorsDeactivated.raise();
}

void HandWashingManager::OnCompletedWashing() { isReady = false; }

void HandWashingManager::AutoDesactAnchors() { deactivateAllAnchors(); }
