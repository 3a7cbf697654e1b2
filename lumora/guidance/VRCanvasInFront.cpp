#include "guidance/VRCanvasInFront.hpp"

void VRCanvasParent::describe(engine::TypeBuilder<VRCanvasParent>&) {}

void VRCanvasInFront::describe(engine::TypeBuilder<VRCanvasInFront>&) {}

void VRCanvasInFront::start() {
    auto* rect = dynamic_cast<engine::RectTransform*>(&transform());
    if (!rect) {
        engine::log::debug("VRCanvasInFront skipped: the object has no rectangle transform", this);
        return;
    }
    VRCanvasParent* anchor = runtime().findObjectOfType<VRCanvasParent>();
    if (!anchor) return;  // no anchor loaded: the canvas stays where it is
    // Keeping the world pose while re-parenting makes the local scale hold the world scale.
    if (!rect->setParent(&anchor->transform(), true)) return;
    rect->setAnchoredPosition3D(engine::Vec3(0.0f));
    rect->setLocalEulerAngles(engine::Vec3(0.0f));
}
